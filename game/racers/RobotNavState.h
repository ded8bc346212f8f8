#pragma once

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
