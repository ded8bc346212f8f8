#include "engine/fx/FxComponents.h"

#include "engine/fx/ParticleEffect.h"

namespace engine {

void RegisterFxComponents(ComponentRegistry& registry) {
    registry.Add<ParticleEffect>("ParticleEffect")
        .Field("playOnAwake", &ParticleEffect::playOnAwake)
        .Field("loop", &ParticleEffect::loop)
        .Field("duration", &ParticleEffect::duration)
        .Field("emissionRate", &ParticleEffect::emissionRate)
        .Field("burstCount", &ParticleEffect::burstCount)
        .Field("lifetime", &ParticleEffect::lifetime)
        .Field("startSpeed", &ParticleEffect::startSpeed)
        .Field("startSize", &ParticleEffect::startSize)
        .Field("startColor", &ParticleEffect::startColor)
        .Field("gravity", &ParticleEffect::gravity)
        .Field("spreadAngle", &ParticleEffect::spreadAngle)
        .Field("radius", &ParticleEffect::radius)
        .Field("maxParticles", &ParticleEffect::maxParticles);
}

} // namespace engine
