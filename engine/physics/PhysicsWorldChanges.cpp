// Following what code changed: the transform watches that report moves and layer changes,
// the polls that take them in (each step, and the lighter one before each query), and the
// moves and teleports they hand to Bullet.
#include <algorithm>

#include "engine/physics/PhysicsWorldState.h"

namespace engine {

using namespace detail;

namespace {

// Static colliders still for this many steps are polled once per step, not by every query.
constexpr std::uint64_t kHotSteps = 60;

} // namespace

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

} // namespace engine
