/*
 * Ties the component types of the screens and of the results rows to the names that template data
 * uses for them. Each registration pairs a type name with a chain of field names and member
 * pointers, so one call hands the registry the whole mapping. Members left out of a chain, such as
 * counters and flags, keep their in-class defaults until the component's own code sets them.
 */
#include "game/screens/ScreenComponents.h"

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiComponents.h"
#include "game/screens/BalanceUI.h"
#include "game/screens/GameUI.h"
#include "game/screens/RankView.h"
#include "game/screens/ReviveUI.h"
#include "game/screens/StartUI.h"

void RegisterScreenComponents(engine::ComponentRegistry& registry) {
    // The row lists are matched by index: rankNames and rankCoins need a fourth element, index 3,
    // for the player's own row, while the two background lists stop at index 2.
    registry.Add<GameUI>(GameUI::kScreenName)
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
    registry.Add<StartUI>(StartUI::kScreenName)
        .Field("tapTxt", &StartUI::tapTxt)
        .Field("nameInput", &StartUI::nameInput)
        .Field("audioClose", &StartUI::audioClose)
        .Field("skinTip", &StartUI::skinTip)
        .Field("propAdTag", &StartUI::propAdTag)
        .Field("tapBtn", &StartUI::tapBtn)
        .Field("changeNameBtn", &StartUI::changeNameBtn)
        .Field("soundBtn", &StartUI::soundBtn)
        .Field("adBtn", &StartUI::adBtn)
        .Field("storeBtn", &StartUI::storeBtn);
    // reviveTime is a plain number among widget handles. Left at its default 0, the offer would
    // end as a loss on the first update with time elapsed. takeTime is omitted because Start
    // resets it.
    registry.Add<ReviveUI>(ReviveUI::kScreenName)
        .Field("proImg", &ReviveUI::proImg)
        .Field("reviveTime", &ReviveUI::reviveTime)
        .Field("reviveBtn", &ReviveUI::reviveBtn)
        .Field("noReviveBtn", &ReviveUI::noReviveBtn);
    // rankPfb and myRankPfb are strings naming row templates, not references to objects in the
    // screen. The order of proPoints matters, since its marks stand for 10 % up to 90 %.
    registry.Add<BalanceUI>(BalanceUI::kScreenName)
        .Field("winObj", &BalanceUI::winObj)
        .Field("loseObj", &BalanceUI::loseObj)
        .Field("curLevelTxt", &BalanceUI::curLevelTxt)
        .Field("nxtLevelTxt", &BalanceUI::nxtLevelTxt)
        .Field("fromChapters", &BalanceUI::fromChapters)
        .Field("toChapters", &BalanceUI::toChapters)
        .Field("proBar", &BalanceUI::proBar)
        .Field("proPoints", &BalanceUI::proPoints)
        .Field("proHead", &BalanceUI::proHead)
        .Field("proTail", &BalanceUI::proTail)
        .Field("proColor", &BalanceUI::proColor)
        .Field("rankContainer", &BalanceUI::rankContainer)
        .Field("rankPfb", &BalanceUI::rankPfb)
        .Field("myRankPfb", &BalanceUI::myRankPfb)
        .Field("winRankText", &BalanceUI::winRankText)
        .Field("failCoinText", &BalanceUI::failCoinText)
        .Field("trebleBtn", &BalanceUI::trebleBtn)
        .Field("elements", &BalanceUI::elements)
        .Field("bg", &BalanceUI::bg)
        .Field("okBtn", &BalanceUI::okBtn);
    // A row has no kScreenName, so its type name is written out here.
    registry.Add<RankView>("RankView")
        .Field("rankTxt", &RankView::rankTxt)
        .Field("nameTxt", &RankView::nameTxt)
        .Field("coinTxt", &RankView::coinTxt);
}
