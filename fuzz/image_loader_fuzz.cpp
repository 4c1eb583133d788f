// Loads arbitrary bytes through D3DXCreateTextureFromFileA, so that the file reading, the size
// limits, the stretch to powers of two and the mip levels run on what the decoders give. Bytes
// that start like a PNG or JPEG file are the file. Any others describe a picture, which the
// target writes as a valid PNG file itself: the system's libpng and zlib are not instrumented,
// so mutated files seldom get past their checksums, while a description reaches every size and
// alpha pattern at once and the result can be checked texel by texel.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/control.h"
#include "platform/d3dx9.h"

namespace {

// Bytes 0 and 1 give the width and bytes 2 and 3 the height, each 1 to 4097, so that the limit
// of 4096 texels a side is crossed; the area stays small enough to keep each run quick. The
// RGBA bytes after them repeat to fill the picture.
constexpr int MaxSideCode = 4097;
constexpr int MaxArea = 1 << 12;
constexpr int LargestSide = 4096;

struct Picture {
    int width = 1;
    int height = 1;
    std::vector<uint32_t> pixels;  // ARGB with straight alpha
};

Picture Describe(const uint8_t* data, size_t size) {
    Picture picture;
    auto side = [&](size_t at) {
        int code = at + 1 < size ? data[at] | data[at + 1] << 8 : 0;
        return 1 + code % MaxSideCode;
    };
    picture.width = side(0);
    picture.height = side(2);
    if (picture.width * picture.height > MaxArea) {
        if (picture.width >= picture.height) {
            picture.height = std::max(1, MaxArea / picture.width);
        } else {
            picture.width = std::max(1, MaxArea / picture.height);
        }
    }
    const uint8_t* rgba = size > 4 ? data + 4 : nullptr;
    const size_t length = size > 4 ? size - 4 : 0;
    const size_t count = static_cast<size_t>(picture.width) * picture.height;
    picture.pixels.resize(count, 0);
    for (size_t i = 0; i < count && length > 0; ++i) {
        uint8_t c[4];
        for (int k = 0; k < 4; ++k) c[k] = rgba[(i * 4 + k) % length];
        picture.pixels[i] =
            uint32_t{c[3]} << 24 | uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2];
    }
    return picture;
}

uint32_t Crc(const uint8_t* data, size_t size, uint32_t crc = 0) {
    static uint32_t table[256];
    if (table[1] == 0) {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
    }
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void PutBigEndian(std::vector<uint8_t>* out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<uint8_t>(v >> shift));
}

void PutChunk(std::vector<uint8_t>* out, const char* type, const std::vector<uint8_t>& body) {
    PutBigEndian(out, static_cast<uint32_t>(body.size()));
    const size_t start = out->size();
    out->insert(out->end(), type, type + 4);
    out->insert(out->end(), body.begin(), body.end());
    PutBigEndian(out, Crc(out->data() + start, out->size() - start));
}

// An RGBA PNG file of the picture, its rows unfiltered in stored (uncompressed) deflate blocks.
std::vector<uint8_t> EncodePng(const Picture& picture) {
    const size_t rowBytes = 1 + static_cast<size_t>(picture.width) * 4;
    std::vector<uint8_t> raw(rowBytes * picture.height, 0);
    for (int y = 0; y < picture.height; ++y) {
        uint8_t* out = raw.data() + rowBytes * y + 1;
        for (int x = 0; x < picture.width; ++x, out += 4) {
            const uint32_t p = picture.pixels[static_cast<size_t>(y) * picture.width + x];
            out[0] = static_cast<uint8_t>(p >> 16);
            out[1] = static_cast<uint8_t>(p >> 8);
            out[2] = static_cast<uint8_t>(p);
            out[3] = static_cast<uint8_t>(p >> 24);
        }
    }
    std::vector<uint8_t> zlib = {0x78, 0x01};
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    size_t at = 0;
    do {
        const size_t block = std::min<size_t>(raw.size() - at, 65535);
        zlib.push_back(at + block == raw.size() ? 1 : 0);
        zlib.insert(zlib.end(), {static_cast<uint8_t>(block), static_cast<uint8_t>(block >> 8),
                                 static_cast<uint8_t>(~block), static_cast<uint8_t>(~block >> 8)});
        zlib.insert(zlib.end(), raw.begin() + at, raw.begin() + at + block);
        at += block;
    } while (at < raw.size());
    PutBigEndian(&zlib, b << 16 | a);

    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBigEndian(&header, picture.width);
    PutBigEndian(&header, picture.height);
    header.insert(header.end(), {8, 6, 0, 0, 0});
    PutChunk(&file, "IHDR", header);
    PutChunk(&file, "IDAT", zlib);
    PutChunk(&file, "IEND", {});
    return file;
}

int PowerOfTwoAbove(int v) {
    int p = 1;
    while (p < v) p <<= 1;
    return p;
}

struct Setup {
    Setup() : directory("image_fuzz") {
        fuzzsupport::StartGraphics(64, 48);
        path = directory.File("in.img");
    }

    ~Setup() { DestroyGraphics(); }

    fuzzsupport::WorkDir directory;
    std::string path;
};

bool LooksLikeAnImageFile(const uint8_t* data, size_t size) {
    return (size >= 4 && std::memcmp(data, "\x89PNG", 4) == 0) ||
           (size >= 2 && data[0] == 0xFF && data[1] == 0xD8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    IDirect3DDevice9* device = GetGraphics()->GetDevice();
    const bool file = LooksLikeAnImageFile(data, size);
    Picture picture;
    if (file) {
        fuzzsupport::WriteWhole(setup.path, data, size);
    } else {
        picture = Describe(data, size);
        const std::vector<uint8_t> png = EncodePng(picture);
        fuzzsupport::WriteWhole(setup.path, png.data(), png.size());
    }

    IDirect3DTexture9* texture = nullptr;
    const HRESULT result = D3DXCreateTextureFromFileA(device, setup.path.c_str(), &texture);
    if (result != D3D_OK) {
        if (texture != nullptr) std::abort();
        if (!file && picture.width <= LargestSide && picture.height <= LargestSide) std::abort();
        return 0;
    }
    int width = 0;
    int height = 0;
    if (!control::TextureSize(texture, &width, &height)) std::abort();
    if (width > LargestSide || height > LargestSide || width != PowerOfTwoAbove(width) ||
        height != PowerOfTwoAbove(height)) {
        std::abort();
    }
    if (!file) {
        if (width != PowerOfTwoAbove(picture.width) || height != PowerOfTwoAbove(picture.height)) {
            std::abort();
        }
        // The stretch runs texel centre to texel centre: the corners stay the image's corners,
        // and sides that are powers of two already keep every pixel.
        auto source = [&](int x, int y) {
            return picture.pixels[static_cast<size_t>(y) * picture.width + x];
        };
        const int w = picture.width;
        const int h = picture.height;
        if (control::TexturePixel(texture, 0, 0) != source(0, 0) ||
            control::TexturePixel(texture, width - 1, 0) != source(w - 1, 0) ||
            control::TexturePixel(texture, 0, height - 1) != source(0, h - 1) ||
            control::TexturePixel(texture, width - 1, height - 1) != source(w - 1, h - 1)) {
            std::abort();
        }
        if (w == width && h == height) {
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    if (control::TexturePixel(texture, x, y) != source(x, y)) std::abort();
                }
            }
        }
    }
    texture->Release();
    return 0;
}
