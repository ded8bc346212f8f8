#pragma once
// The results screen: the win view (the player's place) or the lose view (the coins paid
// for last place), a progress bar through the current group of ten levels with images of
// the current and the next level scene, and the finishing list, rebuilt whenever another
// racer arrives at its podium stand, with random robot names for the places nobody has
// reached yet. It offers trebled place coins for a rewarded ad, and a continue button that
// loads the next level and sometimes shows an interstitial as the scene changes.
#include <string>
#include <vector>

#include "engine/base/MathTypes.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Handle.h"
#include "engine/ui/Rect.h"
#include "game/services/IAdResultListener.h"

namespace engine {
class Button;
class Image;
class RectTransform;
class Text;
} // namespace engine

class BalanceUI : public engine::Component, public IAdResultListener {
public:
    // Its name on the screen stack and of its template "ui/BalanceUI".
    static constexpr const char* kScreenName = "BalanceUI";

    // Chance that an interstitial follows the change to the next level.
    static constexpr float kInterstitialChance = 0.55f;
    // Seconds between the continue press and the request for the next scene.
    static constexpr float kContinueDelay = 0.8f;

    engine::Handle<engine::GameObject> winObj;  // the win view; hidden in the template
    engine::Handle<engine::GameObject> loseObj; // the lose view; hidden in the template
    engine::Handle<engine::Text> curLevelTxt;   // the current group of ten levels
    engine::Handle<engine::Text> nxtLevelTxt;   // the next group
    // One image per kind of level scene; only the current and the next one are shown.
    std::vector<engine::Handle<engine::Image>> fromChapters;
    std::vector<engine::Handle<engine::Image>> toChapters;
    engine::Handle<engine::RectTransform> proBar;   // the bar's fill; its width grows
    std::vector<engine::Handle<engine::Image>> proPoints; // marks at 10 % .. 90 %, lit as the fill passes
    engine::Handle<engine::Image> proHead;          // start cap; nothing changes it
    engine::Handle<engine::Image> proTail;          // end cap; takes proColor at 100 %
    engine::Color proColor;
    engine::Handle<engine::GameObject> rankContainer; // parent of the list's rows
    std::string rankPfb;   // row template for another racer or an open place
    std::string myRankPfb; // row template for the player
    engine::Handle<engine::Text> winRankText;  // the player's place, in the win view
    engine::Handle<engine::Text> failCoinText; // the coins paid, in the lose view
    engine::Handle<engine::Button> trebleBtn;  // trebled coins for an ad
    engine::Handle<engine::GameObject> elements; // the content, hidden on continue
    engine::Handle<engine::Image> bg;          // full-screen background, shown on continue
    engine::Handle<engine::Button> okBtn;      // continue

    // Right after the push: the level number the screen reports on.
    void Init(int fromLevel);
    // Pushes the results for the level the store's LevelId now follows, with the list filled
    // from the first frame: the places taken so far, the open ones as open.
    static void Open();

    void Awake() override;
    void Start() override;
    void Update() override;

    void UpdateShowRank();
    // A racer finished at place `rank`: drops the random name of that place and keeps the
    // remaining random names from repeating the finisher's.
    void ReplaceRandomRankName(int rank, const std::string& name);

    void OnAdCLick();
    void OnOkCLick();

    void OnAdShow() override;
    void OnAdCompleted() override;
    void OnAdFailed() override;
    void OnAdClosed() override;

    int CurLevelId() const { return _curLevelId; }
    const std::vector<std::string>& RandomRankNames() const { return _randRankNames; }
    float FromPercent() const { return _fromPercent; }
    float ToPercent() const { return _toPercent; }
    bool IsOver() const { return _isOver; }

private:
    bool IsInRandomRank(const std::string& name) const;
    void FillRandomRankNames();
    // Shows row `index` of the list from `resource`, reusing the row already there when it
    // came from the same template (every arrival rebuilds the list; with a full grid that is
    // many rows many times).
    void ShowRow(std::size_t index, const std::string& resource, int rank, const std::string& name, int coin);

    struct ListRow {
        engine::Handle<engine::GameObject> row;
        const std::string* resource = nullptr;
    };
    std::vector<ListRow> _listRows;
    void PayTreble();
    void LoadNextLevel();

    float _fromPercent = 0;
    float _toPercent = 0;
    float _barWidth = 0;
    engine::Rect _barRect;
    bool _isOver = false;
    int _curLevelId = 0;
    std::vector<std::string> _randRankNames;

    // The treble offer: asked for, reward earned by the ad on screen, paid (once only).
    bool _trebleAsked = false;
    bool _trebleEarned = false;
    bool _treblePaid = false;
    bool _adShowing = false;
    // Continue was pressed; the next level loads once, and not under an ad still on screen.
    bool _continuing = false;
    bool _loadWhenAdCloses = false;
    bool _loadRequested = false;
};
