/*
 * Draws sprites and lines given in world coordinates by converting them to screen pixels with the
 * current camera and zoom. Missing textures or drawers make a call do nothing.
 */
#include "engine/graphics.h"
#include "engine/sprite_batch.h"
#include "engine/texture.h"

void Graphics::DrawSprite(const Texture* texture, float x, float y, float centreX, float centreY,
                          float rotation, float scaleX, float scaleY) {
    DrawSpriteTinted(texture, x, y, centreX, centreY, rotation, scaleX, scaleY, 0xFFFFFFFFu);
}

void Graphics::DrawSpriteTinted(const Texture* texture, float x, float y, float centreX,
                                float centreY, float rotation, float scaleX, float scaleY,
                                D3DCOLOR colour) {
    if (spriteBatch == nullptr || texture == nullptr || texture->GetTexture() == nullptr) return;
    ID3DXSprite* sprite = spriteBatch->GetSprite();
    if (sprite == nullptr) return;
    // The sprite turns the image after scaling it, so the centre must be in scaled pixels too:
    // with zoom 2 and scaleX 1, texel 16 lies at 32.
    const Vec2 scaling = ScaleToScreen(Vec2(scaleX, scaleY));
    const Vec2 centre(centreX * scaling.x, centreY * scaling.y);
    const Vec2 translation = WorldToScreen(Vec2(x, y));
    sprite->Draw(texture->GetTexture(), nullptr, &scaling, &centre, rotation, &translation, colour);
}

void Graphics::DrawLine(Vec2 a, Vec2 b, D3DCOLOR colour) {
    if (line == nullptr) return;
    // ID3DXLine::Draw expects screen-space points, so both ends are mapped here.
    const Vec2 points[2] = {WorldToScreen(a), WorldToScreen(b)};
    line->Draw(points, 2, colour);
}
