// The water and mud that fly when the bucket hits the ground.
#pragma once

#include <cstdint>
#include <list>

#include "engine/vec2.h"

class Texture;

struct Particle {
    Particle(const Vec2& pos, const Vec2& vel, uint32_t colour, float life);

    Vec2 pos;
    Vec2 vel;
    uint32_t colour;
    float life;
    std::list<Particle*>::iterator node;
};

class ParticleSystem {
public:
    ParticleSystem();
    ~ParticleSystem();
    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;

    // A burst of count particles within spread of centre, flying in random directions.
    void Emit(Vec2 centre, float spread, int32_t count, uint32_t colour, float maxSpeed,
              float maxLife);
    void Add(Vec2 pos, Vec2 vel, uint32_t colour, float life);
    void Update(float dt);
    void Draw();

    std::list<Particle*> particles;
    Texture* texture;
};
