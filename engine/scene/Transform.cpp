/*
 * Keeps the parent-child tree of scene objects and derives world poses from local ones on demand.
 * A change of a local value or of the parent ends in MarkDirty, which stamps the transform and
 * marks its subtree stale; LocalToWorldMatrix rebuilds a stale matrix when it is next read,
 * parents first. A child is owned by its parent's list and a root by its scene's, so a move takes
 * the object out with Detach, hands it to the new owner, and only then refreshes the pose, scene
 * and active state.
 */
#include "engine/scene/Transform.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/base/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Hierarchy.h"
#include "engine/scene/Scene.h"

namespace engine {

Transform::~Transform() = default;

Transform* Transform::GetChild(std::size_t index) const {
    return index < _children.size() ? &_children[index]->transform() : nullptr;
}

// Searches the owning list, so the cost grows with the number of siblings. A parent that does not
// list this object gives -1, which SetSiblingIndex takes as a reason to do nothing; an object with
// neither parent nor scene gives 0.
int Transform::GetSiblingIndex() const {
    if (_parent) {
        const auto& siblings = _parent->_children;
        for (std::size_t i = 0; i < siblings.size(); ++i)
            if (siblings[i].get() == &_owner) return int(i);
        return -1;
    }
    if (Scene* scene = _owner.GetScene())
        for (std::size_t i = 0; i < scene->RootCount(); ++i)
            if (scene->GetRoot(i) == &_owner) return int(i);
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    const int current = GetSiblingIndex();
    if (current < 0) return;
    auto move = [&](std::vector<std::unique_ptr<GameObject>>& list) {
        const int last = int(list.size()) - 1;
        // The target is the place after removal: in A B C D, moving A to 2 leaves B C D and then
        // gives B C A D. Out-of-range values go to the nearest end, so -5 means first.
        const int target = std::clamp(index, 0, last);
        if (target == current) return;
        // Ownership is taken out before the erase, which would otherwise delete the object.
        auto self = std::move(list[current]);
        list.erase(list.begin() + current);
        list.insert(list.begin() + target, std::move(self));
    };
    if (_parent) {
        move(_parent->_children);
        NoteSubtreeChanged(&_parent->_owner);
    } else if (Scene* scene = _owner.GetScene()) move(scene->_roots);
}

// The huge index is clamped to the last place, so the length of the list need not be known here.
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

// An empty path gives this transform itself, and inactive children match too. There is no
// backtracking: with two children named "Panel", only the first is searched for "Button".
Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (const auto& child : current->_children)
            if (child->Name() == part) {
                next = &child->transform();
                break;
            }
        if (!next) return nullptr;
        current = next;
        // Without this stop, npos + 1 would wrap to 0, nothing would be removed from the path, and
        // the same name would be sought again one level down.
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Transform*>(current);
}

// A transform counts as a child of itself, which lets SetParent refuse both itself and its
// descendants with one test.
bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->_parent)
        if (t == &ancestor) return true;
    return false;
}

Transform& Transform::Root() {
    Transform* t = this;
    while (t->_parent) t = t->_parent;
    return *t;
}

std::unique_ptr<GameObject> Transform::Detach() {
    if (_parent) NoteSubtreeChanged(&_parent->_owner);
    if (_parent) {
        auto& siblings = _parent->_children;
        for (auto it = siblings.begin(); it != siblings.end(); ++it)
            if (it->get() == &_owner) {
                auto self = std::move(*it);
                siblings.erase(it);
                // SetParent tells a root from a child by this pointer once the move is made, so it
                // must not keep the old parent.
                _parent = nullptr;
                return self;
            }
        return nullptr;
    }
    if (Scene* scene = _owner.GetScene()) return scene->DetachRoot(_owner);
    return nullptr;
}

// Only links the child in; the caller must still mark it dirty and set its scene and active state.
// A negative index, or one at or past the end, appends.
void Transform::AttachChild(std::unique_ptr<GameObject> child, int index) {
    NoteSubtreeChanged(&_owner);
    child->transform()._parent = this;
    // The child may bring listeners from a tree built apart. Its new ancestors must know, or
    // SpreadDirty could stop above them and leave them untold.
    if (child->transform()._listenerBelow) NoteListenerBelow();
    if (index < 0 || index >= int(_children.size())) _children.push_back(std::move(child));
    else _children.insert(_children.begin() + index, std::move(child));
}

GameObject& Transform::AdoptChild(std::unique_ptr<GameObject> child) {
    GameObject& raw = *child;
    AttachChild(std::move(child));
    raw.transform().MarkDirty();
    Scene* scene = _owner.GetScene();
    raw.SetSceneRecursive(scene);
    raw.RefreshActive(_owner.ActiveInHierarchy());
    if (scene && scene->IsLive()) scene->ObjectBecameLive(raw);
    return raw;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == _parent) return;
    if (parent && parent->IsChildOf(*this)) {
        Log::Error("Transform: cannot put \"" + _owner.Name() + "\" under its own descendant \"" +
                   parent->gameObject().Name() + "\"");
        return;
    }
    // Read before Detach, because these values depend on the old parent chain.
    const Vec3 worldPos = Position();
    const Quat worldRot = Rotation();
    const Vec3 worldScale = LossyScale();

    Scene* oldScene = _owner.GetScene();
    std::unique_ptr<GameObject> self = Detach();
    if (!self) return; // not owned by anything we know: nothing to move
    Scene* newScene = parent ? parent->gameObject().GetScene() : oldScene;
    if (parent) parent->AttachChild(std::move(self));
    else if (newScene) newScene->AttachRoot(std::move(self));

    if (worldPositionStays) {
        if (_parent) {
            // With an unrotated parent at x = 10 and scale 2, world x = 14 becomes local x = 2.
            _localPosition = _parent->InverseTransformPoint(worldPos);
            _localRotation = glm::normalize(glm::inverse(_parent->Rotation()) * worldRot);
            const Vec3 ps = _parent->LossyScale();
            // An axis on which the parent's scale is 0 gets 0 instead of a division by zero.
            _localScale = Vec3(ps.x != 0 ? worldScale.x / ps.x : 0, ps.y != 0 ? worldScale.y / ps.y : 0,
                               ps.z != 0 ? worldScale.z / ps.z : 0);
        } else {
            _localPosition = worldPos;
            _localRotation = worldRot;
            _localScale = worldScale;
        }
    }
    // Needed even when the local values were left alone: the cached matrix still reflects the old
    // parent, and a clean child under a dirty parent would break the rule SpreadDirty relies on.
    MarkDirty();
    if (newScene != oldScene) {
        _owner.SetSceneRecursive(newScene);
        if (newScene && newScene->IsLive()) newScene->ObjectBecameLive(_owner);
    }
    _owner.RefreshActive(_parent ? _parent->gameObject().ActiveInHierarchy() : true);
}

void Transform::SetLocalPosition(const Vec3& p) {
    _localPosition = p;
    MarkDirty();
}
void Transform::SetLocalRotation(const Quat& q) {
    _localRotation = q;
    MarkDirty();
}
void Transform::SetLocalScale(const Vec3& s) {
    _localScale = s;
    MarkDirty();
}

namespace {
// One counter per thread: a world and its transforms live on the thread that steps them, and
// a plain increment costs far less than a locked one on every bone of every racer each frame.
thread_local std::uint64_t t_lastStamp = 0;
}

void Transform::MarkDirty() {
    _stamp = ++t_lastStamp;
    SpreadDirty();
}

void Transform::SpreadDirty() {
    // Already dirty with no listener here or below: every descendant is dirty too and nobody
    // needs telling, so the walk would only touch memory. Bones set every frame stop here.
    if (_worldDirty && !_listenerBelow) return;
    // Set before the listener is told, so that a listener reading the pose inside the callback
    // gets the new one.
    _worldDirty = true;
    if (_listener) _listener->OnTransformMoved(*this);
    for (auto& child : _children) {
        Transform& t = child->transform();
        if (!t._worldDirty || t._listenerBelow) t.SpreadDirty();
    }
}

// The largest stamp on the chain. With the parent at 5 and this at 3 the version is 5; moving this
// next gives 6, then moving the parent gives 7.
std::uint64_t Transform::Version() const {
    std::uint64_t v = _stamp;
    for (const Transform* t = _parent; t; t = t->_parent) v = std::max(v, t->_stamp);
    return v;
}

// Clearing a listener leaves the flags set up the chain. That costs some needless walks later but
// never loses a notification.
void Transform::SetListener(TransformListener* listener) {
    _listener = listener;
    if (listener) NoteListenerBelow();
}

void Transform::NoteListenerBelow() {
    // Stopping at the first flagged transform is enough, as a flagged one has flagged ancestors;
    // AttachChild keeps that true when trees are joined.
    for (Transform* t = this; t && !t->_listenerBelow; t = t->_parent) t->_listenerBelow = true;
}

const Mat4& Transform::LocalToWorldMatrix() const {
    if (_worldDirty) {
        // Scale applies first, then rotation, then translation: with scale 2 and position x = 5,
        // local x = 1 lands at 7 in the parent's space.
        Mat4 local = glm::translate(Mat4(1.0f), _localPosition) * glm::mat4_cast(_localRotation) *
                     glm::scale(Mat4(1.0f), _localScale);
        // The recursive call cleans the ancestors first, so a clean transform never sits under a
        // dirty one.
        _world = _parent ? _parent->LocalToWorldMatrix() * local : local;
        _worldDirty = false;
    }
    return _world;
}

Vec3 Transform::Position() const { return Vec3(LocalToWorldMatrix()[3]); }

// Multiplied along the chain rather than taken from the matrix, where scale is mixed in.
Quat Transform::Rotation() const { return _parent ? _parent->Rotation() * _localRotation : _localRotation; }

// A product per axis that ignores rotation: under a parent scaled (2, 1, 1), an unscaled child
// turned 90 degrees about z still reports (2, 1, 1).
Vec3 Transform::LossyScale() const { return _parent ? _parent->LossyScale() * _localScale : _localScale; }

void Transform::SetPosition(const Vec3& p) {
    SetLocalPosition(_parent ? _parent->InverseTransformPoint(p) : p);
}

void Transform::SetRotation(const Quat& q) {
    SetLocalRotation(_parent ? glm::normalize(glm::inverse(_parent->Rotation()) * q) : q);
}

// Writes both values before one MarkDirty, so a listener hears of one move and never sees the new
// position with the old rotation.
void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
    if (_parent) {
        _localPosition = _parent->InverseTransformPoint(p);
        _localRotation = glm::normalize(glm::inverse(_parent->Rotation()) * q);
    } else {
        _localPosition = p;
        _localRotation = q;
    }
    MarkDirty();
}

Vec3 Transform::TransformPoint(const Vec3& p) const { return Vec3(LocalToWorldMatrix() * Vec4(p, 1.0f)); }

Vec3 Transform::InverseTransformPoint(const Vec3& p) const {
    return Vec3(glm::inverse(LocalToWorldMatrix()) * Vec4(p, 1.0f));
}

void Transform::LookAt(const Vec3& worldPoint, const Vec3& up) {
    SetRotation(LookRotation(worldPoint - Position(), up));
}

} // namespace engine
