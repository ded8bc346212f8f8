// Queries: overlaps of a capsule or sphere and raycasts against the current state, with one
// shape and one Bullet object reused from query to query.
#include <algorithm>
#include <cmath>

#include "engine/physics/PhysicsWorldState.h"

namespace engine {

using namespace detail;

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
            const auto group = std::uint32_t(proxy->m_collisionFilterGroup);
            if (!(group & mask)) return false;
            // Asked for the layers alone: a collider whose layer is found already cannot add
            // to the answer, so its shape test is spared.
            if (!out && !(group & ~layers)) return false;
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
