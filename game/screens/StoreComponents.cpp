/*
 * Binds text names to the member handles of the store's two components, the handles through which
 * their Awake methods attach click and animation handlers.
 */
#include "game/screens/StoreComponents.h"

#include "engine/animation/Animator.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "game/screens/StoreAnimCtrl.h"
#include "game/screens/StoreUI.h"

void RegisterStoreComponents(engine::ComponentRegistry& registry) {
    // Order matters in the list fields: a tile's position is its item id, so the third entry of
    // skinItems, index 2, chooses skin 2.
    registry.Add<StoreUI>(StoreUI::kScreenName)
        .Field("animCtrl", &StoreUI::animCtrl)
        .Field("pageCheckBtns", &StoreUI::pageCheckBtns)
        .Field("pageUnCheckBtns", &StoreUI::pageUnCheckBtns)
        .Field("skinScrollRect", &StoreUI::skinScrollRect)
        .Field("brickScrollRect", &StoreUI::brickScrollRect)
        .Field("drawCoinTxt", &StoreUI::drawCoinTxt)
        .Field("skinChooses", &StoreUI::skinChooses)
        .Field("skinShades", &StoreUI::skinShades)
        .Field("skinItems", &StoreUI::skinItems)
        .Field("brickChooses", &StoreUI::brickChooses)
        .Field("brickShades", &StoreUI::brickShades)
        .Field("brickItems", &StoreUI::brickItems)
        .Field("drawBtn", &StoreUI::drawBtn)
        .Field("adBtn", &StoreUI::adBtn)
        .Field("closeBtn", &StoreUI::closeBtn);
    // StoreUI reaches the animator only through this component; left unset, closing skips the
    // animation and calls OnAnimationOver directly.
    registry.Add<StoreAnimCtrl>("StoreAnimCtrl").Field("animator", &StoreAnimCtrl::animator);
}
