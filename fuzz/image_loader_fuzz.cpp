#include <cstddef>
#include <cstdint>

#include "platform/image_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::DecodedImage image;
    if (platform::DecodeImage(data, size, &image) == platform::DecodeStatus::Ok) {
        // Touch every pixel, so that a size that does not match its buffer shows.
        uint32_t sum = 0;
        size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
        for (size_t i = 0; i < count; ++i) sum += image.pixels[i];
        volatile uint32_t sink = sum;
        (void)sink;
    }
    return 0;
}
