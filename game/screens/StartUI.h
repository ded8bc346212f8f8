#pragma once
// The start screen, shown over the HUD until the player taps: the tap pops it and starts
// the race. Before that the player may rename, switch sound on and off, open the store, or
// watch a rewarded ad for a prop that lasts the whole coming race. A hint mark says when a
// coin draw in the store is affordable.
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "game/services/IAdResultListener.h"

namespace engine {
class Button;
class Image;
class InputField;
class Text;
} // namespace engine

class StartUI : public engine::Component, public IAdResultListener {
public:
    // Its name on the screen stack and of its template "ui/StartUI".
    static constexpr const char* kScreenName = "StartUI";

    engine::Handle<engine::Text> tapTxt;           // the "tap to start" caption; nothing changes it
    engine::Handle<engine::InputField> nameInput;  // where a new name is typed
    engine::Handle<engine::Image> audioClose;      // the sound-off mark: shown exactly while sound is off
    engine::Handle<engine::Image> skinTip;         // the store hint: a coin draw is affordable
    engine::Handle<engine::Image> propAdTag;       // the prop-for-an-ad offer; hidden once taken
    // The controls, wired to the handlers below when the screen is created.
    engine::Handle<engine::Button> tapBtn;         // the full-screen tap area
    engine::Handle<engine::Button> changeNameBtn;
    engine::Handle<engine::Button> soundBtn;
    engine::Handle<engine::Button> adBtn;
    engine::Handle<engine::Button> storeBtn;

    void Awake() override;
    void Start() override;

    // Shows the store hint exactly when neither collection is complete and the coins pay
    // for a draw of either kind.
    void ShowTip();

    // Starts the race. No click sound: the tap is the game's start, not a button press.
    void OnTapClick();
    // The end of an editing session of nameInput; reads the field, not the argument.
    void OnNameInputEnd(const std::string& content);
    void OnChangeNameClick();
    void OnSoundClick();
    void OnAdClick();
    void onStoreClick();

    void OnAdShow() override {}
    void OnAdCompleted() override;
    void OnAdFailed() override {}
    void OnAdClosed() override;

private:
    // The ad asked for from this screen has paid its reward; the prop is granted on close.
    bool _adShowCompleted = false;
};
