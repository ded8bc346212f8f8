#pragma once
#include <cstdint>

// What a robot's navigation is doing.
enum class RobotNavState : int {
    WAIT = 0,       // standing on the grid
    AUTO = 1,       // following its agent to the finish
    FIND_BRICK = 2, // walking to a brick by itself
    SHORTCUT = 3,   // on a shortcut, shortcut area open
};

// Navigation area indices (not masks).
class RoleNavArea {
public:
    static constexpr int AREA_SHORTCUT = 4;
    static constexpr int AREA_ROAD = 31;
};

// The areas a robot's agent may use while shortcuts are closed to it: every area but theirs.
inline constexpr std::uint32_t kRobotCourseAreas = ~(std::uint32_t(1) << RoleNavArea::AREA_SHORTCUT);
