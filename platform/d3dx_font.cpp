#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/code_page.h"
#include "platform/d3dx9.h"
#include "platform/font_internal.h"
#include "platform/internal.h"

namespace {

// SDL_ttf sizes are whole points; at 1 dpi a point is 1/72 pixel, fine enough to hit any cell
// height exactly.
constexpr int SizeUnitsPerPixel = 72;
constexpr unsigned SizeDpi = 1;
constexpr int DefaultCellHeight = 16;  // what height 0 asks for
// Larger heights are drawn at this size: a glyph is rasterised into a cell of it.
constexpr int MaxPixelHeight = 1024;
// Faces no font uses any more stay open for a while, for the next font of the same size.
constexpr size_t UnusedFacesKept = 8;

// A glyph with zero width and height has no ink, but its advance still moves the pen. That covers
// spaces as well as glyphs that could not be rendered.
struct Glyph {
    bool ready = false;
    int advance = 0;
    int left = 0;  // coverage box from the pen position
    int top = 0;   // coverage box from the top of the line
    int width = 0;
    int height = 0;
    // An offset rather than a pointer, because the coverage vector may reallocate whenever another
    // glyph is added.
    size_t offset = 0;  // into TextFace::coverage
};

// One opened file at one size and style, with the glyphs rasterised from it so far: the first 256
// code points in place, the rest by code point.
struct TextFace {
    std::string path;
    int index = 0;
    int style = TTF_STYLE_NORMAL;
    int heightAsked = 0;
    TTF_Font* font = nullptr;
    int lineHeight = 0;
    int ascent = 0;
    int users = 0;
    uint64_t lastUse = 0;
    Glyph glyphs[256];
    std::unordered_map<uint32_t, Glyph> otherGlyphs;
    std::vector<uint8_t> coverage;

    ~TextFace() {
        if (font != nullptr) TTF_CloseFont(font);
    }
};

// ID3DXFont has no virtual methods, so its public calls cast themselves to this type. That holds
// because D3DXCreateFont makes each font as a TextFont.
class TextFont : public ID3DXFont {
public:
    ULONG refs = 1;
    IDirect3DDevice9* device = nullptr;
    // Borrowed from TextState::faces and counted in its users field; the font must not delete it.
    TextFace* face = nullptr;
    std::string faceAsked;  // for the draw log
    int heightAsked = 0;

    INT Draw(LPCSTR text, INT count, RECT* rect, DWORD format, D3DCOLOR colour);
};

struct TextState {
    bool ttfReady = false;
    // Held by pointer so that a TextFace keeps its address when the vector grows or an element is
    // erased; fonts keep raw pointers to them.
    std::vector<std::unique_ptr<TextFace>> faces;
    std::vector<TextFont*> fonts;  // alive
    uint64_t useClock = 0;
};

// Never destroyed: fonts may be released from other objects' destructors at exit.
TextState& State() {
    static TextState& state = *new TextState;
    return state;
}

bool StartTtf(TextState& s) {
    // A failed start is not remembered, so the next font creation tries again. A library already
    // started elsewhere is accepted as it is.
    if (!s.ttfReady) s.ttfReady = TTF_WasInit() > 0 || TTF_Init() == 0;
    return s.ttfReady;
}

int64_t Clamp(int64_t value, int64_t low, int64_t high) {
    return std::min(std::max(value, low), high);
}

// Picks the size whose TTF height is the wanted cell height: a positive GDI height is
// ascent + descent. Heights do not grow evenly with the size, so search.
bool SizeFace(TTF_Font* font, int heightAsked, int* lineHeight) {
    // A negative height sets the em size rather than the cell: -20 gives size 20 * 72 = 1440,
    // which at 1 dpi is 20 pixels per em. The line height is then whatever the face reports, often
    // more than 20. Widening before the negation keeps INT_MIN from overflowing.
    if (heightAsked < 0) {
        int64_t em = Clamp(-static_cast<int64_t>(heightAsked), 1, MaxPixelHeight);
        if (TTF_SetFontSizeDPI(font, static_cast<int>(em) * SizeUnitsPerPixel, SizeDpi, SizeDpi) <
            0) {
            return false;
        }
        *lineHeight = std::max(1, TTF_FontHeight(font));
        return true;
    }
    int cell = heightAsked == 0 ? DefaultCellHeight : std::min(heightAsked, MaxPixelHeight);
    int low = 1;
    // The search covers em sizes up to four times the cell: for a 16-pixel cell the range is 1 to
    // 4608, and the first probe is 2304, a 32-pixel em.
    int high = cell * SizeUnitsPerPixel * 4;
    int best = 1;
    while (low <= high) {
        int size = low + (high - low) / 2;
        if (TTF_SetFontSizeDPI(font, size, SizeDpi, SizeDpi) < 0) return false;
        // Equal heights count as fitting, so the search ends on the largest size that still fits
        // the cell. If none fits, size 1 is used.
        if (TTF_FontHeight(font) <= cell) {
            best = size;
            low = size + 1;
        } else {
            high = size - 1;
        }
    }
    // The last size probed may have been too tall, so the best one has to be set again.
    if (TTF_SetFontSizeDPI(font, best, SizeDpi, SizeDpi) < 0) return false;
    *lineHeight = cell;
    return true;
}

// Each pass counts the faces without users and finds the one released longest ago. Erasing
// invalidates the iterators, so the scan starts over until no more than UnusedFacesKept remain.
void TrimUnusedFaces(TextState& s) {
    for (;;) {
        size_t unused = 0;
        auto oldest = s.faces.end();
        for (auto it = s.faces.begin(); it != s.faces.end(); ++it) {
            if ((*it)->users > 0) continue;
            ++unused;
            if (oldest == s.faces.end() || (*it)->lastUse < (*oldest)->lastUse) oldest = it;
        }
        if (unused <= UnusedFacesKept) return;
        s.faces.erase(oldest);
    }
}

// Returns a cached face when file, index, style and requested height all match. The result stays
// owned by the state and its users count is not raised here, so the caller must do that before
// anything trims the cache.
TextFace* OpenFace(TextState& s, const platform::FontFile& file, int style, int heightAsked) {
    for (const std::unique_ptr<TextFace>& face : s.faces) {
        if (face->path == file.path && face->index == file.index && face->style == style &&
            face->heightAsked == heightAsked) {
            return face.get();
        }
    }
    auto face = std::make_unique<TextFace>();
    face->path = file.path;
    face->index = file.index;
    face->style = style;
    face->heightAsked = heightAsked;
    // The size given here is provisional; SizeFace replaces it below.
    face->font = TTF_OpenFontIndexDPI(file.path.c_str(), DefaultCellHeight * SizeUnitsPerPixel,
                                      file.index, SizeDpi, SizeDpi);
    if (face->font == nullptr) return nullptr;
    TTF_SetFontStyle(face->font, style);
    // On failure the local unique_ptr destroys the half-built face, which closes the font, and
    // nothing enters the cache.
    if (!SizeFace(face->font, heightAsked, &face->lineHeight)) return nullptr;
    // Read after SizeFace, because the ascent depends on the final size.
    face->ascent = TTF_FontAscent(face->font);
    s.faces.push_back(std::move(face));
    return s.faces.back().get();
}

// Rasterised once per face and code point; the coverage box is cut to the inked pixels.
void Rasterise(TextFace& face, Uint32 code, Glyph& glyph) {
    glyph = Glyph{};
    glyph.ready = true;
    int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
    if (TTF_GlyphMetrics32(face.font, code, &minX, &maxX, &minY, &maxY, &advance) == 0) {
        glyph.advance = std::max(advance, 0);
    }
    SDL_Surface* rendered =
        TTF_RenderGlyph32_Blended(face.font, code, SDL_Color{255, 255, 255, 255});
    if (rendered == nullptr) return;
    SDL_Surface* surface = rendered;
    if (rendered->format->format != SDL_PIXELFORMAT_ARGB8888) {
        surface = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(rendered);
        if (surface == nullptr) return;
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
        SDL_FreeSurface(surface);
        return;
    }
    auto alphaAt = [surface](int x, int y) {
        const auto* row = reinterpret_cast<const uint32_t*>(
            static_cast<const uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch);
        return static_cast<uint8_t>(row[x] >> 24);
    };
    int x0 = surface->w, x1 = -1, y0 = surface->h, y1 = -1;
    for (int y = 0; y < surface->h; ++y) {
        for (int x = 0; x < surface->w; ++x) {
            if (alphaAt(x, y) == 0) continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
    if (x1 >= x0 && y1 >= y0) {
        // SDL_ttf moves the pen right by the overhang of a glyph that reaches left of it.
        int penX = minX < 0 ? -minX : 0;
        glyph.left = x0 - penX;
        // A glyph reaching above the ascent is moved down in its surface by the overhang.
        glyph.top = y0 - std::max(0, maxY - face.ascent);
        glyph.width = x1 - x0 + 1;
        glyph.height = y1 - y0 + 1;
        glyph.offset = face.coverage.size();
        face.coverage.resize(face.coverage.size() +
                             static_cast<size_t>(glyph.width) * glyph.height);
        uint8_t* out = face.coverage.data() + glyph.offset;
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) *out++ = alphaAt(x, y);
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_FreeSurface(surface);
}

// The glyph of the code point that starts at text[0]; *used is set to its length in bytes.
const Glyph& GlyphAt(TextFace& face, const char* text, size_t length, size_t* used) {
    uint32_t code = platform::DecodeCodePoint(text, length, used);
    // Only a code point seen for the first time makes a slot.
    Glyph* glyph = code < std::size(face.glyphs) ? &face.glyphs[code] : &face.otherGlyphs[code];
    if (!glyph->ready) Rasterise(face, code, *glyph);
    return *glyph;
}

// Carriage return, line feed and the pair of them each end a line.
size_t LineEnd(const char* text, size_t length, size_t start, size_t* next) {
    size_t end = start;
    while (end < length && text[end] != '\n' && text[end] != '\r') ++end;
    *next = end;
    if (end < length) {
        *next = end + 1;
        // For "a\r\nb" starting at 0, the line ends at 1 and the next one starts at 3, so the pair
        // counts as one break.
        if (text[end] == '\r' && *next < length && text[*next] == '\n') ++*next;
    }
    return end;
}

void Measure(TextFace& face, const char* text, size_t length, int64_t* width, int64_t* lines) {
    *width = 0;
    *lines = 0;
    if (length == 0) return;
    size_t start = 0;
    for (;;) {
        size_t next = 0;
        size_t end = LineEnd(text, length, start, &next);
        int64_t lineWidth = 0;
        for (size_t i = start, used = 0; i < end; i += used) {
            lineWidth += GlyphAt(face, text + i, end - i, &used).advance;
        }
        *width = std::max(*width, lineWidth);
        ++*lines;
        if (end == length) return;
        start = next;
    }
}

// Divides by 255 with rounding, without a division. Callers pass at most 255 * 255; for example
// 128 * 255 = 32640 gives 128.
uint32_t Div255(uint32_t value) { return (value + 128 + ((value + 128) >> 8)) >> 8; }

// Back buffer pixels, with x1 and y1 exclusive. The 64-bit fields let rectangle corners near the
// int limits be offset without overflow.
struct Clip {
    int64_t x0, y0, x1, y1;
};

// Blends as the platform's sprite does: source alpha and its inverse, on all four channels.
void BlendGlyph(const TextFace& face, const Glyph& glyph, int64_t penX, int64_t lineTop,
                const Clip& clip, uint32_t colour, platform::RenderTarget& target) {
    int64_t gx0 = penX + glyph.left;
    int64_t gy0 = lineTop + glyph.top;
    int64_t x0 = std::max(gx0, clip.x0);
    int64_t x1 = std::min(gx0 + glyph.width, clip.x1);
    int64_t y0 = std::max(gy0, clip.y0);
    int64_t y1 = std::min(gy0 + glyph.height, clip.y1);
    // Also the way out for glyphs without ink, whose width and height are zero.
    if (x0 >= x1 || y0 >= y1) return;
    uint32_t alpha = colour >> 24;
    uint32_t red = (colour >> 16) & 0xFF;
    uint32_t green = (colour >> 8) & 0xFF;
    uint32_t blue = colour & 0xFF;
    uint32_t opaque = 0xFF000000u | (colour & 0xFFFFFF);
    for (int64_t y = y0; y < y1; ++y) {
        // Skips the rows and columns cut off by the clip, so coverage and pixel start at the same
        // visible point.
        const uint8_t* coverage = face.coverage.data() + glyph.offset +
                                  static_cast<size_t>(y - gy0) * glyph.width + (x0 - gx0);
        uint32_t* pixel = target.pixels + static_cast<size_t>(y) * target.width + x0;
        for (int64_t x = x0; x < x1; ++x, ++coverage, ++pixel) {
            uint32_t a = Div255(*coverage * alpha);
            if (a == 0) continue;
            // Reached only when coverage and colour alpha are both 255; the full formula would
            // give the same pixel.
            if (a == 255) {
                *pixel = opaque;
                continue;
            }
            uint32_t back = *pixel;
            uint32_t keep = 255 - a;
            // Source alpha is weighted by itself like the other channels, so a = 128 over an alpha
            // of 255 leaves (128 * 128 + 255 * 127) / 255 = 191. As a + keep is 255, no sum
            // exceeds 255 * 255.
            uint32_t outA = Div255(a * a + (back >> 24) * keep);
            uint32_t outR = Div255(red * a + ((back >> 16) & 0xFF) * keep);
            uint32_t outG = Div255(green * a + ((back >> 8) & 0xFF) * keep);
            uint32_t outB = Div255(blue * a + (back & 0xFF) * keep);
            *pixel = (outA << 24) | (outR << 16) | (outG << 8) | outB;
        }
    }
}

int ClampToInt(int64_t value) { return static_cast<int>(Clamp(value, INT_MIN, INT_MAX)); }

INT TextFont::Draw(LPCSTR text, INT count, RECT* rect, DWORD format, D3DCOLOR colour) {
    if (platform::ShouldFail("ID3DXFont::DrawTextA")) return 0;
    if (text == nullptr || rect == nullptr) return 0;
    size_t length = count < 0 ? std::strlen(text) : static_cast<size_t>(count);

    int64_t width = 0;
    int64_t lines = 0;
    Measure(*face, text, length, &width, &lines);
    int height = ClampToInt(lines * face->lineHeight);

    if ((format & DT_CALCRECT) != 0) {
        rect->right = ClampToInt(rect->left + width);
        rect->bottom = ClampToInt(rect->top + static_cast<int64_t>(height));
    } else {
        platform::RenderTarget* target = platform::DeviceTarget(device);
        if (target == nullptr || target->pixels == nullptr) return 0;
        // Text positions are viewport pixels.
        const D3DVIEWPORT9& viewport = target->viewport;
        int64_t originX = viewport.X;
        int64_t originY = viewport.Y;
        Clip clip{std::max<int64_t>({originX + rect->left, originX, 0}),
                  std::max<int64_t>({originY + rect->top, originY, 0}),
                  std::min<int64_t>({originX + rect->right, originX + viewport.Width,
                                     static_cast<int64_t>(target->width)}),
                  std::min<int64_t>({originY + rect->bottom, originY + viewport.Height,
                                     static_cast<int64_t>(target->height)})};
        if (clip.x0 < clip.x1 && clip.y0 < clip.y1) {
            // Glyphs may reach a little outside their cell, never by a whole line.
            int64_t margin = face->lineHeight;
            int64_t lineTop = originY + rect->top;
            size_t start = 0;
            while (start < length && lineTop - margin < clip.y1) {
                size_t next = 0;
                size_t end = LineEnd(text, length, start, &next);
                if (lineTop + face->lineHeight + margin > clip.y0) {
                    int64_t penX = originX + rect->left;
                    for (size_t i = start, used = 0; i < end && penX - margin < clip.x1;
                         i += used) {
                        const Glyph& glyph = GlyphAt(*face, text + i, end - i, &used);
                        BlendGlyph(*face, glyph, penX, lineTop, clip, colour, *target);
                        penX += glyph.advance;
                    }
                }
                if (end == length) break;
                start = next;
                lineTop += face->lineHeight;
            }
        }
    }

    if (platform::DrawLogOn()) {
        control::DrawCall call;
        call.kind = control::DrawCall::Text;
        call.colour = colour;
        call.text.assign(text, length);
        call.rect = *rect;
        call.format = format;
        call.fontFace = faceAsked;
        call.fontHeight = heightAsked;
        platform::LogCall(std::move(call));
    }
    return height;
}

// Frees the font whatever its reference count, returning the device reference taken at creation.
// The face is only marked unused, so the caller decides whether to trim or clear the cache. The
// font must still be listed in s.fonts.
void DestroyFont(TextState& s, TextFont* font) {
    font->device->Release();
    font->face->users--;
    font->face->lastUse = ++s.useClock;
    s.fonts.erase(std::find(s.fonts.begin(), s.fonts.end(), font));
    delete font;
}

}  // namespace

ULONG ID3DXFont::AddRef() { return ++static_cast<TextFont*>(this)->refs; }

ULONG ID3DXFont::Release() {
    TextFont* font = static_cast<TextFont*>(this);
    // Kept in a local because the font may be deleted before the count is returned.
    ULONG left = --font->refs;
    if (left == 0) {
        TextState& s = State();
        DestroyFont(s, font);
        TrimUnusedFaces(s);
    }
    return left;
}

INT ID3DXFont::DrawTextA(LPCSTR text, INT count, RECT* rect, DWORD format, D3DCOLOR colour) {
    return static_cast<TextFont*>(this)->Draw(text, count, rect, format, colour);
}

// Everything that can be refused is checked before the font is built, so failure paths have no
// references to undo and leave *result untouched. The caller receives the font with one reference.
HRESULT WINAPI D3DXCreateFont(IDirect3DDevice9* device, HFONT font, ID3DXFont** result) {
    HRESULT failure = E_FAIL;
    if (platform::ShouldFail("D3DXCreateFont", &failure)) return failure;
    if (device == nullptr || result == nullptr) return D3DERR_INVALIDCALL;
    platform::FontDescription description;
    if (!platform::GetFontDescription(font, &description)) return D3DERR_INVALIDCALL;

    const platform::FontFile* file = platform::ResolveFontFile(description);
    if (file == nullptr) return E_FAIL;
    TextState& s = State();
    if (!StartTtf(s)) return E_FAIL;
    // These styles make SDL_ttf thicken or slant the outlines itself, for a resolved file that is
    // flagged as needing it.
    int style = TTF_STYLE_NORMAL;
    if (file->emboldenGlyphs) style |= TTF_STYLE_BOLD;
    if (file->slantGlyphs) style |= TTF_STYLE_ITALIC;
    TextFace* face = OpenFace(s, *file, style, description.height);
    if (face == nullptr) return E_FAIL;

    auto* text = new TextFont();
    text->device = device;
    text->face = face;
    text->faceAsked = description.face;
    text->heightAsked = description.height;
    face->users++;
    s.fonts.push_back(text);
    // Keeps the device alive as long as the font; DestroyFont releases it.
    device->AddRef();
    *result = text;
    return S_OK;
}

namespace platform {

// Destroys the remaining fonts even if references are still held, so no earlier ID3DXFont pointer
// may be used afterwards. Fonts must go before faces, because DestroyFont writes to the font's
// face. SDL_ttf itself stays started.
void ResetTextFonts() {
    TextState& s = State();
    while (!s.fonts.empty()) DestroyFont(s, s.fonts.back());
    s.faces.clear();
}

}  // namespace platform
