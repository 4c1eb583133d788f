/*
 * Ties each batch's lifetime to a shared list of plain pointers: the constructor adds the batch,
 * the destructor takes it out, and the two device functions walk the list to pass the event on to
 * the sprites. OnLostDeviceAll belongs before a reset of the Direct3D device and OnResetDeviceAll
 * after it has succeeded.
 */
#include "engine/sprite_batch.h"

#include <cstdio>

#include "engine/graphics.h"

namespace {

// Lives for the whole process; only batch construction and destruction touch it.
std::vector<SpriteBatch*>& Registry() {
    // Built on the first call, so a batch made during static initialisation already finds a usable
    // list.
    static std::vector<SpriteBatch*> registry;
    return registry;
}

}  // namespace

SpriteBatch::SpriteBatch() : sprite(nullptr) {
    Graphics* graphics = GetGraphics();
    IDirect3DDevice9* device = graphics != nullptr ? graphics->GetDevice() : nullptr;
    if (FAILED(D3DXCreateSprite(device, &sprite))) {
        std::printf("FAILED: D3DXCreateSprite()\n");
        sprite = nullptr;
    }
    // A batch whose sprite could not be made is registered too, which is why both device loops
    // test for null.
    RegisterSpriteBatch(this);
}

SpriteBatch::~SpriteBatch() {
    // Leaves the list first, so that it holds no batch whose sprite is already released.
    UnregisterSpriteBatch(this);
    if (sprite != nullptr) {
        sprite->Release();
        sprite = nullptr;
    }
}

ID3DXSprite* SpriteBatch::GetSprite() const { return sprite; }

void RegisterSpriteBatch(SpriteBatch* batch) { Registry().push_back(batch); }

void UnregisterSpriteBatch(SpriteBatch* batch) {
    std::vector<SpriteBatch*>& registry = Registry();
    for (auto it = registry.begin(); it != registry.end(); ++it) {
        if (*it == batch) {
            // The erase invalidates the iterator, so the loop must end here.
            registry.erase(it);
            return;
        }
    }
}

void OnLostDeviceAll() {
    for (SpriteBatch* batch : Registry()) {
        if (batch->GetSprite() != nullptr) batch->GetSprite()->OnLostDevice();
    }
}

void OnResetDeviceAll() {
    for (SpriteBatch* batch : Registry()) {
        if (batch->GetSprite() != nullptr) batch->GetSprite()->OnResetDevice();
    }
}

const std::vector<SpriteBatch*>& GetSpriteRegistry() { return Registry(); }
