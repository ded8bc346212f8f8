// Stepping: one fixed step, from the changes code made to the callbacks of its pairs, and
// the forces and velocities that go in before it and the poses that come out after.
#include <algorithm>

#include "engine/base/Check.h"
#include "engine/physics/BoxGap.h"
#include "engine/physics/PhysicsWorldState.h"

namespace engine {

using namespace detail;

namespace {

// A capsule and a box that Bullet tested before and left with no contact points, still
// farther apart than the distance at which it keeps contacts: its test would add no point and
// leave the list empty as it is, so it is spared. (A pair's first test always runs, since it
// makes the pair's contact list, and the lists' order is the order the solver takes them in.)
bool StaysApart(const btBroadphasePair& pair) {
    const auto* o0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* o1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    const int t0 = o0->getCollisionShape()->getShapeType(), t1 = o1->getCollisionShape()->getShapeType();
    const btCollisionObject* capsule = t0 == CAPSULE_SHAPE_PROXYTYPE ? o0 : t1 == CAPSULE_SHAPE_PROXYTYPE ? o1 : nullptr;
    const btCollisionObject* box = t0 == BOX_SHAPE_PROXYTYPE ? o0 : t1 == BOX_SHAPE_PROXYTYPE ? o1 : nullptr;
    if (!capsule || !box) return false;
    thread_local btManifoldArray manifolds;
    manifolds.resize(0);
    pair.m_algorithm->getAllContactManifolds(manifolds);
    if (manifolds.size() != 1 || manifolds[0]->getNumContacts() != 0) return false;
    btVector3 a, b;
    CapsuleCore(*capsule, a, b);
    const btScalar keep = capsule->getCollisionShape()->getMargin() + box->getCollisionShape()->getMargin() +
                          manifolds[0]->getContactBreakingThreshold();
    return CoreGap(a, b, *box) >= float(keep) + kPlainBand;
}

} // namespace

void detail::NearPair(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    if (pair.m_algorithm && StaysApart(pair)) {
#ifdef PAVERUN_CHECKS
        btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
        btManifoldArray manifolds;
        pair.m_algorithm->getAllContactManifolds(manifolds);
        PAVERUN_CHECK(manifolds.size() == 1 && manifolds[0]->getNumContacts() == 0,
                      "a pair spared its test as apart gets no contact from it");
#endif
        return;
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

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
        // A body that may not turn and does not turn gets no gyroscopic term (it would be
        // zero), so Bullet is spared working it out; any other keeps Bullet's default.
        const bool still = body.getAngularFactor().isZero() && body.getAngularVelocity().isZero();
        const int gyro = BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY;
        body.setFlags(still ? body.getFlags() & ~gyro : body.getFlags() | gyro);
        b.velocityBefore = ToVec(body.getLinearVelocity());
        b.wasActive = body.isActive();
    }
}

void PhysicsWorld::Impl::WriteBack() {
    for (auto& ptr : bodies) {
        BodyEntry& b = *ptr;
        if (!b.rb || !b.body || b.built.kinematic) continue;
        if (!b.wasActive && !b.body->isActive()) continue;
        const btTransform t = b.body->getWorldTransform() * b.offsetInverse;
        b.transform->SetPositionAndRotation(ToVec(t.getOrigin()), ToQuat(t.getRotation()));
        b.version = b.transform->Version();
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
    // Taken from the spares, not shared: a handler may step again.
    std::vector<PairEvent> exits = std::move(spareExits), enters = std::move(spareEnters);
    exits.clear();
    enters.clear();
    CollectPairs(exits, enters);
    if (!exits.empty() || !enters.empty()) {
        dispatching = true;
        Dispatch(exits);
        Dispatch(enters);
        dispatching = false;
    }
    exits.clear();
    enters.clear();
    spareExits = std::move(exits);
    spareEnters = std::move(enters);
    Flush();
}

} // namespace engine
