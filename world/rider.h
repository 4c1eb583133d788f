#pragma once

#include "engine/vec2.h"
#include "world/wheel.h"

class Texture;

// The 32-bit float values of a half and a full turn, used by every angle wrap of the rider.
constexpr float Pi = 3.1415927f;
constexpr float TwoPi = 6.2831855f;

// Balance: the body is one point on a rigid rod standing on the hub.
constexpr float BodyGravityFactor = 0.5f;
constexpr double BodyDistance = 178.0;
// The body point sits slightly ahead of the drawn figure, so the figure balances leaning back.
constexpr double BodyAngleOffset = 0.1;
constexpr float PushGain = 3.0f;
constexpr float PushReaction = 0.6f;
constexpr float PushDecay = 5.0f;
constexpr float BodyDamping = 0.1f;
constexpr float BucketSteerRate = 7.0f;
constexpr double BucketWrapFloor = -0.0001;
constexpr float PushArmSpin = 0.05f;
constexpr float FreeArmRelaxLimit = 5.0f;
constexpr float FreeArmRelaxRate = 1.0f;
constexpr float FreeArmSpinDecay = 4.0f;

// Figure, in world units from the hub along (sin a, cos a), so a negative length points up the
// figure.
constexpr double HipHeight = -128.0;
constexpr float ShoulderHeight = -213.0f;
constexpr float PedalRadius = 28.0f;
constexpr float PedalPhase = 2.0943952f;
// From the shoulder to the bucket's centre along the bucket arm.
constexpr float BucketReach = -99.2f;
constexpr float LegScale = 0.7f;
constexpr float BucketRadius = 26.35f;
constexpr float BucketScale = 0.85f;
constexpr float NearlyEqualTolerance = 0.00001f;

// The rider on the wheel: an inverted pendulum that the wheel's jolts and the hand push tip,
// with a bucket arm steered upright and a free arm that swings after a push.
class Rider {
public:
    Rider();
    ~Rider();
    Rider(const Rider&) = delete;
    Rider& operator=(const Rider&) = delete;

    void Update(float dt);
    // Replaces what is left of the previous push.
    void Push(float p);
    // Draws the whole vehicle, wheel included, and records bucketPos and bucketRadius.
    void Draw();
    // side 1 the near leg, anything else the far one.
    void DrawLeg(int side);
    // side 0 the bucket arm with the bucket, anything else the free arm.
    void DrawArm(int side);

    // Positive leans back (towards -x); never wrapped.
    float lean;
    Vec2 bodyVel;
    Wheel* wheel;
    float push;
    // Relative to lean; lean + bucketArm is the arm's angle, 0 straight up.
    float bucketArm;
    // Swing away from hanging straight down, in [0, 2 pi].
    float freeArm;
    float freeArmSpin;
    Vec2 bucketPos;
    float bucketRadius;
    bool holdsBucket;
    Texture* frameTexture;
    Texture* legTexture;
    Texture* torsoTexture;
    Texture* bucketArmTexture;
    Texture* freeArmTexture;
    Texture* bucketTexture;
};

// b - a brought once into [-pi, pi].
float AngleDelta(float a, float b);
bool NearlyEqual(float a, float b);
// The sprite rotation that points an image's downward axis from a towards b.
float SpriteAngle(Vec2 a, Vec2 b);
