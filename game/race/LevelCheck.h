#pragma once
// What a level scene must hold for a race: a start grid of at least two slots, a finish with
// an end point and a podium stand for every racer the grid can hold, and (when a navigation
// mesh is given) every slot on the mesh with a path to the end point. A scene without a race
// controller is not a level and passes.
#include <string>
#include <vector>

namespace engine {
class Scene;
class NavigationSystem;
} // namespace engine

// Every problem found, each naming what is missing; empty for a sound level.
std::vector<std::string> CheckLevel(engine::Scene& scene, const engine::NavigationSystem* nav = nullptr);
