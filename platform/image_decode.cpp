#include "platform/image_decode.h"

#include <png.h>
// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <csetjmp>
#include <cstring>
#include <new>

namespace platform {

namespace {

constexpr uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t JpegSignature[3] = {0xFF, 0xD8, 0xFF};

// Progressive JPEG may hold any number of scans; past this it is an attack, not a picture.
constexpr int MaxJpegScans = 500;
// libjpeg's own working memory (coefficient buffers of progressive images).
constexpr long MaxJpegWorkingMemory = 256L << 20;

bool SizeAllowed(uint64_t width, uint64_t height) {
    return width > 0 && height > 0 && width <= MaxImageSide && height <= MaxImageSide &&
           width * height * 4 <= MaxImageBytes;
}

uint32_t BigEndian(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

DecodeStatus DecodePng(const uint8_t* data, size_t size, DecodedImage* out) {
    // The size stands in the first chunk: an image too large is refused before libpng reads on.
    if (size >= 24 && std::memcmp(data + 12, "IHDR", 4) == 0 &&
        !SizeAllowed(BigEndian(data + 16), BigEndian(data + 20))) {
        return DecodeStatus::TooLarge;
    }
    // The simplified interface keeps libpng's longjmp inside libpng.
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        png_image_free(&image);
        return DecodeStatus::Corrupt;
    }
    if (!SizeAllowed(image.width, image.height)) {
        png_image_free(&image);
        return DecodeStatus::TooLarge;
    }
    // Memory order B, G, R, A is 0xAARRGGBB read as a little-endian word.
    image.format = PNG_FORMAT_BGRA;
    // 16-bit files without gamma information are taken as sRGB, like 8-bit ones, not as linear.
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    size_t count = static_cast<size_t>(image.width) * image.height;
    std::unique_ptr<uint32_t[]> pixels(new (std::nothrow) uint32_t[count]);
    if (!pixels) {
        png_image_free(&image);
        return DecodeStatus::OutOfMemory;
    }
    if (!png_image_finish_read(&image, nullptr, pixels.get(), 0, nullptr)) {
        png_image_free(&image);
        return DecodeStatus::Corrupt;
    }
    png_image_free(&image);
    out->width = static_cast<int>(image.width);
    out->height = static_cast<int>(image.height);
    out->pixels = std::move(pixels);
    return DecodeStatus::Ok;
}

struct JpegFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    volatile DecodeStatus status;  // set on the way out through longjmp
};

[[noreturn]] void JpegFail(j_common_ptr info, DecodeStatus status) {
    JpegFailure* failure = reinterpret_cast<JpegFailure*>(info->err);
    failure->status = status;
    std::longjmp(failure->jump, 1);
}

void JpegErrorExit(j_common_ptr info) {
    JpegFail(info, info->err->msg_code == JERR_OUT_OF_MEMORY ? DecodeStatus::OutOfMemory
                                                             : DecodeStatus::Corrupt);
}

// A warning means damaged data (a truncated file, a bad Huffman code): refuse the image rather
// than show what libjpeg made up for it. Trace messages are ignored.
void JpegEmitMessage(j_common_ptr info, int level) {
    if (level < 0) JpegFail(info, DecodeStatus::Corrupt);
}

void JpegOutputMessage(j_common_ptr) {}

void JpegProgress(j_common_ptr info) {
    if (info->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > MaxJpegScans) {
        JpegFail(info, DecodeStatus::Corrupt);
    }
}

// Only plain C data lives in this frame, since libjpeg leaves through longjmp: the pixels are
// held by a raw pointer until the decoder is done with.
DecodeStatus DecodeJpeg(const uint8_t* data, size_t size, DecodedImage* out) {
    jpeg_decompress_struct info;
    JpegFailure failure;
    jpeg_progress_mgr progress;
    uint32_t* volatile pixels = nullptr;
    std::memset(&info, 0, sizeof(info));
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = JpegErrorExit;
    failure.manager.emit_message = JpegEmitMessage;
    failure.manager.output_message = JpegOutputMessage;
    failure.status = DecodeStatus::Corrupt;
    if (setjmp(failure.jump) != 0) {
        jpeg_destroy_decompress(&info);
        delete[] pixels;
        return failure.status;
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = MaxJpegWorkingMemory;
    progress.progress_monitor = JpegProgress;
    info.progress = &progress;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return DecodeStatus::Corrupt;
    }
    if (!SizeAllowed(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return DecodeStatus::TooLarge;
    }
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    if (info.output_components != 4 || !SizeAllowed(info.output_width, info.output_height)) {
        jpeg_destroy_decompress(&info);
        return DecodeStatus::Corrupt;
    }
    size_t width = info.output_width;
    pixels = new (std::nothrow) uint32_t[width * info.output_height];
    if (pixels == nullptr) {
        jpeg_destroy_decompress(&info);
        return DecodeStatus::OutOfMemory;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(pixels + width * info.output_scanline);
        if (jpeg_read_scanlines(&info, &row, 1) != 1) break;
    }
    bool complete = info.output_scanline == info.output_height;
    if (complete) jpeg_finish_decompress(&info);
    int height = static_cast<int>(info.output_height);
    jpeg_destroy_decompress(&info);
    if (!complete) {
        delete[] pixels;
        return DecodeStatus::Corrupt;
    }
    out->width = static_cast<int>(width);
    out->height = height;
    out->pixels.reset(pixels);
    return DecodeStatus::Ok;
}

}  // namespace

DecodeStatus DecodeImage(const uint8_t* data, size_t size, DecodedImage* image) {
    if (data == nullptr || image == nullptr) return DecodeStatus::Unrecognised;
    if (size >= sizeof(PngSignature) &&
        std::memcmp(data, PngSignature, sizeof(PngSignature)) == 0) {
        return DecodePng(data, size, image);
    }
    if (size >= sizeof(JpegSignature) &&
        std::memcmp(data, JpegSignature, sizeof(JpegSignature)) == 0) {
        return DecodeJpeg(data, size, image);
    }
    return DecodeStatus::Unrecognised;
}

}  // namespace platform
