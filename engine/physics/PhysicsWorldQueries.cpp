// Queries: overlaps of a capsule or sphere and raycasts against the current state, with one
// shape and one Bullet object reused from query to query.
#include <algorithm>
#include <cmath>

#include "engine/physics/PhysicsWorldState.h"
#include "engine/base/Check.h"
#include "engine/physics/BoxGap.h"

namespace engine {

using namespace detail;


// Places the shared query shape, lets Bullet test it against the world and returns the group bits
// of the layers found. With a list in out, each collider found is added once; with null, only the
// layers matter and the search can skip more. The query object, its shapes and the stamp are
// reused, so one query must finish before the next begins.
std::uint32_t PhysicsWorld::Impl::Overlap(const Vec3& point0, const Vec3& point1, float radius,
                                          std::uint32_t layerMask, bool hitTriggers, std::vector<Collider*>* out) {
    PrepareQuery();
    const float r = std::max(radius, kMinSize);
    const Vec3 axis = point1 - point0;
    const float length = glm::length(axis);
    btCollisionShape* shape = &querySphere;
    btQuaternion turn = btQuaternion::getIdentity();
    // Ends that nearly coincide make a sphere, which also keeps the division by length below away
    // from zero.
    if (length > kMinSize) {
        queryCapsule.Resize(r, length);
        shape = &queryCapsule;
        // The capsule stands along Y, so it is turned from there onto the axis.
        turn = shortestArcQuat(btVector3(0, 1, 0), Bt(axis / length));
    } else {
        querySphere.setUnscaledRadius(r);
    }
    queryObject.setCollisionShape(shape);
    queryObject.setWorldTransform(btTransform(turn, Bt((point0 + point1) * 0.5f)));

    // needsCollision filters objects and settles plain box cases itself; what it lets through gets
    // Bullet's shape test and comes back through addSingleResult. Both ways end in Take.
    struct Callback : btCollisionWorld::ContactResultCallback {
        const btCollisionObject* query = nullptr;
        btVector3 core0, core1; // the query shape's core: a segment (a point for a sphere)
        btScalar margin = 0;    // the query shape's radius
        std::uint32_t mask = 0, stamp = 0;
        // Mutable because needsCollision is const, yet records the boxes it settles.
        mutable std::uint32_t layers = 0;
        bool triggers = true;
        std::vector<Collider*>* out = nullptr;

        bool needsCollision(btBroadphaseProxy* proxy) const override {
            const auto group = std::uint32_t(proxy->m_collisionFilterGroup);
            // Only the object's own layer counts here, not the layer mask it collides with. A body
            // without colliders has group 0 and is always turned away.
            if (!(group & mask)) return false;
            // Asked for the layers alone: a collider whose layer is found already cannot add
            // to the answer, so its shape test is spared.
            if (!out && !(group & ~layers)) return false;
            const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (!triggers && (o->getUserIndex() & kTrigger)) return false;
            // Applies only when the object's whole shape is a box; a box inside a compound goes
            // through Bullet's test.
            if (o->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE) {
                switch (BoxAnswer(*o)) {
                // The hit is recorded already, so false here only spares Bullet's shape test.
                case Plain::Meets: Take(*o); return false;
                case Plain::Misses: return false;
                case Plain::Unsure: break;
                }
            }
            return true;
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                                 const btCollisionObjectWrapper* w1, int, int) override {
            if (cp.getDistance() > 0) return 0; // Bullet also reports near misses
            // The query object may be on either side of the pair.
            const btCollisionObjectWrapper* other = w0->getCollisionObject() == query ? w1 : w0;
            // In a compound the wrapper's shape is the child, which leads to the collider; the
            // object's own shape would be the compound.
            Take(*other->getCollisionObject(), other->getCollisionShape());
            return 0;
        }

        void Take(const btCollisionObject& o, const btCollisionShape* shape = nullptr) const {
            auto* e = static_cast<ColliderEntry*>((shape ? shape : o.getCollisionShape())->getUserPointer());
            // One collider can give several contact points, and the stamp lets only the first of
            // them count. Colliders being destroyed are left out.
            if (!e || !e->collider || e->stamp == stamp || BeingDestroyed(*e->collider)) return;
            e->stamp = stamp;
            layers |= std::uint32_t(o.getBroadphaseHandle()->m_collisionFilterGroup);
            if (out) out->push_back(e->collider);
        }

        // Bullet's test of a box works on the cores (the segment, the box shrunk by its margin)
        // and finds them touching when the cores come within both margins. Where the exact
        // distance of the cores is well clear of that reach either way, Bullet's answer is
        // plain and its iterations are spared; near the reach Bullet itself decides, so the
        // answer is always Bullet's.
        enum class Plain { Meets, Misses, Unsure };
        Plain BoxAnswer(const btCollisionObject& o) const {
            const float gap = CoreGap(core0, core1, o);
            // With a query radius of 0.5 and a box margin of 0.04 the reach is 0.54; only gaps
            // within kPlainBand of that are left to Bullet.
            const float reach = float(margin + o.getCollisionShape()->getMargin());
            const Plain answer = gap <= reach - kPlainBand ? Plain::Meets : gap >= reach + kPlainBand ? Plain::Misses : Plain::Unsure;
            PAVERUN_CHECK(answer == Plain::Unsure || (answer == Plain::Meets) == BulletMeets(o),
                          "a box's plain answer to a query is Bullet's own");
            return answer;
        }
#ifdef PAVERUN_CHECKS
        // Needed only for the cross-check in BoxAnswer, which runs Bullet's pair test on the same
        // two objects.
        btCollisionWorld* world = nullptr;
        bool BulletMeets(const btCollisionObject& o) const {
            struct Meets : btCollisionWorld::ContactResultCallback {
                bool found = false;
                btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                                         const btCollisionObjectWrapper*, int, int) override {
                    found |= cp.getDistance() <= 0;
                    return 0;
                }
            } meets;
            world->contactPairTest(const_cast<btCollisionObject*>(query), const_cast<btCollisionObject*>(&o), meets);
            return meets.found;
        }
#endif
    } callback;
    const btTransform& pose = queryObject.getWorldTransform();
    // Column 1 is the capsule's Y axis in the world. For ends (0, 0, 0) and (0, 2, 0) the core
    // runs from y = 0 to y = 2; for a sphere half is zero and both core points are the center.
    const btVector3 half = pose.getBasis().getColumn(1) * btScalar(shape == &queryCapsule ? 0.5f * length : 0.0f);
    callback.core0 = pose.getOrigin() - half;
    callback.core1 = pose.getOrigin() + half;
    callback.margin = r;
#ifdef PAVERUN_CHECKS
    callback.world = &world;
#endif
    callback.query = &queryObject;
    callback.mask = layerMask;
    // A new stamp outdates the marks of earlier queries without a pass over the colliders to clear
    // them.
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

// Replaces the contents of the caller's list, so a list reused from call to call can keep its
// storage.
void PhysicsWorld::OverlapCapsule(const Vec3& point0, const Vec3& point1, float radius, std::vector<Collider*>& found,
                                  std::uint32_t layerMask, bool hitTriggers) {
    found.clear();
    _impl->Overlap(point0, point1, radius, layerMask, hitTriggers, &found);
}

std::uint32_t PhysicsWorld::OverlapCapsuleLayers(const Vec3& point0, const Vec3& point1, float radius,
                                                 std::uint32_t layerMask, bool hitTriggers) {
    // Passing no list lets the callback skip objects whose layer has been found already.
    return _impl->Overlap(point0, point1, radius, layerMask, hitTriggers, nullptr);
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const Vec3& center, float radius, std::uint32_t layerMask,
                                                   bool hitTriggers) {
    // Two equal ends have length 0, which Overlap treats as a sphere.
    return OverlapCapsule(center, center, radius, layerMask, hitTriggers);
}

// Finds the closest collider along the ray. The direction is normalized here, so its length does
// not affect the distance.
std::optional<RaycastHit> PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                std::uint32_t layerMask, bool hitTriggers) {
    const float length = glm::length(direction);
    // A zero direction or a distance that is not positive gives no hit; the negated form catches
    // NaN as well.
    if (!(length > 0.0f) || !(maxDistance > 0.0f)) return std::nullopt;
    _impl->PrepareQuery();
    // Bullet needs a finite end point, so an infinite distance is cut to 1e5.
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
            // For a compound the triangle index holds the child's index, which picks the collider;
            // -1 means there is no child.
            ColliderEntry* e = Impl::Resolve(hit.m_collisionObject, hit.m_localShapeInfo ? hit.m_localShapeInfo->m_triangleIndex : -1);
            // Returning the present closest fraction leaves the ray's length as it was, so a
            // collider behind this one can still be found.
            if (!e || !e->collider || BeingDestroyed(*e->collider)) return m_closestHitFraction;
            // Bullet reports only hits nearer than the closest so far, so the last entry stored
            // belongs to the closest hit.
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
    // The fraction is relative to the ray actually cast: 0.25 of a reach of 40 is a distance of
    // 10.
    hit.distance = float(callback.m_closestHitFraction) * reach;
    return hit;
}

} // namespace engine
