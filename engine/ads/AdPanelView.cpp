/*
 * Keeps a UI panel in step with the ad the current network shows. Each frame OnInput polls
 * ShownPanel, and Sync builds, refreshes or tears down the template to match; no event from the ad
 * is involved. A press on the close button and a back press both end in Close, which asks the
 * network and leaves the panel up until a later poll finds it gone.
 */
#include "engine/ads/AdPanelView.h"

#include "engine/base/Log.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"

namespace engine {
namespace {

// A missing child or component is logged and gives nullptr, so a template lacking one part still
// shows the others.
template <class T>
T* Part(GameObject& panel, const char* path) {
    Transform* t = panel.transform().Find(path);
    T* part = t ? t->gameObject().GetComponent<T>() : nullptr;
    if (!part) Log::Error(std::string("assets/") + AdPanelView::kTemplate + ".json: no " + path + " in the ad panel");
    return part;
}

} // namespace

std::string AdPanelView::KindText(AdPanel::Kind kind) {
    return kind == AdPanel::Kind::Rewarded ? "Rewarded ad" : "Ad";
}

void AdPanelView::OnInput(World&) {
    Sync(AdNetwork::Current().ShownPanel());
    // The back press goes to the panel first: it is the top of the screen.
    if (_panel && Input::BackPressed()) {
        Input::TakeBack();
        Close();
    }
}

void AdPanelView::Sync(const std::optional<AdPanel>& panel) {
    if (!panel) {
        TearDown();
        return;
    }
    // Also true after a scene change took the panel along, as the handle is then empty.
    if (!_panel) Build();
    if (Text* kind = _kind.Get()) kind->text = KindText(panel->kind);
    // Rounded up: 4.2 seconds remaining prints "5", and "0" appears only once no time is left.
    if (Text* seconds = _seconds.Get()) seconds->text = std::to_string(panel->SecondsLeft());
    if (Button* close = _close.Get()) close->gameObject().SetActive(panel->closeButton);
}

void AdPanelView::Build() {
    if (_templateMissing) return;
    GameObject* panel = _world.Instantiate(kTemplate);
    if (!panel) {
        _templateMissing = true; // the world has said why
        return;
    }
    // Over everything, whatever the template says.
    Canvas* canvas = panel->GetComponent<Canvas>();
    if (!canvas) canvas = panel->AddComponent<Canvas>();
    canvas->sortOrder = kSortOrder;
    _panel = panel;
    _kind = Part<Text>(*panel, "Kind");
    _seconds = Part<Text>(*panel, "Seconds");
    _close = Part<Button>(*panel, "CloseBtn");
    // The listener holds a bare `this`, so the view must outlive the button.
    if (Button* close = _close.Get()) close->onClick.AddListener([this] { Close(); });
    _closeSent = false;
}

void AdPanelView::TearDown() {
    _closeSent = false;
    GameObject* panel = _panel.Get();
    _panel = nullptr;
    if (!panel) return;
    // Hidden now, so no press of this frame lands on it; gone at the frame's end.
    panel->SetActive(false);
    _world.Destroy(panel);
}

bool AdPanelView::Close() {
    if (_closeSent || !_panel) return false;
    // The house network only queues the close for its next Advance, so the flag stops a second
    // request meanwhile. A refusal leaves it false, and a later press can try again.
    _closeSent = AdNetwork::Current().CloseEarly();
    return _closeSent;
}

GameObject* AdPanelView::Panel() const { return _panel.Get(); }
// TearDown clears only `_panel`, so the parts are handed out only while it is set.
Button* AdPanelView::CloseButton() const { return _panel ? _close.Get() : nullptr; }
Text* AdPanelView::KindLabel() const { return _panel ? _kind.Get() : nullptr; }
Text* AdPanelView::SecondsLabel() const { return _panel ? _seconds.Get() : nullptr; }

} // namespace engine
