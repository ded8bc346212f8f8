// Animation state machines and their events, particle effects, 3D text labels and sound
// playback on the silent backend, all driven through World::Step.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <gtest/gtest.h>

#include "engine/animation/AnimationComponents.h"
#include "engine/animation/Animator.h"
#include "engine/audio/AudioComponents.h"
#include "engine/audio/AudioSource.h"
#include "engine/base/Random.h"
#include "engine/data/LoadError.h"
#include "engine/fx/FxComponents.h"
#include "engine/fx/ParticleEffect.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/TextMesh.h"
#include "engine/scene/World.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

constexpr float kStep = 1.0f / 60.0f;

// The racer's contract: "RoleState" picks the state; the cloud clips end in events.
const char* const kRoleController = R"({
  "parameters": [{"name": "RoleState", "type": "int", "default": 1}],
  "states": [
    {"name": "Run", "clip": {"length": 1.0, "loop": true, "events": [{"time": 0.5, "function": "Step"}]}},
    {"name": "CloudUp", "clip": {"length": 0.5, "events": [{"time": 0.5, "function": "UpEnd"}]}},
    {"name": "CloudStand", "clip": {"length": 1.0, "loop": true}},
    {"name": "CloudDown", "clip": {"length": 0.4, "events": [{"time": 0, "function": "DownStart"},
                                                           {"time": 0.4, "function": "DownEnd"}]}}],
  "transitions": [
    {"from": "*", "to": "Run", "conditions": [{"parameter": "RoleState", "op": "equals", "value": 1}]},
    {"from": "*", "to": "CloudUp", "conditions": [{"parameter": "RoleState", "op": "equals", "value": 5}]},
    {"from": "*", "to": "CloudStand", "conditions": [{"parameter": "RoleState", "op": "equals", "value": 6}]},
    {"from": "*", "to": "CloudDown", "conditions": [{"parameter": "RoleState", "op": "equals", "value": 7}]}]
})";

// Counts the events it receives; answers the cloud events the way the character does.
struct Receiver : Component {
    std::map<std::string, int> calls;
    bool drive = false; // set the next RoleState from the end events
    void Awake() override {
        auto* animator = gameObject().GetComponent<Animator>();
        for (const char* name : {"Step", "UpEnd", "DownStart", "DownEnd"})
            animator->OnEvent(name, this, [this, name, animator] {
                ++calls[name];
                if (!drive) return;
                if (std::string(name) == "UpEnd") animator->SetInteger("RoleState", 6);
                if (std::string(name) == "DownEnd") animator->SetInteger("RoleState", 1);
            });
    }
};

struct AnimationTest : ::testing::Test {
    testsupport::TempDir dir;
    AssetReader assets{dir.Path()};
    ComponentRegistry registry;
    testsupport::LogCapture log;
    std::unique_ptr<World> world;
    std::unique_ptr<AudioSystem> audio;

    AnimationTest() {
        RegisterAnimationComponents(registry);
        RegisterFxComponents(registry);
        RegisterAudioComponents(registry);
        RegisterRenderComponents(registry);
        Write("anim/Role.json", kRoleController);
        Write("model/Racer.json", R"({"objects": [{"name": "Racer",
            "components": [{"type": "Animator", "controller": "anim/Role"}],
            "children": [{"name": "Body", "children": [{"name": "Arm"}]}]}]})");
        world = std::make_unique<World>(assets, registry);
    }
    ~AnimationTest() override {
        world.reset(); // its sources stop their sounds on the way out
        audio.reset();
        AnimatorController::ClearCache();
        AudioClip::ClearCache();
    }

    // A silent audio system (no device given), attached to the world.
    AudioSystem& Audio() {
        audio = std::make_unique<AudioSystem>();
        world->AddSystem(audio.get());
        return *audio;
    }
    void Write(const std::string& file, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(dir.File(file)).parent_path());
        std::ofstream(dir.File(file), std::ios::binary) << bytes;
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world->Step(kStep);
    }
    Animator* Racer() {
        GameObject* racer = world->Instantiate("model/Racer");
        return racer ? racer->GetComponent<Animator>() : nullptr;
    }
    // Steps until `done` holds (at most `limit` frames); the number of frames taken.
    int StepUntil(const std::function<bool()>& done, int limit = 1000) {
        int frames = 0;
        while (!done() && frames < limit) {
            Step();
            ++frames;
        }
        return frames;
    }
};

// --- Animator -------------------------------------------------------------------------

TEST_F(AnimationTest, RoleStateDrivesTheStatesAndTheCloudEventsCloseTheLoop) {
    Animator* animator = Racer();
    ASSERT_NE(animator, nullptr);
    auto* receiver = animator->gameObject().AddComponent<Receiver>();
    receiver->drive = true;
    Step();
    EXPECT_EQ(animator->CurrentStateName(), "Run");
    EXPECT_EQ(animator->GetInteger("RoleState"), 1);

    // The any-state transition into the current state must not restart it every frame.
    Step(20);
    const float before = animator->NormalizedTime();
    animator->SetInteger("RoleState", 1);
    Step();
    EXPECT_GT(animator->NormalizedTime(), before);

    // Cloud rise: its end event selects the standing state, as the character does.
    animator->SetInteger("RoleState", 5);
    Step();
    EXPECT_EQ(animator->CurrentStateName(), "CloudUp");
    StepUntil([&] { return animator->IsInState("CloudStand"); }, 60);
    EXPECT_EQ(animator->CurrentStateName(), "CloudStand");
    EXPECT_EQ(receiver->calls["UpEnd"], 1);
    EXPECT_EQ(animator->GetInteger("RoleState"), 6);

    // Landing: start and end events once each, then back to running.
    animator->SetInteger("RoleState", 7);
    StepUntil([&] { return animator->IsInState("Run"); }, 60);
    EXPECT_EQ(animator->CurrentStateName(), "Run");
    EXPECT_EQ(receiver->calls["DownStart"], 1);
    EXPECT_EQ(receiver->calls["DownEnd"], 1);
    EXPECT_EQ(log.CountLevel('W'), 0) << (log.lines.empty() ? "" : log.lines.back());
}

TEST_F(AnimationTest, ConditionOpsExitTimeAndTriggers) {
    struct Case {
        const char* name;
        std::string transitions;
        std::function<void(Animator&)> setup;
        int frames;
        const char* expected;
    };
    auto when = [](const std::string& conditions) {
        return R"([{"from": "A", "to": "B", "conditions": [)" + conditions + "]}]";
    };
    auto setInt = [](int v) { return [v](Animator& a) { a.SetInteger("I", v); }; };
    auto nothing = [](Animator&) {};
    const std::vector<Case> cases = {
        {"equals holds", when(R"({"parameter": "I", "op": "equals", "value": 3})"), setInt(3), 1, "B"},
        {"equals fails", when(R"({"parameter": "I", "op": "equals", "value": 3})"), setInt(2), 1, "A"},
        {"notEquals", when(R"({"parameter": "I", "op": "notEquals", "value": 3})"), setInt(2), 1, "B"},
        {"greater holds", when(R"({"parameter": "I", "op": "greater", "value": 3})"), setInt(4), 1, "B"},
        {"greater is strict", when(R"({"parameter": "I", "op": "greater", "value": 3})"), setInt(3), 1, "A"},
        {"less", when(R"({"parameter": "I", "op": "less", "value": 3})"), setInt(2), 1, "B"},
        {"bool true", when(R"({"parameter": "F", "op": "true"})"), [](Animator& a) { a.SetBool("F", true); }, 1, "B"},
        {"bool true, not set", when(R"({"parameter": "F", "op": "true"})"), nothing, 1, "A"},
        {"bool false", when(R"({"parameter": "F", "op": "false"})"), nothing, 1, "B"},
        {"every condition must hold",
         when(R"({"parameter": "I", "op": "equals", "value": 1}, {"parameter": "F", "op": "true"})"), setInt(1), 1, "A"},
        {"exit time not reached", R"([{"from": "A", "to": "B", "exitTime": 0.5}])", nothing, 25, "A"},
        {"exit time reached", R"([{"from": "A", "to": "B", "exitTime": 0.5}])", nothing, 35, "B"},
        // A trigger is used up by the transition that tests it, so it does not bounce back.
        {"trigger used up",
         R"([{"from": "A", "to": "B", "conditions": [{"parameter": "T", "op": "set"}]},
             {"from": "B", "to": "A", "conditions": [{"parameter": "T", "op": "set"}]}])",
         [](Animator& a) { a.SetTrigger("T"); }, 2, "B"},
        // Order: transitions from any state before the current state's own, each in file order.
        {"any state first",
         R"([{"from": "A", "to": "B", "conditions": [{"parameter": "I", "op": "equals", "value": 1}]},
             {"from": "*", "to": "C", "conditions": [{"parameter": "I", "op": "equals", "value": 1}]}])",
         setInt(1), 1, "C"},
        {"any state skips the current one",
         R"([{"from": "*", "to": "A", "conditions": [{"parameter": "I", "op": "equals", "value": 1}]},
             {"from": "A", "to": "B", "conditions": [{"parameter": "I", "op": "equals", "value": 1}]}])",
         setInt(1), 1, "B"},
        {"any state restarts the current one when it may",
         R"([{"from": "*", "to": "A", "toSelf": true, "conditions": [{"parameter": "I", "op": "equals", "value": 1}]},
             {"from": "A", "to": "B", "conditions": [{"parameter": "I", "op": "equals", "value": 1}]}])",
         setInt(1), 3, "A"},
        {"another state's own is not taken",
         R"([{"from": "B", "to": "C", "conditions": [{"parameter": "I", "op": "equals", "value": 1}]}])", setInt(1), 1,
         "A"},
        {"then from the state entered",
         R"([{"from": "A", "to": "B", "conditions": [{"parameter": "I", "op": "equals", "value": 1}]},
             {"from": "B", "to": "C", "conditions": [{"parameter": "I", "op": "equals", "value": 1}]}])",
         setInt(1), 2, "C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string json = R"({"parameters": [{"name": "I", "type": "int"}, {"name": "F", "type": "bool"},
                                                    {"name": "T", "type": "trigger"}],
            "states": [{"name": "A", "clip": {"length": 1, "loop": true}},
                       {"name": "B", "clip": {"length": 1, "loop": true}},
                       {"name": "C", "clip": {"length": 1, "loop": true}}],
            "transitions": )" + c.transitions + "}";
        GameObject* object = world->CreateObject("Animated");
        auto* animator = object->AddComponent<Animator>();
        animator->UseController(AnimatorController::FromJson(Json::parse(json), "inline"));
        c.setup(*animator);
        Step(c.frames);
        EXPECT_EQ(animator->CurrentStateName(), c.expected);
        world->Destroy(object);
    }
}

// Quiet frames in between change nothing: a later change of a value, or another state
// entered by Play, is tested at the next evaluation.
TEST_F(AnimationTest, TransitionsSeeValuesAndStatesChangedAfterQuietFrames) {
    const std::string json = R"({"parameters": [{"name": "I", "type": "int"}],
        "states": [{"name": "A", "clip": {"length": 1, "loop": true}},
                   {"name": "B", "clip": {"length": 1, "loop": true}},
                   {"name": "C", "clip": {"length": 1, "loop": true}}],
        "transitions": [{"from": "A", "to": "B", "conditions": [{"parameter": "I", "op": "equals", "value": 1}]},
                        {"from": "C", "to": "A", "conditions": [{"parameter": "I", "op": "equals", "value": 0}]}]})";
    GameObject* object = world->CreateObject("Animated");
    auto* animator = object->AddComponent<Animator>();
    animator->UseController(AnimatorController::FromJson(Json::parse(json), "inline"));
    Step(3);
    EXPECT_EQ(animator->CurrentStateName(), "A");
    animator->SetInteger("I", 1);
    Step();
    EXPECT_EQ(animator->CurrentStateName(), "B");
    animator->SetInteger("I", 0);
    Step(2);
    EXPECT_EQ(animator->CurrentStateName(), "B");
    animator->Play("C");
    Step();
    EXPECT_EQ(animator->CurrentStateName(), "A");
    // A new controller brings its own transitions.
    animator->UseController(AnimatorController::FromJson(Json::parse(R"({"parameters": [{"name": "I", "type": "int"}],
        "states": [{"name": "A", "clip": {"length": 1}}, {"name": "D", "clip": {"length": 1}}],
        "transitions": [{"from": "A", "to": "D", "conditions": [{"parameter": "I", "op": "equals", "value": 0}]}]})"),
                                                         "inline"));
    Step();
    EXPECT_EQ(animator->CurrentStateName(), "D");
}

// A state stood in for quiet frames still leaves on the frame after any kind of parameter
// changes, and not when a value went and came back, or a trigger was set and reset, in between.
TEST_F(AnimationTest, EverySetterWakesAQuietState) {
    const std::string json = R"({"parameters": [{"name": "I", "type": "int"}, {"name": "On", "type": "bool"},
                                                {"name": "Go", "type": "trigger"}],
        "states": [{"name": "A", "clip": {"length": 1, "loop": true}}, {"name": "B", "clip": {"length": 1, "loop": true}},
                   {"name": "C", "clip": {"length": 1, "loop": true}}, {"name": "D", "clip": {"length": 1, "loop": true}}],
        "transitions": [{"from": "A", "to": "B", "conditions": [{"parameter": "I", "op": "equals", "value": 2}]},
                        {"from": "B", "to": "C", "conditions": [{"parameter": "On", "op": "true"}]},
                        {"from": "C", "to": "D", "conditions": [{"parameter": "Go", "op": "set"}]}]})";
    auto* animator = world->CreateObject("Animated")->AddComponent<Animator>();
    animator->UseController(AnimatorController::FromJson(Json::parse(json), "inline"));
    const std::vector<std::pair<std::function<void()>, const char*>> steps = {
        {[&] { animator->SetInteger("I", 2), animator->SetInteger("I", 0); }, "A"},
        {[&] { animator->SetInteger("I", 2); }, "B"},
        {[&] { animator->SetBool("On", true), animator->SetBool("On", false); }, "B"},
        {[&] { animator->SetBool("On", true); }, "C"},
        {[&] { animator->SetTrigger("Go"), animator->ResetTrigger("Go"); }, "C"},
        {[&] { animator->SetTrigger("Go"); }, "D"},
    };
    for (const auto& [change, expected] : steps) {
        Step(3); // quiet frames
        change();
        Step();
        EXPECT_EQ(animator->CurrentStateName(), expected);
    }
}

TEST_F(AnimationTest, EventsFireOncePerPassAtAnySpeed) {
    struct Case {
        float speed;
        int frames;
        float dt;
        int expectedSteps; // "Step" sits at 0.5 s of a 1 s loop
    };
    const Case cases[] = {
        {1, 100, kStep, 2},
        {3, 100, kStep, 5},
        {150, 4, kStep, 10}, // 2.5 loops a frame: several passes in one frame, each counted
        {0, 100, kStep, 0},
        {1, 12, 0.125f, 2},  // frames that end exactly on the event: still once per pass
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << ", dt " << c.dt);
        Animator* animator = Racer();
        auto* receiver = animator->gameObject().AddComponent<Receiver>();
        animator->speed = c.speed;
        for (int i = 0; i < c.frames; ++i) world->Step(c.dt);
        EXPECT_EQ(receiver->calls["Step"], c.expectedSteps);
        // Playback speed scales the clock of the clip.
        EXPECT_NEAR(animator->NormalizedTime(), c.frames * c.dt * c.speed, 1e-3);
        world->Destroy(&animator->gameObject());
        Step();
    }

    // A clip that does not loop holds at its end: the events at 0 and at the very end fire
    // once, however long it holds, and also at speed 3.
    Animator* animator = Racer();
    auto* receiver = animator->gameObject().AddComponent<Receiver>();
    animator->speed = 3;
    animator->SetInteger("RoleState", 7);
    Step(120);
    EXPECT_EQ(animator->CurrentStateName(), "CloudDown");
    EXPECT_NEAR(animator->NormalizedTime(), 120 * kStep * 3 / 0.4f, 1e-3);
    EXPECT_EQ(receiver->calls["DownStart"], 1);
    EXPECT_EQ(receiver->calls["DownEnd"], 1);
}

TEST_F(AnimationTest, HandlerOfDestroyedComponentIsNotCalled) {
    Animator* animator = Racer();
    auto* killer = animator->gameObject().AddComponent<Receiver>();
    Handle<Receiver> gone;
    // Registered before the victim's handler: destroys it in the middle of the dispatch.
    animator->OnEvent("Step", killer, [&] { world->Destroy(gone.Get()); });
    gone = animator->gameObject().AddComponent<Receiver>();
    int goneCalls = 0;
    animator->OnEvent("Step", gone.Get(), [&] { ++goneCalls; });
    auto* kept = animator->gameObject().AddComponent<Receiver>();

    Step(40); // past 0.5 s: the victim is destroyed but not yet deleted during the dispatch
    EXPECT_EQ(goneCalls, 0);
    EXPECT_EQ(kept->calls["Step"], 1);
    EXPECT_EQ(gone, nullptr);
    Step(60); // the next pass, after its deletion
    EXPECT_EQ(goneCalls, 0);
    EXPECT_EQ(kept->calls["Step"], 2);
    EXPECT_EQ(killer->calls["Step"], 2);
}

TEST_F(AnimationTest, TracksPoseNamedParts) {
    Write("anim/Wave.json", R"({"states": [{"name": "Wave", "clip": {"length": 1, "loop": true, "tracks": [
        {"path": "Body/Arm", "property": "rotation", "keys": [[0, [0, 0, 0]], [1, [90, 0, 0]]]},
        {"property": "position", "keys": [[0, [0, 0, 0]], [0.5, [0, 2, 0]], [1, [0, 0, 0]]]}]}}]})");
    GameObject* racer = world->Instantiate("model/Racer");
    auto* animator = racer->GetComponent<Animator>();
    animator->SetController("anim/Wave");
    Step(15); // 0.25 s
    const Transform* arm = racer->transform().Find("Body/Arm");
    EXPECT_NEAR(arm->LocalEulerAngles().x, 22.5f, 0.1f);
    EXPECT_NEAR(racer->transform().LocalPosition().y, 1.0f, 1e-3f);
    Step(60); // a loop later: the same pose again
    EXPECT_NEAR(arm->LocalEulerAngles().x, 22.5f, 0.1f);
}

// Parts come and go between frames: one moved out from under the racer is still posed until it
// is destroyed there, one destroyed is no longer posed, and one added later at the track's
// path is posed from then on.
TEST_F(AnimationTest, PartsThatComeAndGoAreFollowedFrameByFrame) {
    Write("anim/Wave.json", R"({"states": [{"name": "Wave", "clip": {"length": 1, "loop": true, "tracks": [
        {"path": "Body/Arm", "property": "rotation", "keys": [[0, [0, 0, 0]], [1, [90, 0, 0]]]},
        {"path": "Body/Hand", "property": "position", "keys": [[0, [0, 0, 0]], [1, [0, 4, 0]]]}]}}]})");
    GameObject* racer = world->Instantiate("model/Racer");
    racer->GetComponent<Animator>()->SetController("anim/Wave");
    Step(15);
    Transform* body = racer->transform().Find("Body");
    Handle<GameObject> arm = &racer->transform().Find("Body/Arm")->gameObject();
    GameObject* elsewhere = world->ActiveScene().CreateObject("Elsewhere");
    arm->transform().SetParent(&elsewhere->transform(), false);
    Step(15); // still the part it found first, though no longer below the racer
    EXPECT_NEAR(arm->transform().LocalEulerAngles().x, 45.0f, 0.1f);
    world->Destroy(elsewhere);
    Step(2); // the arm is gone: nothing left to pose, and nothing posed through a stale reference
    EXPECT_EQ(arm.Get(), nullptr);
    GameObject* hand = world->ActiveScene().CreateObject("Hand", body);
    Step(15);
    EXPECT_NEAR(hand->transform().LocalPosition().y, 4.0f * 47.0f / 60.0f, 1e-3f);
    world->Destroy(hand);
    Step(2);
    GameObject* second = world->ActiveScene().CreateObject("Hand", body);
    Step(1);
    EXPECT_NEAR(second->transform().LocalPosition().y, 4.0f * 50.0f / 60.0f, 1e-3f);
}

// The prepared turns stand in for glm::slerp: the same pose to the bit, on the short way round
// (keys in opposite hemispheres), across wide turns, between keys too close for a sine, at
// and past the ends.
TEST(AnimationTrackTest, RotationSamplesMatchSlerpOfTheirKeysBitForBit) {
    const Json json = Json::parse(R"({"states": [{"name": "S", "clip": {"length": 4, "tracks": [
        {"property": "rotation", "keys": [[0, [0, 0, 0]], [0.5, [10, 200, -30]], [1.5, [10.0001, 200, -30]],
                                          [2, [170, -95, 45]], [3, [-170, 85, 45]], [3, [0, 0, 0]], [4, [0, 359, 0]]]}]}}]})");
    const auto controller = AnimatorController::FromJson(json, "inline");
    const AnimationTrack& track = controller->states[0].clip.tracks[0];
    ASSERT_TRUE(track.turnsPrepared);
    std::size_t forward = 0; // a hint kept from sample to sample, as an animator keeps it
    for (float time = -0.5f; time <= 4.5f; time += 1.0f / 64.0f) {
        SCOPED_TRACE(time);
        std::size_t b = 0;
        while (b < track.keys.size() && track.keys[b].time <= time) ++b;
        Quat expected;
        if (time <= track.keys.front().time || b == track.keys.size()) {
            const Quat& end = time <= track.keys.front().time ? track.keys.front().rotation : track.keys.back().rotation;
            expected = glm::slerp(end, end, 0.0f); // held at the end key
        } else {
            const auto& ka = track.keys[b - 1];
            const auto& kb = track.keys[b];
            expected = glm::slerp(ka.rotation, kb.rotation, (time - ka.time) / (kb.time - ka.time));
        }
        // A hint from anywhere, right or stale, changes nothing.
        std::size_t elsewhere = std::size_t(std::abs(time) * 7) % track.keys.size();
        for (const Quat& got :
             {track.SampleRotation(time), track.SampleRotation(time, &forward), track.SampleRotation(time, &elsewhere)})
            EXPECT_EQ(std::memcmp(&got, &expected, sizeof(Quat)), 0)
                << got.w << " " << got.x << " " << got.y << " " << got.z << " vs " << expected.w << " " << expected.x
                << " " << expected.y << " " << expected.z;
    }
}

TEST_F(AnimationTest, BadControllerFilesAreRefusedWithTheirPlace) {
    struct Case {
        std::string body;
        const char* where;
        const char* problem;
    };
    auto runWith = [](const std::string& rest) {
        return R"({"states": [{"name": "Run", "clip": {"length": 1}}])" + rest + "}";
    };
    const std::vector<Case> cases = {
        {R"({"parameters": [{"name": "RoleState", "type": "int"}], "states": [{"name": "Run", "clip": {"length": 1}}],
            "transitions": [{"from": "*", "to": "Jump",
                             "conditions": [{"parameter": "RoleState", "op": "equals", "value": 4}]}]})",
         "/transitions/0/to", "unknown state \"Jump\""},
        {runWith(R"(, "transitions": [{"from": "Walk", "to": "Run", "exitTime": 1}])"), "/transitions/0/from",
         "unknown state \"Walk\""},
        {runWith(R"(, "transitions": [{"from": "Run", "to": "Run",
                                       "conditions": [{"parameter": "Speed", "op": "less", "value": 1}]}])"),
         "/transitions/0/conditions/0/parameter", "unknown parameter \"Speed\""},
        {R"({"parameters": [{"name": "Close", "type": "bool"}], "states": [{"name": "Run", "clip": {"length": 1}}],
            "transitions": [{"from": "*", "to": "Run", "conditions": [{"parameter": "Close", "op": "equals", "value": 1}]}]})",
         "/transitions/0/conditions/0/op", "does not fit the type"},
        {R"({"states": [{"name": "Run", "clip": {"length": 1, "events": [{"time": 1.5, "function": "Step"}]}}]})",
         "/states/0/clip/events/0/time", "outside the clip"},
        {R"({"states": [{"name": "Run", "clip": {"lenght": 1}}]})", "/states/0/clip/lenght", "unknown key \"lenght\""},
        {runWith(R"(, "transitions": [{"from": "*", "to": "Run"}])"), "/transitions/0", "needs conditions or an exit time"},
        {R"({"states": [)", "/states/0", "JSON syntax error"},
        {R"({"states": [{"name": "Run", "clip": {"length": 1e999}}]})", "/states/0/clip/length",
         "outside the range of a double"},
        {R"({"states": [{"name": "Run", "speed": 1e39, "clip": {"length": 1}}]})", "/states/0/speed",
         "outside the range of a float"},
        {R"({"states": [{"name": "Run", "clip": {"length": 1,
            "tracks": [{"property": "position", "keys": [[0, [0, 0, -1e39]]]}]}}]})",
         "/states/0/clip/tracks/0/keys/0/1/2", "outside the range of a float"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        Write("anim/Bad.json", c.body);
        try {
            AnimatorController::Load(assets, "anim/Bad");
            ADD_FAILURE() << "accepted";
        } catch (const LoadError& e) {
            EXPECT_EQ(e.file, "anim/Bad.json");
            EXPECT_EQ(e.where, c.where);
            EXPECT_NE(e.problem.find(c.problem), std::string::npos) << e.problem;
        }
    }

    // An animator naming such a file says so once and stands still; its object lives on.
    Write("model/Broken.json",
          R"({"objects": [{"name": "Broken", "components": [{"type": "Animator", "controller": "anim/Bad"}]}]})");
    Write("anim/Bad.json", cases[0].body);
    GameObject* broken = world->Instantiate("model/Broken");
    ASSERT_NE(broken, nullptr);
    auto* animator = broken->GetComponent<Animator>();
    Step(3);
    animator->SetInteger("RoleState", 1);
    EXPECT_EQ(animator->CurrentStateIndex(), -1);
    EXPECT_EQ(log.CountLevel('E'), 1);
    EXPECT_TRUE(log.ContainsPrefix(
        "[E] Animator on \"Broken\": cannot load controller \"anim/Bad\": anim/Bad.json: /transitions/0/to: unknown state"));

    // Good files are parsed once and shared.
    EXPECT_EQ(AnimatorController::Load(assets, "anim/Role"), AnimatorController::Load(assets, "anim/Role"));
}

// --- Particles ------------------------------------------------------------------------

TEST_F(AnimationTest, ParticlesPlayStopAndDieOut) {
    Write("model/Flame.json", R"({"objects": [{"name": "Flame", "position": [0, 1, 0], "components": [
        {"type": "ParticleEffect", "playOnAwake": false, "emissionRate": 30, "lifetime": 0.5,
         "startSpeed": 2, "spreadAngle": 0, "maxParticles": 12}]}]})");
    GameObject* flame = world->Instantiate("model/Flame");
    auto* effect = flame->GetComponent<ParticleEffect>();
    Step(30);
    EXPECT_FALSE(effect->IsPlaying());
    EXPECT_TRUE(effect->Particles().empty());

    effect->Play();
    Step(30);
    EXPECT_TRUE(effect->IsPlaying());
    EXPECT_EQ(effect->Particles().size(), 12u) << "30 per second for 0.5 s, capped at 12";
    for (const Particle& p : effect->Particles()) {
        EXPECT_NEAR(glm::distance(p.velocity, Vec3(0, 2, 0)), 0.0f, 1e-5f) << "along the emitter's +y";
        EXPECT_NEAR(p.position.y, 1.0f + 2.0f * p.age, 1e-4f);
        EXPECT_LT(p.age, p.lifetime);
    }

    effect->Stop();
    EXPECT_FALSE(effect->IsPlaying());
    Step(31);
    EXPECT_TRUE(effect->Particles().empty()) << "no new particles after Stop; the others live out 0.5 s";
    EXPECT_FALSE(effect->IsAlive());

    // An effect that does not loop ends by itself once its cycle and its particles are over.
    effect->loop = false;
    effect->duration = 0.25f;
    effect->Play();
    Step(14);
    EXPECT_TRUE(effect->IsPlaying());
    Step(35);
    EXPECT_FALSE(effect->IsPlaying());
    EXPECT_TRUE(effect->Particles().empty());
}

// One-shot effects: a burst of its count and no more, each particle aging from its start
// look (a colour of the list, its size) to the end look, and the object gone when done.
TEST_F(AnimationTest, ABurstEmitsItsCountAgesIntoItsEndLookAndRemovesItsObject) {
    Write("fx/Pop.json", R"({"objects": [{"name": "Pop", "components": [
        {"type": "ParticleEffect", "playOnAwake": false, "loop": false, "destroyWhenDone": true,
         "duration": 0.1, "emissionRate": 0, "burstCount": 25, "maxParticles": 40, "lifetime": 0.5,
         "startSpeed": 4, "speedJitter": 0.5, "startSize": 0.4, "sizeJitter": 0.25, "endSize": 0.5,
         "colors": ["#FF0000", "#0000FF"], "endTint": [1, 0.5, 1, 0], "spin": 90, "drag": 2,
         "shape": "Star", "additive": true}]}]})");
    GameObject* pop = world->Instantiate("fx/Pop");
    ASSERT_NE(pop, nullptr);
    Handle<GameObject> handle = pop;
    auto* fx = pop->GetComponent<ParticleEffect>();
    EXPECT_EQ(fx->shape, ParticleShape::Star);
    EXPECT_TRUE(fx->additive);
    fx->Play();
    ASSERT_EQ(fx->Particles().size(), 25u) << "the burst comes with Play";
    bool red = false, blue = false, turning = false;
    for (const Particle& p : fx->Particles()) {
        red |= p.color == Color{1, 0, 0, 1};
        blue |= p.color == Color{0, 0, 1, 1};
        EXPECT_TRUE(p.color == (Color{1, 0, 0, 1}) || p.color == (Color{0, 0, 1, 1}));
        EXPECT_GE(p.size, 0.3f - 1e-6f);
        EXPECT_LE(p.size, 0.4f + 1e-6f);
        EXPECT_GE(glm::length(p.velocity), 2.0f - 1e-4f);
        turning |= p.spin != 0;
    }
    EXPECT_TRUE(red && blue && turning);

    Step(15); // a quarter second: half of each particle's life
    EXPECT_EQ(fx->Particles().size(), 25u) << "no emission beyond the burst";
    for (const Particle& p : fx->Particles()) {
        const float t = p.age / p.lifetime;
        EXPECT_NEAR(p.size, p.startSize * (1 - 0.5f * t), 1e-4f);
        EXPECT_NEAR(p.color.a, 1 - t, 1e-4f);
        EXPECT_NEAR(p.color.g, 0, 1e-6f);
        EXPECT_FLOAT_EQ(std::max(p.color.r, p.color.b), 1) << "the tint keeps red and blue";
        EXPECT_LT(glm::length(p.velocity), 4 * std::exp(-2 * p.age) + 1e-3f) << "drag slows it";
    }
    int frames = 15;
    for (; handle && frames < 120; ++frames) {
        EXPECT_LE(fx->Particles().size(), 25u);
        Step();
    }
    EXPECT_FALSE(handle) << "a finished one-shot removes its object";
    EXPECT_GE(frames, 30) << "once its particles have lived out their half second";
}

// The look fields are checked where they are read: one error naming the file and the field.
TEST_F(AnimationTest, BadParticleFieldsAreRefusedWithTheirPlace) {
    struct Case {
        const char* field;
        const char* value;
        const char* problem; // after the field: its own fault, or that of an entry of its list
    } cases[] = {
        {"shape", "\"Hexagon\"", ": expected one of Round, Square, Star"},
        {"sizeJitter", "1.5", ": expected a number from 0 to 1, not 1.5"},
        {"speedJitter", "-0.1", ": expected a number from 0 to 1"},
        {"endSize", "-1", ": expected a number of 0 or more, not -1"},
        {"drag", "\"strong\"", ": expected a number"},
        {"spin", "-90", ": expected a number of 0 or more"},
        {"colors", "[\"#FF0000\", 3]", "/1: expected a colour"},
        {"endTint", "[1, 1]", ": expected a colour"},
        {"additive", "1", ": expected true or false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        Write("fx/Bad.json", std::string(R"({"objects": [{"name": "Bad", "components": [{"type": "ParticleEffect", ")") +
                                 c.field + "\": " + c.value + "}]}]}");
        world->Loader().ClearCache();
        testsupport::LogCapture errors;
        EXPECT_EQ(world->Instantiate("fx/Bad"), nullptr);
        EXPECT_EQ(errors.CountLevel('E'), 1);
        const std::string place = std::string("fx/Bad.json: /objects/0/components/0/") + c.field;
        const bool named = std::any_of(errors.lines.begin(), errors.lines.end(), [&](const std::string& l) {
            return l.find(place + c.problem) != std::string::npos;
        });
        EXPECT_TRUE(named) << place + c.problem;
    }
}

// Effects have their own random sources: playing them leaves the game's sequence where it was,
// so a seeded race is the same with effects on screen or not.
TEST_F(AnimationTest, EffectsNeverDrawFromTheGamesRandomSource) {
    Write("fx/Busy.json", R"({"objects": [{"name": "Busy", "components": [
        {"type": "ParticleEffect", "emissionRate": 200, "burstCount": 20, "radius": 1, "speedJitter": 1,
         "sizeJitter": 1, "spin": 360, "colors": ["#FF0000", "#00FF00", "#0000FF"]}]}]})");
    Random::Shared().Seed(11);
    for (int i = 0; i < 3; ++i) ASSERT_NE(world->Instantiate("fx/Busy"), nullptr);
    Step(60);
    Random expected(11);
    EXPECT_EQ(Random::Shared().NextU32(), expected.NextU32());
}

// --- 3D text --------------------------------------------------------------------------

TEST_F(AnimationTest, TextMeshFieldsFromFiles) {
    Write("model/Score.json", R"({"objects": [{"name": "Score", "components": [{"type": "TextMesh", "text": "X1",
        "fontSize": 64, "color": "#FF0000", "anchor": "LowerCenter", "alignment": "Right"}]}]})");
    GameObject* score = world->Instantiate("model/Score");
    ASSERT_NE(score, nullptr);
    auto* label = score->GetComponent<TextMesh>();
    EXPECT_EQ(label->text, "X1");
    EXPECT_EQ(label->fontSize, 64);
    EXPECT_EQ(label->color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(label->anchor, TextAnchor::LowerCenter);
    EXPECT_EQ(label->alignment, TextAlignment::Right);
    const Json written = WriteObjects({score}, registry);
    EXPECT_EQ(written.dump().find("\"anchor\":\"LowerCenter\"") != std::string::npos, true) << written.dump();

    Write("model/BadScore.json",
          R"({"objects": [{"name": "Score", "components": [{"type": "TextMesh", "anchor": "Middle"}]}]})");
    EXPECT_EQ(world->Instantiate("model/BadScore"), nullptr);
    EXPECT_TRUE(log.ContainsPrefix("[E] Cannot instantiate \"model/BadScore\""));
    EXPECT_NE(log.lines.back().find("expected one of UpperLeft"), std::string::npos) << log.lines.back();
}

// --- Audio ----------------------------------------------------------------------------

// A mono 16-bit WAV of `seconds` at 8 kHz, optionally with a chunk before the samples.
std::string Wav(float seconds, bool extraChunk = false) {
    auto u32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    const std::uint32_t rate = 8000, dataSize = std::uint32_t(seconds * rate) * 2;
    std::string body = "WAVE";
    body += "fmt " + u32(16) + u16(1) + u16(1) + u32(rate) + u32(rate * 2) + u16(2) + u16(16);
    if (extraChunk) body += "LIST" + u32(3) + "abc" + std::string(1, '\0'); // odd size, padded
    body += "data" + u32(dataSize) + std::string(dataSize, '\0');
    return "RIFF" + u32(std::uint32_t(body.size())) + body;
}

// An Ogg Vorbis stream cut down to what the length needs: the identification header on
// the first page and the end position on the last.
std::string Ogg(std::uint32_t rate, std::uint64_t lastGranule) {
    auto page = [](std::uint64_t granule, const std::string& packet) {
        std::string p = "OggS";
        p += '\0';
        p += '\0';
        for (int i = 0; i < 8; ++i) p += char(granule >> (8 * i));
        p += std::string(12, '\0'); // serial, sequence, checksum
        p += char(1);
        p += char(packet.size());
        return p + packet;
    };
    std::string id = std::string("\x01vorbis", 7) + std::string(4, '\0') + char(2);
    for (int i = 0; i < 4; ++i) id += char(rate >> (8 * i));
    id += std::string(11, '\0');
    return page(0, id) + page(lastGranule, std::string(10, 'x'));
}

TEST_F(AnimationTest, ClipLengthsFromFileHeaders) {
    struct Case {
        const char* name;
        std::string bytes;
        bool ogg;
        float length; // < 0: refused
    };
    const std::vector<Case> cases = {
        {"wav", Wav(0.5f), false, 0.5f},
        {"wav with a chunk before the samples", Wav(0.25f, true), false, 0.25f},
        {"wav cut short: only what is there plays", Wav(0.5f).substr(0, 44 + 4000), false, 0.25f},
        {"not a wav", "RIFX....WAVE", false, -1},
        {"wav without samples", Wav(0.5f).substr(0, 36), false, -1},
        {"ogg vorbis", Ogg(44100, 88200), true, 2.0f},
        {"ogg of another codec", "OggS" + std::string(40, '\0'), true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const auto format = c.ogg ? AudioClip::ProbeOgg(c.bytes, &error) : AudioClip::ProbeWav(c.bytes, &error);
        if (c.length < 0) {
            EXPECT_FALSE(format);
            EXPECT_FALSE(error.empty());
        } else {
            ASSERT_TRUE(format) << error;
            EXPECT_NEAR(format->length, c.length, 1e-4f);
        }
    }
}

TEST_F(AnimationTest, SilentSourcesPlayForTheClipLengthOnAGrowingPool) {
    AudioSystem& audio = Audio();
    EXPECT_TRUE(audio.IsSilent());
    EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(),
                            [](const std::string& l) { return l.rfind("[I] No sound device", 0) == 0; }),
              1);

    Write("audio/brick.wav", Wav(0.5f));
    Write("model/Sounds.json", R"({"objects": [{"name": "Sounds", "components": [
        {"type": "AudioSource", "clip": "audio/brick", "volume": 0.5}, {"type": "AudioSource"}]}]})");
    GameObject* sounds = world->Instantiate("model/Sounds");
    auto sources = sounds->GetComponents<AudioSource>();
    ASSERT_EQ(sources.size(), 2u);
    ASSERT_NE(sources[0]->Clip(), nullptr);
    EXPECT_EQ(sources[0]->Clip(), AudioClip::Load(assets, "audio/brick")) << "clips are loaded once";

    // Two sounds in one frame: the first source is busy at once, the second gets a channel.
    sources[0]->Play();
    EXPECT_TRUE(sources[0]->IsPlaying());
    EXPECT_FALSE(sources[1]->IsPlaying());
    sources[1]->SetClip(sources[0]->Clip());
    sources[1]->Play();
    EXPECT_EQ(audio.ChannelCount(), 2);

    const int frames = StepUntil([&] { return !sources[0]->IsPlaying(); });
    EXPECT_NEAR(frames * kStep, 0.5f, kStep + 1e-4f);
    EXPECT_FALSE(sources[1]->IsPlaying());

    // Finished channels are reused; one-shots count as playing; loops play until stopped.
    sources[0]->PlayOneShot(sources[0]->Clip());
    EXPECT_TRUE(sources[0]->IsPlaying());
    sources[1]->loop = true;
    sources[1]->Play();
    EXPECT_EQ(audio.ChannelCount(), 2);
    Step(60);
    EXPECT_FALSE(sources[0]->IsPlaying());
    EXPECT_TRUE(sources[1]->IsPlaying());
    sources[1]->Stop();
    EXPECT_FALSE(sources[1]->IsPlaying());

    // A restart replaces the source's own sound; destroying the source silences it.
    sources[0]->Play();
    sources[0]->Play();
    EXPECT_TRUE(audio.Backend().IsPlaying(0));
    EXPECT_FALSE(audio.Backend().IsPlaying(1));
    world->Destroy(sources[0]);
    Step();
    EXPECT_FALSE(audio.Backend().IsPlaying(0));
}

TEST_F(AnimationTest, MissingClipLogsAnErrorAndPlaysNothing) {
    AudioSystem& audio = Audio();
    EXPECT_EQ(AudioClip::Load(assets, "audio/none"), nullptr);
    EXPECT_TRUE(log.Contains(
        "[E] Cannot load audio clip \"audio/none\": neither audio/none.wav nor audio/none.ogg is in the assets"));

    Write("audio/broken.wav", "RIFF1234WAVEjunk");
    EXPECT_EQ(AudioClip::Load(assets, "audio/broken"), nullptr);
    EXPECT_TRUE(log.ContainsPrefix("[E] Cannot load audio clip \"audio/broken\": audio/broken.wav: "));

    auto* source = world->CreateObject("Source")->AddComponent<AudioSource>();
    source->SetClipPath("audio/none");
    log.Clear();
    source->Play();
    source->PlayOneShot(nullptr);
    EXPECT_EQ(log.CountLevel('E'), 1) << "the clip is looked for once";
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(audio.ChannelCount(), 0);
    source->Play();
    EXPECT_EQ(log.CountLevel('E'), 1);
}

} // namespace
