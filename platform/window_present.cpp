#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/input_internal.h"
#include "platform/internal.h"
#include "platform/window_internal.h"

namespace {

using platform::Window;
using platform::WindowPresent;

void ReportOnce(WindowPresent& present, const char* what) {
    if (present.reported) return;
    present.reported = true;
    std::fprintf(stderr, "SDL present: %s: %s\n", what, SDL_GetError());
}

// The back buffer's own layout: blue, green, red and a byte that the window does not show.
bool SameLayout(Uint32 format) { return format == SDL_PIXELFORMAT_RGB888; }

// Copies the whole back buffer into the window's framebuffer, stretched linearly where the sizes
// differ and converted where the framebuffer has another pixel format.
bool CopyFrameToSurface(WindowPresent& present, const uint32_t* pixels, int width, int height,
                        SDL_Surface* surface) {
    Uint32 format = surface->format->format;
    bool sameSize = surface->w == width && surface->h == height;
    if (SameLayout(format)) {
        auto* target = static_cast<uint32_t*>(surface->pixels);
        int pitch = surface->pitch / 4;
        if (!sameSize) {
            present.stretch.Run(pixels, width, height, width, target, surface->w, surface->h,
                                pitch);
        } else if (pitch == width) {
            std::memcpy(target, pixels, static_cast<size_t>(width) * height * 4);
        } else {
            for (int y = 0; y < height; ++y) {
                std::memcpy(target + static_cast<size_t>(y) * pitch,
                            pixels + static_cast<size_t>(y) * width,
                            static_cast<size_t>(width) * 4);
            }
        }
        return true;
    }
    // Another framebuffer format: stretched in our own layout first, then converted.
    const uint32_t* frame = pixels;
    if (!sameSize) {
        present.converted.resize(static_cast<size_t>(surface->w) * surface->h);
        present.stretch.Run(pixels, width, height, width, present.converted.data(), surface->w,
                            surface->h, surface->w);
        frame = present.converted.data();
    }
    // Read as RGB888: the back buffer's fourth byte is padding, not alpha.
    return SDL_ConvertPixels(surface->w, surface->h, SDL_PIXELFORMAT_RGB888, frame, surface->w * 4,
                             format, surface->pixels, surface->pitch) == 0;
}

void PresentThroughRenderer(WindowPresent& present, const uint32_t* pixels, int width, int height) {
    if (present.texture == nullptr || present.textureWidth != width ||
        present.textureHeight != height) {
        if (present.texture != nullptr) SDL_DestroyTexture(present.texture);
        present.texture = SDL_CreateTexture(present.renderer, SDL_PIXELFORMAT_ARGB8888,
                                            SDL_TEXTUREACCESS_STREAMING, width, height);
        present.textureWidth = present.texture != nullptr ? width : 0;
        present.textureHeight = present.texture != nullptr ? height : 0;
        if (present.texture == nullptr) {
            ReportOnce(present, "texture");
            return;
        }
    }
    SDL_UpdateTexture(present.texture, nullptr, pixels, width * 4);
    SDL_RenderCopy(present.renderer, present.texture, nullptr, nullptr);
    SDL_RenderPresent(present.renderer);
}

}  // namespace

namespace platform {

void SetPresentHints() {
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // The window's own framebuffer (MIT-SHM on X11), not one that SDL emulates with a GL texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

bool OpenPresentWindow(Window* window, int x, int y, Uint32 flags) {
    const char* title = window->title.c_str();
    int width = AtLeastOnePixel(window->clientWidth);
    int height = AtLeastOnePixel(window->clientHeight);
    // A GL renderer on a window made without GL would make SDL build the window anew.
    Uint32 gl = ForceRenderer() ? SDL_WINDOW_OPENGL : 0;
    window->sdl = SDL_CreateWindow(title, x, y, width, height, flags | gl);
    // No GL here: without the flag, SDL's renderer picks another driver or remakes the window.
    if (window->sdl == nullptr && gl != 0) {
        window->sdl = SDL_CreateWindow(title, x, y, width, height, flags);
    }
    if (window->sdl == nullptr) {
        std::fprintf(stderr, "SDL window: %s\n", SDL_GetError());
        return false;
    }
    WindowPresent& present = window->present;
    if (!ForceRenderer() && SDL_GetWindowSurface(window->sdl) != nullptr) return true;
    // The window is still hidden, so should SDL remake it for the renderer, nobody sees two.
    present.renderer = SDL_CreateRenderer(window->sdl, -1, 0);
    if (present.renderer == nullptr) ReportOnce(present, "no framebuffer and no renderer");
    return true;
}

void ClosePresent(Window* window) {
    WindowPresent& present = window->present;
    if (present.texture != nullptr) SDL_DestroyTexture(present.texture);
    if (present.renderer != nullptr) SDL_DestroyRenderer(present.renderer);
    present = WindowPresent{};
}

void PresentToWindow(HWND handle, const RenderTarget& target) {
    FramePresented();
    Window* window = WindowOf(handle);
    const uint32_t* pixels = target.pixels;
    int width = target.width;
    int height = target.height;
    if (window == nullptr || window->sdl == nullptr || pixels == nullptr || width <= 0 ||
        height <= 0 || window->minimized || !window->shown) {
        return;
    }
    WindowPresent& present = window->present;
    if (present.renderer != nullptr) {
        PresentThroughRenderer(present, pixels, width, height);
        return;
    }
    // Asked for at every frame: SDL makes it anew after the window's size changed.
    SDL_Surface* surface = SDL_GetWindowSurface(window->sdl);
    if (surface == nullptr) {
        ReportOnce(present, "framebuffer");
        return;
    }
    if (!CopyFrameToSurface(present, pixels, width, height, surface)) {
        ReportOnce(present, "pixel format");
        return;
    }
    SDL_UpdateWindowSurface(window->sdl);
}

}  // namespace platform
