#pragma once
// Plays the game through the same pointer input a finger gives: taps the start screen,
// then steers the player's racer with horizontal drags along the course to the finish,
// detouring to brick spawners while it carries too few bricks for the water ahead. Its
// judgement varies from level to level (seeded), so it wins some races and loses some.
#include <cstdint>

#include "engine/base/MathTypes.h"
#include "engine/base/Random.h"

namespace engine {
class World;
}
class Player;

class Autopilot {
public:
    explicit Autopilot(std::uint64_t seed);

    // Sets this frame's pointer; call after Input::BeginFrame and before World::Step.
    void Drive(engine::World& world);
    // Whether the pilot may press continue on the results screen (the run wants another level).
    void SetMayContinue(bool may) { _mayContinue = may; }

private:
    void Tap(engine::World& world, engine::Vec2 at);
    void Steer(engine::World& world, Player& player);
    engine::Vec3 ChooseTarget(engine::World& world, Player& player);

    engine::Random _random;
    bool _tapDown = false;
    bool _held = false;
    engine::Vec2 _pointer{0.0f};
    int _bricksWanted = 12;
    bool _mayContinue = false;
    const void* _level = nullptr; // the race controller the judgement was drawn for
};
