// Stepping: one fixed step, from the changes code made to the callbacks of its pairs, and
// the forces and velocities that go in before it and the poses that come out after.
#include <algorithm>

#include "engine/physics/PhysicsWorldState.h"

namespace engine {

using namespace detail;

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
