// Physics: bodies under gravity and contacts, triggers and collisions with their callbacks,
// changes made from inside callbacks, queries, layers, files and scene switches.
#include <cmath>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <random>

#include <btBulletCollisionCommon.h>

#include "engine/base/AssetReader.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SegmentBoxDistance.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/RenderComponents.h"
#include "engine/scene/Layers.h"
#include "engine/scene/World.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

// The tests measure time in this step. The force test passes 2 * kStep to show that one world step
// of that length runs two physics steps, so the expected numbers below count steps, not frames.
constexpr float kStep = 1.0f / 60.0f;
// Expected speeds are worked out from this value, so the default gravity of PhysicsWorld must
// match it: after half a second a body should fall at 9.81 * 0.5 = 4.905 m/s.
constexpr float kGravity = 9.81f;

// Writes every physics callback into a shared list as "<label> <what> <other object>".
struct Recorder : Component {
    // Borrowed from the fixture and null until Record sets it. The callbacks write through it
    // unchecked, so add recorders with Record and not with a bare AddComponent.
    std::vector<std::string>* events = nullptr;
    std::string label;
    // Optional reaction to a trigger entry. It runs after the event is written, so the list
    // already holds the entry when the reaction destroys objects or adds new ones.
    std::function<void(Collider&)> onEnter;
    // Copies of the reported collisions, so a test can look at contacts and velocities after the
    // step that reported them has ended.
    std::vector<Collision> collisions;

    void OnTriggerEnter(Collider& other) override {
        events->push_back(label + " enter " + other.gameObject().Name());
        if (onEnter) onEnter(other);
    }
    void OnTriggerExit(Collider& other) override { events->push_back(label + " exit " + other.gameObject().Name()); }
    void OnCollisionEnter(const Collision& c) override {
        events->push_back(label + " hit " + c.gameObject().Name());
        collisions.push_back(c);
    }
};

// Members are built in the order they stand: the world takes the reader and the registry in its
// constructor, so both must come before it. The physics system is added to the world in the
// constructor body, when both exist. Each test gets a fresh fixture, so no object or event carries
// over from one test to the next.
struct PhysicsTest : ::testing::Test {
    // The fixture's tests build their objects in code and name built-in primitives as meshes, so
    // the directory need not exist.
    AssetReader assets{"/nonexistent"};
    ComponentRegistry registry;
    World world{assets, registry};
    PhysicsWorld physics;
    std::vector<std::string> events;

    PhysicsTest() { world.AddSystem(&physics); }

    // Turns seconds into whole steps by rounding: 0.3 s gives 18 steps. Plain truncation could
    // lose one whenever the float division lands just under the whole number.
    void Run(float seconds) {
        for (int i = 0, n = int(std::lround(seconds / kStep)); i < n; ++i) world.Step(kStep);
    }
    GameObject* Make(const std::string& name, const Vec3& position, int layer = 0) {
        GameObject* o = world.CreateObject(name);
        o->transform().SetPosition(position);
        o->SetLayer(layer);
        return o;
    }
    // The size is the full edge length, not half of it, and the position is the box's middle.
    // Without a later call to Body the object stays static.
    GameObject* Box(const std::string& name, const Vec3& position, const Vec3& size, int layer = 0, bool trigger = false) {
        GameObject* o = Make(name, position, layer);
        auto* box = o->AddComponent<BoxCollider>();
        box->SetSize(size);
        box->SetTrigger(trigger);
        return o;
    }
    GameObject* Ball(const std::string& name, const Vec3& position, float radius, int layer = 0) {
        GameObject* o = Make(name, position, layer);
        o->AddComponent<SphereCollider>()->SetRadius(radius);
        return o;
    }
    // Turns an object into a simulated body with the default mass. Colliders on the object and on
    // its children then belong to this body, which the child collider test checks through
    // attachedRigidbody.
    Rigidbody* Body(GameObject* o, bool gravity = true) {
        auto* rb = o->AddComponent<Rigidbody>();
        rb->SetUseGravity(gravity);
        return rb;
    }
    // May be called more than once on one object: each call adds another recorder with its own
    // label, which shows that callbacks reach several components and in which order.
    Recorder* Record(GameObject* o, const std::string& label) {
        auto* r = o->AddComponent<Recorder>();
        r->events = &events;
        r->label = label;
        return r;
    }
    // The middle is at -0.5 and the height is 1, so the top lies at y = 0 and resting heights can
    // be read off directly. It spans 20 m to each side along x and z.
    GameObject* Ground() { return Box("ground", Vec3(0, -0.5f, 0), Vec3(40, 1, 40)); }
    // Sorted so that expectations do not depend on the order in which a query finds things.
    // Duplicates are kept: two colliders of one object, or one collider found twice, show up as a
    // repeated name.
    static std::vector<std::string> Names(const std::vector<Collider*>& found) {
        std::vector<std::string> out;
        for (Collider* c : found) out.push_back(c->gameObject().Name());
        std::sort(out.begin(), out.end());
        return out;
    }
};

// --- Bodies, gravity, forces ---

struct RestCase {
    const char* name;
    std::function<void(GameObject&)> shape;
    float restHeight; // of the object's origin on ground whose top is y = 0
};

// The rest heights follow from the shapes. A unit box scaled by 2 has its middle 1.0 above its
// bottom; a capsule 2 high centred at y = 1 has its feet at the origin, hence 0; a box flattened
// to 0.5 rests at 0.25; the child mesh, 0.5 high and raised by 0.25, ends at the parent's origin,
// hence 0.
TEST_F(PhysicsTest, BodiesFallAndComeToRestOnAStaticBox) {
    const RestCase cases[] = {
        {"sphere", [](GameObject& o) { o.AddComponent<SphereCollider>()->SetRadius(0.5f); }, 0.5f},
        {"box scaled by 2",
         [](GameObject& o) {
             o.transform().SetLocalScale(Vec3(2));
             o.AddComponent<BoxCollider>();
         },
         1.0f},
        {"upright capsule",
         [](GameObject& o) {
             o.AddComponent<CapsuleCollider>()->SetCenter(Vec3(0, 1, 0));
         },
         0.0f},
        {"convex hull of a flattened box mesh",
         [](GameObject& o) {
             o.transform().SetLocalScale(Vec3(2, 0.5f, 2));
             o.AddComponent<MeshFilter>()->SetPrimitiveName("box");
             o.AddComponent<MeshCollider>();
         },
         0.25f},
        {"convex hull of the mesh on a child",
         [this](GameObject& o) {
             GameObject* model = world.CreateObject("model", &o.transform());
             model->transform().SetLocalPosition(Vec3(0, 0.25f, 0));
             model->transform().SetLocalScale(Vec3(1, 0.5f, 1));
             model->AddComponent<MeshFilter>()->SetPrimitiveName("box");
             // The parent has no mesh of its own here, so the collider must find the one on the
             // child and take the child's offset and scale into its hull.
             o.AddComponent<MeshCollider>();
         },
         0.0f},
    };
    Ground();
    float x = -15;
    std::vector<std::pair<const RestCase*, GameObject*>> objects;
    for (const RestCase& c : cases) {
        // Objects stand 6 m apart at x = -9, -3, 3, 9 and 15, so they do not touch each other and
        // all land on the ground, which ends at x = 20.
        GameObject* o = Make(c.name, Vec3(x += 6, 3, 0));
        c.shape(*o);
        // With rotation free, the capsule could tip over and the height of its origin would no
        // longer tell whether it rests on its feet.
        Body(o)->SetFreezeRotation(true);
        objects.emplace_back(&c, o);
    }
    // In 0.3 s of free fall a body drops about 0.5 * 9.81 * 0.09 = 0.44 m, from 3 to about 2.56,
    // well below the 2.8 checked. The longest fall, 3 m, takes about 0.8 s, so the next run leaves
    // two seconds to settle.
    Run(0.3f);
    for (auto& [c, o] : objects) EXPECT_LT(o->transform().Position().y, 2.8f) << c->name << " falls";
    Run(2.7f);
    for (auto& [c, o] : objects) {
        EXPECT_NEAR(o->transform().Position().y, c->restHeight, 0.03f) << c->name;
        EXPECT_LT(glm::length(o->GetComponent<Rigidbody>()->Velocity()), 0.05f) << c->name;
    }
}

// One ball goes through three stages: gravity off, gravity on, and a new gravity for the world.
// There is no ground, so its velocity changes through gravity alone. The kinematic ball keeps its
// gravity flag on, which shows that being kinematic is enough to hold it in place.
TEST_F(PhysicsTest, GravityCanBeSwitchedPerBodyAndChangedForTheWorld) {
    GameObject* o = Ball("ball", Vec3(0, 10, 0), 0.5f);
    Rigidbody* rb = Body(o, false);
    GameObject* k = Ball("kinematic", Vec3(5, 10, 0), 0.5f);
    Body(k)->SetKinematic(true);
    Run(1.0f);
    EXPECT_FLOAT_EQ(o->transform().Position().y, 10.0f);
    EXPECT_EQ(rb->Velocity(), Vec3(0));
    EXPECT_FLOAT_EQ(k->transform().Position().y, 10.0f) << "kinematic bodies ignore gravity";

    rb->SetUseGravity(true);
    Run(0.5f);
    EXPECT_NEAR(rb->Velocity().y, -kGravity * 0.5f, 0.02f);

    physics.SetGravity(Vec3(0, -2, 0));
    // The ball already falls at about 4.9 m/s, so only the difference is compared: 2 * 0.5 = 1.0
    // m/s more downward.
    const float before = rb->Velocity().y;
    Run(0.5f);
    EXPECT_NEAR(rb->Velocity().y - before, -1.0f, 0.01f);
}

struct ForceCase {
    ForceMode mode;
    Vec3 force;
};

TEST_F(PhysicsTest, AForceActsOverOneStepAndEachModeGivesItsVelocityChange) {
    // Mass 2, one step of 1/60 s: every case below is a change of 0.1 m/s along x.
    const ForceCase cases[] = {{ForceMode::Force, Vec3(12, 0, 0)},
                               {ForceMode::Acceleration, Vec3(6, 0, 0)},
                               {ForceMode::Impulse, Vec3(0.2f, 0, 0)},
                               {ForceMode::VelocityChange, Vec3(0.1f, 0, 0)}};
    for (const ForceCase& c : cases) {
        SCOPED_TRACE(int(c.mode));
        GameObject* o = Ball("ball", Vec3(0, 0, 0), 0.5f);
        Rigidbody* rb = Body(o, false);
        rb->SetMass(2);
        rb->AddForce(c.force * 0.5f, c.mode);
        rb->AddForce(c.force * 0.5f, c.mode); // forces add up until the step
        world.Step(2 * kStep);                // two steps in one frame: the force acts in the first only
        EXPECT_NEAR(rb->Velocity().x, 0.1f, 1e-5f);
        // A force still stored after its step would add another 0.1 here. The unchanged speed also
        // shows that no damping slows the body.
        world.Step(kStep);
        EXPECT_NEAR(rb->Velocity().x, 0.1f, 1e-5f);
        // The next case places its ball at the same spot, so this one has to be gone from the
        // simulation first, or the two would push each other apart.
        world.Destroy(o);
        world.Step(kStep);
    }
}

// The same drop is done with rotation free and frozen, 6 m apart, so the first box does not
// disturb the second. The free box tilted by 30 degrees must turn at least 30 to lie on a face;
// the limit of 20 leaves some slack.
TEST_F(PhysicsTest, FrozenRotationKeepsATiltedBoxTiltedWhenItLands) {
    Ground();
    for (bool freeze : {false, true}) {
        SCOPED_TRACE(freeze);
        GameObject* o = Box("box", Vec3(freeze ? 3 : -3, 2, 0), Vec3(1));
        const Quat tilted = QuatFromEuler(Vec3(0, 0, 30));
        o->transform().SetRotation(tilted);
        Body(o)->SetFreezeRotation(freeze);
        Run(2.0f);
        // The inverse of the starting rotation times the present one is the turn made since the
        // start, and its angle does not depend on the axis the box tipped about.
        const float turned = glm::degrees(glm::angle(glm::inverse(tilted) * o->transform().Rotation()));
        if (freeze) EXPECT_NEAR(turned, 0.0f, 0.01f);
        else EXPECT_GT(turned, 20.0f) << "the box tips onto a face";
    }
}

TEST_F(PhysicsTest, MovingADynamicBodyByCodeTeleportsItAndContactsSettleItsHeight) {
    Ground();
    GameObject* racer = Make("racer", Vec3(0, 1, 0));
    racer->AddComponent<CapsuleCollider>()->SetCenter(Vec3(0, 1, 0));
    Rigidbody* rb = Body(racer);
    rb->SetFreezeRotation(true);
    Run(1.0f);
    ASSERT_NEAR(racer->transform().Position().y, 0.0f, 0.03f);

    // Carried over, this velocity would move the racer 3 / 60 = 0.05 m sideways in the next step.
    // The teleport has to drop that part and keep the 2 m/s upward, which one step of gravity
    // lowers to about 1.84.
    rb->SetVelocity(Vec3(3, 2, 0));
    racer->transform().SetPosition(Vec3(5, 3, 0));
    world.Step(kStep);
    EXPECT_FLOAT_EQ(racer->transform().Position().x, 5.0f) << "no sliding from the old velocity";
    EXPECT_EQ(rb->Velocity().x, 0.0f);
    EXPECT_NEAR(rb->Velocity().y, 2.0f - kGravity * kStep, 1e-4f) << "the vertical part is kept";
    // The racer rises about 0.2 m more, falls back from about 3.2 m and lands roughly one second
    // after the teleport, so two seconds are enough for the contacts to settle it.
    Run(2.0f);
    EXPECT_NEAR(racer->transform().Position().y, 0.0f, 0.03f);
    EXPECT_FLOAT_EQ(racer->transform().Position().x, 5.0f);
}

// Unturned neighbours overlap by 0.1 m, since bricks 0.6 long lie 0.5 apart. The seams and
// overlaps must neither lift the racer nor let it sink while it moves 0.15 m each frame, and
// passing from brick to brick must not report an earlier one again.
TEST_F(PhysicsTest, ARacerRunningOverLaidBricksStaysOnThemAndTouchesEachOnce) {
    // A bridge of bricks laid every 0.5 m, each turned its own way, tops at y = 0.
    for (int i = 0; i < 30; ++i) {
        GameObject* brick = Box("brick" + std::to_string(i), Vec3(i * 0.5f, -0.05f, 0), Vec3(0.6f, 0.1f, 0.6f));
        brick->transform().SetEulerAngles(Vec3(0, i * 7.0f, 0));
    }
    GameObject* racer = Make("racer", Vec3(0, 0, 0));
    racer->AddComponent<CapsuleCollider>()->SetCenter(Vec3(0, 1, 0));
    Body(racer)->SetFreezeRotation(true);
    Record(racer, "racer");
    // Code moves it every frame, as racers run; gravity and the bricks keep its height.
    for (int i = 0; i < 90; ++i) {
        racer->transform().Translate(Vec3(0.15f, 0, 0));
        world.Step(kStep);
        ASSERT_NEAR(racer->transform().Position().y, 0.0f, 0.03f) << "frame " << i;
    }
    EXPECT_NEAR(racer->transform().Position().x, 13.5f, 1e-3f);
    // Brick names are unique, so two equal events mean one brick was reported twice. Sorting puts
    // equal texts side by side, where adjacent_find sees them.
    std::vector<std::string> sorted = events;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a brick touched twice";
    // The racer travels 90 * 0.15 = 13.5 m and so passes over the middles of bricks 0 to 27, 28 in
    // all; one may be missed. The last brick lies at 14.5, so the bridge does not end before the
    // run does.
    EXPECT_GE(events.size(), 27u);
}

// Only the pair 12 and 13 is switched off. The ball on layer 14 uses the same ground and must
// still land, and the pair is read back in the other order because the matrix is symmetric.
TEST_F(PhysicsTest, LayerMatrixDecidesWhichLayersCollide) {
    Box("ground", Vec3(0, -0.5f, 0), Vec3(40, 1, 40), 12);
    GameObject* ghost = Ball("ghost", Vec3(-2, 1, 0), 0.5f, 13);
    GameObject* solid = Ball("solid", Vec3(2, 1, 0), 0.5f, 14);
    Body(ghost);
    Body(solid);
    physics.SetLayerCollision(12, 13, false);
    EXPECT_FALSE(physics.GetLayerCollision(13, 12));
    Run(1.5f);
    EXPECT_LT(ghost->transform().Position().y, -1.0f);
    EXPECT_NEAR(solid->transform().Position().y, 0.5f, 0.03f);
}

// A layer index from outside the range is refused with one error and changes nothing; the
// highest layer is accepted.
TEST_F(PhysicsTest, ALayerOutsideTheRangeIsRefusedWithOneError) {
    GameObject* o = Make("post", Vec3(0.0f), 3);
    struct Case {
        const char* name;
        std::function<void()> act;
        std::string error;
    };
    const std::string objectError = "[E] GameObject \"post\": layer ";
    const std::string matrixError = "[E] PhysicsWorld::SetLayerCollision: layers must lie in 0..31";
    const Case cases[] = {
        {"one past the last", [&] { o->SetLayer(Layers::kCount); }, objectError + "32 is outside 0..31"},
        {"negative", [&] { o->SetLayer(-1); }, objectError + "-1 is outside 0..31"},
        {"matrix, first", [&] { physics.SetLayerCollision(Layers::kCount, 0, false); }, matrixError},
        {"matrix, second", [&] { physics.SetLayerCollision(0, -1, false); }, matrixError},
        {"named", [&] { Layers::Define(Layers::kCount, "Lava"); },
         "[E] Layers::Define: layer 32 (\"Lava\") is outside 0..31"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture for each case, so the count of one error belongs to this call alone.
        testsupport::LogCapture log;
        c.act();
        EXPECT_EQ(log.CountLevel('E'), 1);
        EXPECT_TRUE(log.Contains(c.error));
        EXPECT_EQ(o->Layer(), 3);
        // Both matrix cases name layer 0 as their valid side, so a refused call that still wrote
        // something in that layer's row would show here.
        for (int layer = 0; layer < Layers::kCount; ++layer) EXPECT_TRUE(physics.GetLayerCollision(0, layer));
        EXPECT_EQ(Layers::NameToLayer("Lava"), -1);
    }
    // Asking about a layer outside the range answers that it does not collide, while the pairs
    // inside it still answer true.
    EXPECT_FALSE(physics.GetLayerCollision(0, Layers::kCount));
    testsupport::LogCapture log;
    o->SetLayer(Layers::kMax);
    physics.SetLayerCollision(Layers::kMax, 0, false);
    EXPECT_EQ(log.CountLevel('E'), 0);
    EXPECT_EQ(o->Layer(), Layers::kMax);
    EXPECT_FALSE(physics.GetLayerCollision(0, Layers::kMax));
}

// Turning a solid pad into a trigger under a resting ball must both drop the ball and start a new
// trigger pair. The ball leaves once its middle is below -1.5, half a metre under the pad's bottom
// at -1, so one second of falling covers both enter and exit.
TEST_F(PhysicsTest, ChangedFieldsAndLayersReachTheSimulationAtTheNextStep) {
    GameObject* pad = Box("pad", Vec3(0, -0.5f, 0), Vec3(4, 1, 4));
    Record(pad, "pad");
    GameObject* ball = Ball("ball", Vec3(0, 0.5f, 0), 0.5f);
    Body(ball);
    Run(0.5f);
    ASSERT_NEAR(ball->transform().Position().y, 0.5f, 0.03f);
    // Drops the hit reported when the ball first lay on the solid pad, so that only events after
    // the change are compared.
    events.clear();

    auto* box = pad->GetComponent<BoxCollider>();
    box->SetTrigger(true);
    Run(1.0f);
    EXPECT_LT(ball->transform().Position().y, -2.0f) << "a trigger holds nothing up";
    EXPECT_EQ(events, (std::vector<std::string>{"pad enter ball", "pad exit ball"}));

    pad->SetLayer(3);
    world.Step(kStep);
    EXPECT_EQ(physics.OverlapSphere(Vec3(1.5f, -0.5f, 0), 0.1f, 1u << 3).size(), 1u);
    // The probe at x = 1.5 lies inside the pad while it is 4 wide and reaches 2, and outside once
    // it is 1 wide and reaches 0.5.
    box->SetSize(Vec3(1));
    world.Step(kStep);
    EXPECT_TRUE(physics.OverlapSphere(Vec3(1.5f, -0.5f, 0), 0.1f).empty());
}

// A step looks only at what setters, layers and transforms reported: colliders that have been
// still for long (which queries no longer follow) must still have every kind of change seen.
TEST_F(PhysicsTest, ChangesToLongStillCollidersReachTheNextStep) {
    GameObject* wall = Box("wall", Vec3(10, 0, 0), Vec3(1));
    GameObject* sign = Box("sign", Vec3(-10, 0, 0), Vec3(1));
    GameObject* plate = Box("plate", Vec3(0, 0, 10), Vec3(1), 5);
    GameObject* post = Box("post", Vec3(0, 0, 20), Vec3(1));
    GameObject* hull = Make("hull", Vec3(0, 0, -10));
    auto* look = hull->AddComponent<MeshFilter>();
    look->SetPrimitiveName("box");
    hull->AddComponent<MeshCollider>();
    GameObject* cart = Make("cart", Vec3(-10, 5, 0));
    Body(cart, false)->SetKinematic(true);
    // Two seconds without any change, so that the static colliders count as long still before they
    // are touched again.
    Run(2.0f);
    auto find = [&](const Vec3& p) { return Names(physics.OverlapSphere(p, 0.05f)); };
    using Found = std::vector<std::string>;
    const Vec3 corner(0.45f, 0.45f, 0.45f); // inside the unit box, outside the ball of radius 0.5
    ASSERT_EQ(find(Vec3(0, 0, -10) + corner), Found{"hull"});

    // Five different kinds of change fall into the same step: a position, a parent, a layer, a
    // size and a mesh. Each has its own collider, so one that goes unreported fails its own check
    // below.
    wall->transform().SetPosition(Vec3(20, 0, 0));
    // The sign keeps its place in the world under the new parent, 5 m below the cart. That is why
    // moving the cart to (-30, 5, 0) later puts it at (-30, 0, 0).
    sign->transform().SetParent(&cart->transform());
    post->SetLayer(6);
    plate->GetComponent<BoxCollider>()->SetSize(Vec3(3));
    look->SetPrimitiveName("sphere");
    world.Step(kStep);
    EXPECT_EQ(find(Vec3(10, 0, 0)), Found{});
    EXPECT_EQ(find(Vec3(20, 0, 0)), Found{"wall"});
    EXPECT_EQ(find(Vec3(0, 0, -10) + corner), Found{}) << "the hull wraps the new mesh";
    EXPECT_EQ(find(Vec3(1.4f, 0, 10)), Found{"plate"});
    // The query asks for layer 6 alone, so the post is found only if its new layer reached the
    // simulation.
    EXPECT_EQ(Names(physics.OverlapSphere(Vec3(0, 0, 20), 0.05f, 1u << 6)), Found{"post"});
    cart->transform().SetPosition(Vec3(-30, 5, 0)); // the sign now moves with the cart's body
    EXPECT_EQ(find(Vec3(-30, 0, 0)), Found{"sign"});

    // A field set and set back before the step changes nothing; a setter on a body is seen too.
    auto* plateBox = plate->GetComponent<BoxCollider>();
    plateBox->SetTrigger(true);
    plateBox->SetTrigger(false);
    // On the plate's layer and above it. If the trigger flag had stuck, the ball would fall
    // through instead of stopping at 1.5 + 0.5 = 2.0, half the grown plate plus its own radius.
    GameObject* ball = Ball("ball", Vec3(0, 3, 10), 0.5f, 5);
    Rigidbody* rb = Body(ball, false);
    Run(0.5f);
    EXPECT_NEAR(ball->transform().Position().y, 3.0f, 1e-3f);
    rb->SetUseGravity(true);
    Run(1.5f);
    EXPECT_NEAR(ball->transform().Position().y, 2.0f, 0.03f) << "resting on the grown plate";
}

// --- Triggers and collisions ---

TEST_F(PhysicsTest, ABodyPassingATriggerEntersOnceAndExitsOnceOnBothObjects) {
    GameObject* gate = Box("gate", Vec3(0, 0, 0), Vec3(1, 2, 1), 0, true);
    Record(gate, "gate");
    GameObject* runner = Ball("runner", Vec3(-3, 0, 0), 0.25f);
    Rigidbody* rb = Body(runner, false);
    rb->SetVelocity(Vec3(6, 0, 0));
    // The starting value lies outside the range checked at the end, so a callback that is not made
    // fails the test too.
    float enteredAt = 0;
    Record(runner, "runner")->onEnter = [&](Collider&) { enteredAt = runner->transform().Position().x; };
    // A second recorder on the same object must be called as well, after the first, while the
    // disabled one below must stay silent.
    Record(runner, "runner2");
    Record(runner, "off")->SetEnabled(false);
    // At 6 m/s the runner covers 9 m, from x = -3 to 6. It enters near -0.75 and leaves near 0.75,
    // so both events fall within the run.
    Run(1.5f);
    EXPECT_EQ(events, (std::vector<std::string>{"gate enter runner", "runner enter gate", "runner2 enter gate",
                                                "gate exit runner", "runner exit gate", "runner2 exit gate"}));
    // The shapes touch from x = -0.75 on; one step of lag at most.
    EXPECT_GT(enteredAt, -0.75f);
    EXPECT_LT(enteredAt, -0.5f);
}

// The faller drops 2 m, from 3 to the top of the lower ball at a middle height of 1, and arrives
// at about sqrt(2 * 9.81 * 2) = 6.3 m/s. The two sides see mirrored values: normal and relative
// velocity change sign, and each side gets the other's rigidbody, which is null for the static
// ball.
TEST_F(PhysicsTest, ACollisionWithASolidBallIsReportedOnceToBothSides) {
    GameObject* ball = Ball("ball", Vec3(0, 0, 0), 0.5f);
    ball->SetTag("PropBall");
    Recorder* ballSide = Record(ball, "ball");
    GameObject* faller = Ball("faller", Vec3(0, 3, 0), 0.5f);
    // Keeps the upper ball from rolling off, so it stays in contact and a repeated report while
    // resting would show up.
    Body(faller)->SetFreezeRotation(true);
    Recorder* fallerSide = Record(faller, "faller");
    Run(1.5f);
    EXPECT_EQ(events, (std::vector<std::string>{"ball hit faller", "faller hit ball"})) << "no repeats while resting";

    ASSERT_EQ(fallerSide->collisions.size(), 1u);
    const Collision& hit = fallerSide->collisions[0];
    EXPECT_TRUE(hit.gameObject().CompareTag("PropBall"));
    EXPECT_EQ(hit.rigidbody, nullptr);
    EXPECT_LT(hit.relativeVelocity.y, -5.0f) << "falling about 2 m";
    ASSERT_FALSE(hit.contacts.empty());
    EXPECT_GT(hit.contacts[0].normal.y, 0.99f) << "from the ball toward the faller";
    EXPECT_NEAR(hit.contacts[0].point.y, 0.5f, 0.1f);
    EXPECT_EQ(hit.contacts[0].thisCollider, faller->GetComponent<Collider>());

    ASSERT_EQ(ballSide->collisions.size(), 1u);
    EXPECT_EQ(ballSide->collisions[0].rigidbody, faller->GetComponent<Rigidbody>());
    EXPECT_LT(ballSide->collisions[0].contacts[0].normal.y, -0.99f);
    EXPECT_GT(ballSide->collisions[0].relativeVelocity.y, 5.0f);
}

TEST_F(PhysicsTest, ACallbackMayDestroyTheTriggerAndAddABodyWithoutStaleCallbacks) {
    GameObject* brick = Box("brick", Vec3(0, 0, 0), Vec3(1), 0, true);
    brick->SetTag("Brick");
    Record(brick, "brick");
    int pickups = 0;
    // A handle and not a plain pointer, so the test can check that the body made inside the
    // callback is still alive after the step.
    Handle<Rigidbody> knocked;
    // Two racers reach the brick in the same step; the first one takes it.
    for (float side : {-1.0f, 1.0f}) {
        // The z offsets of -0.3 and 0.3 keep the two balls of radius 0.25 apart by 0.6, so they
        // pass each other without a hit that would add to the events. Both start 3 m out at the
        // same speed and reach the brick together.
        GameObject* racer = Ball(side < 0 ? "left" : "right", Vec3(3 * side, 0, 0.3f * side), 0.25f);
        Body(racer, false)->SetVelocity(Vec3(-6 * side, 0, 0));
        // A brick carried on its back: collider off while stacked.
        GameObject* stacked = world.CreateObject("stacked", &racer->transform());
        stacked->transform().SetLocalPosition(Vec3(0, 3, 0));
        stacked->AddComponent<MeshFilter>()->SetPrimitiveName("box");
        stacked->AddComponent<BoxCollider>()->SetEnabled(false);
        // The stacked brick is captured by value because the variable ends with the loop pass,
        // while the callback runs later. The counters and the handle outlive the loop and are
        // captured by reference.
        Record(racer, racer->Name())->onEnter = [&, stacked](Collider& other) {
            if (!other.gameObject().CompareTag("Brick")) return;
            ++pickups;
            world.Destroy(&other.gameObject());
            // Knock the stacked brick off in the same callback.
            stacked->AddComponent<MeshCollider>();
            stacked->transform().SetParent(nullptr);
            stacked->SetTag("DiscardBrick");
            Rigidbody* rb = stacked->AddComponent<Rigidbody>();
            rb->AddForce(Vec3(0, 300, 0)); // 5 m/s up, over the next step
            knocked = rb;
        };
    }
    while (pickups == 0 && world.Clock().time < 2.0) world.Step(kStep);
    ASSERT_EQ(pickups, 1);
    world.Step(kStep);
    ASSERT_TRUE(knocked);
    // 300 N on a body of mass 1 for 1/60 s gives 5 m/s, and gravity of the same step takes off
    // about 0.16.
    EXPECT_NEAR(knocked->Velocity().y, 5.0f - kGravity * kStep, 1e-3f);
    EXPECT_EQ(knocked->gameObject().GetComponent<MeshCollider>()->attachedRigidbody(), knocked.Get());
    Run(1.0f);
    EXPECT_EQ(pickups, 1);
    EXPECT_EQ(events, (std::vector<std::string>{"brick enter left", "left enter brick"}))
        << "the destroyed brick reports no exit, and the second racer never sees it";
}

// The racer stays in the middle of the zone, so the pair changes only because a collider leaves or
// returns. Switching the zone off reports no exit, switching it on reports an entry again, and
// deactivating the racer ends the pair silently and takes its body out of the simulation.
TEST_F(PhysicsTest, AColliderThatLeavesEndsItsPairsSilentlyAndComesBackAsANewEntry) {
    GameObject* zone = Box("zone", Vec3(0, 0, 0), Vec3(2), 0, true);
    Record(zone, "zone");
    GameObject* racer = Ball("racer", Vec3(0, 0, 0), 0.25f);
    Body(racer, false);
    world.Step(kStep);
    ASSERT_EQ(events, (std::vector<std::string>{"zone enter racer"}));

    zone->GetComponent<BoxCollider>()->SetEnabled(false);
    Run(0.1f);
    zone->GetComponent<BoxCollider>()->SetEnabled(true);
    Run(0.1f);
    racer->SetActive(false);
    Run(0.1f);
    EXPECT_EQ(events, (std::vector<std::string>{"zone enter racer", "zone enter racer"}));
    EXPECT_EQ(physics.BodyCount(), 0u);
}

TEST_F(PhysicsTest, AChildColliderMovesWithItsAncestorsBodyAndReportsToBoth) {
    Ground();
    GameObject* racer = Make("racer", Vec3(0, 0, 0));
    racer->AddComponent<CapsuleCollider>()->SetCenter(Vec3(0, 1, 0));
    Body(racer)->SetFreezeRotation(true);
    Record(racer, "racer");
    GameObject* sensor = world.CreateObject("sensor", &racer->transform());
    sensor->transform().SetLocalPosition(Vec3(0, 1, 0));
    auto* sensorShape = sensor->AddComponent<SphereCollider>();
    sensorShape->SetTrigger(true);
    sensorShape->SetRadius(0.9f); // overlaps the racer's own capsule (that pair must not count), not the ground
    Record(sensor, "sensor");
    // The near face is at x = 5.5. With the racer at 4.8 the sensor reaches 4.8 + 0.9 = 5.7 and
    // the capsule only 4.8 + 0.5 = 5.3, so just the trigger pair may be reported.
    GameObject* wall = Box("wall", Vec3(6, 1, 0), Vec3(1, 2, 4));
    Record(wall, "wall");
    Run(0.5f);
    EXPECT_EQ(events, (std::vector<std::string>{"racer hit ground"})) << "and nothing between racer and sensor";
    EXPECT_EQ(sensorShape->attachedRigidbody(), racer->GetComponent<Rigidbody>());
    events.clear();

    // To x = 4.8: the sensor reaches into the wall (x >= 5.5), the capsule does not.
    for (int i = 0; i < 48; ++i) {
        racer->transform().Translate(Vec3(0.1f, 0, 0));
        world.Step(kStep);
    }
    // The sensor's own object hears of the wall first, then the object that carries the body. The
    // wall is told of the sensor, the collider that touched it, and not of the racer.
    EXPECT_EQ(events, (std::vector<std::string>{"sensor enter wall", "racer enter wall", "wall enter sensor"}));
}

// --- Queries ---

struct MaskCase {
    const char* name;
    std::uint32_t mask;
    bool triggers;
    std::vector<std::string> found;
};

TEST_F(PhysicsTest, OverlapCapsuleTakesItsLayerMaskSeesTriggersAndTestsExactShapes) {
    constexpr int road = 8, brick = 9, shortcut = 10, other = 11, grazing = 12;
    Box("road", Vec3(0, -0.5f, 0), Vec3(4, 1, 4), road);
    Box("brick", Vec3(0, 0, 0), Vec3(1, 0.2f, 1), brick, true);
    GameObject* cut = Box("cut", Vec3(10, 0, 0), Vec3(1), shortcut);
    // Its box overlaps the capsule's box; the shapes do not touch.
    GameObject* near = Ball("near", Vec3(0.6f, 2.0f, 0.6f), 0.3f, other);
    // 1 cm off the capsule's top, boxes overlapping: close enough for Bullet to report a
    // contact point, still not an overlap.
    Ball("graze", Vec3(0, 1.5f, 0) + glm::normalize(Vec3(1)) * 0.71f, 0.3f, grazing);
    // The ground test of a racer: from 0.2 below its feet up to the top of its capsule.
    const Vec3 p0(0, -0.2f + 0.4f, 0), p1(0, 1.5f, 0);
    const std::uint32_t all = kAllLayers;
    const MaskCase cases[] = {
        {"road only", 1u << road, true, {"road"}},
        {"laid bricks are triggers", 1u << brick, true, {"brick"}},
        {"without triggers", 1u << brick, false, {}},
        {"both", (1u << road) | (1u << brick), true, {"brick", "road"}},
        {"all but the ground", all & ~(1u << road) & ~(1u << brick), true, {}},
        {"near misses are not overlaps", (1u << other) | (1u << grazing), true, {}},
    };
    // No step has run yet: queries work on what is there.
    for (const MaskCase& c : cases)
        EXPECT_EQ(Names(physics.OverlapCapsule(p0, p1, 0.4f, c.mask, c.triggers)), c.found) << c.name;

    // Objects moved by code are seen at once.
    cut->transform().SetPosition(Vec3(0.5f, 0, 0));
    // The new distance to the capsule's upper end is about 0.44, under the sum of the radii 0.4 +
    // 0.3 = 0.7; before the move it was about 0.98.
    near->transform().SetPosition(Vec3(0.3f, 1.6f, 0.3f));
    EXPECT_EQ(Names(physics.OverlapCapsule(p0, p1, 0.4f, (1u << shortcut) | (1u << other))),
              (std::vector<std::string>{"cut", "near"}));

    // Disabled and dying colliders are not found.
    cut->GetComponent<BoxCollider>()->SetEnabled(false);
    // The object is removed only later, but queries must leave it out from this call on, before
    // any step has run.
    world.Destroy(near);
    EXPECT_TRUE(physics.OverlapCapsule(p0, p1, 0.4f, (1u << shortcut) | (1u << other)).empty());
    world.Step(kStep);
    EXPECT_EQ(Names(physics.OverlapSphere(Vec3(0), 0.3f)), (std::vector<std::string>{"brick", "road"}));

    // Level geometry that has long been still: moved by code, seen at once when asked for.
    Run(1.5f);
    GameObject* road0 = world.ActiveScene().FindObject("road");
    road0->transform().SetPosition(Vec3(0, -0.5f, 50));
    // After this long rest a moved static collider is picked up by asking for it; the moves
    // earlier in this test came before any step and needed no such call.
    physics.SyncTransforms();
    EXPECT_TRUE(physics.OverlapCapsule(p0, p1, 0.4f, 1u << road).empty());
    EXPECT_EQ(Names(physics.OverlapSphere(Vec3(0, -0.5f, 50), 0.1f)), (std::vector<std::string>{"road"}));
}

// The third argument holds half extents, so the box reaches from -1 to 1. Past an edge at y = 2, z
// = 3 the gaps are 1 and 2, hence sqrt(5); off the corner at (2, 2, 2) they are 1, 1 and 1, hence
// sqrt(3).
TEST(SegmentBoxDistanceTest, MeasuresToTheNearestFaceEdgeOrCorner) {
    const Vec3 unit(1.0f);
    struct Case {
        const char* name;
        Vec3 a, b;
        float distance;
    } cases[] = {
        {"crossing", Vec3(-3, 0, 0), Vec3(3, 0.5f, 0), 0.0f},
        {"inside", Vec3(0.1f), Vec3(-0.2f), 0.0f},
        {"above a face", Vec3(-0.5f, 3, 0), Vec3(0.5f, 3, 0.2f), 2.0f},
        {"past an edge, nearest between its ends", Vec3(-5, 2, 3), Vec3(5, 2, 3), std::sqrt(5.0f)},
        {"off a corner", Vec3(2, 2, 2), Vec3(2, 2, 7), std::sqrt(3.0f)},
        {"a point", Vec3(1, 4, 1), Vec3(1, 4, 1), 3.0f},
        {"skew past an edge", Vec3(1.5f, -3, 1.5f), Vec3(1.5f, 3, 1.5f), std::sqrt(0.5f)},
        {"slanting toward a face", Vec3(4, 2, 0), Vec3(2, 0, 0), 1.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(SegmentBoxDistance(c.a, c.b, unit), c.distance, 1e-5f) << c.name;
        // The result must not depend on which end of the segment is given first.
        EXPECT_NEAR(SegmentBoxDistance(c.b, c.a, unit), c.distance, 1e-5f) << c.name << ", reversed";
    }
}

// Boxes are answered without Bullet's iterations where the answer is plain: over many turned
// boxes and capsules (and balls) placed just inside and just outside touching, and far off,
// every answer must be the one Bullet's own test of the same shapes gives.
TEST_F(PhysicsTest, BoxOverlapsAgreeWithBulletsOwnTestAtEveryDistanceFromTouching) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btCollisionWorld bullet(&dispatcher, &broadphase, &config);
    btBoxShape refBox(btVector3(1, 1, 1));
    btCollisionObject refBoxObject, refQuery;
    refBoxObject.setCollisionShape(&refBox);
    bullet.addCollisionObject(&refBoxObject);
    // Bullet also reports contact points for shapes that are close but still apart, with a
    // positive distance. Only a point at zero or below counts as touching here.
    struct Touching : btCollisionWorld::ContactResultCallback {
        bool found = false;
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                                 const btCollisionObjectWrapper*, int, int) override {
            found |= cp.getDistance() <= 0;
            return 0;
        }
    };

    GameObject* box = Box("box", Vec3(0), Vec3(2));
    // A fixed seed gives the same numbers on each run of a build, so the case number in a failure
    // message leads back to the same shapes.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), share(0.0f, 1.0f);
    // Very short vectors are drawn again, because normalizing one close to zero would give a
    // useless direction or divide by zero.
    const auto direction = [&] {
        for (;;)
            if (Vec3 v(unit(random), unit(random), unit(random)); glm::length(v) > 0.1f) return glm::normalize(v);
    };
    // Right at touching the answer turns on the last bits of the poses, which the engine's
    // own transforms and this copy round differently: the cases stop a millimetre short.
    const float offsets[] = {-0.01f, -0.0025f, -0.0015f, -0.001f, 0.001f, 0.0015f, 0.0025f, 0.01f, 0.3f};
    int cases = 0, disagreements = 0;
    for (int shapeCase = 0; shapeCase < 300; ++shapeCase) {
        const Vec3 half(0.05f + 2.5f * share(random), 0.05f + 2.5f * share(random), 0.05f + 2.5f * share(random));
        const Quat turn = glm::normalize(Quat(unit(random), unit(random), unit(random), unit(random)));
        // Every third box lies up to 300 m out on each axis, where floats are coarser, so that
        // rounding of large positions is tested too.
        const Vec3 centre = Vec3(unit(random), unit(random), unit(random)) * (shapeCase % 3 == 0 ? 300.0f : 20.0f);
        box->GetComponent<BoxCollider>()->SetSize(half * 2.0f);
        box->transform().SetPositionAndRotation(centre, turn);
        world.Step(kStep); // a new size is taken at the next step
        // The engine's boxes keep their margin within the box, thinner for thin boxes.
        refBox = btBoxShape(btVector3(half.x, half.y, half.z));
        // The margin is 0.04 unless the box is thin: with a smallest half extent of 0.05 it
        // becomes 0.025. It must follow the same rule as the engine's boxes, or the two answers
        // would differ close to touching.
        refBox.setMargin(std::min(0.04f, 0.5f * std::min({half.x, half.y, half.z})));
        refBoxObject.setWorldTransform(btTransform(btQuaternion(turn.x, turn.y, turn.z, turn.w), btVector3(centre.x, centre.y, centre.z)));
        const btVector3 core = refBox.getHalfExtentsWithoutMargin();
        const Vec3 coreHalf(core.x(), core.y(), core.z());

        const float radius = 0.05f + 0.55f * share(random);
        // Every fourth shape has length zero, which makes both ends equal and the capsule a ball.
        const float length = shapeCase % 4 == 0 ? 0.0f : 0.1f + 1.9f * share(random);
        const Vec3 axis = direction(), away = direction();
        // Bullet treats the box as its core grown by the margin. The shapes therefore touch when
        // the segment is this far from the core, not from the full box.
        const float reach = radius + float(refBox.getMargin());
        // Gives the distance from the core to the capsule's segment when the capsule's middle is s
        // metres from the box's middle. The ends are turned back into the box's own frame, because
        // SegmentBoxDistance expects an upright box at the origin.
        const auto gapAt = [&](float s) {
            const Vec3 mid = away * s;
            const Vec3 a = glm::inverse(turn) * (mid - axis * (0.5f * length));
            const Vec3 b = glm::inverse(turn) * (mid + axis * (0.5f * length));
            return SegmentBoxDistance(a, b, coreHalf);
        };
        for (const float offset : offsets) {
            float lo = 0.0f, hi = 10.0f; // the gap grows as the shape moves out
            // Bisection for the place where the gap equals reach plus offset. At 0 the middle lies
            // inside the core, so the gap is 0 and below the target; at 10 it is far above it. The
            // midpoint replaces the end on its own side, and 60 halvings use up the precision of a
            // float.
            for (int i = 0; i < 60; ++i) (gapAt(0.5f * (lo + hi)) < reach + offset ? lo : hi) = 0.5f * (lo + hi);
            const Vec3 mid = centre + away * lo;
            const Vec3 p0 = mid - axis * (0.5f * length), p1 = mid + axis * (0.5f * length);
            // The box is the only collider in this world, so any layer bit in the answer means the
            // box was found.
            const bool ours = physics.OverlapCapsuleLayers(p0, p1, radius, kAllLayers) != 0;

            btCapsuleShape capsule(radius, length);
            btSphereShape ball(radius);
            refQuery.setCollisionShape(length > 0 ? static_cast<btCollisionShape*>(&capsule) : &ball);
            // Bullet's capsule stands along y, so it is turned by the shortest way onto the chosen
            // axis. Its length is measured between the centres of the two caps, as for p0 and p1.
            const btQuaternion upright = length > 0 ? shortestArcQuat(btVector3(0, 1, 0), btVector3(axis.x, axis.y, axis.z))
                                                    : btQuaternion::getIdentity();
            refQuery.setWorldTransform(btTransform(upright, btVector3(mid.x, mid.y, mid.z)));
            // The reference box was given a new pose and shape by hand. Its stored bounds must be
            // renewed, or contactTest could pass over it before comparing the shapes.
            bullet.updateAabbs();
            Touching theirs;
            bullet.contactTest(&refQuery, theirs);
            ++cases;
            if (ours != theirs.found) {
                ++disagreements;
                // Records the failure and goes on, so one run lists all disagreements among the
                // 300 * 9 cases.
                ADD_FAILURE() << "case " << shapeCase << " offset " << offset << ": ours " << ours << ", Bullet's " << theirs.found;
            }
        }
    }
    EXPECT_EQ(disagreements, 0) << "of " << cases;
}

// Queries follow only what the transforms report moved: every way of moving must be reported,
// and nothing that has left may linger in what they follow.
TEST_F(PhysicsTest, QueriesSeeEveryKindOfMoveByCodeAtOnceAndForgetWhatLeft) {
    Ground();
    GameObject* racer = Make("racer", Vec3(0, 0, 0));
    racer->AddComponent<CapsuleCollider>()->SetCenter(Vec3(0, 1, 0));
    Body(racer, false);
    GameObject* sensor = world.CreateObject("sensor", &racer->transform()); // moves with the racer's body
    sensor->transform().SetLocalPosition(Vec3(0, 1, 0));
    sensor->AddComponent<SphereCollider>()->SetRadius(0.3f);
    GameObject* holder = Make("holder", Vec3(0));
    GameObject* sign = Box("sign", Vec3(0), Vec3(0.2f), 0, true); // static, under an object without colliders
    sign->transform().SetParent(&holder->transform());
    GameObject* crate = Box("crate", Vec3(-20, 5, 0), Vec3(0.2f));
    Run(0.2f);
    auto find = [&](const Vec3& p) { return Names(physics.OverlapSphere(p, 0.05f)); };
    using Found = std::vector<std::string>;

    // One query after another, each sees the move made just before it.
    const Vec3 spots[] = {Vec3(5, 3, 5), Vec3(-5, 3, 5), Vec3(-5, 3, -5)};
    for (const Vec3& p : spots) {
        racer->transform().SetPosition(p);
        holder->transform().SetPosition(p + Vec3(0, 4, 0));
        crate->transform().SetPosition(p + Vec3(0, 6, 0));
        EXPECT_EQ(find(p + Vec3(0, 1, 0)), (Found{"racer", "sensor"})) << p.x << " " << p.z;
        EXPECT_EQ(find(p + Vec3(0, 4, 0)), Found{"sign"});
        EXPECT_EQ(find(p + Vec3(0, 6, 0)), Found{"crate"});
    }
    // Moved twice between queries; moved through a new parent; scaled.
    crate->transform().SetPosition(Vec3(3, 8, 3));
    crate->transform().SetPosition(Vec3(4, 8, 4));
    sign->transform().SetParent(&racer->transform(), false); // (0, 0, 0) under the racer at (-5, 3, -5)
    EXPECT_EQ(find(Vec3(3, 8, 3)), Found{});
    EXPECT_EQ(find(Vec3(4, 8, 4)), Found{"crate"});
    EXPECT_EQ(find(Vec3(-5, 3, -5)), (Found{"racer", "sign"}));
    // The crate grows from 0.2 to 2 m and now reaches from y = 7 to 9, so the probe at 8.9 hits it
    // only at the new scale.
    crate->transform().SetLocalScale(Vec3(10));
    EXPECT_EQ(find(Vec3(4, 8.9f, 4)), Found{"crate"});

    // Moved and then disabled or destroyed before any query or step looks: never found again,
    // and re-enabled, found where it is now.
    crate->transform().SetPosition(Vec3(8, 8, 8));
    crate->GetComponent<BoxCollider>()->SetEnabled(false);
    racer->transform().SetPosition(Vec3(9, 3, 9));
    // The query at (9, 4, 9) is where the sensor sits under the moved racer. Only the racer may be
    // found there, even though no step has removed the sensor yet.
    world.Destroy(sensor);
    EXPECT_EQ(find(Vec3(8, 8, 8)), Found{});
    EXPECT_EQ(find(Vec3(9, 4, 9)), Found{"racer"});
    world.Step(kStep);
    // Moved while its collider is off. Switching it on must bring it back at this place and not
    // where it was when it was disabled.
    crate->transform().SetPosition(Vec3(7, 8, 7));
    crate->GetComponent<BoxCollider>()->SetEnabled(true);
    EXPECT_EQ(find(Vec3(7, 8, 7)), Found{"crate"});
    racer->transform().SetPosition(Vec3(1, 3, 1));
    EXPECT_EQ(find(Vec3(1, 4, 1)), Found{"racer"});
    world.Destroy(racer);
    world.Step(kStep);
    holder->transform().SetPosition(Vec3(30, 0, 30)); // the sign left with the racer
    EXPECT_EQ(find(Vec3(30, 4, 30)), Found{});
    EXPECT_EQ(physics.BodyCount(), 0u);
}

// One query with the union of several masks answers each of them, as the ground tests rely on.
TEST_F(PhysicsTest, OneQueryOfUnitedMasksTellsWhatEachMaskWouldFind) {
    constexpr int road = 8, brick = 9, cut = 10;
    Box("road", Vec3(0, -0.5f, 0), Vec3(4, 1, 4), road);
    Box("more road", Vec3(1, -0.5f, 0), Vec3(4, 1, 4), road); // a layer found twice
    Box("brick", Vec3(0, 0, 0), Vec3(1, 0.2f, 1), brick, true);
    GameObject* shortcut = Box("cut", Vec3(10, 0, 0), Vec3(1), cut);
    const Vec3 p0(0, 0.2f, 0), p1(0, 1.5f, 0);
    const std::uint32_t masks[] = {1u << road, 1u << brick, 1u << cut, kAllLayers & ~(1u << brick)};
    // Starts with two null entries, so a query that appended to the list instead of refilling it
    // would fail the comparisons with the overload that returns a new list.
    std::vector<Collider*> found{nullptr, nullptr}; // refilled, not added to
    for (int round = 0; round < 2; ++round) {
        for (bool triggers : {true, false}) {
            const std::uint32_t hit = physics.OverlapCapsuleLayers(p0, p1, 0.4f, kAllLayers, triggers);
            for (std::uint32_t mask : masks) {
                physics.OverlapCapsule(p0, p1, 0.4f, found, mask, triggers);
                EXPECT_EQ((hit & mask) != 0, !found.empty()) << round << " " << triggers << " " << mask;
                EXPECT_EQ(found, physics.OverlapCapsule(p0, p1, 0.4f, mask, triggers));
            }
        }
        shortcut->transform().SetPosition(Vec3(0.5f, 0, 0));
    }
    EXPECT_EQ(physics.OverlapCapsuleLayers(p0, p1, 0.4f, (1u << road) | (1u << cut), false), (1u << road) | (1u << cut));
}

// The ray starts at y = 5. The cloud's top at 2 + 0.5 = 2.5 gives distance 2.5, and the ground at
// 0 gives 5. The direction has length 2, so these values show that distances are in metres and not
// in multiples of the direction.
TEST_F(PhysicsTest, RaycastFindsTheNearestColliderItMayHit) {
    GameObject* ground = Box("ground", Vec3(0, -0.5f, 0), Vec3(10, 1, 10), 8);
    Box("cloud", Vec3(0, 2, 0), Vec3(1), 9, true);
    const Vec3 from(0, 5, 0), down(0, -2, 0); // the direction need not be unit length

    auto hit = physics.Raycast(from, down);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->gameObject().Name(), "cloud");
    EXPECT_NEAR(hit->distance, 2.5f, 1e-3f);
    EXPECT_NEAR(hit->point.y, 2.5f, 1e-3f);
    EXPECT_NEAR(hit->normal.y, 1.0f, 1e-4f);

    hit = physics.Raycast(from, down, 100.0f, kAllLayers, false);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, ground->GetComponent<Collider>());
    EXPECT_NEAR(hit->distance, 5.0f, 1e-3f);
    // The ground is 5 m away, beyond the limit of 4, so the ray finds nothing although the layer
    // matches.
    EXPECT_FALSE(physics.Raycast(from, down, 4.0f, 1u << 8));
    EXPECT_FALSE(physics.Raycast(from, Vec3(0, 1, 0)));
}

// The box and the ball both reach 0.5 below the origin, so the body rests at 0.5 on either of
// them. Simulation sees one body, yet a query at the ball must name the ball's collider alone and
// not the body's first one.
TEST_F(PhysicsTest, ABodyWithSeveralCollidersIsOneShapeWhoseCollidersQueriesTellApart) {
    Ground();
    GameObject* o = Make("pair", Vec3(0, 2, 0));
    o->AddComponent<BoxCollider>();
    auto* knob = o->AddComponent<SphereCollider>();
    knob->SetCenter(Vec3(2, 0, 0));
    knob->SetRadius(0.5f);
    Body(o)->SetFreezeRotation(true);
    Run(2.0f);
    EXPECT_NEAR(o->transform().Position().y, 0.5f, 0.03f);
    EXPECT_EQ(physics.ColliderCount(), 3u);
    const auto found = physics.OverlapSphere(Vec3(2, 0.5f, 0), 0.1f);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], knob);
    auto hit = physics.Raycast(Vec3(2, 5, 0), Vec3(0, -1, 0));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, knob);
}

// The scale doubles the offset along the object's x to 2, and the turn of 90 degrees points it
// along -z, so the centre lands at z = 3 - 2 = 1. The doubled half size 0.5 * 2 = 1 also shows up
// along z, while world x gets the unscaled 0.5.
TEST_F(PhysicsTest, BoundsCoverTheScaledAndTurnedShape) {
    GameObject* o = Make("o", Vec3(1, 2, 3));
    o->transform().SetLocalScale(Vec3(2, 1, 1));
    o->transform().SetEulerAngles(Vec3(0, 90, 0));
    auto* box = o->AddComponent<BoxCollider>();
    box->SetCenter(Vec3(1, 0, 0)); // 2 along the object's x, which now points along -z
    const Bounds b = box->bounds();
    EXPECT_NEAR(b.center.z, 1.0f, 1e-5f);
    EXPECT_NEAR(b.extents.x, 0.5f, 1e-5f);
    EXPECT_NEAR(b.extents.z, 1.0f, 1e-5f);
    auto* capsule = o->AddComponent<CapsuleCollider>();
    capsule->SetDirection(0); // along x: 2 x 2 = 4 long
    EXPECT_NEAR(capsule->bounds().extents.z, 2.0f, 1e-5f);
    EXPECT_NEAR(capsule->bounds().extents.y, 0.5f, 1e-5f);
}

// --- Files and scenes ---

TEST(PhysicsSceneTest, ComponentsLoadFromFilesAndASceneSwitchReplacesTheBodies) {
    testsupport::TempDir dir;
    // The temporary stream closes at the end of the statement, so the file is complete before
    // LoadScene reads it. The scene name becomes scenes/<name>.json under the temporary directory.
    auto write = [&](const std::string& name, const std::string& text) {
        std::filesystem::create_directories(dir.File("scenes"));
        std::ofstream(dir.File("scenes/" + name + ".json")) << text;
    };
    write("a", R"({"objects": [
        {"name": "pad", "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 1, 2]}]},
        {"name": "crate", "position": [5, 0, 0], "components": [
            {"type": "BoxCollider", "center": [0, 0.5, 0]},
            {"type": "Rigidbody", "mass": 3, "useGravity": false, "freezeRotation": true}]}]})");
    write("b", R"({"objects": [
        {"name": "orb", "position": [0, 0, 5], "components": [{"type": "SphereCollider", "radius": 1}]},
        {"name": "rod", "components": [{"type": "CapsuleCollider", "radius": 0.2, "height": 3, "direction": 2}]},
        {"name": "hull", "components": [{"type": "MeshCollider", "points": [[0,0,0], [1,0,0], [0,1,0], [0,0,1]]}]}]})");
    AssetReader assets(dir.Path());
    ComponentRegistry registry;
    RegisterRenderComponents(registry);
    RegisterPhysicsComponents(registry);
    World world(assets, registry);
    PhysicsWorld physics;
    world.AddSystem(&physics);

    // The lines below go straight through the found objects, so the test must stop here if loading
    // fails.
    ASSERT_TRUE(world.LoadScene("a"));
    auto* pad = world.ActiveScene().FindObject("pad")->GetComponent<BoxCollider>();
    EXPECT_TRUE(pad->isTrigger());
    EXPECT_EQ(pad->size(), Vec3(2, 1, 2));
    auto* crate = world.ActiveScene().FindObject("crate")->GetComponent<Rigidbody>();
    EXPECT_EQ(crate->mass(), 3.0f);
    EXPECT_EQ(crate->constraints(), RigidbodyConstraints::FreezeRotation);
    // Colliders and bodies are counted after a step has taken the loaded components into the
    // simulation.
    world.Step(kStep);
    EXPECT_EQ(physics.ColliderCount(), 2u);
    EXPECT_EQ(physics.BodyCount(), 1u);
    EXPECT_EQ(physics.OverlapSphere(Vec3(-0.9f, 0, -0.9f), 0.05f).size(), 1u);

    ASSERT_TRUE(world.LoadScene("b"));
    // The step after the switch must have dropped the first scene's crate and pad: no body is
    // left, and the spot in the pad's corner is empty.
    world.Step(kStep);
    EXPECT_EQ(physics.BodyCount(), 0u);
    EXPECT_TRUE(physics.OverlapSphere(Vec3(-0.9f, 0, -0.9f), 0.05f).empty());
    EXPECT_EQ(physics.OverlapSphere(Vec3(0, 0, 5.9f), 0.05f).size(), 1u);
    EXPECT_EQ(physics.OverlapSphere(Vec3(0, 0, -1.4f), 0.05f).size(), 1u) << "the rod lies along z";
    EXPECT_EQ(physics.OverlapSphere(Vec3(0.2f, 0.2f, 0.2f), 0.05f).size(), 1u) << "inside the hull";
    // The hull is the tetrahedron where x + y + z is at most 1. The point before sums to 0.6 and
    // lies inside; this one sums to 1.8 and lies outside, although each coordinate is within the
    // bounding box.
    EXPECT_TRUE(physics.OverlapSphere(Vec3(0.6f, 0.6f, 0.6f), 0.05f).empty()) << "outside the hull, inside its box";
}

} // namespace
