#include "game/screens/StoreAnimCtrl.h"

#include "engine/animation/Animator.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "game/screens/StoreUI.h"
#include "game/screens/UIMgr.h"

void StoreAnimCtrl::Awake() {
    if (engine::Animator* a = animator.Get()) {
        a->OnEvent("OnAnimationPause", this, &StoreAnimCtrl::OnAnimationPause);
        a->OnEvent("OnAnimationOver", this, &StoreAnimCtrl::OnAnimationOver);
    }
}

void StoreAnimCtrl::OnAnimationPause() {
    if (engine::Animator* a = animator.Get()) a->speed = 0;
}

void StoreAnimCtrl::OnAnimationOver() {
    if (_over) return;
    UIMgr* ui = UIMgr::Instance.Get();
    if (!ui || !ui->HasUI(StoreUI::kScreenName) || ui->Units().empty()) return;
    // Pop takes whatever is on top: only our own store may go, never the start screen
    // below it nor a newer store opened after this one was taken off the stack.
    const UIMgr::Unit& top = ui->Units().back();
    engine::GameObject* root = top.ui.Get();
    if (top.name != StoreUI::kScreenName || !root) return;
    bool ours = false;
    for (engine::Transform* t = &transform(); t && !ours; t = t->Parent()) ours = &t->gameObject() == root;
    if (!ours) return;
    _over = true;
    ui->Pop();
}
