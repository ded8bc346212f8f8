// Timed sequences on the world's clock.
#include <gtest/gtest.h>

#include "engine/scene/World.h"

using namespace engine;

namespace {

struct SequencesTest : ::testing::Test {
    AssetReader assets{"/nonexistent"};
    ComponentRegistry registry;
    World world{assets, registry};
    // Steps are 0.1 s long, so a frame count reads as tenths of a second.
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) world.Step(0.1f);
    }
};

TEST_F(SequencesTest, DelayFiresOnceWhenItsTimeHasPassed) {
    int calls = 0;
    world.Sequence().Delay(0.25f, nullptr, [&] { ++calls; });
    // Two frames make 0.2 s, short of the 0.25 s delay; the third brings 0.3 s and fires it.
    Run(2);
    EXPECT_EQ(calls, 0);
    Run(1);
    EXPECT_EQ(calls, 1);
    Run(5);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(world.Sequence().Count(), 0u);
}

TEST_F(SequencesTest, GuardedSequencesEndQuietlyWhenTheGuardIsGone) {
    GameObject* o = world.CreateObject("mover");
    int delayed = 0, moved = 0, animated = 0;
    world.Sequence().Delay(0.5f, o, [&] { ++delayed; });
    world.Sequence().Move(o, {10, 0, 0}, 0.5f, Ease::Linear, [&] { ++moved; });
    world.Sequence().Animate(0, 1, 0.5f, o, [&](float) { ++animated; });
    Run(1);
    EXPECT_GT(animated, 0);
    world.Destroy(o);
    // Ten frames run for 1 s, twice the length of the sequences, so a completion callback that
    // outlived o would show in the counts.
    Run(10);
    EXPECT_EQ(delayed, 0);
    EXPECT_EQ(moved, 0);
    EXPECT_EQ(world.Sequence().Count(), 0u);
}

TEST_F(SequencesTest, MovesAndAnimationsEndExactlyOnTheirTarget) {
    GameObject* o = world.CreateObject("mover");
    o->transform().SetPosition({1, 0, 0});
    float last = -1;
    bool done = false;
    world.Sequence().Move(o, {3, 2, 0}, 0.35f, Ease::InOutQuad, [&] { done = true; });
    world.Sequence().Animate(5, 9, 0.35f, nullptr, [&](float v) { last = v; });
    Run(1);
    EXPECT_GT(o->transform().Position().x, 1.0f);
    EXPECT_LT(o->transform().Position().x, 3.0f);
    // Four frames make 0.4 s, past the 0.35 s duration, so the last step must land on the target
    // and not run beyond it; hence the exact comparisons.
    Run(3);
    EXPECT_TRUE(done);
    EXPECT_EQ(o->transform().Position(), Vec3(3, 2, 0));
    EXPECT_EQ(last, 9.0f);
}

// A long glide and a short drop to height 0 started together, as the end of a sprint does:
// whichever ends first, the object comes down at once and ends on the glide's target.
TEST_F(SequencesTest, MovesOnOneObjectComposeAxisByAxis) {
    struct Case {
        float glide, drop;
    };
    for (const Case c : {Case{0.5f, 0.1f}, Case{0.05f, 0.1f}, Case{0.1f, 0.1f}}) {
        SCOPED_TRACE(testing::Message() << "glide " << c.glide << " s, drop " << c.drop << " s");
        GameObject* o = world.CreateObject("racer");
        o->transform().SetPosition({0, 2, 0});
        world.Sequence().Move(o, {10, 0, 4}, c.glide);
        // The drop's target equals the start in x and z, so it leaves those axes to the glide.
        // Both moves take y from 2 to 0, and there the later one leads.
        world.Sequence().Move(o, {0, 0, 0}, c.drop);
        for (float t = 0; t < 0.6f; t += 0.01f) {
            world.Step(0.01f);
            const Vec3 p = o->transform().Position();
            // t is the time before the step, so t + 0.01 is the time the pose belongs to.
            if (t + 0.01f >= c.drop) {
                EXPECT_NEAR(p.y, 0, 1e-5f) << "down for good after the drop, at " << t;
            }
            EXPECT_GE(p.x, 0.0f);
        }
        EXPECT_EQ(o->transform().Position(), Vec3(10, 0, 4));
        world.Destroy(o);
        Run(1);
    }
    // A later move hands an axis back when it ends: the earlier one carries it on from there.
    GameObject* o = world.CreateObject("mover");
    world.Sequence().Move(o, {4, 0, 0}, 0.4f);
    world.Sequence().Move(o, {2, 0, 0}, 0.1f);
    Run(1);
    EXPECT_FLOAT_EQ(o->transform().Position().x, 2.0f);
    Run(1);
    // x is 2 after the first frame and the earlier move has 0.3 s left to reach 4, so this frame
    // adds 2 * 0.1 / 0.3. Its original line from 0 would be at 2.0 here.
    EXPECT_NEAR(o->transform().Position().x, 2.0f + 2.0f / 3.0f, 1e-5f);
    Run(2);
    EXPECT_EQ(o->transform().Position(), Vec3(4, 0, 0));
}

TEST_F(SequencesTest, KilledSequencesNeverCallBackAndUnscaledOnesIgnorePause) {
    int killed = 0, scaled = 0, unscaled = 0;
    const SequenceId id = world.Sequence().Delay(0.1f, nullptr, [&] { ++killed; });
    world.Sequence().Delay(0.1f, nullptr, [&] { ++scaled; });
    // The last argument makes this delay ignore timeScale, so it fires while the other one stands
    // still at 0.
    world.Sequence().Delay(0.1f, nullptr, [&] { ++unscaled; }, true);
    world.Sequence().Kill(id);
    world.Clock().timeScale = 0;
    Run(3);
    EXPECT_EQ(killed, 0);
    EXPECT_EQ(scaled, 0);
    EXPECT_EQ(unscaled, 1);
    world.Clock().timeScale = 1;
    Run(2);
    EXPECT_EQ(scaled, 1);
    EXPECT_EQ(killed, 0);
}

TEST_F(SequencesTest, CallbacksMayStartAndKillSequences) {
    int chained = 0;
    // Captured by reference and assigned further down: the first callback runs inside a step, and
    // by then this holds the real id.
    SequenceId later = 0;
    world.Sequence().Delay(0.1f, nullptr, [&] {
        world.Sequence().Delay(0.1f, nullptr, [&] { ++chained; });
        world.Sequence().Kill(later);
    });
    // Adding 100 tells a call that should have been killed apart from the chained one.
    later = world.Sequence().Delay(0.3f, nullptr, [&] { chained += 100; });
    Run(5);
    EXPECT_EQ(chained, 1);
}

} // namespace
