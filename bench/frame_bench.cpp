// One frame like the game's, drawn by the device (with and without its SSE2 paths), against
// clear and present alone, and against SDL's own software renderer drawing the same frame; and
// the present path's stretch of a frame over a maximised window against SDL's.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/control.h"
#include "platform/d3d9.h"
#include "platform/d3dx9.h"
#include "platform/raster.h"
#include "platform/reference/sdl_reference.h"
#include "platform/stretch.h"
#include "platform/win32.h"

namespace {

constexpr int Width = 800;
constexpr int Height = 600;
constexpr uint32_t ClearColour = 0xFF7FF9F8;
constexpr int LevelPoints = 200;
// At zoom 1 a world unit is a pixel, so blocks this long run far past every screen edge.
constexpr float TerrainExtent = 1000000.0f;

// The field order is the one the vertex format in DeviceFrame demands: position, then diffuse
// colour, then one texture coordinate pair. The size of this struct is also the stream stride, so
// a new field needs a matching format.
struct Vertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

// One list of these feeds both renderers. The image number indexes Images, textures and
// sdlTextures alike.
struct SpriteDraw {
    int image;
    D3DXVECTOR2 scaling, centre;
    float rotation;
    D3DXVECTOR2 translation;
    uint32_t colour;
};

struct Image {
    const char* file;
    int fallbackWidth, fallbackHeight;
};

// The order is fixed by the numbers in PlaceSprites: 0 is the goal image, 1 the wheel, 8 the start
// mark and 9 the particle. An entry inserted in the middle would shift every later sprite to the
// wrong picture.
const Image Images[] = {
    {"finish.png", 512, 1024}, {"rengas.png", 128, 128}, {"runko.png", 64, 128},
    {"jalanosa.png", 16, 128}, {"vartalo.png", 64, 256}, {"kasi1.png", 32, 128},
    {"kasi2.png", 32, 128},    {"ampari.png", 64, 128},  {"start.png", 64, 64},
    {"particle.png", 16, 16},
};

// The text loops and sdlTexts use a literal 5, so a sixth line needs those changed too.
const char* const Texts[] = {"Time: 12.34", "Best time: 11.02", "Level: level1.lvl",
                             "Esc: back to the menu", "Vimbrelo 1.0"};

LRESULT CALLBACK BenchWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

class Scene {
public:
    // Stops at the first missing piece. The device must exist before the terrain, images and font
    // are made, and the SDL renderer before images and text are added to it.
    bool Init() {
        control::SetHeadless(true);
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.style = CS_CLASSDC;
        windowClass.lpfnWndProc = BenchWindowProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "framebench";
        RegisterClassExA(&windowClass);
        DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
        RECT rect{0, 0, Width, Height};
        // Grows the rectangle by the frame and caption so that the client area comes out at 800 x
        // 600. Left and top become negative, which is why the window size is taken from
        // differences.
        AdjustWindowRectEx(&rect, style, FALSE, 0);
        HWND window = CreateWindowExA(0, "framebench", "bench", style, CW_USEDEFAULT, CW_USEDEFAULT,
                                      rect.right - rect.left, rect.bottom - rect.top, nullptr,
                                      nullptr, windowClass.hInstance, nullptr);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        if (window == nullptr || d3d == nullptr) return false;
        // The zeroed back buffer size makes Direct3D use the window's client area, so the picture
        // size follows from the rectangle above.
        D3DPRESENT_PARAMETERS parameters{};
        parameters.Windowed = TRUE;
        parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
        // Present does not wait for the display's refresh; otherwise the timings would measure the
        // refresh interval instead of the drawing.
        parameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                     D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters, &device)) ||
            FAILED(D3DXCreateSprite(device, &sprite))) {
            return false;
        }
        // The transforms mirror the axes, so no strip may depend on its winding to be visible.
        // Lighting is off because the vertices carry a colour but no normal.
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        if (!sdl.Init(Width, Height)) return false;
        BuildTerrain();
        BuildTransforms();
        LoadImages();
        PlaceSprites();
        MakeText();
        return true;
    }

    // Paints back to front: terrain, sprites, then text. No depth buffer is requested, so call
    // order alone decides what covers what, and SdlFrame must keep the same order.
    void DeviceFrame() {
        // Only the target flag is given, so the depth and stencil values that follow have no
        // effect.
        device->Clear(0, nullptr, D3DCLEAR_TARGET, ClearColour, 10000.0f, 0);
        device->BeginScene();
        device->SetTransform(D3DTS_PROJECTION, &projection);
        device->SetTransform(D3DTS_VIEW, &view);
        device->SetTransform(D3DTS_WORLD, &world);
        for (int k = 0; k < 4; ++k) {
            device->SetStreamSource(0, buffers[k], 0, sizeof(Vertex));
            device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
            device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, triangles[k]);
        }
        for (const SpriteDraw& s : sprites) {
            sprite->Draw(textures[size_t(s.image)], nullptr, &s.scaling, &s.centre, s.rotation,
                         &s.translation, s.colour);
        }
        if (font != nullptr) {
            for (int i = 0; i < 5; ++i) {
                // The lines start at y 10, 40, 70, 100 and 130. Format 0 means top left alignment,
                // so the right and bottom edges serve only for clipping.
                RECT rect{10, 10 + 30 * i, Width, Height};
                font->DrawTextA(Texts[i], -1, &rect, 0, 0xFF000000);
            }
        }
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }

    // Has the same clear and present as DeviceFrame around an empty scene, so the difference
    // between the two timings is the cost of the drawing itself.
    void ClearAndPresent() {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, ClearColour, 10000.0f, 0);
        device->BeginScene();
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }

    // Uses no matrices: BuildTerrain has already stored the triangles in screen coordinates, and
    // the sprites are placed in pixels.
    void SdlFrame() {
        sdl.Clear(ClearColour);
        for (int k = 0; k < 4; ++k) {
            // Two floats make one vertex, so the count is half the size. The grass strip's 398
            // triangles give 2388 floats and 1194 vertices.
            sdl.FillTriangles(sdlTerrain[k].data(), int(sdlTerrain[k].size() / 2), colours[k]);
        }
        for (const SpriteDraw& s : sprites) {
            int w = 0, h = 0;
            sdl.TextureSize(sdlTextures[size_t(s.image)], &w, &h);
            sdl.DrawTexture(sdlTextures[size_t(s.image)], s.translation.x, s.translation.y,
                            w * s.scaling.x, h * s.scaling.y, s.rotation, s.centre.x, s.centre.y,
                            s.colour);
        }
        for (int i = 0; i < 5; ++i) {
            // A line stays at -1 when no font or font file was found.
            if (sdlTexts[i] < 0) continue;
            int w = 0, h = 0;
            sdl.TextureSize(sdlTexts[i], &w, &h);
            sdl.DrawTexture(sdlTexts[i], 10.0f, 10.0f + 30.0f * i, float(w), float(h), 0.0f, 0.0f,
                            0.0f, 0xFFFFFFFF);
        }
        sdl.Present();
    }

    bool HasText() const { return font != nullptr; }

private:
    // Screen position of a world point, as sprites and lines are placed.
    float ScreenX(float x) const { return Width / 2 + zoom * (x - cameraX); }
    // World y grows down the screen. With the camera at -128.61, a point at y 100 lands at 300 +
    // 228.61 = 528.61.
    float ScreenY(float y) const { return Height / 2 + zoom * (y - cameraY); }

    void BuildTerrain() {
        std::vector<D3DXVECTOR2> points;
        // The points run from x -2000 to 5960, while the camera sees about 834 to 1634, so the
        // ground reaches past both sides of the screen and most of it must be clipped.
        for (int i = 0; i < LevelPoints; ++i) {
            float x = i * 40.0f - 2000.0f;
            points.push_back({x, 60.0f * std::sin(i * 0.3f) + 20.0f * std::sin(i * 1.7f)});
        }
        const D3DXVECTOR2& first = points.front();
        const D3DXVECTOR2& last = points.back();
        std::vector<Vertex> grass, earth;
        // Each point adds an upper and a lower vertex to both strips, the zigzag order a triangle
        // strip needs. Grass is a band 100 units deep, and earth starts exactly where it ends, so
        // no gap shows.
        for (const D3DXVECTOR2& p : points) {
            grass.push_back({p.x, p.y, 5.0f, colours[2], 0, 0});
            grass.push_back({p.x, p.y + 100.0f, 5.0f, colours[2], 0, 0});
            earth.push_back({p.x, p.y + 100.0f, 5.0f, colours[3], 0, 0});
            earth.push_back({p.x, p.y + TerrainExtent, 5.0f, colours[3], 0, 0});
        }
        // Water fills the space left of the first point, with its surface 120 units below that
        // point. The block after it extends the earth beyond the last point.
        std::vector<Vertex> water = {
            {-TerrainExtent, first.y + 120.0f, 5.0f, colours[0], 0, 0},
            {-TerrainExtent, first.y + TerrainExtent, 5.0f, colours[0], 0, 0},
            {first.x, first.y + 120.0f, 5.0f, colours[0], 0, 0},
            {first.x, first.y + TerrainExtent, 5.0f, colours[0], 0, 0}};
        std::vector<Vertex> right = {
            {last.x, last.y + 100.0f, 5.0f, colours[1], 0, 0},
            {last.x, last.y + TerrainExtent, 5.0f, colours[1], 0, 0},
            {last.x + TerrainExtent, last.y + 100.0f, 5.0f, colours[1], 0, 0},
            {last.x + TerrainExtent, last.y + TerrainExtent, 5.0f, colours[1], 0, 0}};
        // The position here must match the index in colours, because SdlFrame picks the colour by
        // strip number while the device reads it from the vertices.
        const std::vector<Vertex>* strips[4] = {&water, &right, &grass, &earth};
        for (int k = 0; k < 4; ++k) {
            const std::vector<Vertex>& v = *strips[k];
            UINT length = UINT(v.size() * sizeof(Vertex));
            device->CreateVertexBuffer(length, D3DUSAGE_WRITEONLY, 0x142, D3DPOOL_MANAGED,
                                       &buffers[k], nullptr);
            void* data = nullptr;
            buffers[k]->Lock(0, 0, &data, 0);
            std::copy(v.begin(), v.end(), static_cast<Vertex*>(data));
            buffers[k]->Unlock();
            // Every vertex after the first two closes one triangle: 4 vertices give 2, and the 400
            // of the grass give 398.
            triangles[k] = UINT(v.size() - 2);
            // SDL gets the same strips as screen triangles, kept near the screen: it cannot take
            // vertices a million pixels away.
            for (size_t i = 0; i + 2 < v.size(); ++i) {
                for (size_t j = i; j < i + 3; ++j) {
                    // Limits x to -800 through 1600 and, below, y to -600 through 1200. The first
                    // point, at screen x -2834.37, moves to -800; the limits lie outside the
                    // screen, so the visible ground keeps its shape.
                    sdlTerrain[k].push_back(
                        std::fmin(std::fmax(ScreenX(v[j].x), -Width), 2 * Width));
                    sdlTerrain[k].push_back(
                        std::fmin(std::fmax(ScreenY(v[j].y), -Height), 2 * Height));
                }
            }
        }
    }

    // Builds matrices that agree with ScreenX and ScreenY to within a pixel, so terrain and
    // sprites line up. A vertex at z 5 is 6 from the eye, inside the 0.1 to 10 depth range.
    void BuildTransforms() {
        D3DXMatrixOrthoOffCenterLH(&projection, 0.0f, Width - 1.0f, 0.0f, Height - 1.0f, 0.1f,
                                   10.0f);
        // Looking along z with up pointing to negative y turns both x and y round; the -1 scaling
        // in the world matrix cancels the turn in x.
        D3DXVECTOR3 eye(0, 0, -1), at(0, 0, 0), up(0, -1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMATRIX factor;
        D3DXMatrixIdentity(&world);
        // Each product appends its factor on the right, so the steps act in the written order. At
        // x = cameraX the result is 0 after the move and -400 after the last one, which the view
        // turns into 400, the screen's middle.
        D3DXMatrixMultiply(&world, &world, D3DXMatrixScaling(&factor, -1, 1, 1));
        D3DXMatrixMultiply(&world, &world, D3DXMatrixTranslation(&factor, cameraX, -cameraY, 0));
        D3DXMatrixMultiply(&world, &world, D3DXMatrixScaling(&factor, zoom, zoom, 1));
        D3DXMatrixMultiply(&world, &world,
                           D3DXMatrixTranslation(&factor, -Width / 2.0f, -Height / 2.0f, 0));
    }

    // Adds one entry per image to both texture lists, keeping their indices equal.
    void LoadImages() {
        for (const Image& image : Images) {
            std::string path = std::string(VIMBRELO_DATA_DIR) + "/images/" + image.file;
            IDirect3DTexture9* texture = nullptr;
            if (FAILED(D3DXCreateTextureFromFileA(device, path.c_str(), &texture))) {
                // Without the rendered art, an image of the same size stands in.
                control::Frame stand;
                stand.width = image.fallbackWidth;
                stand.height = image.fallbackHeight;
                stand.pixels.assign(size_t(stand.width) * stand.height, 0xFF8040C0);
                std::string fallback = std::string("/tmp/frame_bench_") + image.file;
                control::SavePng(stand, fallback);
                D3DXCreateTextureFromFileA(device, fallback.c_str(), &texture);
                std::remove(fallback.c_str());
            }
            textures.push_back(texture);
            int w = 0, h = 0;
            // SDL's copy is read back from the device texture rather than the file, so both
            // renderers draw the same texels even if loading changed the size.
            control::TextureSize(texture, &w, &h);
            std::vector<uint32_t> pixels;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) pixels.push_back(control::TexturePixel(texture, x, y));
            }
            sdlTextures.push_back(sdl.AddTexture(pixels.data(), w, h));
        }
    }

    void PlaceSprites() {
        // The goal image at scale 1 over the whole height of the screen, the wheel and the
        // rider's seven parts turned, the start mark, and five fading particles; positions are
        // fractional, as under a camera that follows the wheel.
        sprites.push_back({0, {1, 1}, {256, 1024}, 0.0f, {150.3f, -403.6f}, 0xFFFFFFFF});
        sprites.push_back({1, {1, 1}, {64, 64}, 1.234f, {336.7f, 360.2f}, 0xFFFFFFFF});
        // Image 3 appears twice, so seven sprites come from six images.
        const int parts[7] = {2, 3, 3, 4, 5, 6, 7};
        for (int i = 0; i < 7; ++i) {
            sprites.push_back({parts[i],
                               {1, 1},
                               {16, 100},
                               0.3f * i - 0.9f,
                               {380.4f + 7.1f * i, 180.6f + 3.3f * i},
                               0xFFFFFFFF});
        }
        sprites.push_back({8, {1, 1}, {32, 32}, 0.0f, {40.5f, 420.25f}, 0xFFFFFFFF});
        for (int i = 0; i < 5; ++i) {
            // An alpha of 0x80 makes these about half transparent, so they exercise blending.
            // Steps of 11.3 pixels are less than the 16-pixel fallback width, so neighbours
            // overlap.
            sprites.push_back(
                {9, {1, 1}, {8, 8}, 0.0f, {450.5f + 11.3f * i, 420.7f - 5.1f * i}, 0x80FFFFFFu});
        }
    }

    // Without a GDI font this leaves font null and the SDL handles at -1, and both frames then
    // skip their text.
    void MakeText() {
        HFONT gdiFont = CreateFontA(24, 0, 0, 0, FW_SEMIBOLD, 0, 0, 0, DEFAULT_CHARSET,
                                    OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY, 0, "Arial");
        if (gdiFont == nullptr) return;
        std::string fontFile = control::ResolvedFontFile(gdiFont);
        if (FAILED(D3DXCreateFont(device, gdiFont, &font))) font = nullptr;
        // Released only now because the file lookup and the D3DX font both need the handle.
        DeleteObject(gdiFont);
        for (int i = 0; i < 5; ++i) {
            sdlTexts[i] =
                fontFile.empty() ? -1 : sdl.AddText(fontFile.c_str(), 24, Texts[i], 0xFF000000);
        }
    }

    const uint32_t colours[4] = {0xFF1736D5, 0xFF464646, 0xFF41C52B, 0xFF905B2C};
    // Init bakes the camera and zoom into the world matrix and the SDL triangles; a later change
    // would show in neither until both are rebuilt.
    float cameraX = 1234.37f;
    float cameraY = -128.61f;
    float zoom = 1.0f;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    ID3DXSprite* sprite = nullptr;
    ID3DXFont* font = nullptr;
    IDirect3DVertexBuffer9* buffers[4] = {};
    UINT triangles[4] = {};
    D3DXMATRIX projection, view, world;
    std::vector<IDirect3DTexture9*> textures;
    std::vector<SpriteDraw> sprites;
    platform::reference::SdlSoftwareRenderer sdl;
    std::vector<int> sdlTextures;
    std::vector<float> sdlTerrain[4];
    int sdlTexts[5] = {-1, -1, -1, -1, -1};
};

// The scene is made on first use and kept for the whole process, so the benchmarks share it and
// its set-up stays outside the timed loops.
Scene* TheScene() {
    static Scene* scene = [] {
        Scene* made = new Scene;
        if (!made->Init()) {
            std::fprintf(stderr, "frame_bench: the scene could not be made\n");
            std::exit(1);
        }
        return made;
    }();
    return scene;
}

void GameFrame(benchmark::State& state) {
    Scene* scene = TheScene();
    // The argument picks the path before timing starts. The switch is global, so it is set back to
    // true after the loop for whatever runs next.
    platform::raster::UseSimd(state.range(0) != 0);
    for (auto _ : state) scene->DeviceFrame();
    platform::raster::UseSimd(true);
    state.SetLabel(scene->HasText() ? "with text" : "without text");
}
BENCHMARK(GameFrame)->Arg(1)->Arg(0)->ArgName("simd")->Unit(benchmark::kMicrosecond);

void ClearAndPresent(benchmark::State& state) {
    Scene* scene = TheScene();
    for (auto _ : state) scene->ClearAndPresent();
}
BENCHMARK(ClearAndPresent)->Unit(benchmark::kMicrosecond);

void SdlSoftwareRendererFrame(benchmark::State& state) {
    Scene* scene = TheScene();
    for (auto _ : state) scene->SdlFrame();
}
BENCHMARK(SdlSoftwareRendererFrame)->Unit(benchmark::kMicrosecond);

// The game's frame over a 1600 x 1200 client: ours plain, with SSE2, with AVX2, then SDL's.
constexpr int StretchedWidth = 1600;
constexpr int StretchedHeight = 1200;

void StretchFrame(benchmark::State& state) {
    std::vector<uint32_t> frame(size_t{Width} * Height);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = 0xFF000000u | uint32_t(i * 2654435761u);
    std::vector<uint32_t> window(size_t{StretchedWidth} * StretchedHeight);
    platform::LinearStretch stretch;
    int kind = static_cast<int>(state.range(0));
    platform::raster::UseSimd(kind != 0);
    platform::LinearStretch::UseAvx2(kind == 2);
    for (auto _ : state) {
        if (kind == 3) {
            if (!platform::reference::SdlStretchLinear(frame.data(), Width, Height, window.data(),
                                                       StretchedWidth, StretchedHeight)) {
                state.SkipWithError("SDL refused the stretch");
                break;
            }
        } else {
            stretch.Run(frame.data(), Width, Height, Width, window.data(), StretchedWidth,
                        StretchedHeight, StretchedWidth);
        }
        benchmark::DoNotOptimize(window.data());
    }
    platform::raster::UseSimd(true);
    platform::LinearStretch::UseAvx2(true);
    const char* labels[] = {"ours, plain", "ours, SSE2", "ours, AVX2 where present",
                            "SDL_SoftStretchLinear"};
    state.SetLabel(labels[kind]);
}
BENCHMARK(StretchFrame)->DenseRange(0, 3)->ArgName("kind")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
