#pragma once

// Where a level's race stands.
enum class GameState : int {
    Wait = 0,  // level loaded, waiting for the tap
    Start = 1, // tap received: robots spawning, countdown running
    Play = 2,  // race running
};
