#include "engine/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "engine/base/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"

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

} // namespace detail

using detail::BodyEntry;
using detail::BodyParams;
using detail::ColliderEntry;
using detail::MoveWatch;
using detail::NoteChange;
using detail::ShapeKey;

namespace {

// btCollisionObject user index bits, read by the pair filter.
constexpr int kDynamic = 1; // part of a simulated body
constexpr int kMobile = 2;  // moves with a body or is a kinematic body
constexpr int kTrigger = 4;

constexpr float kMinSize = 1e-4f;
// Static colliders still for this many steps are polled once per step, not by every query.
constexpr std::uint64_t kHotSteps = 60;

btVector3 Bt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
Vec3 ToVec(const btVector3& v) { return Vec3(float(v.x()), float(v.y()), float(v.z())); }
Quat ToQuat(const btQuaternion& q) { return Quat(float(q.w()), float(q.x()), float(q.y()), float(q.z())); }

btTransform PoseOf(const Transform& t) {
    const Quat q = glm::normalize(t.Rotation());
    return btTransform(btQuaternion(q.x, q.y, q.z, q.w), Bt(t.Position()));
}

btTransform Offset(const Vec3& v) { return btTransform(btQuaternion::getIdentity(), Bt(v)); }

ShapeKey KeyOf(const Collider& c) {
    ShapeKey k;
    k.kind = c.ShapeType();
    k.center = c.center();
    switch (k.kind) {
    case Collider::Shape::Box: k.dims = static_cast<const BoxCollider&>(c).size(); break;
    case Collider::Shape::Sphere: k.dims.x = static_cast<const SphereCollider&>(c).radius(); break;
    case Collider::Shape::Capsule: {
        const auto& cap = static_cast<const CapsuleCollider&>(c);
        k.dims = Vec3(cap.radius(), cap.height(), 0.0f);
        k.axis = std::clamp(cap.direction(), 0, 2);
        break;
    }
    case Collider::Shape::ConvexMesh: {
        const auto& mc = static_cast<const MeshCollider&>(c);
        k.pointsVersion = mc.PointsVersion();
        k.mesh = mc.HullSource();
        break;
    }
    }
    return k;
}

BodyParams ParamsOf(const Rigidbody& rb) {
    return BodyParams{rb.mass(), rb.drag(), rb.angularDrag(), rb.useGravity(), rb.isKinematic(), rb.constraints()};
}

// Bullet damps by (1 - d)^step; choose d so that one step shrinks by 1 / (1 + drag * step).
btScalar DampingFor(float drag, float step) {
    if (!(drag > 0.0f) || !(step > 0.0f)) return 0;
    return btScalar(std::clamp(1.0 - std::pow(1.0 / (1.0 + double(drag) * step), 1.0 / step), 0.0, 1.0));
}

bool BeingDestroyed(const Collider& c) {
    if (c.IsDestroyPending()) return true;
    for (const Transform* t = &c.transform(); t; t = t->Parent())
        if (t->gameObject().IsDestroyPending()) return true;
    return false;
}

std::uint64_t PairKey(const ColliderEntry& a, const ColliderEntry& b) {
    return (std::uint64_t(a.serial) << 32) | b.serial;
}

struct PairRecord {
    std::uint64_t key = 0;
    Handle<Collider> a, b; // a has the lower serial
    std::uint32_t serialA = 0, serialB = 0;
};

bool ContainsKey(const std::vector<PairRecord>& sorted, std::uint64_t key) {
    auto it = std::lower_bound(sorted.begin(), sorted.end(), key,
                               [](const PairRecord& r, std::uint64_t k) { return r.key < k; });
    return it != sorted.end() && it->key == key;
}

// A capsule along y whose size each query sets, so that queries build no shape.
struct QueryCapsule : btCapsuleShape {
    QueryCapsule() : btCapsuleShape(1, 1) {}
    void Resize(btScalar radius, btScalar between) {
        m_implicitShapeDimensions.setValue(radius, btScalar(0.5) * between, radius);
        m_collisionMargin = radius;
    }
};

enum class EventKind { TriggerEnter, TriggerExit, CollisionEnter };

struct PairEvent {
    EventKind kind;
    PairRecord pair;
    // Collisions only: seen from a (normals point from b toward a) and a's minus b's velocity.
    std::vector<ContactPoint> contacts;
    Vec3 relativeVelocity{0.0f};
};

} // namespace

struct PhysicsWorld::Impl : public btOverlapFilterCallback {
    explicit Impl(PhysicsWorld& owner) : owner(owner) {
        world.setForceUpdateAllAabbs(false); // static colliders are refreshed when code moves them
        world.getPairCache()->setOverlapFilterCallback(this);
        world.setGravity(btVector3(0, 0, 0)); // every body gets its own gravity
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

    std::unique_ptr<btCollisionShape> MakeShape(ColliderEntry& e, const ShapeKey& k, const Vec3& scale);
    void RebuildCollider(ColliderEntry& e);
    void RebuildBody(BodyEntry& b);
    void ApplyParams(BodyEntry& b, const BodyParams& p);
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
    std::uint32_t Overlap(const Vec3& point0, const Vec3& point1, float radius, std::uint32_t layerMask,
                          bool hitTriggers, std::vector<Collider*>* out);
    void Flush();
    void PrepareQuery(bool everything = false);
    void Step(float step);
    void ApplyBodyInputs(float step);
    void WriteBack();
    void CollectPairs(std::vector<PairEvent>& exits, std::vector<PairEvent>& enters);
    void Dispatch(std::vector<PairEvent>& events);
    BodyEntry* MoverBody(const ColliderEntry& e) const;
    static Collider* Live(const Handle<Collider>& handle, std::uint32_t serial);

    PhysicsWorld& owner;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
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

    QueryCapsule queryCapsule;
    btSphereShape querySphere{1};
    btCollisionObject queryObject;

    struct Touch {
        std::uint64_t key;
        ColliderEntry* a;
        ColliderEntry* b;
        const btManifoldPoint* point;
        bool aIsBody0;
    };
    std::vector<Touch> touches;

    std::uint32_t nextSerial = 1;
    std::uint32_t nextBodySerial = 1;
    std::uint32_t queryStamp = 0;
    bool structureDirty = false;
    bool dispatching = false;
    bool aabbsStale = false;
};

// --- Building ---

std::unique_ptr<btCollisionShape> PhysicsWorld::Impl::MakeShape(ColliderEntry& e, const ShapeKey& k, const Vec3& scale) {
    const Vec3 s = glm::abs(scale);
    switch (k.kind) {
    case Collider::Shape::Box: {
        const Vec3 half = glm::max(glm::abs(k.dims) * s * 0.5f, Vec3(kMinSize));
        auto box = std::make_unique<btBoxShape>(Bt(half));
        // The margin lies inside a box; thin boxes need a thinner one.
        box->setMargin(std::min(0.04f, 0.5f * std::min({half.x, half.y, half.z})));
        return box;
    }
    case Collider::Shape::Sphere:
        return std::make_unique<btSphereShape>(std::max(std::abs(k.dims.x) * std::max({s.x, s.y, s.z}), kMinSize));
    case Collider::Shape::Capsule: {
        const int a = k.axis;
        const float r = std::max(std::abs(k.dims.x) * std::max(s[(a + 1) % 3], s[(a + 2) % 3]), kMinSize);
        const float between = std::max(0.0f, std::abs(k.dims.y) * s[a] - 2.0f * r); // Bullet: caps excluded
        if (a == 0) return std::make_unique<btCapsuleShapeX>(r, between);
        if (a == 2) return std::make_unique<btCapsuleShapeZ>(r, between);
        return std::make_unique<btCapsuleShape>(r, between);
    }
    case Collider::Shape::ConvexMesh: {
        const auto& mc = static_cast<const MeshCollider&>(*e.collider);
        if (!mc.convex && !e.warned) {
            Log::Warning("MeshCollider on \"" + e.object->Name() + "\": only convex hulls are supported; using one");
            e.warned = true;
        }
        std::vector<Vec3> scaled = mc.HullPoints();
        if (scaled.empty()) {
            if (!e.warned) Log::Warning("MeshCollider on \"" + e.object->Name() + "\" has no mesh and no points");
            e.warned = true;
            return nullptr;
        }
        for (Vec3& p : scaled) p *= scale;
        std::sort(scaled.begin(), scaled.end(), [](const Vec3& x, const Vec3& y) {
            return x.x != y.x ? x.x < y.x : x.y != y.y ? x.y < y.y : x.z < y.z;
        });
        scaled.erase(std::unique(scaled.begin(), scaled.end()), scaled.end());
        auto hull = std::make_unique<btConvexHullShape>();
        for (const Vec3& p : scaled) hull->addPoint(Bt(p), false);
        hull->recalcLocalAabb();
        if (scaled.size() > 8) hull->optimizeConvexHull();
        // The margin grows a hull outward; keep it small so the hull stays near the mesh.
        hull->setMargin(0.01f);
        hull->recalcLocalAabb();
        return hull;
    }
    }
    return nullptr;
}

void PhysicsWorld::Impl::RebuildCollider(ColliderEntry& e) {
    Collider& c = *e.collider;
    if (e.own) {
        world.removeCollisionObject(e.own.get());
        e.own.reset();
    }
    if (e.body) {
        MarkDirty(*e.body); // it keeps using the old shape until its own rebuild
        std::erase(e.body->solids, &e);
        e.body = nullptr;
    }
    const ShapeKey key = KeyOf(c);
    const Vec3 scale = e.transform->LossyScale();
    if (!e.shape || key != e.key || scale != e.scale) {
        if (e.shape) graveyard.push_back(std::move(e.shape));
        e.shape = MakeShape(e, key, scale);
        if (e.shape) e.shape->setUserPointer(&e);
    }
    e.key = key;
    e.scale = scale;
    e.trigger = c.isTrigger();
    e.layer = e.object->Layer();
    e.parent = e.transform->Parent();
    e.version = e.transform->Version();
    e.dirty = false;
    if (key.kind == Collider::Shape::ConvexMesh && static_cast<const MeshCollider&>(c).Points().empty() &&
        !e.meshHull) {
        e.meshHull = true;
        meshHulls.push_back(&e);
    }

    // The rigid body it moves with: its own object's, else the nearest ancestor's.
    BodyEntry* mover = nullptr;
    e.mover = nullptr;
    for (const Transform* t = e.transform; t && !mover; t = t->Parent())
        if (Rigidbody* rb = t->gameObject().GetComponent<Rigidbody>(); rb && rb->_entry) {
            mover = rb->_entry;
            e.mover = &t->gameObject();
        }
    if (!e.shape) return;
    if (mover && e.mover == e.object && !e.trigger) {
        e.body = mover;
        mover->solids.push_back(&e);
        MarkDirty(*mover);
        return;
    }
    auto own = std::make_unique<btCollisionObject>();
    own->setCollisionShape(e.shape.get());
    int cf = mover ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    if (e.trigger) cf |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    own->setCollisionFlags(cf);
    own->setWorldTransform(PoseOf(*e.transform) * Offset(e.key.center * e.scale));
    own->setUserPointer(&e);
    own->setUserIndex((mover ? kMobile : 0) | (e.trigger ? kTrigger : 0));
    own->setUserIndex2(int(e.mover ? e.mover->SlotIndex() : e.object->SlotIndex()));
    world.addCollisionObject(own.get(), int(1u << e.layer), int(owner._layerMasks[e.layer]));
    // Still colliders sleep so the world skips them; followers stay awake to track their body.
    own->forceActivationState(mover ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    e.own = std::move(own);
    e.lastMove = stepCount;
    MakeHot(e);
}

void PhysicsWorld::Impl::MakeHot(ColliderEntry& e) {
    if (e.hot) return;
    e.hot = true;
    e.hotRank = ++hotCount;
    hotColliders.push_back(&e);
}

MoveWatch& PhysicsWorld::Impl::WatchOf(Transform& t) {
    MoveWatch& w = watches[&t];
    if (!w.movedColliders) {
        w.movedColliders = &movedColliders;
        w.movedBodies = &movedBodies;
        w.touched = &touched;
        t.SetListener(&w);
    }
    return w;
}

void PhysicsWorld::Impl::DropWatch(Transform& t, MoveWatch& w) {
    if (!w.colliders.empty() || w.body) return;
    if (t.Listener() == &w) t.SetListener(nullptr);
    watches.erase(&t);
}

void PhysicsWorld::Impl::Watch(ColliderEntry& e) { WatchOf(*e.transform).colliders.push_back(&e); }
void PhysicsWorld::Impl::Watch(BodyEntry& b) { WatchOf(*b.transform).body = &b; }

void PhysicsWorld::Impl::Unwatch(ColliderEntry& e) {
    auto it = watches.find(e.transform);
    if (it == watches.end()) return;
    std::erase(it->second.colliders, &e);
    DropWatch(*e.transform, it->second);
}

void PhysicsWorld::Impl::Unwatch(BodyEntry& b) {
    auto it = watches.find(b.transform);
    if (it == watches.end()) return;
    if (it->second.body == &b) it->second.body = nullptr;
    DropWatch(*b.transform, it->second);
}

// After a full poll every collider and body is up to date, or dirty and so rebuilt (which
// brings it up to date too).
void PhysicsWorld::Impl::ForgetMoves() {
    for (ColliderEntry* e : movedColliders) e->queued = false;
    for (BodyEntry* b : movedBodies) b->queued = false;
    movedColliders.clear();
    movedBodies.clear();
}

void PhysicsWorld::Impl::ApplyParams(BodyEntry& b, const BodyParams& p) {
    btRigidBody& body = *b.body;
    if (!p.kinematic) {
        const float m = std::max(p.mass, kMinSize);
        btVector3 inertia(0, 0, 0);
        body.getCollisionShape()->calculateLocalInertia(m, inertia);
        body.setMassProps(m, inertia);
        body.updateInertiaTensor();
    }
    body.setGravity(p.gravity && !p.kinematic ? Bt(owner._gravity) : btVector3(0, 0, 0));
    body.setDamping(DampingFor(p.drag, lastStep), DampingFor(p.angularDrag, lastStep));
    using RC = RigidbodyConstraints;
    const RC c = p.constraints;
    body.setLinearFactor(btVector3(Has(c, RC::FreezePositionX) ? 0 : 1, Has(c, RC::FreezePositionY) ? 0 : 1,
                                   Has(c, RC::FreezePositionZ) ? 0 : 1));
    body.setAngularFactor(btVector3(Has(c, RC::FreezeRotationX) ? 0 : 1, Has(c, RC::FreezeRotationY) ? 0 : 1,
                                    Has(c, RC::FreezeRotationZ) ? 0 : 1));
    b.built = p;
    body.activate(true);
}

void PhysicsWorld::Impl::RebuildBody(BodyEntry& b) {
    Rigidbody& rb = *b.rb;
    btVector3 linear = Bt(rb._velocity), angular(0, 0, 0);
    if (b.body) {
        linear = b.body->getLinearVelocity();
        angular = b.body->getAngularVelocity();
        world.removeRigidBody(b.body.get());
        b.body.reset();
    }
    b.compound.reset();
    // In the order the colliders came, as a scan of them all would meet them.
    std::vector<ColliderEntry*>& solids = b.solids;
    std::sort(solids.begin(), solids.end(),
              [](const ColliderEntry* x, const ColliderEntry* y) { return x->serial < y->serial; });
    // One collider is the body's shape itself: Bullet's compound drops a child's contacts
    // whenever their exact boxes part, which makes resting bodies sag and re-touch.
    std::unique_ptr<btCompoundShape> compound;
    btCollisionShape* shape = &placeholder;
    b.offset = btTransform::getIdentity();
    if (solids.size() == 1) {
        shape = solids[0]->shape.get();
        b.offset = Offset(solids[0]->key.center * solids[0]->scale);
    } else if (solids.size() > 1) {
        compound = std::make_unique<btCompoundShape>(false, int(solids.size()));
        for (ColliderEntry* e : solids) compound->addChildShape(Offset(e->key.center * e->scale), e->shape.get());
        shape = compound.get();
    }
    const bool empty = solids.empty();

    const BodyParams p = ParamsOf(rb);
    const float mass = p.kinematic ? 0.0f : std::max(p.mass, kMinSize);
    btVector3 inertia(0, 0, 0);
    if (mass > 0) shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    info.m_startWorldTransform = PoseOf(*b.transform) * b.offset;
    auto body = std::make_unique<btRigidBody>(info);
    if (p.kinematic)
        body->setCollisionFlags((body->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                btCollisionObject::CF_KINEMATIC_OBJECT);
    body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body->setUserPointer(&b);
    body->setUserIndex(p.kinematic ? kMobile : kDynamic);
    body->setUserIndex2(int(b.object->SlotIndex()));
    const int layer = b.object->Layer();
    world.addRigidBody(body.get(), empty ? 0 : int(1u << layer), empty ? 0 : int(owner._layerMasks[layer]));
    if (p.kinematic) body->forceActivationState(DISABLE_DEACTIVATION);
    b.body = std::move(body);
    b.compound = std::move(compound);
    ApplyParams(b, p);
    if (!p.kinematic) {
        b.body->setLinearVelocity(linear);
        b.body->setAngularVelocity(angular);
    }
    b.version = b.transform->Version();
    b.dirty = false;
    b.fresh = false;
}

void PhysicsWorld::Impl::Flush() {
    if (!structureDirty || dispatching) return;
    structureDirty = false;
    // Bodies that left or arrived: the colliders on and below them change home.
    for (auto& b : bodies) {
        if (!b->rb) {
            for (auto& e : colliders)
                if (e->collider && (e->body == b.get() || e->mover == b->object)) {
                    e->body = nullptr;
                    e->dirty = true;
                }
            b->solids.clear();
            if (b->body) world.removeRigidBody(b->body.get());
        } else if (b->fresh) {
            for (auto& e : colliders)
                if (e->collider && e->transform->IsChildOf(*b->transform)) e->dirty = true;
        }
    }
    for (auto& e : colliders) {
        if (e->collider) continue;
        if (e->own) world.removeCollisionObject(e->own.get());
        if (e->body) {
            std::erase(e->body->solids, e.get());
            if (e->body->rb) MarkDirty(*e->body);
        }
    }
    for (auto& e : colliders)
        if (e->collider && e->dirty) RebuildCollider(*e);
    for (auto& b : bodies)
        if (b->rb && b->dirty) RebuildBody(*b);
    const auto gone = [](const ColliderEntry* e) { return !e->collider; };
    std::erase_if(movedColliders, gone);
    std::erase_if(touched, gone);
    std::erase_if(hotColliders, gone);
    std::erase_if(meshHulls, gone);
    std::erase_if(movedBodies, [](const BodyEntry* b) { return !b->rb; });
    // Dead bodies own compounds that hold the shapes of dead colliders: bodies go first.
    std::erase_if(bodies, [](const std::unique_ptr<BodyEntry>& b) { return !b->rb; });
    std::erase_if(colliders, [](const std::unique_ptr<ColliderEntry>& e) { return !e->collider; });
    graveyard.clear();
    structureDirty = false;
}

// --- Following what code changed ---

void PhysicsWorld::Impl::MoveOwn(ColliderEntry& e) {
    e.own->setWorldTransform(PoseOf(*e.transform) * Offset(e.key.center * e.scale));
    world.updateSingleAabb(e.own.get());
    // A static collider that code moves stays awake so that the world tracks it from now on.
    if (e.own->getActivationState() == ISLAND_SLEEPING) e.own->forceActivationState(ACTIVE_TAG);
}

void PhysicsWorld::Impl::Teleport(BodyEntry& b) {
    btRigidBody& body = *b.body;
    const btTransform pose = PoseOf(*b.transform) * b.offset;
    body.setWorldTransform(pose);
    if (!b.built.kinematic) {
        // Keep falling or rising; drop what would carry the body sideways from where code put it.
        const btVector3 v(0, body.getLinearVelocity().y(), 0);
        body.setInterpolationWorldTransform(pose);
        body.setLinearVelocity(v);
        body.setInterpolationLinearVelocity(v);
    } // a kinematic body derives its velocity from the move
    body.activate(true);
    world.updateSingleAabb(&body);
    b.version = b.transform->Version();
}

// Finds what code changed. A full poll (each step) looks at what the setters, layers and
// transforms reported since the last one: fields, layers, parents, moves; and at the hot
// colliders, which cool down. Queries look less, since level geometry hardly ever moves: at
// the bodies, the colliders that move with one, and the static colliders built or moved
// within the last kHotSteps steps ("hot"), and of those only at the ones their transforms
// report moved; the others are caught up by the next step (or SyncTransforms). Moves are
// taken in the order a scan of all would meet them (by a step: as the colliders came; by
// queries: hot colliders as they became hot, then bodies as they came), since Bullet's pairs
// form in the order boxes move.
void PhysicsWorld::Impl::Poll(bool full) {
    auto moved = [&](ColliderEntry& e) {
        const std::uint64_t v = e.transform->Version();
        if (v == e.version) return;
        e.version = v;
        e.lastMove = stepCount;
        if (e.transform->LossyScale() != e.scale) MarkDirty(e);
        else if (e.own) MoveOwn(e);
    };
    if (full) {
        ++stepCount;
        for (ColliderEntry* e : meshHulls) NoteChange(*e, touched, true); // the mesh may have been swapped
        // What to look at, as the colliders came: the ones reported, then which of them and of
        // the hot ones are hot now (no other can be).
        std::vector<ColliderEntry*>& order = touched;
        for (ColliderEntry* e : hotColliders)
            if (!e->touched) order.push_back(e);
        hotColliders.clear();
        if (order.size() > 16 && order.size() * 4 > colliders.size()) {
            // Many (each racer moved): a pass over all in order is cheaper than sorting them.
            order.clear();
            for (auto& e : colliders)
                if (e->touched || e->hot) order.push_back(e.get());
        } else {
            std::sort(order.begin(), order.end(),
                      [](const ColliderEntry* x, const ColliderEntry* y) { return x->serial < y->serial; });
        }
        for (ColliderEntry* ptr : order) {
            ColliderEntry& e = *ptr;
            if (!e.touched) continue;
            e.touched = false;
            const bool fields = e.fieldsSet;
            e.fieldsSet = false;
            if (!e.collider || e.dirty) continue;
            const Collider& c = *e.collider;
            if (e.transform->Parent() != e.parent ||
                (fields && (c.isTrigger() != e.trigger || e.object->Layer() != e.layer || KeyOf(c) != e.key))) {
                MarkDirty(e);
                continue;
            }
            moved(e);
        }
        for (ColliderEntry* e : order) {
            e->hot = false;
            if (e->collider && !e->dirty && e->own && (e->mover || stepCount - e->lastMove < kHotSteps)) MakeHot(*e);
        }
        touched.clear();
        for (auto& ptr : bodies) {
            BodyEntry& b = *ptr;
            if (!b.rb || b.dirty || !b.body) continue;
            if (b.changed) {
                b.changed = false;
                const BodyParams p = ParamsOf(*b.rb);
                if (p.kinematic != b.built.kinematic) {
                    MarkDirty(b);
                    continue;
                }
                if (p != b.built) ApplyParams(b, p);
            }
            if (b.moved) {
                b.moved = false;
                if (b.transform->Version() != b.version) Teleport(b);
            }
        }
        ForgetMoves();
        return;
    }
    // Entries a query cannot take yet (being rebuilt) stay listed.
    const auto byRank = [](const ColliderEntry* x, const ColliderEntry* y) { return x->hotRank < y->hotRank; };
    if (!std::is_sorted(movedColliders.begin(), movedColliders.end(), byRank))
        std::sort(movedColliders.begin(), movedColliders.end(), byRank);
    std::size_t kept = 0;
    for (ColliderEntry* e : movedColliders) {
        if (e->collider && e->hot && !e->dirty && e->own) {
            e->queued = false;
            moved(*e);
        } else {
            movedColliders[kept++] = e;
        }
    }
    movedColliders.resize(kept);
    auto take = [&](BodyEntry& b) {
        if (!b.rb || b.dirty || !b.body) return false;
        b.queued = false;
        if (b.transform->Version() != b.version) Teleport(b);
        return true;
    };
    if (movedBodies.size() > 16) {
        // Many (each racer moved): visiting all bodies in order is cheaper than sorting them.
        movedBodies.clear();
        for (auto& b : bodies)
            if (b->queued && !take(*b)) movedBodies.push_back(b.get());
        return;
    }
    std::sort(movedBodies.begin(), movedBodies.end(),
              [](const BodyEntry* x, const BodyEntry* y) { return x->serial < y->serial; });
    kept = 0;
    for (BodyEntry* b : movedBodies)
        if (!take(*b)) movedBodies[kept++] = b;
    movedBodies.resize(kept);
}

void PhysicsWorld::Impl::PrepareQuery(bool everything) {
    if (everything) {
        // A full poll outside a step: do not count it as one.
        const std::uint64_t steps = stepCount;
        Poll(true);
        stepCount = steps;
    } else {
        Poll(false);
    }
    Flush();
    if (aabbsStale) {
        world.updateAabbs(); // bodies moved in the last step; their boxes date from before it
        aabbsStale = false;
    }
}

// --- Stepping ---

void PhysicsWorld::Impl::ApplyBodyInputs(float step) {
    for (auto& ptr : bodies) {
        BodyEntry& b = *ptr;
        if (!b.rb || !b.body) continue;
        Rigidbody& rb = *b.rb;
        btRigidBody& body = *b.body;
        if (rb._hasPending) {
            if (!b.built.kinematic) {
                const float m = std::max(b.built.mass, kMinSize);
                const Vec3 dv = (rb._force * step + rb._impulse) / m + rb._acceleration * step + rb._velocityChange;
                body.setLinearVelocity(body.getLinearVelocity() + Bt(dv) * body.getLinearFactor());
                body.activate(true);
            }
            rb._force = rb._impulse = rb._acceleration = rb._velocityChange = Vec3(0.0f);
            rb._hasPending = false;
        }
        b.velocityBefore = ToVec(body.getLinearVelocity());
        b.wasActive = body.isActive();
    }
}

void PhysicsWorld::Impl::WriteBack() {
    for (auto& ptr : bodies) {
        BodyEntry& b = *ptr;
        if (!b.rb || !b.body || b.built.kinematic) continue;
        if (!b.wasActive && !b.body->isActive()) continue;
        const btTransform t = b.body->getWorldTransform() * b.offset.inverse();
        b.transform->SetPositionAndRotation(ToVec(t.getOrigin()), ToQuat(t.getRotation()));
        b.version = b.transform->Version();
    }
}

BodyEntry* PhysicsWorld::Impl::MoverBody(const ColliderEntry& e) const {
    if (e.body) return e.body;
    if (!e.mover || !e.collider) return nullptr;
    const Rigidbody* rb = e.collider->attachedRigidbody();
    return rb ? rb->_entry : nullptr;
}

void PhysicsWorld::Impl::CollectPairs(std::vector<PairEvent>& exits, std::vector<PairEvent>& enters) {
    touches.clear();
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int n = m->getNumContacts();
        if (n == 0) continue;
        for (int j = 0; j < n; ++j) {
            const btManifoldPoint& cp = m->getContactPoint(j);
            ColliderEntry* e0 = Resolve(m->getBody0(), cp.m_index0);
            ColliderEntry* e1 = Resolve(m->getBody1(), cp.m_index1);
            if (!e0 || !e1 || e0 == e1 || !e0->collider || !e1->collider) continue;
            const bool swap = e0->serial > e1->serial;
            ColliderEntry* a = swap ? e1 : e0;
            ColliderEntry* b = swap ? e0 : e1;
            touches.push_back(Touch{PairKey(*a, *b), a, b, &cp, !swap});
        }
    }
    std::stable_sort(touches.begin(), touches.end(), [](const Touch& x, const Touch& y) { return x.key < y.key; });

    std::vector<PairRecord> nowTrigger, nowContact;
    for (std::size_t i = 0; i < touches.size();) {
        std::size_t end = i;
        float closest = std::numeric_limits<float>::max();
        while (end < touches.size() && touches[end].key == touches[i].key) {
            closest = std::min(closest, float(touches[end].point->getDistance()));
            ++end;
        }
        const Touch& t = touches[i];
        const bool trigger = t.a->trigger || t.b->trigger;
        const bool before = ContainsKey(trigger ? triggerPairs : contactPairs, t.key);
        // A pair starts on real overlap and lasts while Bullet keeps its contact points, so a
        // body resting on the ground does not flicker in and out.
        if (closest <= 0.0f || before) {
            PairRecord rec{t.key, t.a->collider, t.b->collider, t.a->serial, t.b->serial};
            (trigger ? nowTrigger : nowContact).push_back(rec);
            if (!before) {
                PairEvent ev{trigger ? EventKind::TriggerEnter : EventKind::CollisionEnter, rec, {}, Vec3(0.0f)};
                if (!trigger) {
                    for (std::size_t k = i; k < end; ++k) {
                        const btManifoldPoint& cp = *touches[k].point;
                        const Vec3 normal = ToVec(cp.m_normalWorldOnB) * (touches[k].aIsBody0 ? 1.0f : -1.0f);
                        ev.contacts.push_back(ContactPoint{ToVec((cp.m_positionWorldOnA + cp.m_positionWorldOnB) * 0.5),
                                                           normal, float(cp.getDistance()), t.a->collider,
                                                           t.b->collider});
                    }
                    const BodyEntry* ba = MoverBody(*t.a);
                    const BodyEntry* bb = MoverBody(*t.b);
                    ev.relativeVelocity = (ba ? ba->velocityBefore : Vec3(0.0f)) - (bb ? bb->velocityBefore : Vec3(0.0f));
                }
                enters.push_back(std::move(ev));
            }
        }
        i = end;
    }
    for (const PairRecord& rec : triggerPairs)
        if (!ContainsKey(nowTrigger, rec.key)) exits.push_back(PairEvent{EventKind::TriggerExit, rec, {}, Vec3(0.0f)});
    triggerPairs = std::move(nowTrigger);
    contactPairs = std::move(nowContact);
}

// The collider behind the handle, while it is still the one the pair was made with and is
// not on its way out.
Collider* PhysicsWorld::Impl::Live(const Handle<Collider>& handle, std::uint32_t serial) {
    Collider* c = handle.Get();
    if (!c || !c->_entry || c->_entry->serial != serial || BeingDestroyed(*c)) return nullptr;
    return c;
}

void PhysicsWorld::Impl::Dispatch(std::vector<PairEvent>& events) {
    for (PairEvent& ev : events) {
        for (int side = 0; side < 2; ++side) {
            Collider* self = Live(side == 0 ? ev.pair.a : ev.pair.b, side == 0 ? ev.pair.serialA : ev.pair.serialB);
            Collider* other = Live(side == 0 ? ev.pair.b : ev.pair.a, side == 0 ? ev.pair.serialB : ev.pair.serialA);
            if (!self || !other) break;
            // Its own object, and the object of the rigid body it moves with when that is another.
            GameObject* targets[2] = {&self->gameObject(), nullptr};
            if (Rigidbody* rb = self->attachedRigidbody(); rb && &rb->gameObject() != targets[0])
                targets[1] = &rb->gameObject();
            Collision collision;
            if (ev.kind == EventKind::CollisionEnter) {
                collision.collider = other;
                collision.rigidbody = other->attachedRigidbody();
                collision.relativeVelocity = side == 0 ? ev.relativeVelocity : -ev.relativeVelocity;
                collision.contacts = ev.contacts;
                if (side == 1)
                    for (ContactPoint& p : collision.contacts) {
                        p.normal = -p.normal;
                        std::swap(p.thisCollider, p.otherCollider);
                    }
            }
            for (GameObject* target : targets) {
                if (!target) continue;
                const auto& components = target->Components();
                const std::size_t n = components.size(); // components added by a callback wait for the next event
                for (std::size_t i = 0; i < n && i < components.size(); ++i) {
                    if (!Live(ev.pair.a, ev.pair.serialA) || !Live(ev.pair.b, ev.pair.serialB)) break;
                    Component& c = *components[i];
                    if (!c.IsActiveAndEnabled() || c.IsDestroyPending()) continue;
                    switch (ev.kind) {
                    case EventKind::TriggerEnter: c.OnTriggerEnter(*other); break;
                    case EventKind::TriggerExit: c.OnTriggerExit(*other); break;
                    case EventKind::CollisionEnter: c.OnCollisionEnter(collision); break;
                    }
                }
            }
        }
    }
}

void PhysicsWorld::Impl::Step(float step) {
    lastStep = step;
    Poll(true);
    Flush();
    ApplyBodyInputs(step);
    world.stepSimulation(step, 0, step);
    aabbsStale = true;
    WriteBack();
    std::vector<PairEvent> exits, enters;
    CollectPairs(exits, enters);
    if (!exits.empty() || !enters.empty()) {
        dispatching = true;
        Dispatch(exits);
        Dispatch(enters);
        dispatching = false;
    }
    Flush();
}

// --- PhysicsWorld ---

PhysicsWorld::PhysicsWorld() {
    _layerMasks.fill(kAllLayers);
    _impl = std::make_unique<Impl>(*this);
}

PhysicsWorld::~PhysicsWorld() {
    for (auto& e : _impl->colliders)
        if (e->collider) {
            e->collider->_physics = nullptr;
            e->collider->_entry = nullptr;
        }
    for (auto& b : _impl->bodies)
        if (b->rb) {
            b->rb->_physics = nullptr;
            b->rb->_entry = nullptr;
        }
    if (_world && World::Current() == _world) _world->RemoveSystem(this);
    _impl.reset();
}

PhysicsWorld* PhysicsWorld::Current() {
    World* world = World::Current();
    return world ? world->GetSystem<PhysicsWorld>() : nullptr;
}

void PhysicsWorld::SetGravity(const Vec3& gravity) {
    _gravity = gravity;
    for (auto& b : _impl->bodies)
        if (b->rb && b->body) _impl->ApplyParams(*b, b->built);
}

void PhysicsWorld::SetLayerCollision(int layerA, int layerB, bool collide) {
    if (layerA < 0 || layerA > 31 || layerB < 0 || layerB > 31) {
        Log::Error("PhysicsWorld::SetLayerCollision: layers must lie in 0..31");
        return;
    }
    auto set = [&](int a, int b) {
        if (collide) _layerMasks[a] |= 1u << b;
        else _layerMasks[a] &= ~(1u << b);
    };
    set(layerA, layerB);
    set(layerB, layerA);
    // Bullet filters pairs when they form: put everything in again under the new masks.
    for (auto& e : _impl->colliders)
        if (e->collider) _impl->MarkDirty(*e);
    for (auto& b : _impl->bodies)
        if (b->rb) _impl->MarkDirty(*b);
}

bool PhysicsWorld::GetLayerCollision(int layerA, int layerB) const {
    if (layerA < 0 || layerA > 31 || layerB < 0 || layerB > 31) return false;
    return (_layerMasks[layerA] >> layerB) & 1u;
}

std::size_t PhysicsWorld::ColliderCount() const {
    return std::size_t(std::count_if(_impl->colliders.begin(), _impl->colliders.end(),
                                     [](const auto& e) { return e->collider != nullptr; }));
}

std::size_t PhysicsWorld::BodyCount() const {
    return std::size_t(
        std::count_if(_impl->bodies.begin(), _impl->bodies.end(), [](const auto& b) { return b->rb != nullptr; }));
}

void PhysicsWorld::Register(Collider& collider) {
    auto e = std::make_unique<ColliderEntry>();
    e->collider = &collider;
    e->object = &collider.gameObject();
    e->transform = &collider.transform();
    e->serial = _impl->nextSerial++;
    collider._entry = e.get();
    collider._physics = this;
    _impl->Watch(*e);
    _impl->colliders.push_back(std::move(e));
    _impl->structureDirty = true;
    if (!_world) _world = World::Current();
}

void PhysicsWorld::Unregister(Collider& collider) {
    if (ColliderEntry* e = collider._entry) {
        _impl->Unwatch(*e);
        e->collider = nullptr;
    }
    collider._entry = nullptr;
    collider._physics = nullptr;
    _impl->structureDirty = true;
}

void PhysicsWorld::FieldsChanged(Collider& collider) {
    if (ColliderEntry* e = collider._entry) NoteChange(*e, _impl->touched, true);
}

void PhysicsWorld::FieldsChanged(Rigidbody& body) {
    if (BodyEntry* b = body._entry) b->changed = true;
}

void PhysicsWorld::Register(Rigidbody& body) {
    auto b = std::make_unique<BodyEntry>();
    b->rb = &body;
    b->object = &body.gameObject();
    b->transform = &body.transform();
    b->serial = _impl->nextBodySerial++;
    body._entry = b.get();
    body._physics = this;
    _impl->Watch(*b);
    _impl->bodies.push_back(std::move(b));
    _impl->structureDirty = true;
    if (!_world) _world = World::Current();
}

void PhysicsWorld::Unregister(Rigidbody& body) {
    if (BodyEntry* b = body._entry) {
        if (b->body) body._velocity = ToVec(b->body->getLinearVelocity());
        _impl->Unwatch(*b);
        b->rb = nullptr;
    }
    body._entry = nullptr;
    body._physics = nullptr;
    _impl->structureDirty = true;
}

Vec3 PhysicsWorld::VelocityOf(const Rigidbody& body) const {
    const BodyEntry* b = body._entry;
    return b && b->body ? ToVec(b->body->getLinearVelocity()) : body._velocity;
}

void PhysicsWorld::SetVelocityOf(Rigidbody& body, const Vec3& velocity) {
    body._velocity = velocity;
    BodyEntry* b = body._entry;
    if (b && b->body && !b->built.kinematic) {
        b->body->setLinearVelocity(Bt(velocity));
        b->body->activate(true);
    }
}

bool PhysicsWorld::IsSleeping(const Rigidbody& body) const {
    const BodyEntry* b = body._entry;
    return b && b->body && !b->built.kinematic && !b->body->isActive();
}

void PhysicsWorld::WakeUp(Rigidbody& body) {
    if (BodyEntry* b = body._entry; b && b->body) b->body->activate(true);
}

void PhysicsWorld::AdoptScene(Scene& scene) {
    _adopted = &scene;
    for (Collider* c : scene.FindObjectsOfType<Collider>())
        if (!c->_physics) Register(*c);
    for (Rigidbody* rb : scene.FindObjectsOfType<Rigidbody>())
        if (!rb->_physics) Register(*rb);
}

void PhysicsWorld::SyncTransforms() { _impl->PrepareQuery(true); }

void PhysicsWorld::Simulate(float deltaTime) {
    if (!(deltaTime > 0.0f)) return;
    const float step = fixedDeltaTime > 0.0f ? fixedDeltaTime : 1.0f / 60.0f;
    _accumulator += deltaTime;
    int steps = 0;
    // A frame of exactly one step must not miss it to rounding.
    while (_accumulator >= step * (1.0 - 1e-4) && steps < std::max(1, maxSubSteps)) {
        _impl->Step(step);
        _accumulator -= step;
        ++steps;
    }
    if (_accumulator >= step) _accumulator = 0.0; // too far behind: drop the rest, do not spiral
    if (_accumulator < 0.0) _accumulator = 0.0;
}

void PhysicsWorld::OnPhysics(World& world, float deltaTime) {
    _world = &world;
    if (_adopted != &world.ActiveScene()) AdoptScene(world.ActiveScene());
    Simulate(deltaTime);
}

void PhysicsWorld::OnSceneActivating(World& world, Scene& scene) {
    _world = &world;
    _adopted = &scene; // its colliders come in through their enable hooks
}

void PhysicsWorld::OnSceneUnloading(World& world, Scene& scene) {
    for (auto& e : _impl->colliders)
        if (e->collider && e->object->GetScene() == &scene) Unregister(*e->collider);
    for (auto& b : _impl->bodies)
        if (b->rb && b->object->GetScene() == &scene) Unregister(*b->rb);
    _impl->Flush();
    _impl->triggerPairs.clear();
    _impl->contactPairs.clear();
    _accumulator = 0.0;
}

std::uint32_t PhysicsWorld::Impl::Overlap(const Vec3& point0, const Vec3& point1, float radius,
                                          std::uint32_t layerMask, bool hitTriggers, std::vector<Collider*>* out) {
    PrepareQuery();
    const float r = std::max(radius, kMinSize);
    const Vec3 axis = point1 - point0;
    const float length = glm::length(axis);
    btCollisionShape* shape = &querySphere;
    btQuaternion turn = btQuaternion::getIdentity();
    if (length > kMinSize) {
        queryCapsule.Resize(r, length);
        shape = &queryCapsule;
        turn = shortestArcQuat(btVector3(0, 1, 0), Bt(axis / length));
    } else {
        querySphere.setUnscaledRadius(r);
    }
    queryObject.setCollisionShape(shape);
    queryObject.setWorldTransform(btTransform(turn, Bt((point0 + point1) * 0.5f)));

    struct Callback : btCollisionWorld::ContactResultCallback {
        const btCollisionObject* query = nullptr;
        std::uint32_t mask = 0, stamp = 0, layers = 0;
        bool triggers = true;
        std::vector<Collider*>* out = nullptr;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            if (!(std::uint32_t(proxy->m_collisionFilterGroup) & mask)) return false;
            const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            return triggers || !(o->getUserIndex() & kTrigger);
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                                 const btCollisionObjectWrapper* w1, int, int) override {
            if (cp.getDistance() > 0) return 0; // Bullet also reports near misses
            const btCollisionObjectWrapper* other = w0->getCollisionObject() == query ? w1 : w0;
            auto* e = static_cast<ColliderEntry*>(other->getCollisionShape()->getUserPointer());
            if (!e || !e->collider || e->stamp == stamp || BeingDestroyed(*e->collider)) return 0;
            e->stamp = stamp;
            layers |= std::uint32_t(other->getCollisionObject()->getBroadphaseHandle()->m_collisionFilterGroup);
            if (out) out->push_back(e->collider);
            return 0;
        }
    } callback;
    callback.query = &queryObject;
    callback.mask = layerMask;
    callback.stamp = ++queryStamp;
    callback.triggers = hitTriggers;
    callback.out = out;
    world.contactTest(&queryObject, callback);
    return callback.layers;
}

std::vector<Collider*> PhysicsWorld::OverlapCapsule(const Vec3& point0, const Vec3& point1, float radius,
                                                    std::uint32_t layerMask, bool hitTriggers) {
    std::vector<Collider*> found;
    _impl->Overlap(point0, point1, radius, layerMask, hitTriggers, &found);
    return found;
}

void PhysicsWorld::OverlapCapsule(const Vec3& point0, const Vec3& point1, float radius, std::vector<Collider*>& found,
                                  std::uint32_t layerMask, bool hitTriggers) {
    found.clear();
    _impl->Overlap(point0, point1, radius, layerMask, hitTriggers, &found);
}

std::uint32_t PhysicsWorld::OverlapCapsuleLayers(const Vec3& point0, const Vec3& point1, float radius,
                                                 std::uint32_t layerMask, bool hitTriggers) {
    return _impl->Overlap(point0, point1, radius, layerMask, hitTriggers, nullptr);
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const Vec3& center, float radius, std::uint32_t layerMask,
                                                   bool hitTriggers) {
    return OverlapCapsule(center, center, radius, layerMask, hitTriggers);
}

std::optional<RaycastHit> PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                std::uint32_t layerMask, bool hitTriggers) {
    const float length = glm::length(direction);
    if (!(length > 0.0f) || !(maxDistance > 0.0f)) return std::nullopt;
    _impl->PrepareQuery();
    const float reach = std::isfinite(maxDistance) ? maxDistance : 1e5f;
    const btVector3 from = Bt(origin), to = Bt(origin + direction / length * reach);

    struct Callback : btCollisionWorld::ClosestRayResultCallback {
        using ClosestRayResultCallback::ClosestRayResultCallback;
        std::uint32_t mask = 0;
        bool triggers = true;
        ColliderEntry* entry = nullptr;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            if (!(std::uint32_t(proxy->m_collisionFilterGroup) & mask)) return false;
            const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            return triggers || !(o->getUserIndex() & kTrigger);
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& hit, bool normalInWorldSpace) override {
            ColliderEntry* e = Impl::Resolve(hit.m_collisionObject, hit.m_localShapeInfo ? hit.m_localShapeInfo->m_triangleIndex : -1);
            if (!e || !e->collider || BeingDestroyed(*e->collider)) return m_closestHitFraction;
            entry = e;
            return ClosestRayResultCallback::addSingleResult(hit, normalInWorldSpace);
        }
    } callback(from, to);
    callback.mask = layerMask;
    callback.triggers = hitTriggers;
    _impl->world.rayTest(from, to, callback);
    if (!callback.hasHit() || !callback.entry) return std::nullopt;
    RaycastHit hit;
    hit.collider = callback.entry->collider;
    hit.point = ToVec(callback.m_hitPointWorld);
    hit.normal = glm::normalize(ToVec(callback.m_hitNormalWorld));
    hit.distance = float(callback.m_closestHitFraction) * reach;
    return hit;
}

} // namespace engine
