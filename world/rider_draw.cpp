#include <cmath>

#include "engine/graphics.h"
#include "world/rider.h"

void Rider::Draw() {
    Vec2 w = wheel->pos;
    DrawArm(1);
    DrawLeg(0);
    wheel->Draw();
    if (Graphics* graphics = GetGraphics()) {
        graphics->DrawSprite(frameTexture, w.x - 33.0f, w.y - 124.0f, 33.0f, 124.0f, lean, 1.0f,
                             1.0f);
        graphics->DrawSprite(torsoTexture, w.x - 16.0f, (w.y - 128.0f) - 122.0f, 16.0f, 250.0f,
                             lean, 1.0f, 1.0f);
    }
    DrawLeg(1);
    DrawArm(0);
}

void Rider::DrawLeg(int side) {
    Graphics* graphics = GetGraphics();
    if (graphics == nullptr) {
        return;
    }
    Vec2 w = wheel->pos;
    // The link of the leg image, from its pivot texel to its far-end texel, at the drawn scale.
    Vec2 link = Vec2(6.0f, 120.0f) - Vec2(6.0f, 6.0f);
    float linkLength = D3DXVec2Length(&link) * LegScale;

    // The pedals sit on the tyre, so they turn with its drawn angle.
    float f = wheel->angle + PedalPhase;
    if (side == 1) {
        f = f + Pi;
    }
    Vec2 hip(static_cast<float>(HipHeight * std::sin(static_cast<double>(lean))),
             static_cast<float>(HipHeight * std::cos(static_cast<double>(lean))));
    Vec2 pedal(std::sin(f) * PedalRadius, std::cos(f) * PedalRadius);

    Vec2 reach = pedal - hip;
    float d = D3DXVec2Length(&reach);
    Vec2 across;
    Perpendicular(&across, &reach);
    D3DXVec2Normalize(&across, &across);
    // Whole units, so the knee steps rather than glides as the wheel turns.
    float k = std::trunc(std::sqrt(linkLength * linkLength - d * d / 4.0f));
    Vec2 knee = (hip + reach * 0.5f) + across * k;

    graphics->DrawSprite(legTexture, (hip.x + w.x) - 6.0f, (hip.y + w.y) - 6.0f, 6.0f, 6.0f,
                         SpriteAngle(hip, knee), 1.0f, LegScale);
    graphics->DrawSprite(legTexture, (pedal.x + w.x) - 6.0f, (pedal.y + w.y) - 6.0f, 6.0f, 6.0f,
                         SpriteAngle(pedal, knee), 1.0f, LegScale);
}

void Rider::DrawArm(int side) {
    // The bucket's place is recorded even without a graphics object: it is geometry, not art.
    Graphics* graphics = GetGraphics();
    Vec2 w = wheel->pos;
    Vec2 shoulder(ShoulderHeight * std::sin(lean), ShoulderHeight * std::cos(lean));
    if (side != 0) {
        if (graphics == nullptr) {
            return;
        }
        graphics->DrawSprite(freeArmTexture, (shoulder.x + w.x) - 9.0f, (shoulder.y + w.y) - 124.0f,
                             9.0f, 124.0f, (lean + Pi) + freeArm, 1.0f, 1.0f);
        return;
    }
    float phi = lean + bucketArm;
    if (holdsBucket && graphics != nullptr) {
        graphics->DrawSprite(bucketTexture, (shoulder.x + w.x) - 28.05f,
                             ((shoulder.y + w.y) - 72.0f) - 54.4f, 28.05f, 126.4f, phi, BucketScale,
                             BucketScale);
    }
    // Recorded after a spill too: the game's tests read them right after this drawing.
    bucketPos = Vec2(shoulder.x + w.x, shoulder.y + w.y) +
                Vec2(BucketReach * std::sin(phi), BucketReach * std::cos(phi));
    bucketRadius = BucketRadius;
    if (graphics != nullptr) {
        graphics->DrawSprite(bucketArmTexture, (shoulder.x + w.x) - 9.0f,
                             (shoulder.y + w.y) - 124.0f, 9.0f, 124.0f, phi, 1.0f, 1.0f);
    }
}

bool NearlyEqual(float a, float b) {
    return b - NearlyEqualTolerance <= a && a <= b + NearlyEqualTolerance;
}

float SpriteAngle(Vec2 a, Vec2 b) {
    Vec2 d = b - a;
    if (NearlyEqual(d.x, 0.0f)) {
        return d.y < 0.0f ? Pi : 0.0f;
    }
    return static_cast<float>(std::atan2(static_cast<double>(d.y), -static_cast<double>(d.x)) -
                              1.5707963705062866);
}
