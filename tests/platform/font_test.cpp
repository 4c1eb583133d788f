#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/control.h"
#include "platform/d3d9.h"
#include "platform/d3dx9.h"
#include "platform/win32.h"
#include "support/allocation_counter.h"
#include "support/draw_log.h"
#include "support/headless.h"

namespace {

constexpr int ClientWidth = 320;
constexpr int ClientHeight = 240;
constexpr uint32_t White = 0xFFFFFFFF;

// Returns a raw handle that the caller must give to DeleteObject. The default weight resolves to a
// bold file in the face test below, so a test that wants the regular cut has to pass FW_NORMAL.
HFONT MakeGdiFont(const char* face, int height, int weight = FW_SEMIBOLD, bool italic = false) {
    return CreateFontA(height, 0, 0, 0, weight, italic ? 1 : 0, 0, 0, DEFAULT_CHARSET,
                       OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY, 0, face);
}

// Keeps what follows the last slash, so "/fonts/a.ttf" gives "a.ttf". A path without a slash comes
// back whole, and an empty path stays empty.
std::string FileName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

class FontTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Runs before anything is created, so that a test does not begin with settings made by an
        // earlier one.
        testsupport::ResetHeadless();
        window = testsupport::MakeWindow(ClientWidth, ClientHeight,
                                         {nullptr, "fonttest", WS_OVERLAPPED, false});
        // A fatal failure here skips the test body but not TearDown, which is why the pointers
        // start as null and TearDown checks them.
        ASSERT_NE(window, nullptr);
        direct3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(direct3d, nullptr);
        // The braces zero the fields not set below. That leaves out an automatic depth buffer, so
        // ClearBackBuffer may clear the colour target alone.
        D3DPRESENT_PARAMETERS parameters{};
        parameters.Windowed = TRUE;
        parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
        parameters.BackBufferFormat = D3DFMT_A8R8G8B8;
        parameters.hDeviceWindow = window;
        parameters.BackBufferWidth = ClientWidth;
        parameters.BackBufferHeight = ClientHeight;
        ASSERT_EQ(direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                         D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &device),
                  D3D_OK);
    }

    void TearDown() override {
        // Goes from dependants to owners: fonts, then device, then the IDirect3D9 object. The
        // reset comes last because it drops fonts still alive, and releasing them afterwards would
        // go through dead pointers.
        for (ID3DXFont* font : fonts) font->Release();
        if (device != nullptr) device->Release();
        if (direct3d != nullptr) direct3d->Release();
        control::Reset();
    }

    // A text font made the way the engine makes one: the GDI font is deleted right after.
    ID3DXFont* MakeFont(const char* face, int height, int weight = FW_SEMIBOLD,
                        bool italic = false) {
        HFONT gdiFont = MakeGdiFont(face, height, weight, italic);
        EXPECT_NE(gdiFont, nullptr);
        ID3DXFont* font = nullptr;
        EXPECT_EQ(D3DXCreateFont(device, gdiFont, &font), D3D_OK);
        DeleteObject(gdiFont);
        // The fixture takes over the one reference the font is born with. A test must not release
        // a font from here down to zero, or TearDown would release it again.
        if (font != nullptr) fonts.push_back(font);
        return font;
    }

    // DT_CALCRECT makes DrawTextA fill in right and bottom without drawing, so the colour has no
    // effect. With the default origin, right and bottom are directly the width and height;
    // otherwise the caller subtracts left and top.
    RECT Measure(ID3DXFont* font, const char* text, int left = 0, int top = 0) {
        RECT rect{left, top, left, top};
        font->DrawTextA(text, -1, &rect, DT_CALCRECT, 0xFF000000);
        return rect;
    }

    void ClearBackBuffer(uint32_t colour) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0);
    }

    // Presents first because LastFrame shows the latest present. The result refers to a frame that
    // control owns, so finish reading it before presenting again.
    const control::Frame& Presented() {
        device->Present(nullptr, nullptr, nullptr, nullptr);
        return control::LastFrame();
    }

    HWND window = nullptr;
    IDirect3D9* direct3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    std::vector<ID3DXFont*> fonts;
};

// One font request and the bare file name it should resolve to.
struct Resolution {
    const char* face;
    int weight;
    bool italic;
    const char* file;
};

TEST_F(FontTest, FacesResolveToInstalledSubstitutes) {
    // Weight 600 (FW_SEMIBOLD) must pick the bold file and 400 (FW_NORMAL) the regular one. The
    // lower-case "arial" shows that the lookup ignores case.
    const Resolution cases[] = {
        {"Arial", FW_SEMIBOLD, false, "LiberationSans-Bold.ttf"},
        {"Arial", FW_NORMAL, false, "LiberationSans-Regular.ttf"},
        {"Arial", FW_NORMAL, true, "LiberationSans-Italic.ttf"},
        {"arial", FW_BOLD, true, "LiberationSans-BoldItalic.ttf"},
        {"Comic sans MS", FW_SEMIBOLD, false, "ComicNeue-Bold.otf"},
        {"Comic sans MS", FW_NORMAL, false, "ComicNeue-Regular.otf"},
        {"Fixedsys", FW_NORMAL, false, "DejaVuSansMono.ttf"},
    };
    for (const Resolution& c : cases) {
        HFONT font = MakeGdiFont(c.face, 20, c.weight, c.italic);
        ASSERT_NE(font, nullptr) << c.face;
        EXPECT_EQ(FileName(control::ResolvedFontFile(font)), c.file)
            << c.face << " weight " << c.weight << " italic " << c.italic;
        EXPECT_TRUE(DeleteObject(font));
    }
    // A face that is nowhere installed still gets a usable file.
    HFONT unknown = MakeGdiFont("No Such Face At All", 20);
    EXPECT_FALSE(control::ResolvedFontFile(unknown).empty());
    DeleteObject(unknown);
}

TEST_F(FontTest, CreateFontRefusesWhatThePlatformRefuses) {
    EXPECT_EQ(MakeGdiFont(nullptr, 20), nullptr);
    // LF_FACESIZE is 32 including the terminating zero, so 31 characters are the longest face name
    // that fits. One more must give null rather than a shortened name.
    const std::string longest(31, 'a');
    HFONT fits = MakeGdiFont(longest.c_str(), 20);
    EXPECT_NE(fits, nullptr);
    EXPECT_EQ(MakeGdiFont((longest + "a").c_str(), 20), nullptr);

    // Arms exactly one failure: the next call gives null and the one after it succeeds, which
    // shows that the switch uses itself up.
    control::FailCall("CreateFontA", 1);
    EXPECT_EQ(MakeGdiFont("Arial", 20), nullptr);
    HFONT after = MakeGdiFont("Arial", 20);
    EXPECT_NE(after, nullptr);

    EXPECT_FALSE(DeleteObject(nullptr));
    // The address of a local variable is a non-null value that CreateFontA never returned, so it
    // must be recognised as unknown and refused.
    EXPECT_FALSE(DeleteObject(reinterpret_cast<HGDIOBJ>(&after)));
    EXPECT_TRUE(DeleteObject(fits));
    // A handle dies with its first deletion. Deleting it again fails, and asking for its file
    // gives an empty string.
    EXPECT_FALSE(DeleteObject(fits));
    EXPECT_TRUE(control::ResolvedFontFile(fits).empty());
    EXPECT_TRUE(DeleteObject(after));
}

TEST_F(FontTest, CreateFontFailuresWriteNothing) {
    // An arbitrary non-null marker that is never dereferenced. A failing call that stored anything
    // in the output, even null, would change it.
    ID3DXFont* const untouched = reinterpret_cast<ID3DXFont*>(static_cast<uintptr_t>(0x1234));
    ID3DXFont* font = untouched;
    // Failing HRESULT values are negative, so this accepts whichever error code is returned.
    EXPECT_LT(D3DXCreateFont(device, nullptr, &font), 0);
    EXPECT_EQ(font, untouched);

    HFONT gdiFont = MakeGdiFont("Arial", 16);
    EXPECT_LT(D3DXCreateFont(nullptr, gdiFont, &font), 0);
    EXPECT_EQ(font, untouched);
    // Device and GDI font are both valid at this point, so the failure can come only from the
    // switch.
    control::FailCall("D3DXCreateFont", 1);
    EXPECT_LT(D3DXCreateFont(device, gdiFont, &font), 0);
    EXPECT_EQ(font, untouched);
    DeleteObject(gdiFont);
    // A deleted GDI font is as unknown as one never made.
    EXPECT_LT(D3DXCreateFont(device, gdiFont, &font), 0);
    EXPECT_EQ(font, untouched);
}

TEST_F(FontTest, PositiveHeightIsTheCellHeight) {
    for (const char* face : {"Arial", "Comic sans MS", "Fixedsys"}) {
        for (int height : {14, 16, 17, 20, 50, 63}) {
            ID3DXFont* font = MakeFont(face, height);
            ASSERT_NE(font, nullptr);
            // Right and bottom start at zero, left of and above the origin, to show that measuring
            // overwrites them while left and top stay. A height of 16 must turn this into bottom
            // 23.
            RECT rect{5, 7, 0, 0};
            EXPECT_EQ(font->DrawTextA("Hg", -1, &rect, DT_CALCRECT, 0xFF000000), height)
                << face << " " << height;
            EXPECT_EQ(rect.left, 5);
            EXPECT_EQ(rect.top, 7);
            EXPECT_EQ(rect.bottom, 7 + height);
        }
    }
    // Height 0 is a default size; a negative height is the em size, smaller than the cell.
    ID3DXFont* byDefault = MakeFont("Arial", 0);
    EXPECT_GT(Measure(byDefault, "Hg").bottom, 8);
    ID3DXFont* byEm = MakeFont("Arial", -20);
    int cell = Measure(byEm, "Hg").bottom;
    // Ascent and descent together exceed the em, so an em of 20 has to give a cell of 21 to 25
    // pixels.
    EXPECT_GT(cell, 20);
    EXPECT_LT(cell, 26);
}

TEST_F(FontTest, MeasuresTheWidestLineAndEveryLine) {
    ID3DXFont* font = MakeFont("Arial", 16);
    RECT whole = Measure(font, "Elapsed time: 01:05.07", 10, 20);
    RECT label = Measure(font, "Elapsed time: ");
    RECT digits = Measure(font, "01:05.07");
    EXPECT_EQ(whole.bottom, 36);
    // The parts add up exactly, so no kerning or rounding may shift the join. The label's trailing
    // space has to count towards its width, or the sum would fall short.
    EXPECT_EQ(whole.right - 10, label.right + digits.right);
    // Bold 16-pixel Arial runs at about 7 pixels a character.
    EXPECT_GT(whole.right - 10, 22 * 5);
    EXPECT_LT(whole.right - 10, 22 * 9);
    // Liberation's digits share one width, as Arial's do.
    EXPECT_EQ(Measure(font, "99:99.99").right, digits.right);

    // The label is the wider line and comes second, so the width must be the maximum over the
    // lines and not that of the first or last by chance.
    RECT twoLines = Measure(font, "01:05.07\nElapsed time: ");
    EXPECT_EQ(twoLines.bottom, 32);
    EXPECT_EQ(twoLines.right, label.right);
    // A carriage return with its line feed is one break: two lines of 16 pixels make 32.
    EXPECT_EQ(Measure(font, "a\r\nb").bottom, 32);
    // A lone carriage return breaks too, and an empty line still takes its height: a, b, nothing
    // and c are four lines, 64 pixels.
    EXPECT_EQ(Measure(font, "a\rb\n\nc").bottom, 64);

    RECT counted{0, 0, 0, 0};
    // An explicit count stops the text after "01:05.07" although the string goes on, so the width
    // equals that of the digits alone.
    EXPECT_EQ(font->DrawTextA("01:05.07 and more", 8, &counted, DT_CALCRECT, 0), 16);
    EXPECT_EQ(counted.right, digits.right);

    // Empty text has no lines: the height is 0 and the rectangle collapses onto its left and top,
    // whatever right and bottom held.
    RECT empty{3, 4, 100, 100};
    EXPECT_EQ(font->DrawTextA("", -1, &empty, DT_CALCRECT, 0), 0);
    EXPECT_EQ(empty.right, 3);
    EXPECT_EQ(empty.bottom, 4);
}

TEST_F(FontTest, TheFontOutlivesItsGdiFontAndCountsReferences) {
    HFONT gdiFont = MakeGdiFont("Comic sans MS", 50);
    // Made without MakeFont, because this test gives up the last reference itself and TearDown
    // must not release it a second time.
    ID3DXFont* font = nullptr;
    ASSERT_EQ(D3DXCreateFont(device, gdiFont, &font), D3D_OK);
    ASSERT_TRUE(DeleteObject(gdiFont));
    // A new font holds one reference, so AddRef reports 2 and the two releases report 1 and 0.
    EXPECT_EQ(font->AddRef(), 2u);
    EXPECT_EQ(font->Release(), 1u);
    RECT rect{0, 0, 0, 0};
    EXPECT_EQ(font->DrawTextA("Vimbrelo", -1, &rect, DT_CALCRECT, 0), 50);
    EXPECT_EQ(font->Release(), 0u);
}

TEST_F(FontTest, ResetDropsFontsStillAlive) {
    HFONT gdiFont = MakeGdiFont("Arial", 16);
    // Kept out of the fixture's list, since the reset below destroys the font and TearDown would
    // otherwise release a dangling pointer.
    ID3DXFont* font = nullptr;
    ASSERT_EQ(D3DXCreateFont(device, gdiFont, &font), D3D_OK);
    // The font lets go of the device: the fixture's reference is the last one.
    control::Reset();
    // The reset also forgets GDI fonts, so the old handle is no longer deletable. The next handle
    // must differ from it, or a stale handle could name a new font.
    EXPECT_FALSE(DeleteObject(gdiFont));
    HFONT fresh = MakeGdiFont("Arial", 16);
    EXPECT_NE(fresh, gdiFont);
    EXPECT_TRUE(DeleteObject(fresh));
}

// The bounds are inclusive and start inverted, so the first ink pixel sets all four. Without ink
// they stay inverted, so check count before using them.
struct InkBox {
    int x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1;
    int count = 0;
};

InkBox InkOf(const control::Frame& frame, uint32_t background) {
    InkBox box;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            // Compares red, green and blue only; a pixel that differs from the background in alpha
            // alone is not ink.
            if ((frame.At(x, y) & 0xFFFFFF) == (background & 0xFFFFFF)) continue;
            box.x0 = std::min(box.x0, x);
            box.y0 = std::min(box.y0, y);
            box.x1 = std::max(box.x1, x);
            box.y1 = std::max(box.y1, y);
            ++box.count;
        }
    }
    return box;
}

TEST_F(FontTest, DrawsInsideTheMeasuredRectangleInTheColour) {
    control::SetFrameCapture(true);
    ID3DXFont* font = MakeFont("Arial", 16);
    ClearBackBuffer(White);
    RECT rect = Measure(font, "Elapsed time: 01:05.07", 10, 20);
    EXPECT_EQ(font->DrawTextA("Elapsed time: 01:05.07", -1, &rect, 0, 0xFF2040C0), 16);
    const control::Frame& frame = Presented();
    InkBox ink = InkOf(frame, White);
    ASSERT_GT(ink.count, 100);
    EXPECT_GE(ink.x0, rect.left);
    // A glyph may leave a small gap beside its ink, so two pixels of slack are allowed on the left
    // and a little on the right. The right and bottom edges themselves are exclusive.
    EXPECT_LE(ink.x0, rect.left + 2);
    EXPECT_LT(ink.x1, rect.right);
    EXPECT_GE(ink.x1, rect.right - 3);
    EXPECT_GE(ink.y0, rect.top);
    EXPECT_LT(ink.y1, rect.bottom);
    // Stems are solid: some pixels take the colour itself, the rest lie between it and white.
    int solid = 0;
    for (int y = ink.y0; y <= ink.y1; ++y) {
        for (int x = ink.x0; x <= ink.x1; ++x) {
            uint32_t pixel = frame.At(x, y) & 0xFFFFFF;
            if (pixel == 0x2040C0) ++solid;
            // A mix of the text colour and white cannot fall below the text colour in a channel:
            // blue stays within 0xC0 to 0xFF and red within 0x20 to 0xFF.
            EXPECT_GE(pixel & 0xFF, 0xC0u);
            EXPECT_GE((pixel >> 16) & 0xFF, 0x20u);
        }
    }
    EXPECT_GT(solid, 30);
}

TEST_F(FontTest, DrawingIsClippedToTheRectangleAndTheViewport) {
    control::SetFrameCapture(true);
    ID3DXFont* font = MakeFont("Fixedsys", 20, FW_NORMAL);

    ClearBackBuffer(White);
    // Right and bottom are exclusive, so the last column that may hold ink is 59 and the last row
    // 49. The returned height is still that of both lines, 2 * 20 = 40, because clipping does not
    // shorten it.
    RECT narrow{30, 40, 60, 50};
    EXPECT_EQ(font->DrawTextA("WWWWWWWW\nWWWWWWWW", -1, &narrow, 0, 0xFF000000), 40);
    InkBox ink = InkOf(Presented(), White);
    ASSERT_GT(ink.count, 0);
    EXPECT_GE(ink.x0, 30);
    EXPECT_LE(ink.x1, 59);
    EXPECT_GE(ink.y0, 40);
    EXPECT_LE(ink.y1, 49);

    ClearBackBuffer(White);
    D3DVIEWPORT9 viewport{0, 0, 100, 60, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
    // Starts left of the viewport and reaches past its right and bottom edges, so the viewport
    // does the cutting: ink begins at column 0 and ends by column 99 and row 59.
    RECT wide{-50, 45, 400, 300};
    font->DrawTextA("WWWWWWWWWWWWWWWWWWWWWWWWWWWW", -1, &wide, 0, 0xFF000000);
    // Clear touches only pixels inside the viewport, so the full one must be back before the next
    // ClearBackBuffer.
    viewport = D3DVIEWPORT9{0, 0, ClientWidth, ClientHeight, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
    ink = InkOf(Presented(), White);
    ASSERT_GT(ink.count, 0);
    EXPECT_EQ(ink.x0, 0);
    EXPECT_LE(ink.x1, 99);
    EXPECT_GE(ink.y0, 45);
    EXPECT_LE(ink.y1, 59);

    // Text positions are viewport pixels, like a sprite's.
    ClearBackBuffer(White);
    viewport = D3DVIEWPORT9{50, 60, 200, 100, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
    // Measured at 0,0 but drawn with the viewport at 50,60, so the ink starts near column 50 and
    // stays within rows 60 to 79, one 20-pixel line.
    RECT origin = Measure(font, "WW");
    font->DrawTextA("WW", -1, &origin, 0, 0xFF000000);
    viewport = D3DVIEWPORT9{0, 0, ClientWidth, ClientHeight, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
    ink = InkOf(Presented(), White);
    ASSERT_GT(ink.count, 0);
    EXPECT_GE(ink.x0, 50);
    EXPECT_LE(ink.x0, 52);
    EXPECT_GE(ink.y0, 60);
    EXPECT_LT(ink.y1, 80);

    // Far outside every edge: nothing drawn, nothing overflows.
    ClearBackBuffer(White);
    RECT away{INT_MAX - 10, INT_MIN, INT_MAX, INT_MIN + 10};
    font->DrawTextA("WWWW", -1, &away, 0, 0xFF000000);
    // Two 20-pixel lines from INT_MAX - 10 would end at INT_MAX + 30. The sum has to stop at
    // INT_MAX, since a wrapped value would be negative.
    RECT measured{INT_MAX - 10, INT_MAX - 10, 0, 0};
    font->DrawTextA("WWWW\nW", -1, &measured, DT_CALCRECT, 0);
    EXPECT_EQ(measured.right, INT_MAX);
    EXPECT_EQ(measured.bottom, INT_MAX);
    EXPECT_EQ(InkOf(Presented(), White).count, 0);
}

TEST_F(FontTest, TranslucentColourBlendsByCoverage) {
    control::SetFrameCapture(true);
    ID3DXFont* font = MakeFont("Arial", 63);
    ClearBackBuffer(White);
    RECT rect{0, 0, ClientWidth, ClientHeight};
    // The letter is little more than a vertical stem, so the centre of its ink box is sure to fall
    // on solid ink.
    font->DrawTextA("I", -1, &rect, 0, 0x80FF0000);
    const control::Frame& frame = Presented();
    InkBox ink = InkOf(frame, White);
    ASSERT_GT(ink.count, 0);
    // The middle of the stem is fully covered: half red over white.
    uint32_t middle = frame.At((ink.x0 + ink.x1) / 2, (ink.y0 + ink.y1) / 2) & 0xFFFFFF;
    // Alpha 0x80 is 128 of 255, so green and blue drop from 255 to 127, which is 0x7F, while red
    // is 255 in both colours.
    EXPECT_EQ(middle, 0xFF7F7Fu);
    for (int y = ink.y0; y <= ink.y1; ++y) {
        for (int x = ink.x0; x <= ink.x1; ++x) {
            uint32_t pixel = frame.At(x, y);
            EXPECT_EQ((pixel >> 16) & 0xFF, 0xFFu);
            // Partly covered edge pixels take less of the text colour, so they can only be lighter
            // than the middle of the stem.
            EXPECT_GE(pixel & 0xFF, 0x7Fu);
        }
    }
}

TEST_F(FontTest, EveryByteDrawsWithoutHarm) {
    control::SetFrameCapture(true);
    ID3DXFont* font = MakeFont("Arial", 16);
    std::string all;
    // Starts at 1 because a length of -1 reads up to the first zero byte. The zero byte gets its
    // own check with a counted text below.
    for (int byte = 1; byte < 256; ++byte) all += static_cast<char>(byte);
    ClearBackBuffer(White);
    RECT rect{0, 0, 0, 0};
    EXPECT_GT(font->DrawTextA(all.c_str(), -1, &rect, DT_CALCRECT, 0), 0);
    EXPECT_GT(font->DrawTextA(all.c_str(), -1, &rect, 0, 0xFF000000), 0);
    // The Windows-1252 euro sign is a real glyph; a hole of the code page draws the face's box.
    int inks[2] = {0, 0};
    const char* singles[2] = {"\x80", "\x81"};
    for (int i = 0; i < 2; ++i) {
        ClearBackBuffer(White);
        RECT one = Measure(font, singles[i]);
        EXPECT_GT(one.right, 0);
        font->DrawTextA(singles[i], -1, &one, 0, 0xFF000000);
        inks[i] = InkOf(Presented(), White).count;
        EXPECT_GT(inks[i], 0);
    }
    // Different ink counts show that the euro sign was not replaced by the same box as the
    // unassigned byte.
    EXPECT_NE(inks[0], inks[1]);
    // A zero byte inside a counted text is a character, not the end.
    RECT counted{0, 0, 0, 0};
    EXPECT_EQ(font->DrawTextA("a\0b", 3, &counted, DT_CALCRECT, 0), 16);
    EXPECT_GT(counted.right, Measure(font, "ab").right);
}

// Text is UTF-8 where it is valid and Windows-1252 byte by byte where it is not, so a name
// typed on either kind of system shows as its author wrote it.
TEST_F(FontTest, Utf8AndWindows1252SpellingsDrawTheSameText) {
    control::SetFrameCapture(true);
    ID3DXFont* font = MakeFont("Arial", 20);
    auto pixels = [&](const char* text) {
        ClearBackBuffer(White);
        RECT rect = Measure(font, text, 4, 4);
        font->DrawTextA(text, -1, &rect, 0, 0xFF000000);
        return Presented().pixels;
    };
    struct Case {
        const char* what;
        const char* utf8;
        const char* cp1252;
    };
    const Case cases[] = {
        {"e acute", "caf\xC3\xA9.lvl", "caf\xE9.lvl"},
        {"euro sign", "10 \xE2\x82\xAC", "10 \x80"},
        {"quotes and dash", "\xE2\x80\x9C-\xE2\x80\x94-\xE2\x80\x9D", "\x93-\x97-\x94"},
        {"a with ring, y with diaeresis", "\xC3\x85\xC3\xBF", "\xC5\xFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Measure(font, c.utf8).right, Measure(font, c.cp1252).right);
        std::vector<uint32_t> drawn = pixels(c.utf8);
        EXPECT_EQ(drawn, pixels(c.cp1252));
        EXPECT_GT(std::count(drawn.begin(), drawn.end(), 0xFF000000u), 10);
    }
    // Read byte by byte, "caf\xC3\xA9" would be the wider "caf\xC3\x83\xC2\xA9".
    EXPECT_LT(Measure(font, "caf\xC3\xA9").right, Measure(font, "caf\xC3\x83\xC2\xA9").right);
    EXPECT_NE(pixels("caf\xC3\xA9"), pixels("caf\xC3\x83\xC2\xA9"));
    // A letter beyond Windows-1252 gets its own glyph, not the face's box.
    EXPECT_NE(pixels("\xD0\x96"), pixels("\xEF\xBF\xBF"));
    // A sequence cut by the count is its bytes, not the whole character.
    RECT cut{0, 0, 0, 0};
    font->DrawTextA("\xC3\xA9", 1, &cut, DT_CALCRECT, 0);
    EXPECT_EQ(cut.right, Measure(font, "\xC3").right);
}

TEST_F(FontTest, GlyphsBeyondTheFirstPageAreMadeOnce) {
    control::SetFrameCapture(true);
    ID3DXFont* font = MakeFont("Arial", 16);
    const char* text = "caf\xC3\xA9 \xE2\x82\xAC \xD0\x96\xD0\xB8 \xF0\x9F\x98\x80 \x81\xFF";
    RECT rect = Measure(font, text);
    font->DrawTextA(text, -1, &rect, 0, 0xFF000000);
    long before = testsupport::AllocationCount();
    for (int frame = 0; frame < 10; ++frame) {
        RECT again = Measure(font, text);
        font->DrawTextA(text, -1, &again, 0, 0xFF000000);
    }
    EXPECT_EQ(testsupport::AllocationCount() - before, 0);
}

TEST_F(FontTest, ExtremeHeightsMakeUsableFonts) {
    // INT_MIN has no positive counterpart in an int, so negating it as an ordinary em height would
    // overflow. The test asks only for a font with a positive line height, not for a given size.
    for (int height : {1, -1, INT_MAX, INT_MIN, 100000}) {
        ID3DXFont* font = MakeFont("Arial", height);
        ASSERT_NE(font, nullptr) << height;
        RECT rect{0, 0, 0, 0};
        EXPECT_GT(font->DrawTextA("Hg", -1, &rect, DT_CALCRECT, 0), 0) << height;
    }
}

TEST_F(FontTest, BothCallsAreLogged) {
    control::SetDrawLog(true);
    ID3DXFont* font = MakeFont("Comic sans MS", 50);
    // Measuring goes through DrawTextA as well, so it adds the first of the two expected log
    // entries.
    RECT rect = Measure(font, "Vimbrelo", 100, 50);
    font->DrawTextA("Vimbrelo", -1, &rect, 0, 0xFF964632);
    device->Present(nullptr, nullptr, nullptr, nullptr);
    std::vector<control::DrawCall> texts = testsupport::FrameCalls(control::DrawCall::Text);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].format, DT_CALCRECT);
    EXPECT_EQ(texts[1].format, 0u);
    for (const control::DrawCall& call : texts) {
        EXPECT_EQ(call.text, "Vimbrelo");
        EXPECT_EQ(call.fontFace, "Comic sans MS");
        EXPECT_EQ(call.fontHeight, 50);
        EXPECT_EQ(call.rect.left, 100);
        EXPECT_EQ(call.rect.top, 50);
        // The measuring call began with right equal to left, so this holds only if the log keeps
        // the rectangle as it stood after measuring. Bottom is 50 + 50 = 100 for the same reason.
        EXPECT_EQ(call.rect.right, rect.right);
        EXPECT_EQ(call.rect.bottom, 100);
    }
    EXPECT_EQ(texts[1].colour, 0xFF964632u);
}

TEST_F(FontTest, DrawFailureDrawsNothingAndGivesZero) {
    control::SetFrameCapture(true);
    ID3DXFont* font = MakeFont("Arial", 16);
    ClearBackBuffer(White);
    RECT rect{0, 0, 200, 100};
    // Covers two calls, the measuring one and the drawing one. The failed measurement must leave
    // the rectangle as it was, hence right is still 200.
    control::FailCall("ID3DXFont::DrawTextA", 2);
    EXPECT_EQ(font->DrawTextA("text", -1, &rect, DT_CALCRECT, 0), 0);
    EXPECT_EQ(rect.right, 200);
    EXPECT_EQ(font->DrawTextA("text", -1, &rect, 0, 0xFF000000), 0);
    EXPECT_EQ(InkOf(Presented(), White).count, 0);
    // Both armed failures are spent by now, so these zeros come from the null text and the null
    // rectangle. The last call shows that the font still works.
    EXPECT_EQ(font->DrawTextA(nullptr, -1, &rect, 0, 0xFF000000), 0);
    EXPECT_EQ(font->DrawTextA("text", -1, nullptr, 0, 0xFF000000), 0);
    EXPECT_EQ(font->DrawTextA("text", -1, &rect, 0, 0xFF000000), 16);
}

}  // namespace
