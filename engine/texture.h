// One image file loaded into a texture, owned by the object that draws it.
#pragma once

#include "platform/d3d9.h"

class Texture {
public:
    // The path is relative to the working directory, such as "images\rengas.png".
    explicit Texture(const char* fileName);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Null when loading failed.
    IDirect3DTexture9* GetTexture() const;

private:
    IDirect3DTexture9* texture;
};
