#include "engine/render/GlShaderSources.h"

namespace engine::glsl {

#define GLSL_HEADER "#version 300 es\nprecision highp float;\nprecision highp int;\n"

const char* const kSurfaceVertex = GLSL_HEADER R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProjection;
out vec3 vWorld;
out vec3 vNormal;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    gl_Position = uViewProjection * world;
}
)";

const char* const kSurfaceFragment = GLSL_HEADER R"(
in vec3 vWorld;
in vec3 vNormal;
uniform vec4 uColor;
uniform bool uUnlit;
uniform bool uWater;
uniform float uTime;
uniform vec3 uCameraPosition;
uniform vec3 uToSun;       // unit vector toward the sun
uniform vec3 uSunColor;    // colour times intensity
uniform vec3 uSkyColor;    // ambient from above
uniform vec3 uGroundColor; // ambient from below
uniform vec3 uFogColor;
uniform vec2 uFogRange;    // start and end distance
uniform bool uShadows;
uniform float uShadowStrength;
uniform mat4 uShadowMatrix;
uniform highp sampler2DShadow uShadowMap;
// The camera's depth texture when it has one (for the water's shallows and foam).
uniform highp sampler2D _CameraDepthTexture;
uniform bool uHasDepthTexture;
uniform vec2 uClip;        // near and far plane
uniform vec2 uViewport;    // pixels
out vec4 fragColor;

float LinearDepth(float windowDepth) {
    float z = windowDepth * 2.0 - 1.0;
    return 2.0 * uClip.x * uClip.y / (uClip.y + uClip.x - z * (uClip.y - uClip.x));
}

float SunVisibility(vec3 world, float facing) {
    if (!uShadows) return 1.0;
    vec4 s = uShadowMatrix * vec4(world, 1.0);
    vec3 p = s.xyz / s.w;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float bias = mix(0.004, 0.0015, facing);
    float lit = texture(uShadowMap, vec3(p.xy, p.z - bias));
    return mix(1.0 - uShadowStrength, 1.0, lit);
}

// Small moving ripples: the slope of a few travelling waves, calmer far away where they
// would only shimmer.
vec3 WaterNormal(vec2 xz, float distance) {
    vec2 slope = vec2(0.0);
    slope += 0.10 * cos(dot(xz, vec2(0.55, 0.83)) * 1.7 + uTime * 1.6) * vec2(0.55, 0.83);
    slope += 0.07 * cos(dot(xz, vec2(-0.92, 0.38)) * 2.9 + uTime * 2.1) * vec2(-0.92, 0.38);
    slope += 0.05 * cos(dot(xz, vec2(0.20, -0.98)) * 5.3 + uTime * 2.7) * vec2(0.20, -0.98);
    slope += 0.03 * cos(dot(xz, vec2(0.71, -0.70)) * 9.1 + uTime * 3.3) * vec2(0.71, -0.70);
    slope *= clamp(1.4 - distance / 45.0, 0.0, 1.0);
    return normalize(vec3(-slope.x, 1.0, -slope.y));
}

float WaterHash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float WaterNoise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(WaterHash(i), WaterHash(i + vec2(1.0, 0.0)), f.x),
               mix(WaterHash(i + vec2(0.0, 1.0)), WaterHash(i + vec2(1.0, 1.0)), f.x), f.y);
}

// The sky's clouds as the water mirrors them (the same layer the sky draws, two octaves).
float CloudReflection(vec3 r) {
    if (r.y <= 0.0) return 0.0;
    vec2 p = r.xz / (r.y + 0.08) * 0.9 + vec2(uTime * 0.02, uTime * 0.008);
    float n = WaterNoise(p) * 0.68 + WaterNoise(p * 2.3 + 7.1) * 0.32;
    return smoothstep(0.5, 0.72, n);
}

// The water's own colour: a cheerful blue lit by the sky, turquoise in the shallows, with
// soft crests drifting over it and foam where it meets land.
vec3 WaterColor(vec3 v, float distance) {
    vec3 n = WaterNormal(vWorld.xz, distance);
    float facing = max(dot(n, v), 0.0);
    float fresnel = 0.02 + 0.5 * pow(1.0 - facing, 4.0);
    float sun = SunVisibility(vWorld, 1.0);
    vec3 light = uSkyColor * 0.9 + uSunColor * (0.45 + 0.35 * max(dot(n, uToSun), 0.0)) * sun;
    vec3 deep = uColor.rgb * light;
    vec3 reflected = mix(uSkyColor * 1.1, uSkyColor * 1.6 + vec3(0.12), clamp(reflect(-v, n).y, 0.0, 1.0));
    vec3 h = normalize(uToSun + v);
    float glint = pow(max(dot(n, h), 0.0), 700.0) * 2.5 * sun;
    vec3 color = mix(deep, reflected, fresnel) + uSunColor * glint;
    color = mix(color, light * 1.15, CloudReflection(reflect(-v, n)) * 0.3);
    // Crests: the peaks of two slow swells crossing, lighter streaks that fade with distance.
    vec2 p = vWorld.xz;
    float swell = sin(dot(p, vec2(0.31, 0.17)) + uTime * 0.9) * sin(dot(p, vec2(-0.12, 0.37)) - uTime * 0.7);
    float crest = smoothstep(0.55, 0.9, swell) * clamp(1.3 - distance / 60.0, 0.0, 1.0);
    color = mix(color, color * 1.2 + vec3(0.12, 0.16, 0.16), crest * 0.6);
    if (uHasDepthTexture) {
        float below = texture(_CameraDepthTexture, gl_FragCoord.xy / uViewport).r;
        float thickness = LinearDepth(below) - LinearDepth(gl_FragCoord.z);
        float ripple = 0.5 + 0.5 * sin(vWorld.x * 2.3 + vWorld.z * 1.7 + uTime * 2.2);
        vec3 shallow = vec3(0.30, 0.86, 0.84) * light;
        color = mix(color, shallow, (1.0 - smoothstep(0.0, 3.0, thickness)) * 0.8);
        float foam = 1.0 - smoothstep(0.05, 0.55 + 0.45 * ripple, thickness);
        color = mix(color, vec3(1.0), foam * 0.9);
    }
    return color;
}

void main() {
    vec3 n = normalize(vNormal);
    vec3 toEye = uCameraPosition - vWorld;
    float distance = length(toEye);
    vec3 v = toEye / max(distance, 1e-4);
    vec3 color;
    if (uUnlit) {
        color = uColor.rgb;
    } else if (uWater) {
        color = WaterColor(v, distance);
    } else {
        float diffuse = max(dot(n, uToSun), 0.0);
        float sun = diffuse > 0.0 ? SunVisibility(vWorld, diffuse) : 1.0;
        vec3 ambient = mix(uGroundColor, uSkyColor, n.y * 0.5 + 0.5);
        vec3 h = normalize(uToSun + v);
        float specular = pow(max(dot(n, h), 0.0), 32.0) * 0.12 * diffuse;
        color = uColor.rgb * (ambient + uSunColor * diffuse * sun) + uSunColor * specular * sun;
    }
    float fog = clamp((distance - uFogRange.x) / max(uFogRange.y - uFogRange.x, 1e-3), 0.0, 1.0);
    fragColor = vec4(mix(color, uFogColor, fog * fog), uColor.a);
}
)";

const char* const kDepthVertex = GLSL_HEADER R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uViewProjection;
void main() { gl_Position = uViewProjection * (uModel * vec4(aPosition, 1.0)); }
)";

const char* const kDepthFragment = GLSL_HEADER R"(
out vec4 fragColor;
void main() { fragColor = vec4(gl_FragCoord.z); }
)";

const char* const kNormalsVertex = GLSL_HEADER R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProjection;
uniform mat3 uViewRotation;
out vec3 vNormal;
void main() {
    vNormal = uViewRotation * (uNormalMatrix * aNormal);
    gl_Position = uViewProjection * (uModel * vec4(aPosition, 1.0));
}
)";

const char* const kNormalsFragment = GLSL_HEADER R"(
in vec3 vNormal;
out vec4 fragColor;
void main() { fragColor = vec4(normalize(vNormal) * 0.5 + 0.5, 1.0); }
)";

const char* const kSkyVertex = GLSL_HEADER R"(
uniform mat4 uInverseViewProjection;
out vec3 vDirection;
void main() {
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vec4 far = uInverseViewProjection * vec4(corner, 1.0, 1.0);
    vec4 near = uInverseViewProjection * vec4(corner, -1.0, 1.0);
    vDirection = far.xyz / far.w - near.xyz / near.w;
    gl_Position = vec4(corner, 1.0, 1.0);
}
)";

const char* const kSkyFragment = GLSL_HEADER R"(
in vec3 vDirection;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uToSun;
uniform vec3 uSunColor;
uniform float uTime;
out vec4 fragColor;

float Hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float Noise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(Hash(i), Hash(i + vec2(1.0, 0.0)), f.x), mix(Hash(i + vec2(0.0, 1.0)), Hash(i + vec2(1.0, 1.0)), f.x), f.y);
}

// Puffy clouds on a layer high over the sea, drifting slowly, thinning toward the horizon.
float Clouds(vec3 d) {
    if (d.y < 0.0) return 0.0;
    vec2 p = d.xz / (d.y + 0.08) * 0.9 + vec2(uTime * 0.02, uTime * 0.008);
    float n = Noise(p) * 0.6 + Noise(p * 2.3 + 7.1) * 0.28 + Noise(p * 5.1 + 3.7) * 0.12;
    return smoothstep(0.5, 0.7, n) * smoothstep(0.0, 0.05, d.y);
}

void main() {
    vec3 d = normalize(vDirection);
    float up = clamp(d.y, 0.0, 1.0);
    vec3 color = mix(uHorizon, uZenith, pow(up, 0.6));
    float sun = max(dot(d, uToSun), 0.0);
    color += uSunColor * (pow(sun, 600.0) * 1.5 + pow(sun, 12.0) * 0.12);
    float cloud = Clouds(d);
    vec3 white = vec3(1.0) + uSunColor * pow(sun, 8.0) * 0.2;
    fragColor = vec4(mix(color, white, cloud * 0.95), 1.0);
}
)";

const char* const kSpriteVertex = GLSL_HEADER R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

const char* const kSpriteFragment = GLSL_HEADER R"(
in vec2 vUv;
in vec4 vColor;
uniform bool uText;
uniform sampler2D uAtlas;
out vec4 fragColor;
void main() {
    float alpha;
    if (uText) {
        alpha = texture(uAtlas, vUv).r;
    } else {
        vec2 c = vUv * 2.0 - 1.0;
        alpha = clamp(1.0 - dot(c, c), 0.0, 1.0);
    }
    if (alpha <= 0.01) discard;
    fragColor = vec4(vColor.rgb, vColor.a * alpha);
}
)";

const char* const kUiVertex = GLSL_HEADER R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aKind;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
flat out int vKind;
void main() {
    vUv = aUv;
    vColor = aColor;
    vKind = int(aKind + 0.5);
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const kUiFragment = GLSL_HEADER R"(
in vec2 vUv;
in vec4 vColor;
flat in int vKind;
uniform sampler2D uSprite;
uniform sampler2D uAtlas;
out vec4 fragColor;
void main() {
    if (vKind == 1) fragColor = texture(uSprite, vUv) * vColor;
    else if (vKind == 2) fragColor = vec4(vColor.rgb, vColor.a * texture(uAtlas, vUv).r);
    else fragColor = vColor;
}
)";

} // namespace engine::glsl
