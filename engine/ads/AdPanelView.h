#pragma once
// The ad on screen, drawn with the UI toolkit: the template "ui/AdPanel" is built as a root
// canvas of its own, sorted over every other canvas, while the current network shows an ad.
// Its full-screen backdrop takes every press, so nothing under the panel is tapped while it
// is up; it shows the ad's kind and the seconds left (refreshed every frame from the
// network's countdown) and a close button that closes the ad at once, a rewarded one
// without its reward. The back press closes it the same way.
//
// A world system, run after the AdSystem (which brings the network up to the frame) and
// before the UiSystem (which routes the frame's presses): the panel is there, or gone,
// before any press of the frame is looked at. It reads the panel from whichever network is
// current, so the house network and the tests' scripted one show alike.
//
// The panel lives in the active scene: a scene change takes it along, and the next frame
// builds it again in the new scene if the ad is still on.
#include <optional>
#include <string>

#include "engine/ads/AdNetwork.h"
#include "engine/scene/Handle.h"
#include "engine/scene/WorldSystem.h"

namespace engine {

class Button;
class GameObject;
class Text;

class AdPanelView : public WorldSystem {
public:
    static constexpr const char* kTemplate = "ui/AdPanel";
    // Over every screen: higher than any sort order a screen uses.
    static constexpr int kSortOrder = 30000;

    explicit AdPanelView(World& world) : _world(world) {}

    void OnInput(World& world) override;

    // The panel's close button: the ad closes (a rewarded one forfeits its reward). Once
    // per ad: a second press, or a back press, while the close is on its way does nothing.
    // False when no ad is on screen or it is closing already.
    bool Close();

    // What is on screen, for tests and the autopilot; nullptr without a panel.
    GameObject* Panel() const;
    Button* CloseButton() const;
    Text* KindLabel() const;
    Text* SecondsLabel() const;

    // What the kind label says.
    static std::string KindText(AdPanel::Kind kind);

private:
    void Sync(const std::optional<AdPanel>& panel);
    void Build();
    void TearDown();

    World& _world;
    Handle<GameObject> _panel;
    Handle<Button> _close;
    Handle<Text> _kind;
    Handle<Text> _seconds;
    bool _closeSent = false;
    bool _templateMissing = false; // logged once; the panel is not tried again
};

} // namespace engine
