#pragma once
// The revive offer after the player's first fall into water: a countdown drawn as a filled
// image that drains from full to empty. Watching a rewarded ad revives the racer on the
// spot; declining (the decline button or the back press), or letting the time run out, ends
// the race as a loss.
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "game/services/IAdResultListener.h"

namespace engine {
class Button;
class Image;
} // namespace engine

class ReviveUI : public engine::Component, public IAdResultListener {
public:
    // Its name on the screen stack and of its template "ui/ReviveUI".
    static constexpr const char* kScreenName = "ReviveUI";

    engine::Handle<engine::Image> proImg; // the countdown: fill 1 at the start, 0 at the end
    float reviveTime = 0;                 // length of the offer in seconds; the template sets it
    float takeTime = 0;                   // seconds since the screen's first frame
    engine::Handle<engine::Button> reviveBtn;   // revive for an ad
    engine::Handle<engine::Button> noReviveBtn; // the decline button

    void Awake() override;
    void Start() override;
    void Update() override;

    void OnReviveClick();
    void OnNoReviveClick();

    void OnAdShow() override;
    void OnAdCompleted() override;
    void OnAdFailed() override;
    void OnAdClosed() override;

    // Whether an ad is on screen over the offer (the countdown waits meanwhile).
    bool IsAdShowing() const { return _adShowing; }

private:
    // Ends the offer with the racer's death and the lost race.
    void Balance();

    bool _adShowing = false;
};
