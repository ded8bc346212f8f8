#include "game/screens/StartUI.h"

#include "engine/ui/Button.h"
#include "game/race/GameMgr.h"
#include "game/screens/UIMgr.h"

void StartUI::Awake() {
    if (engine::Button* tap = tapBtn.Get()) tap->onClick.AddListener([this] { OnTapClick(); }, this);
}

void StartUI::OnTapClick() {
    UIMgr* ui = UIMgr::Instance.Get();
    // Once popped, this screen is no longer the top one: a second call must not pop the
    // HUD under it.
    if (!ui || !ui->HasUI("StartUI")) return;
    ui->Pop();
    if (GameMgr* mgr = GameMgr::Instance.Get()) mgr->StartGame();
}
