#pragma once
// The screen tests' level: a still level (StillLevel) whose racers a test stands on the grid
// by hand, and taps on widgets through the UI's hit test, one frame pressed and one released.
#include <gtest/gtest.h>

#include <string>

#include "engine/scene/World.h"
#include "engine/ui/UiSystem.h"
#include "support/StillLevel.h"
#include "support/UiDriver.h"

namespace testsupport {

struct ScreenHarness : StillLevel {
    ScreenHarness(engine::World& world, engine::UiSystem& ui) : StillLevel(world), world(world), driver(world, ui) {}

    // A racer alive under its name, in the race's ranking and with a place on the grid, as
    // the level's start would stand it; the test sets the rest of its state.
    template <class T>
    T* Racer(const std::string& name) {
        T* r = world.CreateObject(name, &racers->transform())->AddComponent<T>();
        r->roleName = name;
        r->isAlive = true;
        mgr->roleRanks.emplace_back(r);
        grid->standTrans.emplace_back(world.CreateObject("Slot", &racers->transform()));
        return r;
    }

    // Presses and releases over the widget at `path`; fails the test when no finger could.
    void Tap(const std::string& path) { ASSERT_TRUE(driver.Press(path)) << path << " is not on screen"; }

    engine::World& world;
    UiDriver driver;
};

} // namespace testsupport
