#pragma once
// Position, rotation and scale of a scene object, and its place in the hierarchy. A
// transform owns its children: destroying an object destroys everything under it.
// World values are derived from the parent chain and cached until something changes.
#include <memory>
#include <string_view>
#include <vector>

#include "engine/base/MathTypes.h"

namespace engine {

class GameObject;
class Scene;
class Transform;

// Told whenever a transform's world pose changes (it or an ancestor moved), so that a system
// can follow moves without polling every transform it knows. One listener per transform.
class TransformListener {
public:
    virtual void OnTransformMoved(Transform& transform) = 0;
    // Its object's layer changed.
    virtual void OnLayerChanged(Transform&) {}

protected:
    ~TransformListener() = default;
};

class Transform {
public:
    explicit Transform(GameObject& owner) : _owner(owner) {}
    ~Transform();
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return _owner; }

    // Hierarchy.
    Transform* Parent() const { return _parent; }
    // Moves this object under `parent` (nullptr: to the root of its scene). With
    // `worldPositionStays` the world pose is kept, otherwise the local values are.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    std::size_t ChildCount() const { return _children.size(); }
    Transform* GetChild(std::size_t index) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    // Descendant by slash-separated names ("Panel/Button"), first match at each level.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform& ancestor) const;
    // Takes an object that nothing owns yet (freshly built) as the last child.
    GameObject& AdoptChild(std::unique_ptr<GameObject> child);
    Transform& Root();

    // Local values.
    const Vec3& LocalPosition() const { return _localPosition; }
    const Quat& LocalRotation() const { return _localRotation; }
    const Vec3& LocalScale() const { return _localScale; }
    Vec3 LocalEulerAngles() const { return EulerFromQuat(_localRotation); }
    void SetLocalPosition(const Vec3& p);
    void SetLocalRotation(const Quat& q);
    void SetLocalScale(const Vec3& s);
    void SetLocalEulerAngles(const Vec3& degrees) { SetLocalRotation(QuatFromEuler(degrees)); }

    // World values.
    Vec3 Position() const;
    Quat Rotation() const;
    Vec3 EulerAngles() const { return EulerFromQuat(Rotation()); }
    Vec3 LossyScale() const;
    void SetPosition(const Vec3& p);
    void SetRotation(const Quat& q);
    void SetEulerAngles(const Vec3& degrees) { SetRotation(QuatFromEuler(degrees)); }
    void SetPositionAndRotation(const Vec3& p, const Quat& q);

    Vec3 Forward() const { return Rotation() * Vec3(0, 0, 1); }
    Vec3 Right() const { return Rotation() * Vec3(1, 0, 0); }
    Vec3 Up() const { return Rotation() * Vec3(0, 1, 0); }

    const Mat4& LocalToWorldMatrix() const;
    Mat4 WorldToLocalMatrix() const { return glm::inverse(LocalToWorldMatrix()); }
    Vec3 TransformPoint(const Vec3& p) const;
    Vec3 InverseTransformPoint(const Vec3& p) const;
    Vec3 TransformDirection(const Vec3& d) const { return Rotation() * d; }
    Vec3 InverseTransformDirection(const Vec3& d) const { return glm::inverse(Rotation()) * d; }

    void Translate(const Vec3& worldDelta) { SetPosition(Position() + worldDelta); }
    // Turns +z toward the point.
    void LookAt(const Vec3& worldPoint, const Vec3& up = Vec3(0, 1, 0));

    // Changes with every change of the world pose of this transform or an ancestor (and
    // only then); compare it with a value read before.
    std::uint64_t Version() const;

    TransformListener* Listener() const { return _listener; }
    void SetListener(TransformListener* listener);

private:
    friend class GameObject;
    friend class Scene;

    void MarkDirty();
    void SpreadDirty();
    void NoteListenerBelow();
    std::unique_ptr<GameObject> Detach();
    void AttachChild(std::unique_ptr<GameObject> child, int index = -1);

    GameObject& _owner;
    Transform* _parent = nullptr;
    std::vector<std::unique_ptr<GameObject>> _children;
    Vec3 _localPosition{0.0f};
    Quat _localRotation{1, 0, 0, 0};
    Vec3 _localScale{1.0f};
    mutable Mat4 _world{1.0f};
    mutable bool _worldDirty = true; // when set, it is set on every descendant too
    // Numbered from one counter shared by all transforms of the thread, so the largest along the parent
    // chain is new after any move in the chain: a move stamps only the transform moved.
    std::uint64_t _stamp = 0;
    TransformListener* _listener = nullptr;
    // A listener was ever set here or below. Dirtying skips subtrees that are already dirty
    // and have none, since nothing there can change or hear of it.
    bool _listenerBelow = false;
};

} // namespace engine
