/*
 * Loads an image file into a texture with a chain of ever smaller levels. The file is read whole,
 * decoded and stretched to power-of-two sides; the stretched pixels stay in the texture, and the
 * levels hold premultiplied copies with a border one texel wide. Within a level the texels come
 * first, then the border, then the row extents, which cover the border too. Each further level is
 * averaged from the finished one above it. The caller's pointer is set only once everything has
 * succeeded.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "platform/d3d9_device.h"
#include "platform/d3dx9.h"
#include "platform/image_decode.h"

namespace {

// No image within the size limits needs a bigger file than this.
constexpr off_t MaxFileBytes = off_t{128} << 20;

// A side of 8 needs the levels 8, 4, 2 and 1, so n levels cover a side of 2 to the power n - 1.
static_assert((1 << (platform::MaxTextureLevels - 1)) == platform::MaxImageSide,
              "a full mip chain of the largest image");

// 5 becomes 8, 64 stays 64, and anything below 1 gives 1. v must be at most 2 to the power 30, or
// the shift would overflow.
int RoundUpToPowerOfTwo(int v) {
    int p = 1;
    while (p < v) p <<= 1;
    return p;
}

// Reads a regular file whole; false for anything else (missing, a folder, a pipe, too big).
bool ReadFile(const std::string& path, std::unique_ptr<uint8_t[]>* data, size_t* size) {
    // O_NONBLOCK keeps open from waiting on a pipe that has no writer; the type check below then
    // turns the pipe away.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info;
    // Asked of the open descriptor rather than the path, so the answer is about the very file that
    // gets read.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > MaxFileBytes) {
        close(fd);
        return false;
    }
    size_t length = static_cast<size_t>(info.st_size);
    // At least one byte, so an empty file still yields a buffer, with size 0.
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[std::max<size_t>(length, 1)]);
    if (!buffer) {
        close(fd);
        return false;
    }
    size_t done = 0;
    // read may deliver less than asked for, hence the loop. It ends early at the end of the file
    // or on an error, and the size handed back counts only the bytes that arrived.
    while (done < length) {
        ssize_t got = read(fd, buffer.get() + done, length - done);
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    close(fd);
    *data = std::move(buffer);
    *size = done;
    return true;
}

// Scales the colour channels by alpha, the top byte, rounding to nearest: 200 at alpha 128 is
// (25600 + 127) / 255 = 100. Alpha 0 clears the whole texel.
uint32_t Premultiply(uint32_t p) {
    uint32_t a = p >> 24;
    if (a == 255) return p;
    auto channel = [a](uint32_t c) { return (c * a + 127) / 255; };
    return (a << 24) | (channel((p >> 16) & 0xFF) << 16) | (channel((p >> 8) & 0xFF) << 8) |
           channel(p & 0xFF);
}

// Stretches the image over the texture linearly, texel centre to texel centre, as the
// platform's default filter does when it rounds sides up.
void Stretch(const uint32_t* source, int sourceWidth, int sourceHeight, uint32_t* target, int width,
             int height) {
    if (sourceWidth == width && sourceHeight == height) {
        std::copy(source, source + static_cast<size_t>(width) * height, target);
        return;
    }
    for (int y = 0; y < height; ++y) {
        // Going from 3 rows to 4, y = 1 maps to 1.5 * 3 / 4 - 0.5 = 0.625, a blend of 0.375 of row
        // 0 and 0.625 of row 1. y = 0 maps to -0.125, which the clamp moves to row 0.
        double sy = std::clamp((y + 0.5) * sourceHeight / height - 0.5, 0.0, sourceHeight - 1.0);
        int y0 = static_cast<int>(sy);
        // On the last row both neighbours are the same row, so nothing is read past the image.
        int y1 = std::min(y0 + 1, sourceHeight - 1);
        double fy = sy - y0;
        for (int x = 0; x < width; ++x) {
            double sx = std::clamp((x + 0.5) * sourceWidth / width - 0.5, 0.0, sourceWidth - 1.0);
            int x0 = static_cast<int>(sx);
            int x1 = std::min(x0 + 1, sourceWidth - 1);
            double fx = sx - x0;
            const uint32_t corners[4] = {source[static_cast<size_t>(y0) * sourceWidth + x0],
                                         source[static_cast<size_t>(y0) * sourceWidth + x1],
                                         source[static_cast<size_t>(y1) * sourceWidth + x0],
                                         source[static_cast<size_t>(y1) * sourceWidth + x1]};
            const double weights[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
            uint32_t result = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                double sum = 0.0;
                for (int k = 0; k < 4; ++k) sum += weights[k] * ((corners[k] >> shift) & 0xFF);
                // The cast truncates, so the added 0.5 makes it round to nearest.
                result |= static_cast<uint32_t>(std::clamp(sum + 0.5, 0.0, 255.0)) << shift;
            }
            target[static_cast<size_t>(y) * width + x] = result;
        }
    }
}

// The extra 2 in each direction is the border, and each row has two extents. The arrays start
// uninitialised: the caller must fill every texel and then the extents.
bool AllocateLevel(platform::TextureLevel* level, int width, int height) {
    level->width = width;
    level->height = height;
    level->texels.reset(new (std::nothrow) uint32_t[static_cast<size_t>(width + 2) * (height + 2)]);
    level->rowExtents.reset(new (std::nothrow) int32_t[static_cast<size_t>(height + 2) * 2]);
    return level->texels && level->rowExtents;
}

// For each row, border included, the first and last column whose texel has any alpha.
void FindExtents(platform::TextureLevel* level) {
    int pitch = level->width + 2;
    for (int row = 0; row < level->height + 2; ++row) {
        const uint32_t* t = level->texels.get() + static_cast<size_t>(row) * pitch;
        // Columns count from the image's first texel, so the border columns are -1 and width. A
        // row without any alpha keeps first above last: for width 4 they stay 6 and -3.
        int32_t first = pitch, last = -3;
        for (int c = 0; c < pitch; ++c) {
            if ((t[c] >> 24) == 0) continue;
            first = std::min(first, c - 1);
            last = c - 1;
        }
        level->rowExtents[2 * row] = first;
        level->rowExtents[2 * row + 1] = last;
    }
}

// Repeats the edge texels into the border, which makes filtering clamp at the edges.
void FillBorder(platform::TextureLevel* level) {
    int pitch = level->width + 2;
    uint32_t* t = level->texels.get();
    // The side columns go first, so that the row copies below carry the corners along.
    for (int y = 1; y <= level->height; ++y) {
        t[static_cast<size_t>(y) * pitch] = t[static_cast<size_t>(y) * pitch + 1];
        t[static_cast<size_t>(y) * pitch + pitch - 1] =
            t[static_cast<size_t>(y) * pitch + pitch - 2];
    }
    std::copy(t + pitch, t + 2 * pitch, t);
    std::copy(t + static_cast<size_t>(level->height) * pitch,
              t + static_cast<size_t>(level->height + 1) * pitch,
              t + static_cast<size_t>(level->height + 1) * pitch);
}

// Level 0 from the stretched pixels, each further level the 2 x 2 average of the one above.
bool BuildLevels(platform::Texture* texture) {
    int width = texture->width;
    int height = texture->height;
    platform::TextureLevel& top = texture->levels[0];
    if (!AllocateLevel(&top, width, height)) return false;
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = texture->pixels.get() + static_cast<size_t>(y) * width;
        // Skips the border row and the border column: image texel (0, 0) is at index width + 3.
        uint32_t* out = top.texels.get() + static_cast<size_t>(y + 1) * (width + 2) + 1;
        for (int x = 0; x < width; ++x) out[x] = Premultiply(row[x]);
    }
    FillBorder(&top);
    FindExtents(&top);
    texture->levelCount = 1;
    // An 8 x 2 texture gets the levels 8 x 2, 4 x 1, 2 x 1 and 1 x 1.
    while ((width > 1 || height > 1) && texture->levelCount < platform::MaxTextureLevels) {
        const platform::TextureLevel& above = texture->levels[texture->levelCount - 1];
        int w = std::max(width / 2, 1);
        int h = std::max(height / 2, 1);
        platform::TextureLevel& level = texture->levels[texture->levelCount];
        if (!AllocateLevel(&level, w, h)) return false;
        // A side that is already 1 has no second texel. With step 0 the same one is read twice,
        // which leaves the average right.
        int stepX = width > 1 ? 1 : 0;
        int stepY = height > 1 ? 1 : 0;
        for (int y = 0; y < h; ++y) {
            const uint32_t* row0 =
                above.texels.get() + static_cast<size_t>(y * (1 + stepY) + 1) * (width + 2) + 1;
            const uint32_t* row1 = row0 + stepY * (width + 2);
            uint32_t* out = level.texels.get() + static_cast<size_t>(y + 1) * (w + 2) + 1;
            for (int x = 0; x < w; ++x) {
                int x0 = x * (1 + stepX);
                const uint32_t quad[4] = {row0[x0], row0[x0 + stepX], row1[x0], row1[x0 + stepX]};
                uint32_t result = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    // The 2 rounds the division to nearest: 1, 1, 0, 0 gives 4 / 4 = 1. The
                    // channels are premultiplied, so fully transparent texels add no colour of
                    // their own.
                    uint32_t sum = 2;
                    for (uint32_t q : quad) sum += (q >> shift) & 0xFF;
                    result |= (sum / 4) << shift;
                }
                out[x] = result;
            }
        }
        FillBorder(&level);
        FindExtents(&level);
        width = w;
        height = h;
        ++texture->levelCount;
    }
    return true;
}

}  // namespace

HRESULT WINAPI D3DXCreateTextureFromFileA(IDirect3DDevice9* device, LPCSTR fileName,
                                          IDirect3DTexture9** texture) {
    HRESULT failure = D3DERR_INVALIDCALL;
    if (platform::ShouldFail("D3DXCreateTextureFromFileA", &failure)) return failure;
    if (device == nullptr || fileName == nullptr || texture == nullptr) return D3DERR_INVALIDCALL;
    std::string path = fileName;
    std::replace(path.begin(), path.end(), '\\', '/');
    std::unique_ptr<uint8_t[]> file;
    size_t size = 0;
    // A missing file gets the same code as a damaged one.
    if (!ReadFile(path, &file, &size)) return D3DXERR_INVALIDDATA;

    platform::DecodedImage image;
    switch (platform::DecodeImage(file.get(), size, &image)) {
        case platform::DecodeStatus::Ok:
            break;
        case platform::DecodeStatus::OutOfMemory:
            return E_OUTOFMEMORY;
        default:
            return D3DXERR_INVALIDDATA;
    }
    // The encoded bytes are done with; freeing them now lowers the peak before the larger
    // allocations.
    file.reset();

    platform::Texture* result = new (std::nothrow) platform::Texture;
    if (result == nullptr) return E_OUTOFMEMORY;
    result->width = RoundUpToPowerOfTwo(image.width);
    result->height = RoundUpToPowerOfTwo(image.height);
    result->pixels.reset(new (std::nothrow)
                             uint32_t[static_cast<size_t>(result->width) * result->height]);
    if (!result->pixels) {
        result->Release();
        return E_OUTOFMEMORY;
    }
    Stretch(image.pixels.get(), image.width, image.height, result->pixels.get(), result->width,
            result->height);
    image.pixels.reset();
    if (!BuildLevels(result)) {
        result->Release();
        return E_OUTOFMEMORY;
    }
    // The name as the caller passed it, not the path with its slashes changed.
    result->fileName = fileName;
    *texture = result;
    return D3D_OK;
}
