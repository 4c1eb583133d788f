#pragma once

#include "engine/vec2.h"

class Texture;

// Also pulls the rider's body point down, at a fraction.
constexpr float Gravity = 200.0f;
constexpr float SpinDamping = 0.4f;
constexpr float Restitution = 0.2f;
constexpr float BounceDeadZone = 50.0f;
constexpr float WheelRadius = 64.0f;

// The one wheel of the vehicle: falls, spins, and at every ground contact trades speed between
// spin and slide so that it ends up rolling without slipping.
class Wheel {
public:
    Wheel();
    ~Wheel();
    Wheel(const Wheel&) = delete;
    Wheel& operator=(const Wheel&) = delete;

    void Draw();
    void Integrate(float dt);
    void AddSpin(float s);
    // offset: from the centre to the nearest point of one ground segment.
    void Collide(Vec2 offset);

    Vec2 pos;
    Vec2 vel;
    Vec2 prevVel;
    // Every change of vel over the last step; the rider feels it as a jolt.
    Vec2 dv;
    float angle;
    // Negative spin rolls towards +x.
    float spin;
    float radius;
    Texture* texture;
};
