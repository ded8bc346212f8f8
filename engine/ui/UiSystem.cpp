#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <functional>

#include "engine/input/Input.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"

namespace engine {
namespace {

// The first component of type T on the object that is running (active, enabled, not
// being destroyed). Walks the list in place: hit tests visit every widget.
template <class T, class Accept>
T* Running(const GameObject& o, Accept accept) {
    for (const auto& c : o.Components())
        if (auto* t = dynamic_cast<T*>(c.get()); t && t->IsActiveAndEnabled() && !t->IsDestroyPending() && accept(*t))
            return t;
    return nullptr;
}
template <class T>
T* Running(const GameObject& o) {
    return Running<T>(o, [](const T&) { return true; });
}

// The nearest button or input field on the object or above it.
Component* ClickTargetOf(GameObject* hit) {
    for (Transform* t = hit ? &hit->transform() : nullptr; t; t = t->Parent()) {
        if (auto* b = Running<Button>(t->gameObject())) return b;
        if (auto* f = Running<InputField>(t->gameObject())) return f;
    }
    return nullptr;
}

ScrollRect* DragTargetOf(GameObject* hit) {
    for (Transform* t = hit ? &hit->transform() : nullptr; t; t = t->Parent())
        if (auto* s = Running<ScrollRect>(t->gameObject())) return s;
    return nullptr;
}

// Topmost hit under `object`: walks the drawing order backwards.
GameObject* HitInTree(GameObject& object, Vec2 point, bool isRoot) {
    if (!object.ActiveInHierarchy() || object.IsDestroyPending()) return nullptr;
    if (!isRoot && Running<Canvas>(object)) return nullptr; // a nested canvas is tested on its own
    const auto* rect = object.GetComponent<RectTransform>();
    if (rect && Running<RectMask>(object) && !rect->CanvasRect().Contains(point)) return nullptr;
    Transform& t = object.transform();
    for (std::size_t i = t.ChildCount(); i-- > 0;)
        if (GameObject* hit = HitInTree(t.GetChild(i)->gameObject(), point, false)) return hit;
    if (!rect || !Running<Graphic>(object, [](const Graphic& g) { return g.raycastTarget; })) return nullptr;
    return rect->CanvasRect().Contains(point) ? &object : nullptr;
}

} // namespace

std::vector<Canvas*> UiSystem::CanvasesTopFirst() const { return TopFirst(); }

const std::vector<Canvas*>& UiSystem::TopFirst() const {
    // From the canvases' own list, not a scan of the scene's components by type (redone
    // after each brick comes or goes), and sorted again only when the set of canvases or a
    // sort order changed: every press asks, and so does each look for the default button.
    const Scene& scene = _world.ActiveScene();
    bool same = _topFirstScene == &scene && _topFirstCanvases == Canvas::RunningGeneration();
    for (std::size_t i = 0; same && i < _topFirst.size(); ++i) same = _topFirst[i]->sortOrder == _topFirstSortOrders[i];
    if (same) return _topFirst;
    _topFirst.clear();
    for (Canvas* c : Canvas::Running())
        if (c->gameObject().GetScene() == &scene) _topFirst.push_back(c);
    // Higher sort orders first; among equals the later-created first. Creation order among
    // running canvases never changes, so it needs no watching.
    std::sort(_topFirst.begin(), _topFirst.end(), [](const Canvas* a, const Canvas* b) {
        return a->sortOrder != b->sortOrder ? a->sortOrder > b->sortOrder : a->SceneOrder() > b->SceneOrder();
    });
    _topFirstSortOrders.clear();
    for (const Canvas* c : _topFirst) _topFirstSortOrders.push_back(c->sortOrder);
    _topFirstScene = &scene;
    _topFirstCanvases = Canvas::RunningGeneration();
    return _topFirst;
}

namespace {

bool IsRunning(const Component& c) { return c.IsActiveAndEnabled() && !c.IsDestroyPending(); }

// The groups under `object` in layout order: each child's before the object's own.
void CollectGroups(GameObject& object, std::vector<LayoutGroup*>& out) {
    Transform& t = object.transform();
    for (std::size_t i = 0; i < t.ChildCount(); ++i) CollectGroups(t.GetChild(i)->gameObject(), out);
    for (const auto& c : object.Components())
        if (auto* group = dynamic_cast<LayoutGroup*>(c.get())) out.push_back(group);
}

// Whether the walk from `root` down to the group's object reaches it: every object on the
// way active and none of them being destroyed.
bool Reached(const LayoutGroup& group, const GameObject& root) {
    for (const Transform* t = &group.transform(); t; t = t->Parent()) {
        const GameObject& o = t->gameObject();
        if (!o.ActiveInHierarchy() || o.IsDestroyPending()) return false;
        if (&o == &root) return true;
    }
    return false;
}

} // namespace

void UiSystem::RefreshLayoutPlan() {
    const Scene& scene = _world.ActiveScene();
    if (_layoutPlanScene != &scene || _layoutPlanCanvases != Canvas::RunningGeneration()) {
        std::vector<CanvasLayout> kept;
        kept.swap(_layoutPlan);
        for (Canvas* c : Canvas::Running())
            if (c->gameObject().GetScene() == &scene)
                _layoutPlan.push_back(CanvasLayout{c, &c->gameObject(), ~std::uint64_t(0), {}});
        std::sort(_layoutPlan.begin(), _layoutPlan.end(),
                  [](const CanvasLayout& a, const CanvasLayout& b) { return a.canvas->SceneOrder() < b.canvas->SceneOrder(); });
        // Canvases still running keep what was found in their trees.
        if (_layoutPlanScene == &scene)
            for (CanvasLayout& entry : _layoutPlan)
                for (CanvasLayout& old : kept)
                    if (old.canvas == entry.canvas) {
                        entry = std::move(old);
                        break;
                    }
        _layoutPlanScene = &scene;
        _layoutPlanCanvases = Canvas::RunningGeneration();
    }
    for (CanvasLayout& entry : _layoutPlan) {
        const GameObject& root = *entry.root;
        if (entry.subtreeGeneration == root.SubtreeGeneration()) continue;
        entry.groups.clear();
        CollectGroups(entry.canvas->gameObject(), entry.groups);
        entry.subtreeGeneration = root.SubtreeGeneration();
    }
}

void UiSystem::UpdateLayout() {
    RefreshLayoutPlan();
    // A nested canvas is laid out with its outer one, when that one runs. The holders are a
    // sorted list kept between frames, so a frame allocates nothing (a field brings a canvas
    // per racer). A canvas without groups has nothing to lay out, nested or not: it is passed
    // over without a walk up its parents, and the holders are gathered only once a canvas with
    // groups needs them, so a frame whose canvases have none touches no canvas at all.
    bool holdersReady = false;
    for (const CanvasLayout& entry : _layoutPlan) {
        if (entry.groups.empty()) continue;
        if (!holdersReady) {
            _holders.clear();
            for (const CanvasLayout& other : _layoutPlan)
                if (!other.canvas->IsDestroyPending()) _holders.push_back(other.root);
            std::sort(_holders.begin(), _holders.end(), std::less<>());
            holdersReady = true;
        }
        const GameObject& root = *entry.root;
        bool nested = false;
        for (const Transform* t = root.transform().Parent(); t && !nested; t = t->Parent())
            nested = std::binary_search(_holders.begin(), _holders.end(), &t->gameObject(), std::less<>());
        if (nested) continue;
        for (LayoutGroup* group : entry.groups)
            if (IsRunning(*group) && Reached(*group, root)) group->Apply();
    }
}

GameObject* UiSystem::HitAt(Vec2 screenPixel) const {
    for (Canvas* c : TopFirst())
        if (GameObject* hit = HitInTree(c->gameObject(), c->ScreenToCanvas(screenPixel), true)) return hit;
    return nullptr;
}

GameObject* UiSystem::Raycast(Vec2 screenPixel) {
    UpdateLayout();
    return HitAt(screenPixel);
}

std::optional<Vec2> UiSystem::ScreenPointOf(const RectTransform& rect) {
    if (!rect.gameObject().ActiveInHierarchy()) return std::nullopt;
    const Canvas* canvas = rect.GetCanvas();
    if (!canvas || !canvas->IsActiveAndEnabled()) return std::nullopt;
    UpdateLayout();
    return canvas->CanvasToScreen(rect.CanvasRect().Center());
}

std::optional<Vec2> UiSystem::DefaultButtonPoint() {
    UpdateLayout();
    const std::vector<Button*> buttons = _world.ActiveScene().FindObjectsOfType<Button>();
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
        Button* button = *it;
        if (!button->isDefault || !button->interactable || !button->IsActiveAndEnabled()) continue;
        const auto* rect = button->gameObject().GetComponent<RectTransform>();
        const Canvas* canvas = rect ? rect->GetCanvas() : nullptr;
        if (!canvas || !canvas->IsActiveAndEnabled()) continue;
        const Vec2 point = canvas->CanvasToScreen(rect->CanvasRect().Center());
        if (ClickTargetOf(HitAt(point)) == button) return point;
    }
    return std::nullopt;
}

bool UiSystem::IsPointerOverUi() { return Raycast(Input::PointerPosition()) != nullptr; }

void UiSystem::OnInput(World&) {
    UpdateLayout();
    FeedTyping();
    ShowTextInputArea();
    const Vec2 pixel = Input::PointerPosition();
    const bool down = Input::PointerDown(), up = Input::PointerUp(), held = Input::PointerHeld();
    if (up && held) {
        // Released and pressed again between two frames: finish the old press first.
        if (_pressing) Release(pixel);
        if (down) Press(pixel);
        return;
    }
    if (down) Press(pixel);
    if (_pressing && held) Move(pixel);
    if (_pressing && !held) Release(pixel);
}

void UiSystem::OnSceneUnloading(World&, Scene&) { ClearPress(); }

void UiSystem::FeedTyping() {
    for (const TypedInput& typed : Input::Typed()) {
        InputField* field = InputField::Focused();
        if (!field) return;
        if (!typed.isKey) field->Type(typed.text);
        else if (typed.key == Key::Backspace) field->Backspace();
        else field->DeactivateInputField(); // Return and Escape both end editing
    }
}

void UiSystem::ShowTextInputArea() {
    const InputField* field = InputField::Focused();
    const auto* rect = field ? field->gameObject().GetComponent<RectTransform>() : nullptr;
    const Canvas* canvas = rect ? rect->GetCanvas() : nullptr;
    if (!canvas) return;
    const Rect r = rect->CanvasRect();
    const Vec2 topLeft = canvas->CanvasToScreen(Vec2(r.x, r.y + r.height));
    const float s = canvas->ScaleFactor();
    Input::SetTextInputArea(Vec4(topLeft.x, topLeft.y, r.width * s, r.height * s));
}

void UiSystem::Press(Vec2 pixel) {
    ClearPress();
    GameObject* hit = HitAt(pixel);
    Component* target = ClickTargetOf(hit);
    _pressing = true;
    _pressPixel = _lastPixel = pixel;
    _clickTarget = target;
    _dragTarget = DragTargetOf(hit);
    if (InputField* focused = InputField::Focused(); focused && focused != target) focused->DeactivateInputField();
    SetPressedLook(true);
}

void UiSystem::Move(Vec2 pixel) {
    ScrollRect* scroll = _dragTarget.Get();
    if (!_dragging && scroll && glm::length(pixel - _pressPixel) > dragThreshold) {
        // The finger is scrolling, not pressing: the click is off, and the content follows
        // the whole way from where the finger went down.
        _dragging = true;
        _lastPixel = _pressPixel;
    }
    if (_dragging && scroll) {
        const Canvas* canvas = scroll->transform().gameObject().GetComponentInParent<Canvas>();
        const float s = canvas ? canvas->ScaleFactor() : 1.0f;
        const Vec2 d = pixel - _lastPixel;
        scroll->OnDrag(Vec2(d.x, -d.y) / s);
    }
    _lastPixel = pixel;
    if (dynamic_cast<Button*>(_clickTarget.Get()))
        SetPressedLook(!_dragging && ClickTargetOf(HitAt(pixel)) == _clickTarget.Get());
}

void UiSystem::Release(Vec2 pixel) {
    const bool dragged = _dragging;
    Component* target = _clickTarget.Get();
    ClearPress();
    if (dragged || !target || ClickTargetOf(HitAt(pixel)) != target) return;
    if (auto* button = dynamic_cast<Button*>(target)) {
        if (button->interactable) button->onClick.Invoke();
    } else if (auto* field = dynamic_cast<InputField*>(target)) {
        field->ActivateInputField();
    }
}

void UiSystem::ClearPress() {
    SetPressedLook(false);
    _pressing = _dragging = false;
    _clickTarget = nullptr;
    _dragTarget = nullptr;
}

void UiSystem::SetPressedLook(bool pressed) {
    if (auto* button = dynamic_cast<Button*>(_clickTarget.Get())) button->_pressed = pressed && button->interactable;
}

} // namespace engine
