// One sprite drawer, and the registry of all live ones for a device that is lost and reset.
#pragma once

#include <vector>

#include "platform/d3dx9.h"

class SpriteBatch {
public:
    // Makes the sprite on the global graphics object's device and registers the batch.
    SpriteBatch();
    ~SpriteBatch();
    SpriteBatch(const SpriteBatch&) = delete;
    SpriteBatch& operator=(const SpriteBatch&) = delete;

    ID3DXSprite* GetSprite() const;

private:
    ID3DXSprite* sprite;
};

void RegisterSpriteBatch(SpriteBatch* batch);
// Removes the first entry equal to batch; the others keep their order.
void UnregisterSpriteBatch(SpriteBatch* batch);
void OnLostDeviceAll();
void OnResetDeviceAll();
// The registered batches in order of registration (not owned).
const std::vector<SpriteBatch*>& GetSpriteRegistry();
