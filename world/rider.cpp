#include "world/rider.h"

#include <cmath>

#include "engine/texture.h"

namespace {

// A wrap loop of an ordinary step turns once or twice. An infinite or enormous angle would keep
// it turning for ever (x - 2 pi == x), so each loop gives up after this many turns.
constexpr int MaxWrapTurns = 64;

}  // namespace

Rider::Rider()
    : lean(0.0f),
      bodyVel(0.0f, 0.0f),
      wheel(nullptr),
      push(0.0f),
      bucketArm(0.0f),
      freeArm(0.0f),
      freeArmSpin(0.0f),
      bucketRadius(0.0f),
      holdsBucket(true),
      frameTexture(new Texture("images\\runko.png")),
      legTexture(new Texture("images\\jalanosa.png")),
      torsoTexture(new Texture("images\\vartalo.png")),
      bucketArmTexture(new Texture("images\\kasi1.png")),
      freeArmTexture(new Texture("images\\kasi2.png")),
      bucketTexture(new Texture("images\\ampari.png")) {}

Rider::~Rider() {
    Texture** textures[] = {&frameTexture,     &legTexture,     &torsoTexture,
                            &bucketArmTexture, &freeArmTexture, &bucketTexture};
    for (Texture** texture : textures) {
        delete *texture;
        *texture = nullptr;
    }
}

void Rider::Push(float p) {
    push = p;
    freeArmSpin = freeArmSpin + p * PushArmSpin;
}

void Rider::Update(float dt) {
    bodyVel.y = bodyVel.y + (BodyGravityFactor * Gravity) * dt;

    double theta = lean - BodyAngleOffset;
    Vec2 rod(static_cast<float>(-BodyDistance * std::sin(theta)),
             static_cast<float>(-BodyDistance * std::cos(theta)));
    float rodLength = D3DXVec2Length(&rod);
    Vec2 n;
    D3DXVec2Normalize(&n, &rod);
    // The way the body point moves when lean grows.
    Vec2 t;
    Perpendicular(&t, &n);

    float b = D3DXVec2Dot(&bodyVel, &t);
    // The whole jolt of the wheel over the last step, not a rate: the body is left behind.
    b = b - D3DXVec2Dot(&wheel->dv, &t);
    b = b + (dt * push) * PushGain;
    wheel->vel = wheel->vel - ((t * push) * dt) * PushReaction;
    lean = lean + (b / rodLength) * dt;
    push = push - (push * PushDecay) * dt;
    b = b - (b * BodyDamping) * dt;
    // The rod is rigid: only the speed across it survives.
    bodyVel = t * b;

    float d = AngleDelta(lean + bucketArm, 0.0f);
    if (holdsBucket) {
        bucketArm = bucketArm + (d * BucketSteerRate) * dt;
    }
    for (int turn = 0; turn < MaxWrapTurns && lean + bucketArm > TwoPi; ++turn) {
        bucketArm = bucketArm - TwoPi;
    }
    for (int turn = 0; turn < MaxWrapTurns && lean + bucketArm < BucketWrapFloor; ++turn) {
        bucketArm = bucketArm + TwoPi;
    }

    // A fast swing carries the free arm on; only a slow one sinks back to hanging.
    if (std::fabs(std::trunc(freeArmSpin)) < FreeArmRelaxLimit) {
        freeArm = freeArm + (AngleDelta(freeArm, 0.0f) * FreeArmRelaxRate) * dt;
    }
    freeArmSpin = freeArmSpin - (FreeArmSpinDecay * freeArmSpin) * dt;
    freeArm = freeArm + dt * freeArmSpin;
    for (int turn = 0; turn < MaxWrapTurns && freeArm > TwoPi; ++turn) {
        freeArm = freeArm - TwoPi;
    }
    for (int turn = 0; turn < MaxWrapTurns && freeArm < 0.0f; ++turn) {
        freeArm = freeArm + TwoPi;
    }
}

float AngleDelta(float a, float b) {
    float d = b - a;
    if (d < 0.0f) {
        return d < -Pi ? d + TwoPi : d;
    }
    return d > Pi ? -(TwoPi - d) : d;
}
