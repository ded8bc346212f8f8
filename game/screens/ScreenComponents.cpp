#include "game/screens/ScreenComponents.h"

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiComponents.h"
#include "game/screens/BalanceUI.h"
#include "game/screens/GameUI.h"
#include "game/screens/RankView.h"
#include "game/screens/ReviveUI.h"
#include "game/screens/StartUI.h"

void RegisterScreenComponents(engine::ComponentRegistry& registry) {
    registry.Add<GameUI>("GameUI")
        .Field("coinImg", &GameUI::coinImg)
        .Field("coinTxt", &GameUI::coinTxt)
        .Field("peopleTxt", &GameUI::peopleTxt)
        .Field("scoreTxt", &GameUI::scoreTxt)
        .Field("timerCountDown", &GameUI::timerCountDown)
        .Field("readyObj", &GameUI::readyObj)
        .Field("rankNode", &GameUI::rankNode)
        .Field("myRankBgs", &GameUI::myRankBgs)
        .Field("otherRankBgs", &GameUI::otherRankBgs)
        .Field("rankNames", &GameUI::rankNames)
        .Field("rankCoins", &GameUI::rankCoins)
        .Field("myRankTxt", &GameUI::myRankTxt);
    registry.Add<StartUI>("StartUI")
        .Field("tapTxt", &StartUI::tapTxt)
        .Field("tapBtn", &StartUI::tapBtn);
    registry.Add<ReviveUI>("ReviveUI")
        .Field("proImg", &ReviveUI::proImg)
        .Field("reviveTime", &ReviveUI::reviveTime)
        .Field("noReviveBtn", &ReviveUI::noReviveBtn);
    registry.Add<BalanceUI>("BalanceUI")
        .Field("rankContainer", &BalanceUI::rankContainer)
        .Field("rankPfb", &BalanceUI::rankPfb)
        .Field("myRankPfb", &BalanceUI::myRankPfb);
    registry.Add<RankView>("RankView")
        .Field("rankTxt", &RankView::rankTxt)
        .Field("nameTxt", &RankView::nameTxt)
        .Field("coinTxt", &RankView::coinTxt);
}
