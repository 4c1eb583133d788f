/*
 * Wraps a GDI font description in a Direct3D text font and draws printf-style text with it. The
 * constructor takes its device from the global graphics object, so that object is set up before
 * any font. A font whose creation failed holds null, and DrawFormattedText then returns 0 without
 * drawing.
 */
#include "engine/font.h"

#include <cstdarg>
#include <cstdio>

#include "engine/graphics.h"

namespace {

constexpr int TextBufferSize = 256;

}  // namespace

Font::Font(const char* face, int height, int weight, bool italic) : font(nullptr) {
    HFONT gdiFont = CreateFontA(height, 0, 0, 0, weight, italic ? TRUE : FALSE, FALSE, FALSE,
                                DEFAULT_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY,
                                DEFAULT_PITCH | FF_DONTCARE, face);
    if (gdiFont == nullptr) std::printf("FAILED: CreateFont()\n");

    Graphics* graphics = GetGraphics();
    IDirect3DDevice9* device = graphics != nullptr ? graphics->GetDevice() : nullptr;
    if (FAILED(D3DXCreateFont(device, gdiFont, &font))) {
        std::printf("FAILED: D3DXCreateFont()\n");
        font = nullptr;
    }
    // The text font keeps its own copy of the description.
    DeleteObject(gdiFont);
}

Font::~Font() {
    if (font != nullptr) {
        font->Release();
        font = nullptr;
    }
}

ID3DXFont* Font::GetFont() const { return font; }

int DrawFormattedText(const Font* font, int x, int y, D3DCOLOR colour, const char* format, ...) {
    if (font == nullptr || font->GetFont() == nullptr || format == nullptr) return 0;
    ID3DXFont* textFont = font->GetFont();

    char text[TextBufferSize];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    // A negative length means formatting failed and the buffer may hold anything, so it becomes an
    // empty string.
    if (length < 0) text[0] = '\0';

    // The rectangle starts empty at (x, y). The DT_CALCRECT pass draws nothing but grows it to the
    // text's size; without that, the second pass would clip the text away.
    RECT rect{x, y, x, y};
    if (textFont->DrawTextA(text, -1, &rect, DT_CALCRECT, colour) == 0) {
        std::printf("FAILED: DrawText() (calc rect)\n");
    }
    const int drawn = textFont->DrawTextA(text, -1, &rect, DT_LEFT | DT_TOP, colour);
    if (drawn == 0) std::printf("FAILED: DrawText()\n");
    return drawn;
}
