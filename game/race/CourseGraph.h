#pragma once
// A level's course as a graph, read from the scene the level builder makes:
// - land masses: the ground pieces (objects on the "Road" layer named Island<k> or Ramp<k>,
//   sized by their BoxCollider), joined into one mass where their footprints touch or overlap;
// - water crossings: the Lane<k> surfaces robots pave, each running across the water along
//   its local z, from the land mass one end touches to the one the other end touches;
// - portals: a door on one land mass sending racers to its exit on another (one way).
// The ways of a course are its paths from the start land (where the grid stands) to the
// finish land (where the end point is).
#include <array>
#include <string>
#include <vector>

#include "engine/base/MathTypes.h"

namespace engine {
class GameObject;
class Scene;
class Transform;
} // namespace engine

// The top face of a box seen from above (x, z), its corners in order round it.
struct Footprint {
    std::array<engine::Vec2, 4> corners{};

    // The top face of the box (`center`, `size` in the object's space) of `node`.
    static Footprint OfBox(const engine::Transform& node, const engine::Vec3& center, const engine::Vec3& size);
    // Within `tolerance` of the face (or on it).
    bool Contains(engine::Vec2 p, float tolerance) const;
    // The two faces overlap or come within `tolerance` of each other.
    bool Touches(const Footprint& other, float tolerance) const;
    float Area() const;
};

// The two ends of the middle line of a box along its local z, seen from above.
std::array<engine::Vec2, 2> LengthwiseEnds(const engine::Transform& node, const engine::Vec3& center, const engine::Vec3& size);

struct LandPiece {
    engine::GameObject* object = nullptr;
    Footprint footprint;
    int mass = -1;
};

struct Crossing {
    engine::GameObject* lane = nullptr;
    std::array<engine::Vec2, 2> ends{};
    std::array<int, 2> masses{-1, -1}; // the land each end touches; -1 for none
    float water = 0;                   // the length of its middle line not over land
};

struct PortalLink {
    engine::GameObject* door = nullptr;
    int from = -1, to = -1;
};

struct CourseGraph {
    // How far a lane's or a strip's end may stop short of the shore it touches, and how far
    // apart two ground pieces may be and still join.
    static constexpr float kShoreTolerance = 0.5f;
    static constexpr float kJoinTolerance = 0.05f;

    std::vector<LandPiece> pieces;
    int massCount = 0;
    std::vector<Crossing> crossings; // only those joining two different masses
    std::vector<PortalLink> portals;
    int start = -1, finish = -1;
    std::vector<std::string> problems; // what kept the course from being read in full

    // The land mass under `p` (within `tolerance`), or -1 over water.
    int MassAt(engine::Vec2 p, float tolerance) const;
    // The length of the segment a-b that lies over no ground piece.
    float WaterAlong(engine::Vec2 a, engine::Vec2 b) const;
    // The masses a racer reaches from the start land without taking crossing `without` (an
    // index into `crossings`; -1: any crossing may be taken).
    std::vector<bool> Reachable(int without = -1) const;
    // For each crossing, whether some way (a path visiting no land mass twice) takes it.
    std::vector<bool> CrossingsOnAWay() const;
    // The crossings (index, or -1 for a portal) and masses of a shortest way by steps, start
    // first; empty when the finish cannot be reached.
    struct Step {
        int mass = -1;
        int crossing = -1; // taken to reach `mass`; -1 for the start or a portal
    };
    std::vector<Step> ShortestWay() const;
};

CourseGraph BuildCourseGraph(engine::Scene& scene);
