/*
 * Gives the component registry codecs for the particle effect's limited floats and its shape, then
 * registers the effect's fields under the names that files use. The codec follows from a field's
 * C++ type, so declaring a field as Fraction is what limits it. The limits hold for values read
 * from files, not for those set in code. The codecs stand before the registration because a
 * template specialisation must be declared before its first use.
 */
#include "engine/fx/FxComponents.h"

#include <array>
#include <string>

#include "engine/fx/ParticleEffect.h"

namespace engine {

template <>
struct FieldCodec<NonNegative> {
    static void Read(const Json& j, NonNegative& v, FieldReader& r) {
        const float f = ReadFloat(j, r, "expected a number");
        // An endSize of -1 would give a size factor of 1 - 2 * 0.75 = -0.5 three quarters through
        // a particle's life.
        if (f < 0) r.Fail("expected a number of 0 or more, not " + j.dump());
        v = f;
    }
    static Json Write(const NonNegative& v, const FieldWriter&) { return v.value; }
};

template <>
struct FieldCodec<Fraction> {
    static void Read(const Json& j, Fraction& v, FieldReader& r) {
        const float f = ReadFloat(j, r, "expected a number");
        // A jitter of 1.5 with a draw of 0.8 would scale the speed by 1 - 1.5 * 0.8 = -0.2,
        // sending the particle backwards.
        if (f < 0 || f > 1) r.Fail("expected a number from 0 to 1, not " + j.dump());
        v = f;
    }
    static Json Write(const Fraction& v, const FieldWriter&) { return v.value; }
};

namespace {
// Indexed by the enum's value, so the order must match ParticleShape.
constexpr std::array<const char*, 3> kShapeNames{"Round", "Square", "Star"};
}

template <>
struct FieldCodec<ParticleShape> {
    static void Read(const Json& j, ParticleShape& v, FieldReader& r) {
        // Names must match exactly, so "star" is refused, as is a number.
        if (j.is_string())
            for (std::size_t i = 0; i < kShapeNames.size(); ++i)
                if (j.get<std::string>() == kShapeNames[i]) {
                    v = ParticleShape(i);
                    return;
                }
        r.Fail("expected one of Round, Square, Star");
    }
    static Json Write(const ParticleShape& v, const FieldWriter&) { return kShapeNames[std::size_t(v)]; }
};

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
        .Field("colors", &ParticleEffect::colors)
        .Field("gravity", &ParticleEffect::gravity)
        .Field("spreadAngle", &ParticleEffect::spreadAngle)
        .Field("radius", &ParticleEffect::radius)
        .Field("maxParticles", &ParticleEffect::maxParticles)
        .Field("speedJitter", &ParticleEffect::speedJitter)
        .Field("sizeJitter", &ParticleEffect::sizeJitter)
        .Field("endSize", &ParticleEffect::endSize)
        .Field("endTint", &ParticleEffect::endTint)
        .Field("drag", &ParticleEffect::drag)
        .Field("spin", &ParticleEffect::spin)
        .Field("shape", &ParticleEffect::shape)
        .Field("additive", &ParticleEffect::additive)
        .Field("destroyWhenDone", &ParticleEffect::destroyWhenDone);
}

} // namespace engine
