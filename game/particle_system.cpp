/*
 * Simulates bursts of short-lived sprites. Emit draws random values and hands each set to Add,
 * which allocates the particle and puts it on the list; Update ages, moves and frees them, and
 * Draw shows whatever is left. The list owns its particles, so removing an entry must go with
 * deleting it.
 */
#include "game/particle_system.h"

#include <cmath>
#include <cstdlib>

#include "engine/graphics.h"
#include "engine/texture.h"
#include "platform/runtime.h"

namespace {

constexpr float ParticleGravity = 1.0f;
constexpr float ParticleHalfSize = 8.0f;
constexpr float ParticleScale = 0.2f;
constexpr int RandomSteps = 20000;
constexpr float RandomStepsF = 20000.0f;
constexpr float Pi = 3.1415927f;
// Beyond this the offset divisor would not fit an int.
constexpr float MaxSpread = 1.0e9f;

// The result runs from 0 to 0.99995 and never reaches 1.
float RandomFraction() { return static_cast<float>(rand() % RandomSteps) / RandomStepsF; }

}  // namespace

Particle::Particle(const Vec2& pos, const Vec2& vel, uint32_t colour, float life)
    : pos(pos), vel(vel), colour(colour), life(life) {}

ParticleSystem::ParticleSystem() : texture(new Texture("images\\particle.png")) {}

ParticleSystem::~ParticleSystem() {
    for (Particle* particle : particles) delete particle;
    particles.clear();
    delete texture;
    texture = nullptr;
}

void ParticleSystem::Emit(Vec2 centre, float spread, int32_t count, uint32_t colour, float maxSpeed,
                          float maxLife) {
    // A spread below 1 would divide by zero below.
    if (!(spread >= 1.0f && spread <= MaxSpread)) return;
    // With a spread of 10 the range is 20, so the offsets run from -10 to 9 in whole steps.
    int range = 2 * static_cast<int>(spread);
    for (int32_t i = 0; i < count; ++i) {
        float offsetY = static_cast<float>(rand() % range) - spread;
        float offsetX = static_cast<float>(rand() % range) - spread;
        Vec2 pos = centre + Vec2(offsetX, offsetY);
        float angle = RandomFraction() * 2.0f * Pi;
        float speed = RandomFraction() * maxSpeed;
        Vec2 vel(static_cast<float>(std::cos(static_cast<double>(angle)) * speed),
                 static_cast<float>(std::sin(static_cast<double>(angle)) * speed));
        float life = RandomFraction() * maxLife;
        Add(pos, vel, colour, life);
    }
}

void ParticleSystem::Add(Vec2 pos, Vec2 vel, uint32_t colour, float life) {
    Particle* particle = new Particle(pos, vel, colour, life);
    particles.push_back(particle);
    // The iterator exists only after the insertion; a std::list keeps it valid while other
    // particles come and go.
    particle->node = std::prev(particles.end());
}

void ParticleSystem::Update(float dt) {
    auto it = particles.begin();
    while (it != particles.end()) {
        Particle* particle = *it;
        particle->life -= dt;
        if (particle->life < 0.0f) {
            // node lives inside the particle, so the erase must come before the delete; its result
            // is the next entry.
            it = particles.erase(particle->node);
            delete particle;
            continue;
        }
        // Velocity changes before position: from rest, a dt of 0.5 gives a speed of 0.5 and a move
        // of 0.25 in y.
        particle->vel.y += ParticleGravity * dt;
        particle->pos += particle->vel * dt;
        ++it;
    }
}

void ParticleSystem::Draw() {
    Graphics* graphics = GetGraphics();
    if (!graphics) return;
    for (Particle* particle : particles) {
        graphics->DrawSpriteTinted(texture, particle->pos.x - ParticleHalfSize,
                                   particle->pos.y - ParticleHalfSize, ParticleHalfSize,
                                   ParticleHalfSize, 0.0f, ParticleScale, ParticleScale,
                                   particle->colour);
    }
}
