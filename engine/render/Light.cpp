/*
 * Carries lights to and from JSON, with the enums stored as names and the component's fields
 * registered under their file keys.
 */
#include "engine/render/Light.h"

#include <array>

namespace engine {
namespace {
// Kept in enum order, since the index is the enum value: "Ambient" at 1 reads as LightType(1), and
// writing looks it up by the same number.
constexpr std::array<const char*, 2> kTypes = {"Directional", "Ambient"};
constexpr std::array<const char*, 3> kShadows = {"None", "Hard", "Soft"};

template <class E, std::size_t N>
void ReadName(const Json& j, E& v, FieldReader& r, const std::array<const char*, N>& names) {
    std::string choices;
    for (std::size_t i = 0; i < N; ++i) {
        if (j.is_string() && j.get<std::string>() == names[i]) {
            v = E(i);
            return;
        }
        choices += (i ? ", " : "") + std::string(names[i]);
    }
    // Reached only when nothing matched, a non-string value included: `v` keeps what it held, and
    // the message lists the choices, such as "None, Hard, Soft".
    r.Fail("expected one of " + choices);
}
} // namespace

void FieldCodec<LightType>::Read(const Json& j, LightType& v, FieldReader& r) { ReadName(j, v, r, kTypes); }
Json FieldCodec<LightType>::Write(const LightType& v, const FieldWriter&) { return kTypes[std::size_t(v)]; }
void FieldCodec<LightShadows>::Read(const Json& j, LightShadows& v, FieldReader& r) { ReadName(j, v, r, kShadows); }
Json FieldCodec<LightShadows>::Write(const LightShadows& v, const FieldWriter&) { return kShadows[std::size_t(v)]; }

void RegisterLight(ComponentRegistry& registry) {
    registry.Add<Light>("Light")
        .Field("lightType", &Light::type) // "type" names the component
        .Field("color", &Light::color)
        .Field("intensity", &Light::intensity)
        .Field("shadows", &Light::shadows)
        .Field("shadowStrength", &Light::shadowStrength)
        .Field("groundColor", &Light::groundColor);
}

} // namespace engine
