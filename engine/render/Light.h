#pragma once
// Light in the scene. A directional light (the sun) shines along its object's +z from
// infinitely far, optionally casting shadows; an ambient light (the sky light) lights
// everything evenly from all around, blending from its colour above to `groundColor` below.
// The renderer uses the first active light of each type.
#include "engine/base/MathTypes.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/FieldCodec.h"
#include "engine/scene/Component.h"

namespace engine {

enum class LightType { Directional, Ambient };
enum class LightShadows { None, Hard, Soft };

class Light : public Component {
public:
    LightType type = LightType::Directional;
    Color color;
    float intensity = 1;
    LightShadows shadows = LightShadows::None;
    float shadowStrength = 0.6f;         // 1: shadowed ground gets no sunlight at all
    Color groundColor{0.35f, 0.3f, 0.25f, 1}; // ambient only
};

template <>
struct FieldCodec<LightType> {
    static void Read(const Json& j, LightType& v, FieldReader& r);
    static Json Write(const LightType& v, const FieldWriter&);
};
template <>
struct FieldCodec<LightShadows> {
    static void Read(const Json& j, LightShadows& v, FieldReader& r);
    static Json Write(const LightShadows& v, const FieldWriter&);
};

void RegisterLight(ComponentRegistry& registry);

} // namespace engine
