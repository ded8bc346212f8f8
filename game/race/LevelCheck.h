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

// Shortcuts no robot could ever take: each needs a stack (by its z scale) larger than all the
// bricks that lie on the course before it. Such a level still holds a race, so the game loads
// it; the level check refuses it.
std::vector<std::string> CheckShortCuts(engine::Scene& scene);
