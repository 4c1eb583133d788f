#include "platform/reference/sdl_reference.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cmath>
#include <vector>

namespace platform::reference {

namespace {

// The casts keep the low byte after each shift, so 0x80FF4000 gives r 255, g 64, b 0, a 128.
SDL_Color ColourOf(uint32_t argb) {
    return SDL_Color{static_cast<Uint8>(argb >> 16), static_cast<Uint8>(argb >> 8),
                     static_cast<Uint8>(argb), static_cast<Uint8>(argb >> 24)};
}

}  // namespace

// A texture's id is its index in textures; entries stay until destruction, so ids remain valid.
// vertices is scratch space kept between calls to reuse its memory.
struct SdlSoftwareRenderer::State {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::vector<SDL_Texture*> textures;
    std::vector<SDL_Vertex> vertices;
    bool ttf = false;
};

SdlSoftwareRenderer::SdlSoftwareRenderer() : state(new State) {}

bool SdlStretchLinear(const uint32_t* src, int srcWidth, int srcHeight, uint32_t* dst, int dstWidth,
                      int dstHeight) {
    SDL_Surface* from =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(src), srcWidth, srcHeight, 32,
                                           srcWidth * 4, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* to = SDL_CreateRGBSurfaceWithFormatFrom(dst, dstWidth, dstHeight, 32, dstWidth * 4,
                                                         SDL_PIXELFORMAT_ARGB8888);
    bool done =
        from != nullptr && to != nullptr && SDL_SoftStretchLinear(from, nullptr, to, nullptr) == 0;
    SDL_FreeSurface(from);
    SDL_FreeSurface(to);
    return done;
}

SdlSoftwareRenderer::~SdlSoftwareRenderer() {
    // Textures belong to the renderer and the renderer draws into the surface, so they go in that
    // order. The null tests cover an Init that failed or never ran.
    for (SDL_Texture* texture : state->textures) SDL_DestroyTexture(texture);
    if (state->renderer != nullptr) SDL_DestroyRenderer(state->renderer);
    if (state->surface != nullptr) SDL_FreeSurface(state->surface);
    if (state->ttf) TTF_Quit();
}

bool SdlSoftwareRenderer::Init(int width, int height) {
    state->surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (state->surface == nullptr) return false;
    state->renderer = SDL_CreateSoftwareRenderer(state->surface);
    if (state->renderer == nullptr) return false;
    // Untextured geometry takes this blend mode, so FillTriangles overwrites pixels whatever the
    // colour's alpha.
    SDL_SetRenderDrawBlendMode(state->renderer, SDL_BLENDMODE_NONE);
    // A font library failure does not fail Init; it only makes AddText return -1.
    state->ttf = TTF_Init() == 0;
    return true;
}

int SdlSoftwareRenderer::AddTexture(const uint32_t* argb, int width, int height) {
    SDL_Texture* texture = SDL_CreateTexture(state->renderer, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_STATIC, width, height);
    if (texture == nullptr) return -1;
    // The pitch is in bytes: four per pixel, rows tightly packed.
    SDL_UpdateTexture(texture, nullptr, argb, width * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    state->textures.push_back(texture);
    return static_cast<int>(state->textures.size()) - 1;
}

int SdlSoftwareRenderer::AddText(const char* fontFile, int pixelHeight, const char* text,
                                 uint32_t colour) {
    if (!state->ttf) return -1;
    TTF_Font* font = TTF_OpenFont(fontFile, pixelHeight);
    if (font == nullptr) return -1;
    SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, text, ColourOf(colour));
    // The rendered surface does not depend on the font, so the font can close before the result is
    // checked.
    TTF_CloseFont(font);
    if (rendered == nullptr) return -1;
    SDL_Texture* texture = SDL_CreateTextureFromSurface(state->renderer, rendered);
    SDL_FreeSurface(rendered);
    if (texture == nullptr) return -1;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    state->textures.push_back(texture);
    return static_cast<int>(state->textures.size()) - 1;
}

void SdlSoftwareRenderer::TextureSize(int id, int* width, int* height) const {
    SDL_QueryTexture(state->textures[static_cast<size_t>(id)], nullptr, nullptr, width, height);
}

void SdlSoftwareRenderer::Clear(uint32_t colour) {
    SDL_Color c = ColourOf(colour);
    SDL_SetRenderDrawColor(state->renderer, c.r, c.g, c.b, c.a);
    SDL_RenderClear(state->renderer);
}

// xy holds 2 * vertexCount floats, and each three vertices make a triangle: 6 vertices, or 12
// floats, give two.
void SdlSoftwareRenderer::FillTriangles(const float* xy, int vertexCount, uint32_t colour) {
    state->vertices.resize(static_cast<size_t>(vertexCount));
    for (int i = 0; i < vertexCount; ++i) {
        state->vertices[static_cast<size_t>(i)] =
            SDL_Vertex{SDL_FPoint{xy[2 * i], xy[2 * i + 1]}, ColourOf(colour), SDL_FPoint{0, 0}};
    }
    SDL_RenderGeometry(state->renderer, nullptr, state->vertices.data(), vertexCount, nullptr, 0);
}

void SdlSoftwareRenderer::DrawTexture(int id, float x, float y, float w, float h, float rotation,
                                      float centreX, float centreY, uint32_t colour) {
    SDL_Texture* texture = state->textures[static_cast<size_t>(id)];
    SDL_Color c = ColourOf(colour);
    // The modulation stays on the texture between draws, so both parts are set on every call.
    SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(texture, c.a);
    SDL_FRect target{x, y, w, h};
    SDL_FPoint centre{centreX, centreY};
    // SDL turns clockwise in degrees.
    double degrees = -rotation * 180.0 / M_PI;
    // SDL takes the centre relative to the target's corner. A rotation of pi/2 arrives here as -90
    // degrees.
    SDL_RenderCopyExF(state->renderer, texture, nullptr, &target, degrees, &centre, SDL_FLIP_NONE);
}

// SDL may queue draw calls; presenting flushes them into the surface.
void SdlSoftwareRenderer::Present() { SDL_RenderPresent(state->renderer); }

const uint32_t* SdlSoftwareRenderer::Pixels() const {
    return state->surface != nullptr ? static_cast<const uint32_t*>(state->surface->pixels)
                                     : nullptr;
}

}  // namespace platform::reference
