#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/device_test_support.h"
#include "platform/image_decode.h"
#include "support/fixture_file.h"

// After the platform's headers: libjpeg defines TRUE and FALSE as macros, which would break the
// platform's constants of those names.
#include <png.h>
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

namespace {

using gfxtest::ColourNear;
using gfxtest::DeviceTest;
using platform::DecodedImage;
using platform::DecodeImage;
using platform::DecodeStatus;
using testsupport::FixtureFile;

// A file that cannot be opened gives an empty vector. That decodes as Unrecognised, so a missing
// fixture shows up as a failed expectation.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

// For an empty vector data() may be null, so the "empty" case below also covers a null pointer
// with size zero.
DecodeStatus Decode(const std::vector<uint8_t>& bytes, DecodedImage* image) {
    return DecodeImage(bytes.data(), bytes.size(), image);
}

// Images written by the libraries' own encoders, so that the decoder is checked against them
// rather than against the fixtures' generator. A bad call here is a bug of the test: it aborts.
[[noreturn]] void PngWriteError(png_structp, png_const_charp message) {
    std::fprintf(stderr, "libpng: %s\n", message);
    std::abort();
}

void PngAppend(png_structp png, png_bytep data, size_t length) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}

void PngFlush(png_structp) {}

// rows: height rows of packed samples as PNG stores them (16-bit ones big-endian).
std::vector<uint8_t> EncodePng(int width, int height, int colourType, int bitDepth, bool interlaced,
                               const std::vector<uint8_t>& rows) {
    std::vector<uint8_t> bytes;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngWriteError, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &bytes, PngAppend, PngFlush);
    png_set_IHDR(png, info, width, height, bitDepth, colourType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t rowBytes = rows.size() / height;
    std::vector<png_bytep> pointers;
    for (int y = 0; y < height; ++y) {
        pointers.push_back(const_cast<png_bytep>(rows.data() + rowBytes * y));
    }
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

// A 16-bit image whose channel c of pixel (x, y) is sample(x, y, c) times 257, which is that
// 8-bit value exactly.
std::vector<uint8_t> EncodePng16(int width, int height, int colourType, int channels,
                                 bool interlaced,
                                 const std::function<uint8_t(int, int, int)>& sample) {
    std::vector<uint8_t> rows;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                rows.push_back(sample(x, y, c));
                rows.push_back(sample(x, y, c));
            }
        }
    }
    return EncodePng(width, height, colourType, 16, interlaced, rows);
}

struct JpegOptions {
    J_COLOR_SPACE space = JCS_RGB;
    int components = 3;
    bool progressive = false;
    bool arithmetic = false;
};

// samples: width x height pixels of the given components each, row after row.
std::vector<uint8_t> EncodeJpeg(int width, int height, const std::vector<uint8_t>& samples,
                                const JpegOptions& options = {}) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = options.components;
    info.in_color_space = options.space;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    if (options.progressive) jpeg_simple_progression(&info);
    info.arith_code = options.arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&info, TRUE);
    const size_t rowBytes = static_cast<size_t>(width) * options.components;
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(samples.data() + rowBytes * info.next_scanline);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

// Smooth colours with some detail, so that every scan of a progressive file carries data.
std::vector<uint8_t> JpegSamples(int width, int height, int components) {
    std::vector<uint8_t> samples;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < components; ++c) {
                samples.push_back(static_cast<uint8_t>(x * 5 + y * 3 * c + ((x ^ y) & 7) * 9));
            }
        }
    }
    return samples;
}

class ImageTest : public DeviceTest {
protected:
    void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream file(PathOf(name), std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
};

TEST_F(ImageTest, PngColourTypesDecodeToStraightArgb) {
    // Pixels are 0xAARRGGBB with colour not multiplied by alpha: half-transparent green stays
    // 0x8000FF00, its green still at 255. Grey samples are repeated in the three colour channels,
    // and 16-bit samples are reduced to 8 bits.
    struct Case {
        const char* file;
        int width, height;
        std::vector<uint32_t> pixels;  // the first ones, row by row
    } cases[] = {
        {"rgba8.png",
         4,
         2,
         {0xFFFF0000, 0x8000FF00, 0x000000FF, 0xFFFFFFFF, 0xFF000000, 0xFF555555, 0xFFAAAAAA,
          0x280A141E}},
        {"palette_trns.png",
         4,
         2,
         {0xFFFF0000, 0x8000FF00, 0x000000FF, 0xFFFFFFFF, 0xFFFFFFFF, 0x000000FF}},
        {"grey8.png", 4, 1, {0xFF000000, 0xFF404040, 0xFF808080, 0xFFFFFFFF}},
        {"grey_alpha.png", 2, 1, {0xFFC8C8C8, 0x64323232}},
        {"rgb16.png", 2, 1, {0xFFFF0080, 0xFF123456}},
        {"interlaced.png", 9, 9, {0xFF000000, 0xFF140001, 0xFF280002}},
    };
    for (const Case& c : cases) {
        DecodedImage image;
        ASSERT_EQ(Decode(ReadBytes(FixtureFile("platform", c.file)), &image), DecodeStatus::Ok)
            << c.file;
        EXPECT_EQ(image.width, c.width) << c.file;
        EXPECT_EQ(image.height, c.height) << c.file;
        // Only the listed pixels are compared; the palette case, for example, names six of its
        // eight.
        for (size_t i = 0; i < c.pixels.size(); ++i) {
            EXPECT_TRUE(ColourNear(image.pixels[i], c.pixels[i], 0)) << c.file << " pixel " << i;
        }
    }
    // Every pixel of the interlaced image, put together from its seven passes.
    DecodedImage image;
    ASSERT_EQ(Decode(ReadBytes(FixtureFile("platform", "interlaced.png")), &image),
              DecodeStatus::Ok);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 9; ++x) {
            // Encodes the position in the colour, so a pixel put in the wrong place by a pass is
            // noticed. At x 1, y 0 it gives 0xFF140001, and the largest channel, 8 * 20 = 160,
            // still fits a byte.
            uint32_t expected =
                0xFF000000u | uint32_t(x * 20) << 16 | uint32_t(y * 20) << 8 | uint32_t(x + y);
            EXPECT_EQ(image.pixels[y * 9 + x], expected) << x << "," << y;
        }
    }
}

TEST_F(ImageTest, SixteenBitPngsDecodeTheSameInterlacedOrNot) {
    struct Type {
        const char* name;
        int colourType;
        int channels;
    } types[] = {
        {"grey", PNG_COLOR_TYPE_GRAY, 1},
        {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 2},
        {"RGB", PNG_COLOR_TYPE_RGB, 3},
        {"RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 4},
    };
    // Every pixel its own colour, so that a pixel from another pass or row shows.
    auto sample = [](int x, int y, int c) {
        return static_cast<uint8_t>(x * 29 + y * 71 + c * 97);
    };
    const int sizes[][2] = {{32, 32}, {1, 1}, {3, 5}, {9, 9}, {33, 7}};
    for (const Type& type : types) {
        for (const auto& size : sizes) {
            const int width = size[0];
            const int height = size[1];
            for (bool interlaced : {false, true}) {
                std::string what = std::string(type.name) + " " + std::to_string(width) + " x " +
                                   std::to_string(height) + (interlaced ? " interlaced" : "");
                DecodedImage image;
                ASSERT_EQ(Decode(EncodePng16(width, height, type.colourType, type.channels,
                                             interlaced, sample),
                                 &image),
                          DecodeStatus::Ok)
                    << what;
                ASSERT_EQ(image.width, width) << what;
                ASSERT_EQ(image.height, height) << what;
                int wrong = 0;
                std::string first;
                for (int y = 0; y < height; ++y) {
                    for (int x = 0; x < width; ++x) {
                        const bool grey = type.channels < 3;
                        uint32_t r = sample(x, y, 0);
                        uint32_t g = grey ? r : sample(x, y, 1);
                        uint32_t b = grey ? r : sample(x, y, 2);
                        uint32_t a = type.channels % 2 == 0 ? sample(x, y, type.channels - 1) : 255;
                        uint32_t expected = a << 24 | r << 16 | g << 8 | b;
                        uint32_t actual = image.pixels[static_cast<size_t>(y) * width + x];
                        if (actual != expected && wrong++ == 0) {
                            char text[64];
                            std::snprintf(text, sizeof(text), "%d,%d: 0x%08X for 0x%08X", x, y,
                                          actual, expected);
                            first = text;
                        }
                    }
                }
                EXPECT_EQ(wrong, 0) << what << ", first at " << first;
            }
        }
    }
}

TEST_F(ImageTest, JpegDecodesColourAndGrey) {
    DecodedImage colour;
    ASSERT_EQ(Decode(ReadBytes(FixtureFile("platform", "colour.jpg")), &colour), DecodeStatus::Ok);
    ASSERT_EQ(colour.width, 16);
    ASSERT_EQ(colour.height, 8);
    // JPEG is lossy, hence the tolerance. Row 3, columns 3 and 12 lie well inside the red and the
    // blue part, away from the blurred border between them.
    EXPECT_TRUE(ColourNear(colour.pixels[3 * 16 + 3], 0xFFFF0000, 8));
    EXPECT_TRUE(ColourNear(colour.pixels[3 * 16 + 12], 0xFF0000FF, 8));
    DecodedImage grey;
    ASSERT_EQ(Decode(ReadBytes(FixtureFile("platform", "grey.jpg")), &grey), DecodeStatus::Ok);
    EXPECT_TRUE(ColourNear(grey.pixels[9], 0xFF808080, 2));
}

// Offset of the first header segment with the given marker; 0 when the header has none.
size_t JpegSegment(const std::vector<uint8_t>& bytes, uint8_t marker) {
    size_t at = 2;
    while (at + 4 <= bytes.size() && bytes[at] == 0xFF && bytes[at + 1] != 0xDA) {
        if (bytes[at + 1] == marker) return at;
        at += 2 + (size_t{bytes[at + 2]} << 8 | bytes[at + 3]);
    }
    return 0;
}

TEST_F(ImageTest, JpegWarningsOnAWholePictureAreShownAndLostDataIsRefused) {
    const int width = 48;
    const int height = 32;
    const std::vector<uint8_t> samples = JpegSamples(width, height, 3);
    const std::vector<uint8_t> baseline = EncodeJpeg(width, height, samples);
    const std::vector<uint8_t> progressive =
        EncodeJpeg(width, height, samples, {.progressive = true});
    const std::vector<uint8_t> arithmetic =
        EncodeJpeg(width, height, samples, {.arithmetic = true});
    const std::vector<uint8_t> cmyk = EncodeJpeg(width, height, JpegSamples(width, height, 4),
                                                 {.space = JCS_CMYK, .components = 4});
    auto withoutEnd = [](std::vector<uint8_t> bytes) {
        EXPECT_EQ(bytes[bytes.size() - 2], 0xFF);
        EXPECT_EQ(bytes.back(), 0xD9);
        bytes.resize(bytes.size() - 2);
        return bytes;
    };
    // Three stray bytes before the quantisation tables, as a careless tool leaves them.
    auto strayBytes = [](std::vector<uint8_t> bytes) {
        size_t at = JpegSegment(bytes, 0xDB);
        EXPECT_GT(at, 2u);
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), {0x01, 0x02, 0x03});
        return bytes;
    };
    auto cut = [](std::vector<uint8_t> bytes, size_t size) {
        bytes.resize(size);
        return bytes;
    };
    size_t lastScan = progressive.size();
    while (lastScan > 0 && !(progressive[lastScan - 1] == 0xFF && progressive[lastScan] == 0xDA)) {
        --lastScan;
    }
    --lastScan;
    ASSERT_GT(lastScan, JpegSegment(progressive, 0xC2));
    std::vector<uint8_t> twelveBit = baseline;
    size_t frame = JpegSegment(twelveBit, 0xC0);
    ASSERT_GT(frame, 0u);
    twelveBit[frame + 4] = 12;

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        DecodeStatus expected;
        // The whole file whose pixels it must give: entropy coding loses nothing, so the
        // arithmetic file gives the baseline's.
        const std::vector<uint8_t>* sameAs;
    } cases[] = {
        {"baseline", baseline, DecodeStatus::Ok, &baseline},
        {"baseline with stray bytes", strayBytes(baseline), DecodeStatus::Ok, &baseline},
        {"baseline without end marker", withoutEnd(baseline), DecodeStatus::Ok, &baseline},
        {"baseline cut in its data", cut(baseline, baseline.size() * 2 / 3), DecodeStatus::Corrupt,
         nullptr},
        {"progressive with stray bytes", strayBytes(progressive), DecodeStatus::Ok, &progressive},
        {"progressive without end marker", withoutEnd(progressive), DecodeStatus::Ok, &progressive},
        {"progressive cut before its last scan", cut(progressive, lastScan), DecodeStatus::Corrupt,
         nullptr},
        {"progressive cut in its last scan", cut(progressive, (lastScan + progressive.size()) / 2),
         DecodeStatus::Corrupt, nullptr},
        {"arithmetic", arithmetic, DecodeStatus::Ok, &baseline},
        // The arithmetic decoder pads a cut scan without a word: no telling a cut from this.
        {"arithmetic without end marker", withoutEnd(arithmetic), DecodeStatus::Corrupt, nullptr},
        {"CMYK", cmyk, DecodeStatus::Corrupt, nullptr},
        {"12-bit", twelveBit, DecodeStatus::Corrupt, nullptr},
    };
    for (const Case& c : cases) {
        DecodedImage image;
        const DecodeStatus status = Decode(c.bytes, &image);
        EXPECT_EQ(status, c.expected) << c.what;
        if (c.expected != DecodeStatus::Ok) {
            EXPECT_EQ(image.pixels, nullptr) << c.what;
            continue;
        }
        if (status != DecodeStatus::Ok) continue;
        DecodedImage whole;
        ASSERT_EQ(Decode(*c.sameAs, &whole), DecodeStatus::Ok) << c.what;
        ASSERT_EQ(image.width, width) << c.what;
        ASSERT_EQ(image.height, height) << c.what;
        int differing = 0;
        for (int i = 0; i < width * height; ++i) {
            differing += image.pixels[i] != whole.pixels[i];
        }
        EXPECT_EQ(differing, 0) << c.what;
    }
}

TEST_F(ImageTest, BrokenTruncatedUnknownAndOversizedContentIsRefused) {
    std::vector<uint8_t> png = ReadBytes(FixtureFile("platform", "noise.png"));
    std::vector<uint8_t> jpeg = ReadBytes(FixtureFile("platform", "noise.jpg"));
    ASSERT_GT(png.size(), 1000u);
    ASSERT_GT(jpeg.size(), 1000u);
    // Both helpers take the bytes by value, so the good files stay intact for the next case.
    auto cut = [](std::vector<uint8_t> bytes, size_t size) {
        bytes.resize(size);
        return bytes;
    };
    auto flip = [](std::vector<uint8_t> bytes, size_t at) {
        // XOR with a non-zero value is certain to change the byte, whatever it was.
        bytes[at] ^= 0x5A;
        return bytes;
    };
    // Content counts as recognised once its signature is there, so 8 bytes of PNG or 3 of JPEG are
    // Corrupt and not Unrecognised. Offset 30 hits the header checksum: 8 signature, 4 length, 4
    // type and 13 data bytes put it at bytes 29 to 32. The 4096 x 4097 case shows that the height
    // is limited as well as the width.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        DecodeStatus expected;
    } cases[] = {
        {"empty", {}, DecodeStatus::Unrecognised},
        {"text", {'h', 'e', 'l', 'l', 'o'}, DecodeStatus::Unrecognised},
        {"gif", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, DecodeStatus::Unrecognised},
        {"png signature only", cut(png, 8), DecodeStatus::Corrupt},
        {"png cut in its header", cut(png, 20), DecodeStatus::Corrupt},
        {"png cut in its data", cut(png, png.size() / 2), DecodeStatus::Corrupt},
        {"png data damaged", flip(png, png.size() / 2), DecodeStatus::Corrupt},
        {"png header checksum damaged", flip(png, 30), DecodeStatus::Corrupt},
        {"png 5000 wide", ReadBytes(FixtureFile("platform", "wide.png")), DecodeStatus::TooLarge},
        {"png 4096 x 4097", ReadBytes(FixtureFile("platform", "huge.png")), DecodeStatus::TooLarge},
        {"jpeg marker only", cut(jpeg, 3), DecodeStatus::Corrupt},
        {"jpeg cut in its data", cut(jpeg, jpeg.size() / 2), DecodeStatus::Corrupt},
        {"jpeg 5000 wide", ReadBytes(FixtureFile("platform", "wide.jpg")), DecodeStatus::TooLarge},
    };
    for (const Case& c : cases) {
        DecodedImage image;
        EXPECT_EQ(Decode(c.bytes, &image), c.expected) << c.what;
        // A refused image must leave no pixels behind, even when decoding had already begun.
        EXPECT_EQ(image.pixels, nullptr) << c.what;
    }
}

TEST_F(ImageTest, LoaderRoundsSidesUpToPowersOfTwoAndStretches) {
    IDirect3DTexture9* texture = LoadTexture(FixtureFile("platform", "npot.png"));
    ASSERT_NE(texture, nullptr);
    int width = 0, height = 0;
    ASSERT_TRUE(control::TextureSize(texture, &width, &height));
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 8);
    // A red first column and blue others, three columns stretched over four.
    EXPECT_EQ(control::TexturePixel(texture, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(control::TexturePixel(texture, 3, 7), 0xFF0000FFu);
    // Column 1 of the stretched texture must hold both red and blue, which a plain copy of the
    // nearest source column could not give.
    uint32_t between = control::TexturePixel(texture, 1, 3);
    EXPECT_GT(gfxtest::Red(between), 0);
    EXPECT_GT(gfxtest::Blue(between), 0);
    EXPECT_EQ(control::TexturePixel(texture, 4, 0), 0u) << "outside";

    // Sides of 16 and 8 are powers of two already and must stay unchanged.
    IDirect3DTexture9* jpeg = LoadTexture(FixtureFile("platform", "colour.jpg"));
    ASSERT_NE(jpeg, nullptr);
    ASSERT_TRUE(control::TextureSize(jpeg, &width, &height));
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 8);
}

TEST_F(ImageTest, LoaderTakesBackslashPathsAndRecognisesContentNotNames) {
    std::filesystem::create_directories(PathOf("images"));
    // Stores PNG content under a .jpg name, so a loader that chose its decoder by extension would
    // fail here.
    std::filesystem::copy_file(FixtureFile("platform", "rgba8.png"), PathOf("images/picture.jpg"));
    std::string path = directory.Path() + "\\images\\picture.jpg";
    IDirect3DTexture9* texture = LoadTexture(path);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(control::TexturePixel(texture, 0, 0), 0xFFFF0000u);
}

TEST_F(ImageTest, LoaderFailuresReturnFailureAndWriteNothing) {
    std::vector<uint8_t> png = ReadBytes(FixtureFile("platform", "noise.png"));
    // The first third still holds the signature, so the file is recognised as PNG and fails later,
    // in its data.
    png.resize(png.size() / 3);
    WriteBytes("truncated.png", png);
    WriteBytes("text.png", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
    WriteBytes("empty.png", {});
    std::filesystem::create_directories(PathOf("folder.png"));
    struct Case {
        std::string path;
        HRESULT expected;
    } cases[] = {
        {PathOf("missing.png"), D3DXERR_INVALIDDATA},
        {PathOf("truncated.png"), D3DXERR_INVALIDDATA},
        {PathOf("text.png"), D3DXERR_INVALIDDATA},
        {PathOf("empty.png"), D3DXERR_INVALIDDATA},
        {PathOf("folder.png"), D3DXERR_INVALIDDATA},
        {FixtureFile("platform", "wide.png"), D3DXERR_INVALIDDATA},
        {FixtureFile("platform", "wide.jpg"), D3DXERR_INVALIDDATA},
    };
    // A marker that is never dereferenced; it shows whether a failed load wrote to the output.
    IDirect3DTexture9* const untouched = reinterpret_cast<IDirect3DTexture9*>(0x1234);
    for (const Case& c : cases) {
        IDirect3DTexture9* texture = untouched;
        EXPECT_EQ(D3DXCreateTextureFromFileA(device, c.path.c_str(), &texture), c.expected)
            << c.path;
        EXPECT_EQ(texture, untouched) << c.path;
    }
    // Shared by the two calls below, so the single check at the end covers both. A null device and
    // an armed failure give different codes from a bad file.
    IDirect3DTexture9* texture = untouched;
    EXPECT_EQ(
        D3DXCreateTextureFromFileA(nullptr, FixtureFile("platform", "rgba8.png").c_str(), &texture),
        D3DERR_INVALIDCALL);
    control::FailCall("D3DXCreateTextureFromFileA", 1);
    EXPECT_EQ(
        D3DXCreateTextureFromFileA(device, FixtureFile("platform", "rgba8.png").c_str(), &texture),
        E_FAIL);
    EXPECT_EQ(texture, untouched);
}

TEST_F(ImageTest, LoaderTakesUpTo4096TexelsASideAndFilesUpTo128MiB) {
    auto blankPng = [](int width, int height) {
        std::vector<uint8_t> rows(static_cast<size_t>((width + 7) / 8) * height, 0);
        return EncodePng(width, height, PNG_COLOR_TYPE_GRAY, 1, false, rows);
    };
    auto blankJpeg = [](int width, int height) {
        return EncodeJpeg(width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height),
                          {.space = JCS_GRAYSCALE, .components = 1});
    };
    // A small picture with nothing after its end but zeros up to the given file size.
    const std::vector<uint8_t> small = ReadBytes(FixtureFile("platform", "rgba8.png"));
    auto padded = [&](const std::string& name, uintmax_t size) {
        WriteBytes(name, small);
        std::filesystem::resize_file(PathOf(name), size);
        return name;
    };
    auto written = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        WriteBytes(name, bytes);
        return name;
    };
    struct Case {
        std::string file;
        HRESULT expected;
        int width, height;  // of the texture
    } cases[] = {
        {written("4096x4096.png", blankPng(4096, 4096)), D3D_OK, 4096, 4096},
        {written("4096x1.png", blankPng(4096, 1)), D3D_OK, 4096, 1},
        {written("1x4096.png", blankPng(1, 4096)), D3D_OK, 1, 4096},
        {written("4097x1.png", blankPng(4097, 1)), D3DXERR_INVALIDDATA, 0, 0},
        {written("1x4097.png", blankPng(1, 4097)), D3DXERR_INVALIDDATA, 0, 0},
        {written("4096x8.jpg", blankJpeg(4096, 8)), D3D_OK, 4096, 8},
        {written("8x4096.jpg", blankJpeg(8, 4096)), D3D_OK, 8, 4096},
        {written("4097x8.jpg", blankJpeg(4097, 8)), D3DXERR_INVALIDDATA, 0, 0},
        {written("8x4097.jpg", blankJpeg(8, 4097)), D3DXERR_INVALIDDATA, 0, 0},
        {padded("128MiB.png", 134217728), D3D_OK, 4, 2},
        {padded("128MiB+1.png", 134217729), D3DXERR_INVALIDDATA, 0, 0},
    };
    for (const Case& c : cases) {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(D3DXCreateTextureFromFileA(device, PathOf(c.file).c_str(), &texture), c.expected)
            << c.file;
        if (texture == nullptr) continue;
        int width = 0, height = 0;
        EXPECT_TRUE(control::TextureSize(texture, &width, &height));
        EXPECT_EQ(width, c.width) << c.file;
        EXPECT_EQ(height, c.height) << c.file;
        texture->Release();
        std::filesystem::remove(PathOf(c.file));
    }
}

TEST_F(ImageTest, TexturesAreCountedAndIndependent) {
    // Loading one file twice must give two objects, so that releasing or changing one does not
    // affect the other.
    IDirect3DTexture9* first = LoadTexture(FixtureFile("platform", "rgba8.png"));
    IDirect3DTexture9* second = LoadTexture(FixtureFile("platform", "rgba8.png"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->AddRef(), 2u);
    EXPECT_EQ(first->Release(), 1u);
    EXPECT_EQ(control::TexturePixel(second, 3, 0), 0xFFFFFFFFu);
}

}  // namespace
