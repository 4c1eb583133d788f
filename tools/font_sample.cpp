// Writes a sample sheet of the programs' faces to a PNG file, for a person to look at:
//   font_sample sheet.png
#include <cstdint>
#include <cstdio>

#include "engine/program_window.h"
#include "platform/control.h"
#include "platform/d3d9.h"
#include "platform/d3dx9.h"
#include "platform/win32.h"

namespace {

constexpr int Width = 640;
constexpr int Height = 230;

LRESULT CALLBACK SampleProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

struct Line {
    const char* face;
    int height;
    int weight;
    uint32_t colour;
    const char* text;
};

// The fonts the game and the editor make, and text beyond ASCII in both code pages.
const Line Lines[] = {
    {"Comic sans MS", 50, FW_SEMIBOLD, 0xFF964632, "Vimbrelo"},
    {"Arial", 16, FW_SEMIBOLD, 0xFF000000, "Elapsed time: 01:05.07"},
    {"Arial", 16, FW_SEMIBOLD, 0xFFAAAAAA, "Best time: --:--.--"},
    {"Arial", 20, FW_SEMIBOLD, 0xFF000000,
     "caf\xC3\xA9.lvl  \xE2\x82\xAC \xE2\x80\x9Cquoted\xE2\x80\x9D"},
    {"Arial", 20, FW_SEMIBOLD, 0xFF000000, "caf\xE9.lvl  \x80 \x93quoted\x94  \x81"},
    {"Arial", 14, FW_SEMIBOLD, 0xFFFFFFFF, "v. 1.0"},
    {"Fixedsys", 20, FW_NORMAL, 0xFF000000, "F1 - Opens/closes help"},
    {"Comic sans MS", 63, FW_SEMIBOLD, 0xFF964632, "Vimbrelo"},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s sheet.png\n", argv[0]);
        return 2;
    }
    control::SetHeadless(true);
    control::SetFrameCapture(true);
    HWND window =
        CreateProgramWindow(SampleProc, "font sample", 0, Width, Height, GetModuleHandleA(nullptr));
    IDirect3D9* direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (window == nullptr || direct3d == nullptr) return 1;
    D3DPRESENT_PARAMETERS parameters{};
    parameters.Windowed = TRUE;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.BackBufferFormat = D3DFMT_A8R8G8B8;
    parameters.hDeviceWindow = window;
    IDirect3DDevice9* device = nullptr;
    if (direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                               D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &device) < 0) {
        return 1;
    }
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF87CEEB, 1.0f, 0);
    int y = 0;
    for (const Line& line : Lines) {
        HFONT gdiFont =
            CreateFontA(line.height, 0, 0, 0, line.weight, 0, 0, 0, DEFAULT_CHARSET, OUT_TT_PRECIS,
                        CLIP_DEFAULT_PRECIS, PROOF_QUALITY, 0, line.face);
        ID3DXFont* font = nullptr;
        if (D3DXCreateFont(device, gdiFont, &font) < 0) {
            std::fprintf(stderr, "no font for %s\n", line.face);
            return 1;
        }
        DeleteObject(gdiFont);
        RECT rect{4, y, 4, y};
        font->DrawTextA(line.text, -1, &rect, DT_CALCRECT, line.colour);
        font->DrawTextA(line.text, -1, &rect, 0, line.colour);
        font->Release();
        y = rect.bottom;
    }
    device->Present(nullptr, nullptr, nullptr, nullptr);
    bool saved = control::SavePng(control::LastFrame(), argv[1]);
    device->Release();
    direct3d->Release();
    if (!saved) std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return saved ? 0 : 1;
}
