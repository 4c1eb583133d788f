/*
 * Checks image decoding at two levels: raw bytes through DecodeImage, and whole files through
 * D3DXCreateTextureFromFileA. The decoder tests compare status, size and pixels with known
 * fixtures, or damage good files in memory to reach the error paths. The loader tests look at the
 * finished texture, whose sides and pixels may differ from the file because of the rounding to
 * powers of two. Bad files that are not fixtures are written into the test's own directory by
 * WriteBytes.
 */
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/device_test_support.h"
#include "platform/image_decode.h"
#include "support/fixture_file.h"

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
