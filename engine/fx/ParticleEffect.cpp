#include "engine/fx/ParticleEffect.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace engine {

namespace {
// Each effect gets its own sequence; the same creation order gives the same particles.
std::uint64_t gEffectSeeds = 0x9e3779b97f4a7c15ull;

float Mix(float a, float b, float t) { return a + (b - a) * t; }
} // namespace

ParticleEffect::ParticleEffect() : _random(gEffectSeeds++) { NoteIdle(); }

// LateUpdate below does nothing at all exactly when the effect is not alive and is not a
// played-out one-shot to destroy; everything those depend on changes only in the calls that
// end by noting it.
void ParticleEffect::NoteIdle() { SetLateUpdateIdle(!IsAlive() && !(_played && destroyWhenDone && !loop)); }

void ParticleEffect::Play() {
    if (_playing) return;
    _playing = true;
    _played = true;
    _emitting = true;
    _time = 0;
    _pending = 0;
    Emit(burstCount);
    NoteIdle();
}

void ParticleEffect::Stop(bool clear) {
    _playing = false;
    _emitting = false;
    if (clear) _particles.clear();
    NoteIdle();
}

void ParticleEffect::Clear() {
    _particles.clear();
    NoteIdle();
}

void ParticleEffect::OnEnable() {
    if (playOnAwake) Play();
}

void ParticleEffect::OnDisable() { Stop(true); }

void ParticleEffect::LateUpdate() {
    if (!IsAlive()) {
        if (_played && destroyWhenDone && !loop)
            if (World* world = World::Current()) world->Destroy(&gameObject());
        return;
    }
    World* world = World::Current();
    Simulate(world ? world->Clock().deltaTime : 0.0f);
}

void ParticleEffect::Simulate(float dt) {
    if (!IsAlive() || dt <= 0) return;

    // Age and move what is in flight.
    std::erase_if(_particles, [dt](Particle& p) {
        p.age += dt;
        return p.age >= p.lifetime;
    });
    const float keep = drag > 0 ? std::exp(-float(drag) * dt) : 1.0f;
    for (Particle& p : _particles) {
        p.velocity.y -= gravity * dt;
        p.velocity *= keep;
        p.position += p.velocity * dt;
        p.angle += p.spin * dt;
        const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
        p.size = p.startSize * Mix(1.0f, endSize, t);
        p.color = Color{p.startColor.r * Mix(1, endTint.r, t), p.startColor.g * Mix(1, endTint.g, t),
                        p.startColor.b * Mix(1, endTint.b, t), p.startColor.a * Mix(1, endTint.a, t)};
    }

    if (_emitting) {
        float step = dt;
        // A cycle may end inside this step: emit for its rest, then start the next one.
        while (step > 0) {
            const float cycle = std::max(duration, 1e-3f);
            const float run = std::min(step, cycle - _time);
            _pending += std::max(0.0f, emissionRate) * run;
            const int count = int(_pending);
            _pending -= float(count);
            Emit(count);
            _time += run;
            step -= run;
            if (_time < cycle) break;
            if (!loop) {
                _emitting = false;
                break;
            }
            _time = 0;
            Emit(burstCount);
        }
    }
    if (_playing && !_emitting && _particles.empty()) _playing = false;
    NoteIdle();
}

void ParticleEffect::Emit(int count) {
    const int cap = std::clamp(maxParticles, 0, kParticleLimit);
    count = std::min(count, cap - int(_particles.size()));
    if (count <= 0) return;
    const Transform& t = transform();
    const Vec3 origin = t.Position();
    const Quat rotation = t.Rotation();
    const float spread = glm::radians(std::clamp(spreadAngle, 0.0f, 180.0f));
    const float spinRate = glm::radians(float(spin));
    for (int i = 0; i < count; ++i) {
        // A direction in the cone around +y, spread evenly over the cap's area.
        const float cosTheta = 1.0f - _random.Value() * (1.0f - std::cos(spread));
        const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
        const float phi = _random.Value() * glm::two_pi<float>();
        const Vec3 dir = rotation * Vec3(sinTheta * std::cos(phi), cosTheta, sinTheta * std::sin(phi));
        Particle p;
        p.position = origin;
        if (radius > 0) {
            const Vec3 offset(_random.Range(-1.0f, 1.0f), _random.Range(-1.0f, 1.0f), _random.Range(-1.0f, 1.0f));
            p.position += offset * radius;
        }
        // Draws that a field turns off are skipped, so older effects keep their particles.
        const float speedScale = speedJitter > 0 ? 1.0f - speedJitter * _random.Value() : 1.0f;
        const float sizeScale = sizeJitter > 0 ? 1.0f - sizeJitter * _random.Value() : 1.0f;
        p.velocity = dir * startSpeed * speedScale;
        p.lifetime = std::max(lifetime, 1e-3f);
        p.startSize = p.size = startSize * sizeScale;
        p.startColor = p.color =
            colors.empty() ? startColor : colors[std::size_t(_random.Range(0, int(colors.size())))];
        if (spinRate > 0) {
            p.angle = _random.Value() * glm::two_pi<float>();
            p.spin = _random.Range(-spinRate, spinRate);
        }
        _particles.push_back(p);
    }
}

} // namespace engine
