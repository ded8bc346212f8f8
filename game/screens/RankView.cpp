/*
 * Fills one row of the finishing list, passing over a label whose handle is empty.
 */
#include "game/screens/RankView.h"

#include "engine/ui/Text.h"

void RankView::ShowRank(int rank, const std::string& name, int coin) {
    // False for an open place too, so "#?" turns white just like place 4.
    const bool podium = rank >= 1 && rank <= 3;
    if (engine::Text* t = rankTxt.Get()) {
        t->text = rank <= 0 ? "#?" : podium ? "#" + std::to_string(rank) : std::to_string(rank);
        // The podium places keep the colours of the row template.
        if (!podium) t->color = engine::Color{1, 1, 1, 1};
    }
    if (engine::Text* t = nameTxt.Get()) t->text = name;
    if (engine::Text* t = coinTxt.Get()) t->text = coin >= 1 ? "+" + std::to_string(coin) : std::string();
}
