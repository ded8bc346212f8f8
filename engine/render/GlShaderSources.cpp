/*
 * Holds the GLSL texts for surfaces, depth, normals, sky, world text, particles and the UI, and a
 * helper that derives variants of a text by inserting a define. Vertex and fragment texts work in
 * pairs: an "out" of the first must match an "in" of the second by name and type, or the program
 * does not link. Attribute locations are fixed in the texts, so vertex buffers have to follow
 * them, while uniforms are found by name. The surface pair is the one with conditional parts,
 * switched by WATER, PATTERNS and PATTERN.
 */
#include "engine/render/GlShaderSources.h"

namespace engine::glsl {

// Joined to the raw string that follows it by literal concatenation, which puts #version on the
// very first line as GLSL ES demands. Fragment shaders have no default float precision, so without
// the second line their floats would not compile; the third raises fragment ints from their
// mediump default. Keep the line break right after #version, since WithDefine inserts there.
#define GLSL_HEADER "#version 300 es\nprecision highp float;\nprecision highp int;\n"

// With PATTERNS, the lengths of uModel's first three columns are the object's scale. A scale of
// (4, 2, 1) gives shape (1, 0.5, 0.25) and vHalf (0.5, 0.25, 0.125), which equals vPattern at the
// corner of a mesh reaching from -0.5 to 0.5; the fragment's edge distances rely on that extent.
// The depth nudge is hashed from the object's origin in steps of 1/8 unit, so its vertices all
// move alike and the faces do not tilt. Multiplying by gl_Position.w cancels the later perspective
// divide, leaving at most 1.5e-5 in normalized depth.
const char* const kSurfaceVertex = GLSL_HEADER R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProjection;
out vec3 vWorld;
out vec3 vNormal;
#ifdef PATTERNS
// The mesh's own position in units of the object's longest side, so a pattern keeps its
// proportions on a stretched box; its normal picks the face.
out vec3 vPattern;
out vec3 vPatternNormal;
flat out vec3 vHalf;
#endif
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    gl_Position = uViewProjection * world;
#ifdef PATTERNS
    vec3 size = vec3(length(uModel[0].xyz), length(uModel[1].xyz), length(uModel[2].xyz));
    vec3 shape = size / max(max(size.x, size.y), max(size.z, 1e-6));
    vPattern = aPosition * shape;
    vPatternNormal = aNormal;
    vHalf = 0.5 * shape;
    // Bricks lie flush with each other: a steady, per-object nudge of depth decides which
    // one shows where their faces coincide, instead of a flicker of both.
    vec3 at = floor(uModel[3].xyz * 8.0);
    gl_Position.z -= fract(sin(dot(at, vec3(12.9898, 78.233, 37.719))) * 43758.5453) * 1.5e-5 * gl_Position.w;
#endif
}
)";

// WATER replaces the whole lighting branch, uUnlit included; fog applies to every variant.
// uShadowMatrix must map into 0..1, since points outside that square or past its far end count as
// lit. The shadow bias grows from 0.0015 facing the sun to 0.004 at grazing angles, where a
// surface shadows itself most easily. Faces turned away skip the shadow lookup, as diffuse 0
// already cancels each term that uses it. LinearDepth undoes the perspective: window depth 0 gives
// uClip.x and 1 gives uClip.y. Fog is squared, so halfway through its range it covers only a
// quarter.
const char* const kSurfaceFragment = GLSL_HEADER R"(
in vec3 vWorld;
in vec3 vNormal;
uniform vec4 uColor;
uniform bool uUnlit;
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
#ifdef PATTERNS
in vec3 vPattern;
in vec3 vPatternNormal;
flat in vec3 vHalf;
uniform vec4 uColor2;
uniform float uPatternScale;
uniform float uShine;
uniform float uMetal;
uniform float uGlow;
uniform float uBevel;
#endif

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

#ifdef PATTERNS
const float TAU = 6.2831853;

float Hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }

float Noise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(Hash(i), Hash(i + vec2(1.0, 0.0)), f.x), mix(Hash(i + vec2(0.0, 1.0)), Hash(i + vec2(1.0)), f.x), f.y);
}

// 1 where d > 0, 0 where d < 0, blended over about a pixel so that small or far patterns
// fade to their average instead of sparkling.
float Cover(float d) { return clamp(0.5 + d / max(fwidth(d), 1e-5), 0.0, 1.0); }

vec3 Hue(float h) { return clamp(abs(fract(h + vec3(0.0, 2.0, 1.0) / 3.0) * 6.0 - 3.0) - 1.0, 0.0, 1.0); }

// The pattern's share of the second colour (t), a brightness (tone), the glowing part
// (glow) and, for the many-coloured ones, a colour of its own (paint, used where alpha > 0).
void Pattern(vec3 p, vec2 f, vec2 q, vec2 halfSize, out float t, out float tone, out float glow, out vec4 paint) {
    t = 0.0;
    tone = 1.0;
    glow = 0.0;
    paint = vec4(0.0);
    if (PATTERN == 2) { // bricks: a wall of little bricks and mortar
        float row = floor(f.y * 4.0);
        vec2 cell = vec2(f.x * 2.0 + 0.5 * mod(row, 2.0), f.y * 4.0);
        vec2 e = min(fract(cell), 1.0 - fract(cell)) / vec2(2.0, 4.0);
        t = 1.0 - Cover(min(e.x, e.y) - 0.03);
        tone = 0.85 + 0.3 * Hash(floor(cell));
    } else if (PATTERN == 3) { // stripes across the length
        t = Cover(sin(p.z * TAU));
    } else if (PATTERN == 4) { // diagonal stripes
        t = Cover(sin((p.x + p.y + p.z) * TAU));
    } else if (PATTERN == 5) { // dots in staggered rows
        vec2 c = vec2(f.x + 0.5 * mod(floor(f.y), 2.0), f.y);
        t = Cover(0.3 - length(fract(c) - 0.5));
    } else if (PATTERN == 6) { // checker
        t = Cover(sin(f.x * 3.14159) * sin(f.y * 3.14159));
    } else if (PATTERN == 7) { // wood: growth rings along the length with grain
        float r = length(p.xy + vec2(0.35, 0.9)) * 5.0 + 0.8 * Noise(vec2(p.z * 2.0, p.x * 9.0));
        t = smoothstep(0.2, 0.8, 0.5 + 0.5 * sin(r * TAU));
        tone = 0.9 + 0.2 * Noise(vec2(p.x * 30.0, p.z * 2.0));
    } else if (PATTERN == 8) { // stone: uneven flagstones
        vec2 c = f * vec2(1.6, 2.2) + 0.18 * vec2(Noise(f * 4.0), Noise(f * 4.0 + 7.3));
        c.x += 0.5 * mod(floor(c.y), 2.0);
        vec2 e = min(fract(c), 1.0 - fract(c));
        t = 1.0 - Cover(min(e.x, e.y) - 0.06);
        tone = 0.8 + 0.35 * Hash(floor(c)) + 0.1 * Noise(f * 12.0);
    } else if (PATTERN == 9) { // marble: thin winding veins
        float v = abs(sin((p.x * 1.3 + p.z * 0.7 + p.y + 0.9 * Noise(p.xz * 3.0 + p.y)) * TAU * 0.8));
        t = 1.0 - smoothstep(0.0, 0.12 + fwidth(v), v);
        tone = 0.95 + 0.05 * Noise(p.xz * 8.0);
    } else if (PATTERN == 10) { // waves
        float w = (p.z + 0.12 * sin((p.x + p.y) * TAU * 1.5)) * TAU;
        t = Cover(sin(w) - 0.45);
    } else if (PATTERN == 11 || PATTERN == 12) { // stars, hearts
        vec2 c = vec2(f.x + 0.5 * mod(floor(f.y), 2.0), f.y);
        vec2 d = fract(c) - 0.5;
        if (PATTERN == 11) {
            float a = atan(d.x, d.y);
            float k = cos(a * 5.0);
            t = Cover(0.17 + 0.16 * k * k * k - length(d));
        } else {
            vec2 h = d * vec2(2.9, 3.1) + vec2(0.0, 0.2);
            float m = h.x * h.x + h.y * h.y - 1.0;
            t = Cover(h.x * h.x * h.y * h.y * h.y - m * m * m);
        }
    } else if (PATTERN == 13) { // rainbow bands
        paint = vec4(mix(Hue((p.z + p.x) * 0.7 + p.y * 2.0), vec3(1.0), 0.1), 1.0);
    } else if (PATTERN == 14) { // zigzag
        float y = f.y + abs(fract(f.x) - 0.5);
        t = Cover(sin(y * TAU));
    } else if (PATTERN == 15) { // honeycomb
        vec2 r = vec2(1.0, 1.732);
        vec2 a = mod(f, r) - 0.5 * r, b = mod(f - 0.5 * r, r) - 0.5 * r;
        vec2 g = dot(a, a) < dot(b, b) ? a : b;
        float d = max(abs(g.x), dot(abs(g), vec2(0.5, 0.866)));
        t = Cover(d - 0.42);
        tone = 1.1 - 0.5 * d;
    } else if (PATTERN == 16) { // grass: blades and light tufts
        float n = Noise(vec2(f.x * 14.0, f.y * 3.0)) * 0.6 + Noise(f * 5.0) * 0.4;
        t = smoothstep(0.45, 0.75, n);
        tone = 0.85 + 0.3 * Noise(vec2(f.x * 30.0, f.y * 6.0));
    } else if (PATTERN == 17) { // ice: white cracks over a cold gradient
        float v = abs(Noise(f * 2.5) - 0.5) + 0.35 * abs(Noise(f * 7.0) - 0.5);
        t = 1.0 - Cover(v - 0.05);
        tone = 0.9 + 0.2 * (q.y / max(halfSize.y, 1e-3));
    } else if (PATTERN == 18) { // lava: dark crust split by glowing cracks
        float v = abs(Noise(f * 2.2) - 0.5) + 0.4 * abs(Noise(f * 6.0 + 3.1) - 0.5);
        float crack = 1.0 - smoothstep(0.03, 0.14, v);
        t = crack;
        glow = crack * (0.75 + 0.25 * sin(uTime * 3.0 + f.x * 4.0 + f.y * 3.0));
        tone = 0.8 + 0.4 * Noise(f * 9.0);
    } else if (PATTERN == 19) { // glass: two bright streaks across a clear body
        float s = fract((f.x + f.y) * 0.6);
        t = max(Cover(0.07 - abs(s - 0.3)), Cover(0.03 - abs(s - 0.45)));
    } else if (PATTERN == 20) { // circuit: glowing traces and pads
        vec2 c = f * 3.0, i = floor(c), r = fract(c) - 0.5;
        float h = Hash(i);
        float d = h > 0.5 ? abs(r.y) : abs(r.x);
        float pad = h > 0.75 ? Cover(0.2 - length(r)) : 0.0;
        t = max(Cover(0.08 - d), pad);
        glow = t;
    } else if (PATTERN == 21) { // plaid: broad crossing bands and fine lines
        float bx = Cover(sin(f.x * TAU) - 0.2), by = Cover(sin(f.y * TAU) - 0.2);
        float lines = max(Cover(0.03 - abs(fract(f.x + 0.25) - 0.5)), Cover(0.03 - abs(fract(f.y + 0.25) - 0.5)));
        t = max(0.45 * (bx + by), lines);
    } else if (PATTERN == 22) { // gem: a cut stone, facets round a flat table
        vec2 c = q / max(halfSize, vec2(1e-3));
        float sector = floor((atan(c.y, c.x) + 3.14159) / TAU * 8.0);
        float table = Cover(0.45 - max(abs(c.x), abs(c.y)));
        tone = mix(0.6 + 0.6 * Hash(vec2(sector, dot(vPatternNormal, vec3(1.0, 2.0, 3.0)))), 1.25, table);
        t = table * 0.5;
    } else if (PATTERN == 23) { // rivets in the corners of a metal plate
        vec2 c = halfSize - abs(q);
        t = Cover(0.035 - length(c - vec2(min(0.08, halfSize.x * 0.5), min(0.08, halfSize.y * 0.5))));
        tone = 0.95 + 0.1 * Noise(vec2(f.x * 40.0, f.y * 2.0));
    } else if (PATTERN == 24) { // confetti: bright little squares
        vec2 c = f * 4.0, i = floor(c), r = fract(c) - 0.5;
        float h = Hash(i);
        float piece = h > 0.4 ? Cover(0.28 - max(abs(r.x), abs(r.y))) : 0.0;
        paint = vec4(Hue(h * 7.0), piece);
    }
}
#endif

// The water is a program of its own: a branch on a uniform still costs a software
// rasterizer both sides, and every other surface would pay for the water's waves.
#ifdef WATER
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
#endif

void main() {
    vec3 n = normalize(vNormal);
    vec3 toEye = uCameraPosition - vWorld;
    float distance = length(toEye);
    vec3 v = toEye / max(distance, 1e-4);
    vec3 color;
#ifdef WATER
    color = WaterColor(v, distance);
#else
    if (uUnlit) {
        color = uColor.rgb;
    } else {
        float diffuse = max(dot(n, uToSun), 0.0);
        float sun = diffuse > 0.0 ? SunVisibility(vWorld, diffuse) : 1.0;
        vec3 ambient = mix(uGroundColor, uSkyColor, n.y * 0.5 + 0.5);
        vec3 h = normalize(uToSun + v);
#ifdef PATTERNS
        // The face the pixel lies on, in 2D: its longer side across where it can.
        vec3 an = abs(vPatternNormal);
        vec2 q = an.y >= max(an.x, an.z) ? vPattern.xz : an.x >= an.z ? vPattern.zy : vPattern.xy;
        vec2 halfSize = an.y >= max(an.x, an.z) ? vHalf.xz : an.x >= an.z ? vHalf.zy : vHalf.xy;
        float t, tone, glow;
        vec4 paint;
        Pattern(vPattern * uPatternScale, q * uPatternScale, q, halfSize, t, tone, glow, paint);
        vec3 base = mix(mix(uColor.rgb, uColor2.rgb, t), paint.rgb, paint.a) * tone;
        if (uBevel > 0.0) {
            // Darkened rims: the edges of a box stay visible however small it is drawn.
            float edge = min(halfSize.x - abs(q.x), halfSize.y - abs(q.y));
            base *= mix(0.5, 1.0, smoothstep(0.0, max(uBevel, 1.5 * fwidth(edge)), edge));
        }
        // A sheen that slides over metal as the eye moves.
        base *= 1.0 + uMetal * 0.3 * sin((q.x - q.y) * 7.0 + (v.x + v.z) * 6.0);
        float gloss = mix(24.0, 180.0, uShine);
        vec3 highlight = mix(vec3(1.0), base * 1.6, uMetal);
        float specular = pow(max(dot(n, h), 0.0), gloss) * mix(0.12, 1.2, max(uShine, uMetal)) * diffuse;
        float up = reflect(-v, n).y;
        vec3 sky = mix(uGroundColor, uSkyColor * 1.5, clamp(up * 0.7 + 0.5, 0.0, 1.0));
        // Metal mirrors a bright world with a glint where the horizon would be, so it gleams
        // from any side.
        vec3 mirrored = mix(uGroundColor * 1.5, vec3(1.1), smoothstep(-0.3, 0.4, up)) +
                        vec3(0.9) * exp(-(up - 0.2) * (up - 0.2) * 40.0);
        color = base * (ambient + uSunColor * diffuse * sun) * (1.0 - 0.7 * uMetal) +
                base * mirrored * 0.6 * uMetal + highlight * uSunColor * specular * sun +
                sky * 0.25 * uShine * pow(1.0 - max(dot(n, v), 0.0), 3.0) + uColor2.rgb * glow * uGlow * 1.3;
#else
        float specular = pow(max(dot(n, h), 0.0), 32.0) * 0.12 * diffuse;
        color = uColor.rgb * (ambient + uSunColor * diffuse * sun) + uSunColor * specular * sun;
#endif
    }
#endif
    float fog = clamp((distance - uFogRange.x) / max(uFogRange.y - uFogRange.x, 1e-3), 0.0, 1.0);
    fragColor = vec4(mix(color, uFogColor, fog * fog), uColor.a);
}
)";

// Works on a copy, so the shared text stays as it is. "PATTERN 3" turns the start into "#version
// 300 es", "#define PATTERN 3", then the precision lines; a second call puts its define above the
// first. PATTERNS has to go into both surface texts, because the fragment then reads vPattern,
// vPatternNormal and vHalf from the vertex stage, and the fragment also needs PATTERN, which its
// comparisons use as a number.
std::string WithDefine(const std::string& source, const std::string& define) {
    std::string text(source);
    // Without any line break, npos + 1 wraps to 0 and the define lands at the very front.
    const std::size_t line = text.find('\n') + 1; // after #version, which must come first
    return text.insert(line, std::string("#define ") + define + "\n");
}

// The parentheses keep this at two matrix-by-vector products, in the same order as the surface
// vertex text; without them GLSL would multiply the two matrices first, for each vertex. The depth
// nudge of PATTERNS is not applied here, so a patterned surface and its depth from this program
// can differ by up to 0.75e-5 in window depth, and comparisons between them need some tolerance.
const char* const kDepthVertex = GLSL_HEADER R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uViewProjection;
void main() { gl_Position = uViewProjection * (uModel * vec4(aPosition, 1.0)); }
)";

// Where the target has no colour buffer this output is dropped and the depth written by the
// rasterizer is the result. With a colour buffer all four channels receive the window depth, 0 at
// the near plane and 1 at the far plane under the default depth range. gl_FragDepth is left alone,
// so the GL can still reject hidden pixels before running the shader.
const char* const kDepthFragment = GLSL_HEADER R"(
out vec4 fragColor;
void main() { fragColor = vec4(gl_FragCoord.z); }
)";

// The normal goes to world space first and is then turned into the camera's axes. uViewRotation is
// a mat3, so the camera's position cannot leak into a direction. Lengths are not corrected here,
// because interpolation across the triangle would change them again; the fragment normalizes once
// at the end.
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

// Blending unit normals shortens them: halfway between two at right angles the length is about
// 0.71, hence the normalize before packing. A normal along +z becomes (0.5, 0.5, 1.0), and a
// component of -1 becomes 0. A reader gets the normal back with colour * 2 - 1.
const char* const kNormalsFragment = GLSL_HEADER R"(
in vec3 vNormal;
out vec4 fragColor;
void main() { fragColor = vec4(normalize(vNormal) * 0.5 + 0.5, 1.0); }
)";

// Needs no vertex buffer, just a draw of three vertices: gl_VertexID 0, 1 and 2 give the corners
// (-1, -1), (3, -1) and (-1, 3), one triangle that covers the screen without a diagonal seam. Each
// corner is taken back to the world at the near and the far plane, and the difference is the view
// ray; both points must be divided by their own w before subtracting. With z and w both 1 the sky
// lands at depth 1.0, so over a buffer cleared to 1.0 the depth test has to accept equal values.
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

// The exponent 0.6 makes the sky leave the horizon colour quickly: at up = 0.1 the blend is
// already about a quarter zenith. Below the horizon up stays 0. The sun is a tight disc (power
// 600, down to about 5% at 5.7 degrees off centre) plus a wide, faint glow (power 12). Clouds
// projects the ray onto a flat layer; the 0.08 keeps the division finite at the horizon. The three
// noise weights add up to 1. CloudReflection in the surface fragment repeats the projection, drift
// and first two octaves, so change both together or the water mirrors a different sky.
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

// Positions arrive in world space already, so there is no model matrix, and whoever fills the
// buffer has to place and turn the glyph quads. Colour is a vertex attribute rather than a
// uniform, which lets labels of different colours share one draw.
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
uniform sampler2D uAtlas;
out vec4 fragColor;
void main() {
    float alpha = texture(uAtlas, vUv).r; // the glyph atlas's coverage
    if (alpha <= 0.01) discard;
    fragColor = vec4(vColor.rgb, vColor.a * alpha);
}
)";

// aPosition is the world position of the quad's own corner, already spread out toward the camera,
// and aCorner tells the fragment where in the quad it is, with the centre at 0 and the sides at -1
// and 1. Adding 0.5 before the cast rounds, so a shape of 1.9999 becomes 2 and not 1. Integers
// between stages must be flat in GLSL ES; the value comes from one vertex of each triangle, so a
// quad's vertices should all carry the same shape.
const char* const kParticleVertex = GLSL_HEADER R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aCorner;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aShape;
uniform mat4 uViewProjection;
out vec2 vCorner;
out vec4 vColor;
flat out int vShape;
void main() {
    vCorner = aCorner;
    vColor = aColor;
    vShape = int(aShape + 0.5);
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// The square is solid until 0.875 from the centre and then fades: at 0.9 alpha is 0.8. For the
// star, abs(cos(a * 2.5)) peaks every 72 degrees, the first tip pointing along +x; the outline
// swings between radius 1 at the tips and 0.35 between them, and the added core ends at about
// 0.45, so the sum needs the clamp to 1. Shape numbers other than 1 and 2 fall to the round dot,
// whose alpha is 1 - r * r, 0.75 halfway out. Corners of the quad reach alpha 0 in each shape and
// are discarded.
const char* const kParticleFragment = GLSL_HEADER R"(
in vec2 vCorner;
in vec4 vColor;
flat in int vShape;
out vec4 fragColor;
void main() {
    float alpha;
    if (vShape == 1) {
        // Square: a flat card with a soft rim.
        vec2 d = abs(vCorner);
        alpha = clamp((1.0 - max(d.x, d.y)) * 8.0, 0.0, 1.0);
    } else if (vShape == 2) {
        // Star: five points around a bright core.
        float r = length(vCorner);
        float a = atan(vCorner.y, vCorner.x);
        float points = pow(abs(cos(a * 2.5)), 6.0);
        float edge = mix(0.35, 1.0, points);
        alpha = clamp((edge - r) * 6.0, 0.0, 1.0) + clamp(1.0 - r * 2.2, 0.0, 1.0);
        alpha = min(alpha, 1.0);
    } else {
        // Round: a soft dot.
        alpha = clamp(1.0 - dot(vCorner, vCorner), 0.0, 1.0);
    }
    if (alpha <= 0.01) discard;
    fragColor = vec4(vColor.rgb, vColor.a * alpha);
}
)";

// Maps pixels to clip space: on an 800 by 600 screen (0, 0) goes to (-1, -1), the bottom left, and
// (400, 300) to the centre. Both sides of uScreen must be above zero. Everything lies at depth 0,
// so overlapping pieces rely on draw order and not on the depth test. The kind is rounded and
// passed flat, so the vertices of a triangle should agree on it.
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

// A kind other than 1 or 2 is drawn as plain colour and ignores vUv. Triangles of all kinds can
// share a draw as long as they use the same uSprite and uAtlas; a sprite from another texture
// needs a new draw. Nothing is discarded, so text pixels with no coverage are written with alpha 0
// and depend on blending by source alpha to stay invisible.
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
