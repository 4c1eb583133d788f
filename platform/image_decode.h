// Decoding of PNG and JPEG content from memory, recognised by signature, not by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

// Images beyond these are refused from their header, before anything is allocated for them.
constexpr int MaxImageSide = 4096;
constexpr size_t MaxImageBytes = size_t{64} << 20;

enum class DecodeStatus { Ok, Unrecognised, Corrupt, TooLarge, OutOfMemory };

struct DecodedImage {
    int width = 0;
    int height = 0;
    std::unique_ptr<uint32_t[]> pixels;  // ARGB with straight alpha, row after row
};

// On anything but Ok the image is left as it was.
DecodeStatus DecodeImage(const uint8_t* data, size_t size, DecodedImage* image);

}  // namespace platform
