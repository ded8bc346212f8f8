// Test entry point: keeps the log quiet on stderr unless PAVERUN_TEST_LOG is set, so the
// suite's output shows only what failed, and points PAVERUN_ASSETS at the checkout.
#include <cstdlib>
#include <gtest/gtest.h>

#include "engine/base/Log.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!std::getenv("PAVERUN_TEST_LOG")) engine::Log::SetStderrEnabled(false);
    // Tests that read the game's shipped files find them through PAVERUN_ASSETS.
    setenv("PAVERUN_ASSETS", PAVERUN_SOURCE_ASSETS, 0);
    return RUN_ALL_TESTS();
}
