#pragma once

// A racer's place in the race.
enum class RoleState : int {
    WAIT = 0,        // on the start grid, race not started
    PLAY = 1,        // racing
    WAIT_REVIVE = 2, // the player fell into water the first time and may be revived
    DIE = 3,         // dead (still in the scene)
    END = 4,         // finished
    END_SPRINT = 5,  // the player finished first and sprints over the score platforms
};

// How a racer moves over the ground.
enum class PlayState : int {
    RUN = 0,       // on the road
    PAVE_ROAD = 1, // off the road: laying bricks or walking over laid ones
    JUMP = 2,      // out of bricks off the road, not yet landed
};

// The kind of ground a ground test looks for.
enum class GroundType : int {
    Road = 0,
    PaveBrick = 1,
    ShortCut = 2,
};

// The animation state of a character model (the "RoleState" parameter).
enum class CharacterState : int {
    RUN_EMPTY = 1,
    RUN_BRICK = 2,
    RUN_PAVE = 3,
    JUMP = 4,
    CLOUD_UP = 5,
    CLOUD_STAND = 6,
    CLOUD_DOWN = 7,
    VICTORY = 8,
};
