// Screen fonts and formatted text in viewport pixels.
#pragma once

#include "platform/d3dx9.h"
#include "platform/win32.h"

class Font {
public:
    // height is the GDI height: a positive value is the cell height in pixels.
    Font(const char* face, int height, int weight, bool italic);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Null when making the font failed.
    ID3DXFont* GetFont() const;

private:
    ID3DXFont* font;
};

// Only fixed texts of the program serve as formats; outside text goes in as a "%s" argument.
// Longer results are cut to 255 characters. Returns the drawn height, 0 when nothing was drawn.
int DrawFormattedText(const Font* font, int x, int y, D3DCOLOR colour, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
