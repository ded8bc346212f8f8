#pragma once
// Puts the pointer and the keyboard to work on the widgets. Each frame, in the input step:
//   1. lays out every active canvas (layout groups; again before the frame is drawn),
//   2. hands typed text and editing keys to the focused input field,
//   3. hit-tests the pointer and routes press, drag and release: the press goes to the
//      nearest button or input field on the hit object or above it (the click target) and
//      to the nearest scroll view (the drag target). A release over the same click target
//      clicks it, unless the press became a scroll drag (moved more than dragThreshold
//      pixels with a scroll view under it). A press anywhere but on the focused field ends
//      its editing.
// Hit tests look at active graphics with raycastTarget on, canvas by canvas from the highest
// sortOrder down (a canvas created later wins a tie); within a canvas the last one drawn
// wins (depth-first, later siblings over earlier ones, children over their parent), and a
// RectMask hides what lies outside it.
//
// The application creates one and adds it to the world (World::AddSystem). The query
// functions serve tests and the autopilot, which tap widgets as a finger would.
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/base/MathTypes.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "engine/scene/WorldSystem.h"

namespace engine {

class Canvas;
class GameObject;
class LayoutGroup;
class RectTransform;
class ScrollRect;

class UiSystem : public WorldSystem {
public:
    explicit UiSystem(World& world) : _world(world) {}

    // How far (screen pixels) a press may wander before it becomes a scroll drag.
    float dragThreshold = 10.0f;

    void OnInput(World& world) override;
    // Before drawing, so what this frame's code changed is drawn where it belongs.
    void OnLayout(World& world) override { UpdateLayout(); }
    void OnSceneUnloading(World& world, Scene& scene) override;

    // Runs every active canvas's layout now: the layout groups of each canvas that is not
    // nested in another one, children's before their parent's.
    void UpdateLayout();
    // The object of the topmost graphic under a screen pixel, or nullptr.
    GameObject* Raycast(Vec2 screenPixel);
    // The centre of a widget in screen pixels; nothing when it is not shown on an active
    // canvas.
    std::optional<Vec2> ScreenPointOf(const RectTransform& rect);
    bool IsPointerOverUi();
    // Where a press reaches a default button (Button::isDefault) that is shown and
    // interactable and not covered by another widget; the newest such button when there are
    // several. Nothing when no screen has one: the keyboard's and gamepad's taps go there.
    std::optional<Vec2> DefaultButtonPoint();
    // Active canvases, the one that takes the pointer first at the front (drawing goes
    // the other way round).
    std::vector<Canvas*> CanvasesTopFirst() const;

private:
    // What a layout pass visits: the running canvases of the open scene in creation order
    // (from the canvases' own list, remade when it changes) and, per canvas, the layout
    // groups in its tree, kept until something comes or goes in that tree. A frame's layout
    // then touches the groups alone, never the whole tree.
    struct CanvasLayout {
        Canvas* canvas;
        const GameObject* root; // the canvas's object, read without touching the canvas
        std::uint64_t subtreeGeneration;
        std::vector<LayoutGroup*> groups;
    };
    void RefreshLayoutPlan();

    GameObject* HitAt(Vec2 screenPixel) const;
    const std::vector<Canvas*>& TopFirst() const;
    void FeedTyping();
    // Tells the platform where the field being edited sits on the screen.
    void ShowTextInputArea();
    void Press(Vec2 pixel);
    void Move(Vec2 pixel);
    void Release(Vec2 pixel);
    void ClearPress();
    void SetPressedLook(bool pressed);

    World& _world;
    bool _pressing = false;
    bool _dragging = false;
    Vec2 _pressPixel{0.0f};
    Vec2 _lastPixel{0.0f};
    Handle<Component> _clickTarget; // a Button or an InputField
    Handle<ScrollRect> _dragTarget;
    std::vector<CanvasLayout> _layoutPlan;
    const Scene* _layoutPlanScene = nullptr;
    std::uint64_t _layoutPlanCanvases = ~std::uint64_t(0); // Canvas::RunningGeneration it was made at
    std::vector<const GameObject*> _holders; // objects of the running canvases, sorted: UpdateLayout's
    // CanvasesTopFirst as last sorted, for this scene, set of canvases and sort orders.
    mutable std::vector<Canvas*> _topFirst;
    mutable std::vector<int> _topFirstSortOrders;
    mutable const Scene* _topFirstScene = nullptr;
    mutable std::uint64_t _topFirstCanvases = ~std::uint64_t(0);
};

} // namespace engine
