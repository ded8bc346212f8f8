#include "game/screens/ReviveUI.h"

#include "engine/base/Log.h"
#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/race/GameMgr.h"
#include "game/racers/Player.h"
#include "game/screens/ScreenWidgets.h"
#include "game/screens/UIMgr.h"
#include "game/services/AdMgr.h"
#include "game/services/AudioConst.h"
#include "game/services/AudioMgr.h"

void ReviveUI::Awake() {
    if (engine::Button* yes = reviveBtn.Get()) yes->onClick.AddListener([this] { OnReviveClick(); }, this);
    if (engine::Button* no = noReviveBtn.Get()) no->onClick.AddListener([this] { OnNoReviveClick(); }, this);
}

void ReviveUI::Start() {
    takeTime = 0;
    AudioMgr::PlayEffect(AudioConst::AudioDrop);
}

void ReviveUI::Update() {
    // The ad is longer than the offer: while it plays the countdown holds, or no revive
    // for an ad could ever arrive in time.
    if (_adShowing) return;
    if (screens::IsTopScreen(kScreenName) && engine::Input::TakeBack()) {
        OnNoReviveClick();
        return;
    }
    takeTime += engine::World::Current()->Clock().deltaTime;
    if (takeTime > reviveTime) {
        Balance();
        return;
    }
    if (engine::Image* img = proImg.Get()) img->SetFillAmount(1 - takeTime / reviveTime);
}

void ReviveUI::OnReviveClick() {
    AudioMgr::PlayEffect(AudioConst::AudioClick);
    AdMgr::Instance().ShowAd(AdType::RewardRevive, this);
}

void ReviveUI::OnNoReviveClick() {
    AudioMgr::PlayEffect(AudioConst::AudioClick);
    Balance();
}

void ReviveUI::OnAdShow() { _adShowing = true; }
void ReviveUI::OnAdFailed() { _adShowing = false; }
void ReviveUI::OnAdClosed() { _adShowing = false; }

void ReviveUI::OnAdCompleted() {
    // The offer may have ended already (declined, or run out): then the racer stays dead.
    UIMgr* ui = UIMgr::Instance.Get();
    if (!ui || !ui->HasUI(kScreenName)) return;
    ui->Pop();
    GameMgr* mgr = GameMgr::Instance.Get();
    if (Player* player = mgr ? mgr->player.Get() : nullptr) player->OnRevive();
}

void ReviveUI::Balance() {
    // The countdown and the decline button may both end the offer in one frame, and the
    // screen runs one more frame after its pop: only the first call counts.
    UIMgr* ui = UIMgr::Instance.Get();
    if (!ui || !ui->HasUI(kScreenName)) return;
    engine::Log::Info("ReviveUI 不复活，直接死亡。。。");
    ui->Pop();
    GameMgr* mgr = GameMgr::Instance.Get();
    if (Player* player = mgr ? mgr->player.Get() : nullptr) {
        player->roleState = RoleState::DIE;
        // The racer gave up its body when the offer began; the dead one falls with one
        // again, upright.
        player->gameObject().AddComponent<engine::Rigidbody>()->SetFreezeRotation(true);
    }
    if (mgr) mgr->GameOver(false);
}
