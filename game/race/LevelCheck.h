#pragma once
// What a level scene must hold for a race, and what the level check refuses besides.
// The game runs CheckLevel on every scene it loads; tools/levelcheck runs CheckCourse, which
// adds the checks that read the course as a graph (CourseGraph.h) and the navigation mesh.
#include <string>
#include <vector>

namespace engine {
class Scene;
class NavigationSystem;
} // namespace engine

// A start grid of at least two slots, a finish with an end point and a podium stand for every
// racer the grid can hold, and (when a navigation mesh is given) every slot on the mesh with a
// complete path to the end point over the areas robots run on (no shortcut). A scene without
// a race controller is not a level and passes. Every problem found, each naming what is
// missing; empty for a sound level.
std::vector<std::string> CheckLevel(engine::Scene& scene, const engine::NavigationSystem* nav = nullptr);

// Every check below, after CheckLevel; a scene without a race controller passes.
std::vector<std::string> CheckCourse(engine::Scene& scene, const engine::NavigationSystem& nav);

// Shortcuts no robot could ever take: each needs a stack (by its z scale) larger than all the
// bricks that lie on the course before it. Such a level still holds a race, so the game loads
// it; the level check refuses it.
std::vector<std::string> CheckShortCuts(engine::Scene& scene);

// Water crossings a racer could not pave. For every crossing on a way from the start land to
// the finish land, the bricks it needs at the normal paving pace (PavingNeed.h) must not
// exceed the bricks one racer could gather before it: every brick lying on the spawners, as
// the scene opens, of the land masses reachable from the start without taking that crossing.
// The count is of one racer alone: no rival takes a brick, no spawner refills, a brick buff
// adds nothing and bricks spent on earlier crossings are not taken off. So it refuses only
// crossings no racer could ever pave. Also names lanes that end over water and a grid or end
// point off the ground pieces.
std::vector<std::string> CheckWaterCrossings(engine::Scene& scene);

// Every spawner, prop (Shoes, Cloud, BrickBuff) and portal door lies on the navigation mesh
// (within a unit, as the grid slots) and is reachable from the first grid slot over the areas
// robots run on; every portal's exit lies on the mesh.
std::vector<std::string> CheckCourseReach(engine::Scene& scene, const engine::NavigationSystem& nav);

// Every shortcut strip lies over water between two different land masses, and a robot that
// enters it (its shortcuts then open) has a complete path from it to the end point.
std::vector<std::string> CheckShortCutStrips(engine::Scene& scene, const engine::NavigationSystem& nav);
