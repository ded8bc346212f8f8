// Events: the trigger and contact pairs of a step compared with those of the step before,
// and the enter and exit callbacks they give, made on the main thread after the step.
#include <algorithm>
#include <limits>

#include "engine/physics/PhysicsWorldState.h"

namespace engine {

using namespace detail;

namespace {

std::uint64_t PairKey(const ColliderEntry& a, const ColliderEntry& b) {
    return (std::uint64_t(a.serial) << 32) | b.serial;
}

bool ContainsKey(const std::vector<PairRecord>& sorted, std::uint64_t key) {
    auto it = std::lower_bound(sorted.begin(), sorted.end(), key,
                               [](const PairRecord& r, std::uint64_t k) { return r.key < k; });
    return it != sorted.end() && it->key == key;
}

} // namespace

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
            touches.push_back(Touch{PairKey(*a, *b), std::uint32_t(touches.size()), a, b, &cp, !swap});
        }
    }
    // By pair, and within a pair as Bullet listed the points (a stable sort, without the
    // buffer one takes).
    std::sort(touches.begin(), touches.end(),
              [](const Touch& x, const Touch& y) { return x.key != y.key ? x.key < y.key : x.order < y.order; });

    std::vector<PairRecord> nowTrigger = std::move(spareTriggerPairs), nowContact = std::move(spareContactPairs);
    nowTrigger.clear();
    nowContact.clear();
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
    std::swap(triggerPairs, nowTrigger);
    std::swap(contactPairs, nowContact);
    spareTriggerPairs = std::move(nowTrigger);
    spareContactPairs = std::move(nowContact);
    spareTriggerPairs.clear();
    spareContactPairs.clear();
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

} // namespace engine
