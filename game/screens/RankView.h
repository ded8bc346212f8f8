#pragma once
// One row of the results screen's finishing list: place, name and the coins for the place.
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

namespace engine {
class Text;
} // namespace engine

class RankView : public engine::Component {
public:
    engine::Handle<engine::Text> rankTxt;
    engine::Handle<engine::Text> nameTxt;
    engine::Handle<engine::Text> coinTxt;

    // `rank` <= 0 is a place nobody has taken yet ("#?"); `coin` below 1 shows no coins.
    void ShowRank(int rank, const std::string& name, int coin);
};
