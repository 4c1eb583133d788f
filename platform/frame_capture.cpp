/*
 * Keeps a copy of the latest frame while capture is on, counts presents and holds a hook, all in
 * one static state that lives as long as the program. CaptureFrame fills it, the control functions
 * read or set it, and ResetDevices puts it back to its defaults. SavePng and the two texture
 * readers work only on what they are handed.
 */
#include <png.h>

#include <algorithm>
#include <cstdio>

#include "platform/d3d9_device.h"

namespace {

struct CaptureState {
    bool capture = false;
    int presents = 0;
    control::Frame last;
    std::function<void()> hook;
};

CaptureState& State() {
    static CaptureState state;
    return state;
}

}  // namespace

namespace platform {

void CaptureFrame(const uint32_t* pixels, int width, int height) {
    CaptureState& s = State();
    // Counted before the checks, so the total also rises while capture is off or when there are no
    // pixels.
    ++s.presents;
    if (!s.capture || pixels == nullptr) return;
    // The copy keeps its storage from frame to frame.
    s.last.width = width;
    s.last.height = height;
    s.last.pixels.assign(pixels, pixels + static_cast<size_t>(width) * height);
}

void RunPresentHook() {
    CaptureState& s = State();
    // Calling an empty std::function would throw.
    if (s.hook) s.hook();
}

void ResetDevices() {
    CaptureState& s = State();
    s.capture = false;
    s.presents = 0;
    s.last = control::Frame{};
    s.hook = nullptr;
    // The SIMD switch lies outside CaptureState, so it is restored separately.
    raster::UseSimd(true);
}

}  // namespace platform

namespace control {

// Turning capture off keeps the last frame readable.
void SetFrameCapture(bool on) { State().capture = on; }

// A reference into the live state: the next captured frame or a reset changes it, so copy it to
// compare frames.
const Frame& LastFrame() { return State().last; }

bool SavePng(const Frame& frame, const std::string& path) {
    if (frame.width <= 0 || frame.height <= 0 ||
        frame.pixels.size() != static_cast<size_t>(frame.width) * frame.height) {
        return false;
    }
    // The frame is opaque whatever the alpha bytes of the back buffer hold.
    std::vector<uint32_t> opaque(frame.pixels.size());
    std::transform(frame.pixels.begin(), frame.pixels.end(), opaque.begin(),
                   [](uint32_t p) { return p | 0xFF000000u; });
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(frame.width);
    image.height = static_cast<png_uint_32>(frame.height);
    image.format = PNG_FORMAT_BGRA;
    std::string file = path;
    std::replace(file.begin(), file.end(), '\\', '/');
    // Zero stride means tightly packed rows.
    int ok = png_image_write_to_file(&image, file.c_str(), 0, opaque.data(), 0, nullptr);
    png_image_free(&image);
    return ok != 0;
}

int PresentCount() { return State().presents; }

void SetPresentHook(std::function<void()> hook) { State().hook = std::move(hook); }

bool TextureSize(IDirect3DTexture9* texture, int* width, int* height) {
    if (texture == nullptr) return false;
    const platform::Texture* t = platform::AsTexture(texture);
    if (width != nullptr) *width = t->width;
    if (height != nullptr) *height = t->height;
    return true;
}

uint32_t TexturePixel(IDirect3DTexture9* texture, int x, int y) {
    if (texture == nullptr) return 0;
    const platform::Texture* t = platform::AsTexture(texture);
    // Zero here looks the same as a transparent black texel.
    if (!t->pixels || x < 0 || y < 0 || x >= t->width || y >= t->height) return 0;
    return t->pixels[static_cast<size_t>(y) * t->width + x];
}

}  // namespace control
