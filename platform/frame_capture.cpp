#include "platform/internal.h"

namespace control {
void SetFrameCapture(bool) {}
const Frame& LastFrame() {
    static Frame frame;
    return frame;
}
bool SavePng(const Frame&, const std::string&) { return false; }
int PresentCount() { return 0; }
void SetPresentHook(std::function<void()>) {}
bool TextureSize(IDirect3DTexture9*, int*, int*) { return false; }
uint32_t TexturePixel(IDirect3DTexture9*, int, int) { return 0; }
}  // namespace control

namespace platform {
void ResetDevices() {}
}  // namespace platform
