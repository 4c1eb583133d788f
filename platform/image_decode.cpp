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

// libpng leaves through longjmp on any error; a warning is no reason to refuse.
[[noreturn]] void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void PngWarning(png_structp, png_const_charp) {}

struct PngSource {
    const uint8_t* data;
    size_t size;
    size_t offset;
};

void PngRead(png_structp png, png_bytep out, size_t length) {
    PngSource* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->size - source->offset) png_error(png, "read beyond end of data");
    std::memcpy(out, source->data + source->offset, length);
    source->offset += length;
}

// libpng's own reader, with the transforms its simplified interface sets for 8-bit BGRA and
// 16-bit files taken as sRGB. That interface mixes up the passes of interlaced 16-bit files
// (libpng 1.6.39 as Debian ships it), so the rows are read here, every pass into the same
// rows of the picture.
// Only plain C data lives in this frame, since libpng leaves through longjmp: the pixels are
// held by a raw pointer until the reader is done with.
DecodeStatus DecodePng(const uint8_t* data, size_t size, DecodedImage* out) {
    // The size stands in the first chunk: an image too large is refused before libpng reads on.
    if (size >= 24 && std::memcmp(data + 12, "IHDR", 4) == 0 &&
        !SizeAllowed(BigEndian(data + 16), BigEndian(data + 20))) {
        return DecodeStatus::TooLarge;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (png == nullptr) return DecodeStatus::OutOfMemory;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return DecodeStatus::OutOfMemory;
    }
    PngSource source = {data, size, 0};
    uint32_t* volatile pixels = nullptr;
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        delete[] pixels;
        return DecodeStatus::Corrupt;
    }
    png_set_read_fn(png, &source, PngRead);
    png_set_benign_errors(png, 1);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (!SizeAllowed(width, height)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return DecodeStatus::TooLarge;
    }
    const int colourType = png_get_color_type(png, info);
    const bool hasAlpha =
        (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // Palette, low bit depths and tRNS become 8-bit channels with alpha; grey becomes RGB.
    png_set_expand(png);
    if ((colourType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
    // Straight alpha; files without gamma information are sRGB, 16-bit ones too, not linear.
    png_set_alpha_mode_fixed(png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
    if (png_get_bit_depth(png, info) == 16) png_set_scale_16(png);
    if (!hasAlpha) png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    // Memory order B, G, R, A is 0xAARRGGBB read as a little-endian word.
    png_set_bgr(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_bit_depth(png, info) != 8 || png_get_channels(png, info) != 4 ||
        png_get_rowbytes(png, info) != size_t{width} * 4) {
        png_destroy_read_struct(&png, &info, nullptr);
        return DecodeStatus::Corrupt;
    }
    pixels = new (std::nothrow) uint32_t[size_t{width} * height];
    if (pixels == nullptr) {
        png_destroy_read_struct(&png, &info, nullptr);
        return DecodeStatus::OutOfMemory;
    }
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, reinterpret_cast<png_bytep>(pixels + size_t{width} * y), nullptr);
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    out->width = static_cast<int>(width);
    out->height = static_cast<int>(height);
    out->pixels.reset(pixels);
    return DecodeStatus::Ok;
}

struct JpegFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    volatile DecodeStatus status;  // set on the way out through longjmp
    volatile bool endMissing;      // the data ended before the end-of-image marker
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

// Warnings that libjpeg filled in lost image data (a cut or damaged scan) refuse the image
// rather than show what was made up for it. The others leave the pixels whole and are passed
// over, as viewers do: bytes between segments, an unknown JFIF version or colour transform, a bad
// ICC marker. A missing end marker is judged once the picture is read. Trace messages are ignored.
void JpegEmitMessage(j_common_ptr info, int level) {
    if (level >= 0) return;
    switch (info->err->msg_code) {
        case JWRN_HIT_MARKER:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_ARITH_BAD_CODE:
        case JWRN_MUST_RESYNC:
            JpegFail(info, DecodeStatus::Corrupt);
        case JWRN_JPEG_EOF:
            reinterpret_cast<JpegFailure*>(info->err)->endMissing = true;
            break;
        default:
            break;
    }
}

// Whether a picture whose end marker is missing arrived whole. In a single Huffman-coded scan a
// cut shows as the premature end of its data, refused above; the arithmetic decoder pads a cut
// silently. Progressive scans must have refined every coefficient to its last bit, which a file
// cut between two scans has not; other multi-scan files cannot tell.
bool WholeWithoutEnd(j_decompress_ptr info) {
    if (info->arith_code) return false;
    if (!jpeg_has_multiple_scans(info)) return true;
    if (!info->progressive_mode || info->coef_bits == nullptr) return false;
    for (int c = 0; c < info->num_components; ++c) {
        for (int k = 0; k < DCTSIZE2; ++k) {
            if (info->coef_bits[c][k] != 0) return false;
        }
    }
    return true;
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
    failure.endMissing = false;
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
    // Judged before the decoder frees its progression state; a multi-scan file is read whole
    // by now, and a single scan has nothing left that could change the answer.
    bool whole = WholeWithoutEnd(&info);
    if (complete) jpeg_finish_decompress(&info);
    int height = static_cast<int>(info.output_height);
    jpeg_destroy_decompress(&info);
    if (!complete || (failure.endMissing && !whole)) {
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
