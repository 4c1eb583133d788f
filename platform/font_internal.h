// What the GDI fonts and the D3DX text font share; never included outside platform/.
#pragma once

#include <string>

#include "platform/win32.h"

namespace platform {

// The description CreateFontA was given, kept behind its HFONT.
struct FontDescription {
    int height = 0;
    int width = 0;
    int weight = 0;
    bool italic = false;
    DWORD charSet = 0;
    DWORD outPrecision = 0;
    DWORD clipPrecision = 0;
    DWORD quality = 0;
    DWORD pitchAndFamily = 0;
    std::string face;
};

// False for a null or unknown handle.
bool GetFontDescription(HFONT font, FontDescription* description);

// An installed font file chosen for a description, with the styles the file lacks and the
// rasteriser must make up.
struct FontFile {
    std::string path;
    int index = 0;
    bool emboldenGlyphs = false;
    bool slantGlyphs = false;
};

// Null when nothing usable is installed. The result stays valid until ResetFonts.
const FontFile* ResolveFontFile(const FontDescription& description);

// Drops the text fonts, their faces and glyph caches (d3dx_font.cpp).
void ResetTextFonts();

}  // namespace platform
