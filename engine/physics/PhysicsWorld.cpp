/*
 * Ties components to the entries that stand for them in the simulation. Registering creates an
 * entry and points the component at it; unregistering cuts both links but leaves the entry in its
 * list, so loops over the lists skip entries whose component pointer is null. Setters and
 * registration mostly just mark what changed, for the state object to take in later. Each frame
 * OnPhysics first adopts the active scene if it is a new one, then Simulate turns the frame time
 * into fixed steps.
 */
#include "engine/physics/PhysicsWorld.h"

// The public side of the physics world: registration of colliders and bodies, gravity and the
// layer matrix, velocities, the fixed-step clock and the world system hooks. The state it
// keeps is in PhysicsWorldState.h; building, change tracking, stepping, events and queries
// each have their own file.

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/base/Text.h"
#include "engine/physics/PhysicsWorldState.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"

namespace engine {

using namespace detail;

PhysicsWorld::PhysicsWorld() {
    _layerMasks.fill(kAllLayers);
    _impl = std::make_unique<Impl>(*this);
}

// Components can outlive the world, so their back pointers are cleared first; otherwise a later
// disable or destructor would call into a dead object.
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
    // `_world` is compared before it is used, so a world that is no longer the current one is not
    // touched.
    if (_world && World::Current() == _world) _world->RemoveSystem(this);
    // `_impl` is the first member declared and would be destroyed last; resetting it here ends the
    // state while the other members still exist.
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
    if (!Layers::IsValid(layerA) || !Layers::IsValid(layerB)) {
        Log::Error(Cat("PhysicsWorld::SetLayerCollision: layers must lie in 0..", Layers::kMax));
        return;
    }
    // Called for both orders to keep the matrix symmetric: for layers 3 and 5 it changes bit 5 of
    // mask 3 and bit 3 of mask 5. GetLayerCollision relies on this and reads one side only.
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
    if (!Layers::IsValid(layerA) || !Layers::IsValid(layerB)) return false;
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
    // The entry lives on the heap, so this raw pointer stays valid when the list grows and moves
    // its unique_ptrs.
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
        // Saves the last simulated velocity in the component, since VelocityOf falls back to that
        // field once the entry is gone.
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
    // A kinematic body, or one not built yet, only has the stored value changed.
    if (b && b->body && !b->built.kinematic) {
        b->body->setLinearVelocity(Bt(velocity));
        // Setting a velocity does not wake a sleeping Bullet body, so it would stay put without
        // this.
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
    // Catches components that were enabled while no physics world was there to register them; the
    // `_physics` test keeps the others from getting a second entry.
    for (Collider* c : scene.FindObjectsOfType<Collider>())
        if (!c->_physics) Register(*c);
    for (Rigidbody* rb : scene.FindObjectsOfType<Rigidbody>())
        if (!rb->_physics) Register(*rb);
}

void PhysicsWorld::SyncTransforms() { _impl->PrepareQuery(true); }

void PhysicsWorld::Simulate(float deltaTime) {
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // times.
    if (!(deltaTime > 0.0f)) return;
    const float step = fixedDeltaTime > 0.0f ? fixedDeltaTime : 1.0f / 60.0f;
    _accumulator += deltaTime;
    // With a step of 1/60 s and at most 4 steps, a 0.04 s frame runs two and carries about 0.007 s
    // over; a 0.1 s frame is worth six, runs four and loses the rest.
    int steps = 0;
    // A frame of exactly one step must not miss it to rounding.
    while (_accumulator >= step * (1.0 - 1e-4) && steps < std::max(1, maxSubSteps)) {
        _impl->Step(step);
        _accumulator -= step;
        ++steps;
    }
    if (_accumulator >= step) _accumulator = 0.0; // too far behind: drop the rest, do not spiral
    // The rounding tolerance can let a step run on slightly too little time, which leaves a tiny
    // negative remainder.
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
    // Unregister only clears pointers and never erases from the list, so calling it inside this
    // loop is valid.
    for (auto& e : _impl->colliders)
        if (e->collider && e->object->GetScene() == &scene) Unregister(*e->collider);
    for (auto& b : _impl->bodies)
        if (b->rb && b->object->GetScene() == &scene) Unregister(*b->rb);
    _impl->Flush();
    // Pairs remembered from the last step are forgotten and leftover time is dropped, so the next
    // step neither compares against the old scene's contacts nor inherits its time.
    _impl->triggerPairs.clear();
    _impl->contactPairs.clear();
    _accumulator = 0.0;
}

} // namespace engine
