#pragma once
// Navigation meshes made ahead of time. Building a level's mesh with Recast takes tens of
// milliseconds; a tool builds it once and writes it beside the scene file as
// "scenes/<name>.nav", and the navigation system loads it when the scene opens. The file
// keeps a fingerprint of what the mesh was built from (every surface triangle and its area,
// and the build settings); a scene whose surfaces or settings changed since no longer
// matches it, and its mesh is built as if there were no file.
//
// File layout, integers little-endian:
//   magic "NAVB", format version (u32), fingerprint (u64), polygon count (u32),
//   flag bit of each area 0..31 (32 x u16), tile size (u32), tile checksum (u64),
//   then the Detour tile data (one solo tile, as Detour lays it out on this platform).
// The same input gives the same bytes on every run, so a tool can compare a file with a
// fresh bake to tell it is up to date.
#include <optional>
#include <string>

namespace engine {

class Scene;
struct NavBuildSettings;

// Where the baked mesh of a scene lives among the assets.
std::string NavBakeFileOf(const std::string& sceneName);

// The bake of the scene's surfaces as they stand (the scene need not be live). Nothing, with
// `error` empty, when the scene has no surface (it gets no file); nothing, with `error`
// set, when the build fails.
std::optional<std::string> BakeNavMesh(Scene& scene, const NavBuildSettings& settings, std::string& error);

} // namespace engine
