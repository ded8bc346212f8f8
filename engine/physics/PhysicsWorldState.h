#pragma once
// Private to engine/physics: what PhysicsWorld keeps of each collider and body, and the Bullet
// world it builds from them. Nothing outside engine/physics includes this header.
//
// The code that works on this state has one file per concern:
//   PhysicsWorldBuild.cpp    Bullet shapes, objects and bodies built from the entries (Flush);
//   PhysicsWorldChanges.cpp  what code changed since the last look: watches, polls, teleports;
//   PhysicsWorldStep.cpp     one fixed step: inputs, Bullet, poses written back, events;
//   PhysicsWorldEvents.cpp   trigger and contact pairs compared step to step, and their callbacks;
//   PhysicsWorldQueries.cpp  overlaps and raycasts;
//   PhysicsWorld.cpp         the public class: registration, settings, the world system hooks.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Handle.h"

namespace engine {
namespace detail {

struct BodyEntry;

// What a collider's Bullet shape was built from; any change means a new shape.
struct ShapeKey {
    Collider::Shape kind = Collider::Shape::Box;
    Vec3 center{0.0f};
    Vec3 dims{0.0f};
    int axis = 1;
    const void* mesh = nullptr;
    std::uint32_t pointsVersion = 0;
    bool operator==(const ShapeKey&) const = default;
};

struct ColliderEntry {
    Collider* collider = nullptr; // null once the collider left; the entry goes at the next flush
    GameObject* object = nullptr;
    Transform* transform = nullptr;
    std::uint32_t serial = 0;

    // The state the Bullet side was built from.
    ShapeKey key;
    bool trigger = false;
    int layer = 0;
    Vec3 scale{1.0f};
    const Transform* parent = nullptr;
    std::uint64_t version = 0;

    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> own; // its own Bullet object, unless it is part of a body
    BodyEntry* body = nullptr;              // the body whose shape it is (alone or in a compound)
    const GameObject* mover = nullptr;      // object of the rigid body it moves with (compare only)

    bool dirty = true;
    bool warned = false;
    bool touched = false;         // moved, set or relayered since the last step (in its list)
    bool fieldsSet = false;       // set or relayered, not only moved
    bool meshHull = false;        // its hull comes from a mesh, which a step checks for a swap
    bool hot = false;             // queries follow its moves (see Poll)
    bool queued = false;          // in the list of moved hot colliders
    std::uint64_t hotRank = 0;    // when it became hot: queries take moves in this order
    std::uint64_t lastMove = 0;   // step in which it was last built or moved
    std::uint32_t stamp = 0;      // last query that reported it
};

struct BodyParams {
    float mass = 1, drag = 0, angularDrag = 0;
    bool gravity = true, kinematic = false;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;
    bool operator==(const BodyParams&) const = default;
};

struct BodyEntry {
    Rigidbody* rb = nullptr; // null once the component left
    GameObject* object = nullptr;
    Transform* transform = nullptr;
    std::unique_ptr<btCompoundShape> compound; // only with several solid colliders
    std::unique_ptr<btRigidBody> body;
    // From the object's frame to the body's: a lone collider's centre, so the body's shape
    // can be the collider's own (no compound); identity otherwise.
    btTransform offset = btTransform::getIdentity();
    btTransform offsetInverse = btTransform::getIdentity(); // worked out with `offset`
    BodyParams built;
    std::uint64_t version = 0;
    Vec3 velocityBefore{0.0f};
    std::uint32_t serial = 0; // order of arrival, the order bodies are visited in
    std::vector<ColliderEntry*> solids; // the colliders whose shapes make the body's
    bool wasActive = false;
    bool dirty = true;
    bool changed = false; // a field was set since the last step
    bool moved = false;   // its transform moved since the last step
    bool fresh = true;   // not yet built: colliders below it must find it
    bool queued = false; // in the list of moved bodies
};

// Lists a collider for the next step to look at, once; `fields` when more than its pose changed.
inline void NoteChange(ColliderEntry& e, std::vector<ColliderEntry*>& touched, bool fields) {
    e.fieldsSet |= fields;
    if (e.touched) return;
    e.touched = true;
    touched.push_back(&e);
}

// The colliders and the body built on one transform, told when code moves it.
struct MoveWatch final : TransformListener {
    std::vector<ColliderEntry*> colliders;
    BodyEntry* body = nullptr;
    std::vector<ColliderEntry*>* movedColliders = nullptr;
    std::vector<BodyEntry*>* movedBodies = nullptr;
    std::vector<ColliderEntry*>* touched = nullptr;

    void OnTransformMoved(Transform&) override {
        for (ColliderEntry* e : colliders) {
            NoteChange(*e, *touched, false);
            if (e->hot && !e->queued) {
                e->queued = true;
                movedColliders->push_back(e);
            }
        }
        if (body) {
            body->moved = true;
            if (!body->queued) {
                body->queued = true;
                movedBodies->push_back(body);
            }
        }
    }
    void OnLayerChanged(Transform&) override {
        for (ColliderEntry* e : colliders) NoteChange(*e, *touched, true);
    }
};

// btCollisionObject user index bits, read by the pair filter.
inline constexpr int kDynamic = 1; // part of a simulated body
inline constexpr int kMobile = 2;  // moves with a body or is a kinematic body
inline constexpr int kTrigger = 4;

inline constexpr float kMinSize = 1e-4f;

inline btVector3 Bt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 ToVec(const btVector3& v) { return Vec3(float(v.x()), float(v.y()), float(v.z())); }
inline Quat ToQuat(const btQuaternion& q) { return Quat(float(q.w()), float(q.x()), float(q.y()), float(q.z())); }

inline btTransform PoseOf(const Transform& t) {
    const Quat q = glm::normalize(t.Rotation());
    return btTransform(btQuaternion(q.x, q.y, q.z, q.w), Bt(t.Position()));
}

inline btTransform Offset(const Vec3& v) { return btTransform(btQuaternion::getIdentity(), Bt(v)); }

// Bullet's test of a pair in a step, sparing the pairs that stay apart (PhysicsWorldStep.cpp).
void NearPair(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info);

// The shape key of a collider's current fields (PhysicsWorldBuild.cpp).
ShapeKey KeyOf(const Collider& c);

inline BodyParams ParamsOf(const Rigidbody& rb) {
    return BodyParams{rb.mass(), rb.drag(), rb.angularDrag(), rb.useGravity(), rb.isKinematic(), rb.constraints()};
}

// True when the collider or an object above it is on its way out: callbacks and queries no
// longer name it.
inline bool BeingDestroyed(const Collider& c) {
    if (c.IsDestroyPending()) return true;
    for (const Transform* t = &c.transform(); t; t = t->Parent())
        if (t->gameObject().IsDestroyPending()) return true;
    return false;
}

struct PairRecord {
    std::uint64_t key = 0;
    Handle<Collider> a, b; // a has the lower serial
    std::uint32_t serialA = 0, serialB = 0;
};

enum class EventKind { TriggerEnter, TriggerExit, CollisionEnter };

struct PairEvent {
    EventKind kind;
    PairRecord pair;
    // Collisions only: seen from a (normals point from b toward a) and a's minus b's velocity.
    std::vector<ContactPoint> contacts;
    Vec3 relativeVelocity{0.0f};
};

// A capsule along y whose size each query sets, so that queries build no shape.
struct QueryCapsule : btCapsuleShape {
    QueryCapsule() : btCapsuleShape(1, 1) {}
    void Resize(btScalar radius, btScalar between) {
        m_implicitShapeDimensions.setValue(radius, btScalar(0.5) * between, radius);
        m_collisionMargin = radius;
    }
};

// Bullet's world, less the search for fast bodies' predicted contacts while no body asks
// for continuous collision (a motion threshold): the search would find nothing then, and of
// its work only setting each body's hit fraction back to 1 is kept.
struct DynamicsWorld : btDiscreteDynamicsWorld {
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void createPredictiveContacts(btScalar step) override {
        const int n = m_nonStaticRigidBodies.size();
        for (int i = 0; i < n; ++i)
            if (m_nonStaticRigidBodies[i]->getCcdSquareMotionThreshold() != 0) {
                btDiscreteDynamicsWorld::createPredictiveContacts(step);
                return;
            }
        releasePredictiveContacts();
        for (int i = 0; i < n; ++i) m_nonStaticRigidBodies[i]->setHitFraction(1);
    }
};

} // namespace detail

using detail::BodyEntry;
using detail::BodyParams;
using detail::ColliderEntry;
using detail::MoveWatch;
using detail::PairEvent;
using detail::PairRecord;
using detail::ShapeKey;

struct PhysicsWorld::Impl : public btOverlapFilterCallback {
    explicit Impl(PhysicsWorld& owner) : owner(owner) {
        world.setForceUpdateAllAabbs(false); // static colliders are refreshed when code moves them
        world.getPairCache()->setOverlapFilterCallback(this);
        world.setGravity(btVector3(0, 0, 0)); // every body gets its own gravity
        dispatcher.setNearCallback(&detail::NearPair);
    }
    ~Impl() override {
        for (auto& b : bodies)
            if (b->body) world.removeRigidBody(b->body.get());
        for (auto& e : colliders)
            if (e->own) world.removeCollisionObject(e->own.get());
        for (auto& [transform, watch] : watches)
            if (transform->Listener() == &watch) transform->SetListener(nullptr);
    }

    // Pairs that may touch: layers allow it, at least one side moves, something reacts
    // (a simulated body or a trigger), and not two colliders of one body.
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        using namespace detail;
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
            !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
            return false;
        const auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
        const auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
        const int flags = a->getUserIndex() | b->getUserIndex();
        if (!(flags & (kDynamic | kMobile))) return false;
        if (!(flags & (kDynamic | kTrigger))) return false;
        return a->getUserIndex2() != b->getUserIndex2();
    }

    // The collider behind a Bullet object (and, for a compound, the child's index).
    static ColliderEntry* Resolve(const btCollisionObject* object, int childIndex) {
        const btCollisionShape* shape = object->getCollisionShape();
        if (!shape) return nullptr;
        if (shape->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) return static_cast<ColliderEntry*>(shape->getUserPointer());
        const auto* compound = static_cast<const btCompoundShape*>(shape);
        const int n = compound->getNumChildShapes();
        if (childIndex < 0 || childIndex >= n) childIndex = n == 1 ? 0 : -1;
        if (childIndex < 0) return nullptr;
        return static_cast<ColliderEntry*>(compound->getChildShape(childIndex)->getUserPointer());
    }

    void MarkDirty(ColliderEntry& e) {
        e.dirty = true;
        structureDirty = true;
    }
    void MarkDirty(BodyEntry& b) {
        b.dirty = true;
        structureDirty = true;
    }

    // Building (PhysicsWorldBuild.cpp).
    std::unique_ptr<btCollisionShape> MakeShape(ColliderEntry& e, const ShapeKey& k, const Vec3& scale);
    void RebuildCollider(ColliderEntry& e);
    void RebuildBody(BodyEntry& b);
    void ApplyParams(BodyEntry& b, const BodyParams& p);
    void Flush();

    // Following what code changed (PhysicsWorldChanges.cpp).
    void MoveOwn(ColliderEntry& e);
    void Teleport(BodyEntry& b);
    void Poll(bool full);
    void MakeHot(ColliderEntry& e);
    void Watch(ColliderEntry& e);
    void Watch(BodyEntry& b);
    void Unwatch(ColliderEntry& e);
    void Unwatch(BodyEntry& b);
    MoveWatch& WatchOf(Transform& t);
    void DropWatch(Transform& t, MoveWatch& w);
    void ForgetMoves();
    void PrepareQuery(bool everything = false);

    // Stepping (PhysicsWorldStep.cpp).
    void Step(float step);
    void ApplyBodyInputs(float step);
    void WriteBack();

    // Pairs and their callbacks (PhysicsWorldEvents.cpp).
    void CollectPairs(std::vector<PairEvent>& exits, std::vector<PairEvent>& enters);
    void Dispatch(std::vector<PairEvent>& events);
    BodyEntry* MoverBody(const ColliderEntry& e) const;
    static Collider* Live(const Handle<Collider>& handle, std::uint32_t serial);

    // Queries (PhysicsWorldQueries.cpp).
    std::uint32_t Overlap(const Vec3& point0, const Vec3& point1, float radius, std::uint32_t layerMask,
                          bool hitTriggers, std::vector<Collider*>* out);

    PhysicsWorld& owner;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    detail::DynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btSphereShape placeholder{0.05}; // shape of a body without solid colliders (collides with nothing)
    float lastStep = 1.0f / 60.0f;

    std::vector<std::unique_ptr<ColliderEntry>> colliders;
    std::vector<std::unique_ptr<BodyEntry>> bodies;
    std::vector<std::unique_ptr<btCollisionShape>> graveyard; // replaced shapes, freed after a flush
    std::vector<PairRecord> triggerPairs, contactPairs;       // sorted by key
    std::uint64_t stepCount = 0;
    std::uint64_t hotCount = 0;

    // Moves made by code since the last poll, told by the transforms: the hot colliders and
    // the bodies that queries must bring up to date.
    std::unordered_map<Transform*, MoveWatch> watches;
    std::vector<ColliderEntry*> movedColliders;
    std::vector<BodyEntry*> movedBodies;
    // What the next step looks at: colliders moved, set or relayered since the last (in no
    // order), the hot colliders of the last step and those made hot since, and the colliders
    // whose hull comes from a mesh.
    std::vector<ColliderEntry*> touched;
    std::vector<ColliderEntry*> hotColliders;
    std::vector<ColliderEntry*> meshHulls;

    detail::QueryCapsule queryCapsule;
    btSphereShape querySphere{1};
    btCollisionObject queryObject;

    struct Touch {
        std::uint64_t key;
        std::uint32_t order; // place in the order Bullet gave the points
        ColliderEntry* a;
        ColliderEntry* b;
        const btManifoldPoint* point;
        bool aIsBody0;
    };
    std::vector<Touch> touches;
    // Lists a step fills and empties again, kept for their room: the pair lists of the step
    // before last, and the events of the last step.
    std::vector<PairRecord> spareTriggerPairs, spareContactPairs;
    std::vector<PairEvent> spareExits, spareEnters;

    std::uint32_t nextSerial = 1;
    std::uint32_t nextBodySerial = 1;
    std::uint32_t queryStamp = 0;
    bool structureDirty = false;
    bool dispatching = false;
    bool aabbsStale = false;
};

} // namespace engine
