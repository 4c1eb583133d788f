#include "world/wheel.h"

#include <cmath>

#include "engine/graphics.h"
#include "engine/texture.h"

Wheel::Wheel()
    : vel(0.0f, 0.0f),
      prevVel(0.0f, 0.0f),
      angle(0.0f),
      spin(0.0f),
      radius(WheelRadius),
      texture(new Texture("images\\rengas.png")) {}

Wheel::~Wheel() {
    delete texture;
    texture = nullptr;
}

void Wheel::Draw() {
    Graphics* graphics = GetGraphics();
    if (graphics == nullptr) {
        return;
    }
    graphics->DrawSprite(texture, pos.x - radius, pos.y - radius, 64.0f, 64.0f, angle, 1.0f, 1.0f);
}

void Wheel::Integrate(float dt) {
    vel.y = vel.y + Gravity * dt;
    spin = spin - (spin * SpinDamping) * dt;
    // The position moves with the velocity already updated in this step.
    pos.x = pos.x + dt * vel.x;
    pos.y = pos.y + dt * vel.y;
    angle = angle + dt * spin;
    dv = vel - prevVel;
    prevVel = vel;
}

void Wheel::AddSpin(float s) { spin = spin + s; }

void Wheel::Collide(Vec2 offset) {
    Vec2 n;
    D3DXVec2Normalize(&n, &offset);
    Vec2 t;
    Perpendicular(&t, &n);

    pos = pos - n * (radius - D3DXVec2Length(&offset));

    float vn = D3DXVec2Dot(&vel, &n);
    float vt = D3DXVec2Dot(&vel, &t);

    float bounce = -Restitution * vn;
    // Slow contacts keep no normal speed at all, so a resting wheel does not jitter.
    if (std::fabs(std::trunc(bounce)) < BounceDeadZone) {
        bounce = 0.0f;
    }

    // Signed kinetic energies of the rim and of the slide; their sum decides the rolling speed.
    float w = -spin * radius;
    float ew = 0.5f * w * w;
    if (w < 0.0f) {
        ew = -ew;
    }
    float et = 0.5f * vt * vt;
    if (vt < 0.0f) {
        et = -et;
    }
    float e = ew + et;
    bool negative = false;
    if (e < 0.0f) {
        negative = true;
        e = -e;
    }
    float s = std::sqrt(e);
    if (negative) {
        s = -s;
    }
    float slide = vt + (s - vt);
    float rim = std::sqrt(2.0f * e - slide * slide);
    if (rim * slide < 0.0f) {
        rim = -rim;
    }
    spin = -rim / radius;
    vel = n * bounce + t * slide;
}
