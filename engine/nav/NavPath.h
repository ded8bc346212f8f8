#pragma once
// A path on the navigation mesh: the string-pulled corner points from start to end and
// whether it reaches the requested target. Made by NavigationSystem::CalculatePath or
// NavAgent::CalculatePath; an agent follows one given to NavAgent::SetPath.
#include <cstdint>
#include <vector>

#include "engine/base/MathTypes.h"

namespace engine {

// Every area allowed: the default mask of agents and queries.
inline constexpr std::uint32_t kAllNavAreas = 0xFFFFFFFFu;
// Mask bit of an area index 0..31.
constexpr std::uint32_t NavAreaBit(int area) { return std::uint32_t(1) << (area & 31); }

enum class NavPathStatus {
    Complete, // reaches the target
    Partial,  // ends at the reachable point nearest to the target
    Invalid,  // no path: no mesh, or start or target not on the mesh
};

class NavPath {
public:
    std::vector<Vec3> corners; // start first, end last; empty when Invalid
    NavPathStatus status = NavPathStatus::Invalid;

    // Length along the corners.
    float Length() const;
    void Clear();

private:
    friend class NavigationSystem;
    friend class NavAgent;
    // The polygon corridor behind the corners, for agents that take the path over. Only
    // valid for the mesh it was planned on.
    std::vector<std::uint64_t> _polys;
    std::uint64_t _meshGeneration = 0;
    Vec3 _target{0.0f}; // as requested
    Vec3 _end{0.0f};    // on the mesh, inside the last polygon
};

} // namespace engine
