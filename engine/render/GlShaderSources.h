#pragma once
// The renderer's GLSL ES 3.00 programs, kept to what WebGL 2 allows. Each is a vertex and a
// fragment text; names are the programs a sub-shader may ask for.
#include <string>

namespace engine::glsl {

// Meshes: lit and unlit (uUnlit) surfaces with the sun's shadow, the sky light and fog.
// Compiled again with WATER defined for the water, and with PATTERNS and PATTERN (a
// SurfacePattern number) defined for lit surfaces with that pattern (uColor2, uPatternScale,
// uShine, uMetal, uGlow, uBevel), so no surface pays for another's sums.
extern const char* const kSurfaceVertex;
extern const char* const kSurfaceFragment;
// A program's text with "#define NAME" (or "#define NAME VALUE") after its #version line.
std::string WithDefine(const std::string& source, const std::string& define);
// Depth only: the sun's shadow map and cameras' depth textures.
extern const char* const kDepthVertex;
extern const char* const kDepthFragment;
// View-space normals packed into colour (0.5 + 0.5 n).
extern const char* const kNormalsVertex;
extern const char* const kNormalsFragment;
// The sky behind everything: a full-screen triangle at the far plane.
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
// Text laid in the world (labels, name tags): glyph quads with the atlas coverage as alpha.
extern const char* const kSpriteVertex;
extern const char* const kSpriteFragment;
// Particles: camera-facing quads shaped in the fragment (0 round, 1 square, 2 star).
extern const char* const kParticleVertex;
extern const char* const kParticleFragment;

// Screen-space triangles of the UI, each vertex saying what it is: plain colour (kind 0), a
// sprite tinted (1), text (2: atlas coverage as alpha), so one draw mixes all three.
// Positions are framebuffer pixels, y up.
extern const char* const kUiVertex;
extern const char* const kUiFragment;

} // namespace engine::glsl
