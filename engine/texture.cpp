/*
 * Loads an image file through D3DX into a texture that the object holds until its destructor
 * releases it. A failed load prints a line and leaves a null pointer, which the destructor skips
 * and GetTexture hands to the caller.
 */
#include "engine/texture.h"

#include <cstdio>

#include "engine/graphics.h"
#include "platform/d3dx9.h"

Texture::Texture(const char* fileName) : texture(nullptr) {
    Graphics* graphics = GetGraphics();
    IDirect3DDevice9* device = graphics != nullptr ? graphics->GetDevice() : nullptr;
    if (FAILED(D3DXCreateTextureFromFileA(device, fileName, &texture))) {
        std::printf("FAILED: D3DXCreateTextureFromFile()\n");
        texture = nullptr;
    }
}

Texture::~Texture() {
    if (texture != nullptr) {
        texture->Release();
        texture = nullptr;
    }
}

IDirect3DTexture9* Texture::GetTexture() const { return texture; }
