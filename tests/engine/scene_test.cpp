// Lifecycle, frame order, handles and the hierarchy of the scene graph.
#include <functional>

#include <gtest/gtest.h>

#include "engine/base/AssetReader.h"
#include "engine/scene/World.h"
#include "support/Probe.h"

using namespace engine;
using testsupport::Journal;
using testsupport::Probe;

namespace {

// Each test gets its own world and journal, while Probe::journal is one static pointer that the
// fixture aims at its own journal. The destructor body clears it before any member goes, and the
// journal, declared last, goes before the world, so the pointer does not dangle during the world's
// teardown.
struct SceneTest : ::testing::Test {
    AssetReader assets{"/nonexistent"};
    ComponentRegistry registry;
    // Members are built in declaration order and destroyed in reverse, so assets and registry must
    // stay above the world that is built from them.
    World world{assets, registry};
    Journal journal;
    SceneTest() { Probe::journal = &journal; }
    ~SceneTest() override { Probe::journal = nullptr; }

    // The label names both the object and its probe. It is passed through AddComponent so that
    // Awake, which runs inside that call, can already journal itself as "a.Awake". Under an
    // inactive parent no hook has run when this returns.
    Probe* MakeProbe(const std::string& label, Transform* parent = nullptr) {
        GameObject* o = world.CreateObject(label, parent);
        return o->AddComponent<Probe>(label);
    }
};

TEST_F(SceneTest, CreationHooksRunInsideTheCallAndStartBeforeTheFirstUpdate) {
    Probe* a = MakeProbe("a");
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    world.Step(1 / 60.f);
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.LateUpdate"}));

    // An object created during an Update starts next frame and gets no Update before that.
    journal.calls.clear();
    Probe* spawned = nullptr;
    a->onUpdate = [&](Probe&) {
        // a's callback runs in both steps below; without this check the second step would make
        // another "b" and the counts would no longer describe one probe.
        if (!spawned) spawned = MakeProbe("b");
    };
    world.Step(1 / 60.f);
    EXPECT_EQ(journal.Count("b.Update"), 0);
    EXPECT_EQ(journal.Count("b.Start"), 0);
    EXPECT_EQ(journal.Count("b.LateUpdate"), 0);
    world.Step(1 / 60.f);
    EXPECT_LT(journal.IndexOf("b.Start"), journal.IndexOf("b.Update"));
    EXPECT_EQ(journal.Count("b.Start"), 1);
}

TEST_F(SceneTest, LateUpdatesRunAfterAllUpdates) {
    MakeProbe("a");
    MakeProbe("b");
    world.Step(1 / 60.f);
    // b's is the last Update and a's the first LateUpdate, so one comparison is enough. Calling
    // both hooks object by object would put a.LateUpdate ahead of b.Update.
    EXPECT_LT(journal.IndexOf("b.Update"), journal.IndexOf("a.LateUpdate"));
}

TEST_F(SceneTest, DestructionTakesEffectAtTheEndOfTheFrame) {
    Probe* a = MakeProbe("a");
    Probe* b = MakeProbe("b", &a->transform());
    Handle<GameObject> ha = &a->gameObject();
    Handle<Probe> hb = b;
    world.Step(1 / 60.f);
    journal.calls.clear();

    a->onUpdate = [&](Probe& self) {
        world.Destroy(&self.gameObject());
        world.Destroy(&self.gameObject()); // twice is harmless
        EXPECT_NE(ha, nullptr) << "still there until the frame ends";
    };
    world.Step(1 / 60.f);
    EXPECT_EQ(ha, nullptr);
    EXPECT_EQ(hb, nullptr) << "children go with their parent";
    EXPECT_EQ(hb.Get(), nullptr);
    EXPECT_EQ(journal.Count("a.OnDestroy"), 1);
    EXPECT_EQ(journal.Count("b.OnDestroy"), 1);
    EXPECT_EQ(journal.Count("b.LateUpdate"), 1) << "the rest of the frame still ran";
    world.Step(1 / 60.f);
    EXPECT_EQ(journal.Count("a.Update"), 1);
}

TEST_F(SceneTest, HandlesStayNullAfterTheirSlotIsReused) {
    GameObject* first = world.CreateObject("first");
    Handle<GameObject> stale = first;
    world.Destroy(first);
    // Destroy outside a step is deferred too, and this step is what carries it out before the
    // fillers are made.
    world.Step(1 / 60.f);
    // New objects may take the freed slot; the old handle must not see them.
    for (int i = 0; i < 8; ++i) world.CreateObject("filler");
    EXPECT_EQ(stale, nullptr);
    EXPECT_FALSE(bool(stale));
    Handle<GameObject> none;
    EXPECT_EQ(none, nullptr);
}

TEST_F(SceneTest, DestroyingAComponentLeavesItsObject) {
    Probe* a = MakeProbe("a");
    Handle<Probe> h = a;
    world.Step(1 / 60.f);
    world.Destroy(a);
    // The raw pointer may still be read here because the probe lives until the end of the next
    // step; after that the test goes through the handle.
    EXPECT_EQ(a->gameObject().GetComponent<Probe>(), nullptr) << "a dying component is not found any more";
    world.Step(1 / 60.f);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(journal.IndexOf("a.OnDisable") < journal.IndexOf("a.OnDestroy"), true);
    EXPECT_EQ(world.ActiveScene().FindObject("a")->Components().size(), 0u);
}

TEST_F(SceneTest, InactiveObjectsWaitForActivationAndSkipUpdates) {
    GameObject* parent = world.CreateObject("parent");
    parent->SetActive(false);
    Probe* child = MakeProbe("c", &parent->transform());
    EXPECT_TRUE(journal.calls.empty()) << "no hooks under an inactive parent";
    world.Step(1 / 60.f);
    EXPECT_TRUE(journal.calls.empty());
    parent->SetActive(true);
    // Activation runs the two held-back hooks at once, in the order of a normal creation, and
    // leaves Start to the next step.
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
    world.Step(1 / 60.f);
    EXPECT_EQ(journal.Count("c.Start"), 1);
    parent->SetActive(false);
    EXPECT_EQ(journal.calls.back(), "c.OnDisable");
    // The probe itself was not disabled: its state takes in the active state of the objects above
    // it.
    EXPECT_FALSE(child->IsActiveAndEnabled());
    world.Step(1 / 60.f);
    EXPECT_EQ(journal.Count("c.Update"), 1);
}

TEST_F(SceneTest, SceneLoadReplacesTheSceneAfterTheFrame) {
    Probe* a = MakeProbe("a");
    Handle<Probe> h = a;
    // No scene files here: a load is refused and the open scene stays.
    EXPECT_FALSE(world.LoadScene("missing"));
    EXPECT_FALSE(world.LoadScene("../etc/passwd"));
    world.Step(1 / 60.f);
    EXPECT_NE(h, nullptr);
}

TEST_F(SceneTest, WorldPoseFollowsTheParentAndSurvivesReparenting) {
    GameObject* parent = world.CreateObject("parent");
    GameObject* child = world.CreateObject("child", &parent->transform());
    parent->transform().SetPosition({10, 0, 0});
    parent->transform().SetEulerAngles({0, 90, 0});
    child->transform().SetLocalPosition({0, 0, 1});
    // The quarter turn about y takes the local offset (0, 0, 1) to (1, 0, 0), and the parent's
    // position adds (10, 0, 0), giving (11, 0, 0).
    const Vec3 p = child->transform().Position();
    EXPECT_NEAR(p.x, 11, 1e-5); // +z of the parent turned toward +x
    EXPECT_NEAR(p.z, 0, 1e-5);
    // Without a second argument SetParent keeps the world pose, so the local position has to
    // change; keeping (0, 0, 1) would put the child at x = 0.
    child->transform().SetParent(nullptr);
    EXPECT_NEAR(child->transform().Position().x, 11, 1e-5);
    EXPECT_EQ(world.ActiveScene().RootCount(), 2u);
    // Refuses to make a cycle.
    child->transform().SetParent(&parent->transform());
    // The child is below the parent again, so this call would close a loop. It is ignored, which
    // leaves the parent a root.
    parent->transform().SetParent(&child->transform());
    EXPECT_EQ(parent->transform().Parent(), nullptr);
}

namespace {
struct MoveCounter final : TransformListener {
    int moves = 0;
    void OnTransformMoved(Transform&) override { ++moves; }
};
} // namespace

// Moves are taken lazily: nothing reads a pose between them here, so every transform below
// stays dirty, yet each move must still reach listeners and versions below it.
TEST_F(SceneTest, MovesReachDescendantsThatWereNeverRead) {
    // Two trees: root holds mid and side, mid holds leaf, and stray holds strayChild. The
    // references are kept while more objects are created, so a transform must not change its
    // address.
    Transform& root = world.CreateObject("root")->transform();
    Transform& mid = world.CreateObject("mid", &root)->transform();
    Transform& leaf = world.CreateObject("leaf", &mid)->transform();
    Transform& side = world.CreateObject("side", &root)->transform();
    Transform& stray = world.CreateObject("stray")->transform();
    Transform& strayChild = world.CreateObject("strayChild", &stray)->transform();
    MoveCounter leafHears, strayHears;
    leaf.SetListener(&leafHears);
    strayChild.SetListener(&strayHears);

    const std::uint64_t leafBefore = leaf.Version(), sideBefore = side.Version();
    root.SetPosition({1, 0, 0});
    // The second move finds the branch already dirty. If marking stopped at dirty transforms, the
    // leaf's listener would hear one move instead of two.
    root.SetPosition({2, 0, 0});
    EXPECT_EQ(leafHears.moves, 2);
    EXPECT_NE(leaf.Version(), leafBefore);
    EXPECT_NE(side.Version(), sideBefore);
    const std::uint64_t leafNow = leaf.Version();
    side.SetLocalPosition({0, 5, 0}); // a sibling branch moving leaves the leaf alone
    EXPECT_EQ(leaf.Version(), leafNow);
    EXPECT_EQ(leafHears.moves, 2);

    // A listening subtree moved under a dirty branch hears the branch's later moves.
    stray.SetParent(&side, false);
    // Reparenting may itself count as a move, so the baseline is taken after it and the test pins
    // just the one move that follows.
    const int heardOnArrival = strayHears.moves;
    const std::uint64_t strayChildBefore = strayChild.Version();
    root.SetPosition({3, 0, 0});
    EXPECT_EQ(strayHears.moves, heardOnArrival + 1);
    EXPECT_NE(strayChild.Version(), strayChildBefore);
    // This is the first pose read of the test. Passing false kept stray's local pose, so root's
    // (3, 0, 0) and side's offset (0, 5, 0) add up to (3, 5, 0).
    EXPECT_NEAR(strayChild.Position().x, 3, 1e-5);
    EXPECT_NEAR(strayChild.Position().y, 5, 1e-5);
    EXPECT_NEAR(leaf.Position().x, 3, 1e-5);
}

TEST_F(SceneTest, EulerAnglesRoundTrip) {
    for (const Vec3 e : {Vec3(10, 20, 30), Vec3(0, 270, 0), Vec3(45, 0, 350), Vec3(300, 120, 10)}) {
        // One rotation has several Euler triples, so back may differ from e, for example -90
        // instead of 270 on y. The rotations are compared as quaternions instead, and since q and
        // -q are the same rotation, it is the absolute dot product that must be 1.
        const Vec3 back = EulerFromQuat(QuatFromEuler(e));
        const Quat a = QuatFromEuler(e), b = QuatFromEuler(back);
        EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5) << e.x << "," << e.y << "," << e.z;
    }
}

TEST_F(SceneTest, LookupsByNameTagAndType) {
    GameObject* a = world.CreateObject("Canvas");
    GameObject* b = world.CreateObject("Button", &a->transform());
    b->SetTag("Tap");
    b->AddComponent<Probe>();
    EXPECT_EQ(world.ActiveScene().FindObject("Button"), b);
    EXPECT_EQ(world.ActiveScene().FindObject("Canvas/Button"), b);
    EXPECT_EQ(world.ActiveScene().FindWithTag("Tap"), b);
    EXPECT_EQ(world.ActiveScene().FindObjectOfType<Probe>(), b->GetComponent<Probe>());
    EXPECT_EQ(a->GetComponentInChildren<Probe>(), b->GetComponent<Probe>());
    // The upward search begins at the object itself: b holds the probe, its parent a does not.
    EXPECT_EQ(b->GetComponentInParent<Probe>(), b->GetComponent<Probe>());
    a->SetActive(false);
    EXPECT_EQ(world.ActiveScene().FindObject("Button"), nullptr) << "inactive objects are not found by name";
}

} // namespace

// --- What the frame loop calls, and cached lookups ---

namespace {

// Points to the running test's own vector. The hooks below write through it without a null check,
// so a test sets it before the first step and resets it before the vector goes out of scope.
std::vector<std::string>* gFrameCalls = nullptr;

struct Updater : Component {
    std::string label;
    void Update() override { gFrameCalls->push_back(label + ".Update"); }
};
struct LateOnly : Component {
    std::string label;
    void LateUpdate() override { gFrameCalls->push_back(label + ".LateUpdate"); }
};
struct Quiet : Component {};
// Has its Update from the class between it and Component.
struct InheritsUpdate : Updater {};

} // namespace

TEST_F(SceneTest, FrameCallsReachEveryOverrideInCreationOrderAndSkipTheRest) {
    std::vector<std::string> calls;
    gFrameCalls = &calls;
    // Whether a type overrides a hook is settled at compile time, and an Update inherited from
    // Updater counts as InheritsUpdate's own.
    static_assert(!OverridesUpdate<Quiet>() && !OverridesLateUpdate<Quiet>() && !OverridesUpdate<LateOnly>());
    static_assert(OverridesUpdate<InheritsUpdate>() && !OverridesLateUpdate<InheritsUpdate>());

    auto add = [&](auto* c, const std::string& label) {
        c->label = label;
        return c;
    };
    GameObject* o = world.CreateObject("o");
    add(o->AddComponent<Updater>(), "a");
    o->AddComponent<Quiet>();
    add(o->AddComponent<LateOnly>(), "b");
    add(world.CreateObject("p")->AddComponent<InheritsUpdate>(), "c");
    // Made without its type known to the scene: called, whatever it overrides.
    auto raw = std::make_unique<Updater>();
    raw->label = "d";
    o->AddComponent(std::move(raw));
    // Many come and go, so the lists are compacted; the order stays.
    std::vector<GameObject*> churn;
    for (int i = 0; i < 200; ++i) churn.push_back(world.CreateObject("x"));
    for (GameObject* x : churn) add(x->AddComponent<Updater>(), "x");
    // e stands behind the 200 that go away, so it still has to follow d once they are gone.
    add(world.CreateObject("q")->AddComponent<Updater>(), "e");
    world.Step(1 / 60.f);
    for (GameObject* x : churn) world.Destroy(x);
    world.Step(1 / 60.f);
    calls.clear();
    world.Step(1 / 60.f);
    // The order follows the components, not their objects: d sits on o like a, but was made after
    // c on p and so comes after it. b has no Update and shows up in the late phase.
    EXPECT_EQ(calls, (std::vector<std::string>{"a.Update", "c.Update", "d.Update", "e.Update", "b.LateUpdate"}));
    gFrameCalls = nullptr;
}

namespace {
// Runs `act` from its Update or LateUpdate, after noting the call.
struct Actor : Component {
    std::string label;
    std::function<void()> act;
    void Update() override { Note(".Update"); }
    void LateUpdate() override { Note(".LateUpdate"); }
    // The call is noted before act runs, so act can read the last entry to learn which hook it is
    // in. Both hooks come here, so an act may run twice a frame and has to bear repetition.
    void Note(const char* hook) {
        gFrameCalls->push_back(label + hook);
        if (act) act();
    }
    using Component::SetLateUpdateIdle;
};
} // namespace

TEST_F(SceneTest, FrameCallsFollowStateChangesMadeByEarlierCallsOfTheSameFrame) {
    std::vector<std::string> calls;
    gFrameCalls = &calls;
    std::vector<Actor*> actors;
    for (const char* label : {"a", "b", "c", "d", "e", "f", "g"}) {
        actors.push_back(world.CreateObject(label)->AddComponent<Actor>());
        actors.back()->label = label;
    }
    // Then a long run of disabled ones, h among them.
    for (int i = 0; i < 20; ++i) {
        actors.push_back(world.CreateObject("z")->AddComponent<Actor>());
        // i = 11 puts h at index 7 + 11 = 18 of actors, where the reference below picks it up,
        // with disabled ones on both sides.
        actors.back()->label = i == 11 ? "h" : "z";
    }
    Actor &a = *actors[0], &b = *actors[1], &c = *actors[2], &d = *actors[3], &e = *actors[4], &f = *actors[5],
          &g = *actors[6], &h = *actors[7 + 11];
    world.Step(1 / 60.f); // all started
    for (std::size_t i = 7; i < actors.size(); ++i) actors[i]->SetEnabled(false);
    d.SetEnabled(false);
    g.SetLateUpdateIdle(true);
    // Updates: a disables c and enables d (both later), b destroys e and hides f (later),
    // enables h and wakes g's LateUpdate; g's LateUpdate makes a's idle, too late for this frame.
    a.act = [&] {
        c.SetEnabled(false);
        d.SetEnabled(true);
    };
    b.act = [&] {
        // This destroys the component, not its object, and e drops out of both phases at once.
        world.Destroy(&e);
        f.gameObject().SetActive(false);
        g.SetLateUpdateIdle(false);
        // h must be reached in this same frame although eleven disabled ones stand right before
        // it, so a run of disabled entries may not be skipped on the strength of how it looked
        // when the frame began.
        h.SetEnabled(true);
    };
    g.act = [&] {
        // g's act runs in its Update as well, when the last entry is "g.Update". Without the check
        // a would already be idle before this frame's late updates.
        if (calls.back() == "g.LateUpdate") a.SetLateUpdateIdle(true);
    };
    calls.clear();
    world.Step(1 / 60.f);
    EXPECT_EQ(calls, (std::vector<std::string>{"a.Update", "b.Update", "d.Update", "g.Update", "h.Update",
                                               "a.LateUpdate", "b.LateUpdate", "d.LateUpdate", "g.LateUpdate",
                                               "h.LateUpdate"}));
    // Again, with nothing changing: a sleeps through its LateUpdate only, c stays disabled.
    a.act = b.act = g.act = nullptr;
    calls.clear();
    world.Step(1 / 60.f);
    EXPECT_EQ(calls, (std::vector<std::string>{"a.Update", "b.Update", "d.Update", "g.Update", "h.Update",
                                               "b.LateUpdate", "d.LateUpdate", "g.LateUpdate", "h.LateUpdate"}));
    // Woken, re-enabled and shown again, each is called where it was made.
    a.SetLateUpdateIdle(false);
    c.SetEnabled(true);
    f.gameObject().SetActive(true);
    calls.clear();
    world.Step(1 / 60.f);
    EXPECT_EQ(calls, (std::vector<std::string>{"a.Update", "b.Update", "c.Update", "d.Update", "f.Update", "g.Update",
                                               "h.Update", "a.LateUpdate", "b.LateUpdate", "c.LateUpdate",
                                               "d.LateUpdate", "f.LateUpdate", "g.LateUpdate", "h.LateUpdate"}));
    gFrameCalls = nullptr;
}

TEST_F(SceneTest, GetComponentFollowsComponentsAddedAndDestroyed) {
    GameObject* o = world.CreateObject("o");
    // The miss is asked for first: if the lookup remembers it, adding a component has to drop that
    // answer.
    EXPECT_EQ(o->GetComponent<Probe>(), nullptr);
    Probe* first = o->AddComponent<Probe>("first");
    EXPECT_EQ(o->GetComponent<Probe>(), first);
    EXPECT_EQ(o->GetComponent<Component>(), first);
    Probe* second = o->AddComponent<Probe>("second");
    EXPECT_EQ(o->GetComponent<Probe>(), first);
    world.Destroy(first); // pending: no longer found
    EXPECT_EQ(o->GetComponent<Probe>(), second);
    world.Step(1 / 60.f);
    EXPECT_EQ(o->GetComponent<Probe>(), second);
    world.Destroy(second);
    world.Step(1 / 60.f);
    EXPECT_EQ(o->GetComponent<Probe>(), nullptr);
    EXPECT_EQ(o->GetComponent<Component>(), nullptr);
}

namespace {
struct SystemA : WorldSystem {};
struct SystemB : WorldSystem {};
} // namespace

TEST_F(SceneTest, GetSystemFollowsSystemsAddedAndRemoved) {
    // The world is given the addresses of these locals and, as a fixture member, outlives them, so
    // the test removes all three before it returns.
    SystemA a1, a2;
    SystemB b;
    EXPECT_EQ(world.GetSystem<SystemA>(), nullptr);
    world.AddSystem(&a1);
    world.AddSystem(&b);
    EXPECT_EQ(world.GetSystem<SystemA>(), &a1);
    EXPECT_EQ(world.GetSystem<SystemB>(), &b);
    world.AddSystem(&a2);
    EXPECT_EQ(world.GetSystem<SystemA>(), &a1) << "the first added";
    world.RemoveSystem(&a1);
    EXPECT_EQ(world.GetSystem<SystemA>(), &a2);
    world.RemoveSystem(&a2);
    world.RemoveSystem(&b);
    EXPECT_EQ(world.GetSystem<SystemA>(), nullptr);
    EXPECT_EQ(world.GetSystem<SystemB>(), nullptr);
}

// Where the engine's checks are on (the sanitizer build), a frame stepped or drawn from inside
// a step stops the program at once, naming the broken promise, instead of nesting frames.
TEST_F(SceneTest, AStepOrADrawInsideAStepStopsWhereChecksAreOn) {
#ifndef PAVERUN_CHECKS
    GTEST_SKIP() << "the engine's checks are off in this build";
#else
    // The threadsafe style starts the test binary again for each death check and repeats this test
    // up to it, so the setup before a check has to come out the same each time.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Probe* p = MakeProbe("p");
    p->onUpdate = [this](Probe&) { world.Step(1 / 60.f); };
    EXPECT_DEATH(world.Step(1 / 60.f), "engine check failed: a frame is not stepped from inside a step");
    // The step that died ran in a child process, so this process's world has not been stepped and
    // p can take another callback.
    p->onUpdate = [this](Probe&) { world.Draw(); };
    EXPECT_DEATH(world.Step(1 / 60.f), "engine check failed: a frame is drawn after its step");
#endif
}
