// Building: the Bullet shapes, collision objects and rigid bodies made from the entries, and
// the flush that brings in what arrived, left or went dirty since the last one.
#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorldState.h"
#include "engine/physics/SphereCollider.h"

namespace engine {
namespace detail {

// Builds the value that says which shape a collider needs, so two keys can be compared instead of
// two shapes: RebuildCollider keeps a shape while its key and scale stay the same, and Poll marks
// a collider dirty when its key differs. The casts rely on ShapeType matching the concrete class.
// Fields a kind does not use keep their defaults and so never make two keys of that kind differ.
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
        // MakeShape indexes the scale with this axis, so it has to stay within 0 to 2; a direction
        // of 5 becomes 2.
        k.axis = std::clamp(cap.direction(), 0, 2);
        break;
    }
    case Collider::Shape::ConvexMesh: {
        const auto& mc = static_cast<const MeshCollider&>(c);
        // The version and the hull source stand in for the points, which would be costly to
        // compare one by one.
        k.pointsVersion = mc.PointsVersion();
        k.mesh = mc.HullSource();
        break;
    }
    }
    return k;
}

} // namespace detail

using namespace detail;

namespace {

// Bullet damps by (1 - d)^step; choose d so that one step shrinks by 1 / (1 + drag * step).
btScalar DampingFor(float drag, float step) {
    // Written as negated comparisons so that NaN also ends up here and gives no damping.
    if (!(drag > 0.0f) || !(step > 0.0f)) return 0;
    // With drag 1 and step 0.02 one step should leave 1 / 1.02 = 0.980 of the velocity; d = 1 -
    // 0.980^50, about 0.63, and Bullet's (1 - 0.63)^0.02 gives 0.980 back.
    return btScalar(std::clamp(1.0 - std::pow(1.0 / (1.0 + double(drag) * step), 1.0 / step), 0.0, 1.0));
}

} // namespace

// Makes the shape at its scaled size but without its center, which the callers apply through
// Offset. Rounded shapes and boxes take the absolute scale, since mirroring does not change them;
// hull points take the signed one. Returns null when a mesh collider has no points.
std::unique_ptr<btCollisionShape> PhysicsWorld::Impl::MakeShape(ColliderEntry& e, const ShapeKey& k, const Vec3& scale) {
    const Vec3 s = glm::abs(scale);
    switch (k.kind) {
    case Collider::Shape::Box: {
        // Size (2, 1, 0) at scale (1, -2, 1) gives half extents (1, 1, kMinSize): a flat box keeps
        // a little thickness.
        const Vec3 half = glm::max(glm::abs(k.dims) * s * 0.5f, Vec3(kMinSize));
        auto box = std::make_unique<btBoxShape>(Bt(half));
        // The margin lies inside a box; thin boxes need a thinner one.
        box->setMargin(std::min(0.04f, 0.5f * std::min({half.x, half.y, half.z})));
        return box;
    }
    case Collider::Shape::Sphere:
        // A sphere cannot stretch, so the largest axis scale wins: radius 0.5 at scale (1, 3, 2)
        // becomes 1.5.
        return std::make_unique<btSphereShape>(std::max(std::abs(k.dims.x) * std::max({s.x, s.y, s.z}), kMinSize));
    case Collider::Shape::Capsule: {
        const int a = k.axis;
        // The radius follows the larger scale of the two axes across the capsule; for a = 1 those
        // are z and x.
        const float r = std::max(std::abs(k.dims.x) * std::max(s[(a + 1) % 3], s[(a + 2) % 3]), kMinSize);
        // Height 2 and radius 0.5 leave 1 between the cap centers; a height below twice the radius
        // leaves 0, which is a sphere.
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
        // Equal points must be neighbours, because std::unique only drops adjacent duplicates.
        std::sort(scaled.begin(), scaled.end(), [](const Vec3& x, const Vec3& y) {
            return x.x != y.x ? x.x < y.x : x.y != y.y ? x.y < y.y : x.z < y.z;
        });
        scaled.erase(std::unique(scaled.begin(), scaled.end()), scaled.end());
        auto hull = std::make_unique<btConvexHullShape>();
        // Passing false puts off the bounding box, which is then computed once after the last
        // point.
        for (const Vec3& p : scaled) hull->addPoint(Bt(p), false);
        hull->recalcLocalAabb();
        // Up to eight points, such as the corners of a box, are kept as they are.
        if (scaled.size() > 8) hull->optimizeConvexHull();
        // The margin grows a hull outward; keep it small so the hull stays near the mesh.
        hull->setMargin(0.01f);
        // The cached box was computed with the previous margin and must be taken again.
        hull->recalcLocalAabb();
        return hull;
    }
    }
    return nullptr;
}

// Takes the collider out of the world, refreshes its shape and the state Poll compares against,
// then gives it one of two homes: a part of the rigid body on its own object, or a collision
// object of its own. The entry must still have its collider. Flush runs this for all dirty
// colliders before it rebuilds any body, so bodies marked here are rebuilt in the same flush.
void PhysicsWorld::Impl::RebuildCollider(ColliderEntry& e) {
    Collider& c = *e.collider;
    // The world holds a plain pointer to the object, so it is removed there before it is freed.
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
    // A change of layer, trigger flag or parent alone keeps the existing shape.
    if (!e.shape || key != e.key || scale != e.scale) {
        // The old body or its compound may still point at this shape, so it is parked until Flush
        // has rebuilt the bodies.
        if (e.shape) graveyard.push_back(std::move(e.shape));
        e.shape = MakeShape(e, key, scale);
        // Resolve and the overlap callback find their way from a Bullet shape back to the entry
        // through this pointer.
        if (e.shape) e.shape->setUserPointer(&e);
    }
    e.key = key;
    e.scale = scale;
    e.trigger = c.isTrigger();
    e.layer = e.object->Layer();
    e.parent = e.transform->Parent();
    e.version = e.transform->Version();
    e.dirty = false;
    // A hull taken from a mesh can change without a setter being called, so these entries are
    // listed for every full poll to check; the flag keeps an entry from being listed twice.
    if (key.kind == Collider::Shape::ConvexMesh && static_cast<const MeshCollider&>(c).Points().empty() &&
        !e.meshHull) {
        e.meshHull = true;
        meshHulls.push_back(&e);
    }

    // The rigid body it moves with: its own object's, else the nearest ancestor's.
    BodyEntry* mover = nullptr;
    e.mover = nullptr;
    // The walk starts at the collider's own transform and passes over a Rigidbody that has no
    // entry.
    for (const Transform* t = e.transform; t && !mover; t = t->Parent())
        if (Rigidbody* rb = t->gameObject().GetComponent<Rigidbody>(); rb && rb->_entry) {
            mover = rb->_entry;
            e.mover = &t->gameObject();
        }
    // Without a shape there is nothing to put in the world, but the mover and the recorded state
    // above are already up to date.
    if (!e.shape) return;
    // Only a solid collider on the body's own object joins its shape. Triggers and colliders on
    // child objects follow the body as separate objects.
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
    // The center is scaled before it is rotated: center (0, 1, 0) at scale 2 lies 2 units along
    // the object's own up axis.
    own->setWorldTransform(PoseOf(*e.transform) * Offset(e.key.center * e.scale));
    own->setUserPointer(&e);
    own->setUserIndex((mover ? kMobile : 0) | (e.trigger ? kTrigger : 0));
    // A follower carries the slot of the object it moves with, the same number RebuildBody gives
    // the body.
    own->setUserIndex2(int(e.mover ? e.mover->SlotIndex() : e.object->SlotIndex()));
    // The group is a single bit, so layer 3 becomes 8; the queries test their layer mask against
    // it.
    world.addCollisionObject(own.get(), int(1u << e.layer), int(owner._layerMasks[e.layer]));
    // Still colliders sleep so the world skips them; followers stay awake to track their body.
    own->forceActivationState(mover ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    e.own = std::move(own);
    // A new object counts as just moved, so queries watch it closely for the next steps.
    e.lastMove = stepCount;
    MakeHot(e);
}

// Sets what can change on a live body without rebuilding it. The kinematic flag must match the one
// the body was built with, as the collision flags are not touched here; Poll marks the body dirty
// when that flag changes.
void PhysicsWorld::Impl::ApplyParams(BodyEntry& b, const BodyParams& p) {
    btRigidBody& body = *b.body;
    if (!p.kinematic) {
        const float m = std::max(p.mass, kMinSize);
        btVector3 inertia(0, 0, 0);
        body.getCollisionShape()->calculateLocalInertia(m, inertia);
        body.setMassProps(m, inertia);
        body.updateInertiaTensor();
    }
    // The body opts out of world gravity, so it gets its own here. This comes after the mass,
    // because Bullet stores gravity as a force computed from the mass.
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

// Replaces the Bullet body with one made from the current solids and fields. A body that already
// existed keeps its linear and angular velocity; a first build starts from the component's
// velocity without spin.
void PhysicsWorld::Impl::RebuildBody(BodyEntry& b) {
    Rigidbody& rb = *b.rb;
    btVector3 linear = Bt(rb._velocity), angular(0, 0, 0);
    if (b.body) {
        linear = b.body->getLinearVelocity();
        angular = b.body->getAngularVelocity();
        // The old body goes before its compound, which it still points at.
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
        // Bullet turns a body about its origin, so the body sits at the collider's center and the
        // offset relates it to the object: center (0, 0.5, 0) at scale 2 gives an offset of (0, 1,
        // 0).
        b.offset = Offset(solids[0]->key.center * solids[0]->scale);
    } else if (solids.size() > 1) {
        compound = std::make_unique<btCompoundShape>(false, int(solids.size()));
        // The compound only points at the shapes; the collider entries own them.
        for (ColliderEntry* e : solids) compound->addChildShape(Offset(e->key.center * e->scale), e->shape.get());
        shape = compound.get();
    }
    const bool empty = solids.empty();

    const BodyParams p = ParamsOf(rb);
    const float mass = p.kinematic ? 0.0f : std::max(p.mass, kMinSize);
    btVector3 inertia(0, 0, 0);
    if (mass > 0) shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    b.offsetInverse = b.offset.inverse();
    info.m_startWorldTransform = PoseOf(*b.transform) * b.offset;
    auto body = std::make_unique<btRigidBody>(info);
    // Bullet marks a body of zero mass as static, so that flag is swapped for the kinematic one.
    if (p.kinematic)
        body->setCollisionFlags((body->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                btCollisionObject::CF_KINEMATIC_OBJECT);
    // Set before the body is added, since adding it would otherwise give it the world's gravity.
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
    // While callbacks are being dispatched nothing is rebuilt; the flag stays set, so a later
    // flush takes the changes in.
    if (!structureDirty || dispatching) return;
    structureDirty = false;
    // Bodies that left or arrived: the colliders on and below them change home. One pass over
    // the colliders finds those of every such body.
    std::vector<const GameObject*> leftObjects;
    std::vector<const Transform*> arrived;
    for (auto& b : bodies) {
        if (!b->rb) {
            leftObjects.push_back(b->object);
            b->solids.clear();
            if (b->body) world.removeRigidBody(b->body.get());
        } else if (b->fresh) {
            arrived.push_back(b->transform);
        }
    }
    if (!leftObjects.empty() || !arrived.empty()) {
        std::sort(leftObjects.begin(), leftObjects.end());
        std::sort(arrived.begin(), arrived.end());
        // True when the transform or one of its ancestors has a newly arrived body.
        const auto below = [&](const Transform* t) {
            for (; t; t = t->Parent())
                if (std::binary_search(arrived.begin(), arrived.end(), t)) return true;
            return false;
        };
        for (auto& e : colliders) {
            if (!e->collider) continue;
            // A body that left stays listed (without its component) until the end of this flush.
            if ((e->body && !e->body->rb) ||
                (e->mover && std::binary_search(leftObjects.begin(), leftObjects.end(), e->mover))) {
                // Cleared so that RebuildCollider does not reach into the body that left.
                e->body = nullptr;
                e->dirty = true;
            }
            // An arrived body may now be the nearest one above this collider.
            if (!arrived.empty() && below(e->transform)) e->dirty = true;
        }
    }
    // Colliders that left are detached from the world and from their bodies while their entries
    // still exist.
    for (auto& e : colliders) {
        if (e->collider) continue;
        if (e->own) world.removeCollisionObject(e->own.get());
        if (e->body) {
            std::erase(e->body->solids, e.get());
            if (e->body->rb) MarkDirty(*e->body);
        }
    }
    // Colliders go first because they hand their shapes to the bodies; each dirty body is then
    // rebuilt once with its full list.
    for (auto& e : colliders)
        if (e->collider && e->dirty) RebuildCollider(*e);
    for (auto& b : bodies)
        if (b->rb && b->dirty) RebuildBody(*b);
    const auto gone = [](const ColliderEntry* e) { return !e->collider; };
    // These lists hold plain pointers, so they are pruned before the entries are freed below.
    std::erase_if(movedColliders, gone);
    std::erase_if(touched, gone);
    std::erase_if(hotColliders, gone);
    std::erase_if(meshHulls, gone);
    std::erase_if(movedBodies, [](const BodyEntry* b) { return !b->rb; });
    // Dead bodies own compounds that hold the shapes of dead colliders: bodies go first.
    std::erase_if(bodies, [](const std::unique_ptr<BodyEntry>& b) { return !b->rb; });
    std::erase_if(colliders, [](const std::unique_ptr<ColliderEntry>& e) { return !e->collider; });
    // No body uses the replaced shapes any more, so they can go.
    graveyard.clear();
    structureDirty = false;
}

} // namespace engine
