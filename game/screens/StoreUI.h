#pragma once
// The store, opened over the start screen while the camera looks at the player's racer
// from close by. Two pages of tiles: character skins (page 0) and brick styles (page 1).
// Owned tiles can be chosen and show on the racer at once; unowned ones are shaded and are
// won only by a lucky draw, paid with coins or with a rewarded ad. Closing plays the
// store's closing animation, sends the camera back, and the animation's end removes the
// screen; the back press closes it too.
//
// A tile's index in the per-page arrays is the item's id, and a page's three arrays have
// the same length; the number of tiles bounds what a draw can pick. Both pages run through
// the same handlers over a view of one page (its collection and its widgets), so the
// skin and brick fields below differ only in the page they belong to.
#include <vector>

#include "engine/base/MathTypes.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "engine/timing/Sequences.h"
#include "game/services/IAdResultListener.h"

namespace engine {
class Button;
class Image;
class RectTransform;
class ScrollRect;
class Text;
} // namespace engine

class StoreAnimCtrl;

class StoreUI : public engine::Component, public IAdResultListener {
public:
    // Its name on the screen stack and of its template "ui/StoreUI".
    static constexpr const char* kScreenName = "StoreUI";

    static constexpr int kSkinPage = 0;
    static constexpr int kBrickPage = 1;

    engine::Handle<StoreAnimCtrl> animCtrl; // receives the store animation's events
    // Per page: the tab as it looks when the page is selected, and when it is not.
    std::vector<engine::Handle<engine::Button>> pageCheckBtns;
    std::vector<engine::Handle<engine::Button>> pageUnCheckBtns;
    engine::Handle<engine::ScrollRect> skinScrollRect;
    engine::Handle<engine::ScrollRect> brickScrollRect;
    engine::Handle<engine::Text> drawCoinTxt; // the current page's draw price
    // Per skin id: the mark of the chosen tile, the shade of an unowned skin, the tile.
    std::vector<engine::Handle<engine::Image>> skinChooses;
    std::vector<engine::Handle<engine::Image>> skinShades;
    std::vector<engine::Handle<engine::RectTransform>> skinItems;
    // The same per brick style id.
    std::vector<engine::Handle<engine::Image>> brickChooses;
    std::vector<engine::Handle<engine::Image>> brickShades;
    std::vector<engine::Handle<engine::RectTransform>> brickItems;
    // The screen's own buttons, wired to OnDrawClick, OnAdClick and OnCloseClick.
    engine::Handle<engine::Button> drawBtn;
    engine::Handle<engine::Button> adBtn;
    engine::Handle<engine::Button> closeBtn;

    // Wires every button, so a press on the store's very first frame already counts.
    void Awake() override;
    // Shows the skin page, centred on the skin in use.
    void Start() override;
    // The back press closes the store, as its close button does, while it is the top screen.
    void Update() override;

    // Refresh the price, the marks and the shades of a page.
    void ShowSkinChoose();
    void ShowBrickChoose();

    // The selected page's own tab: a click and a log line only.
    void OnPageCheck(int btnIndex);
    // The other page's tab: switches to that page.
    void OnPageUnCheck(int btnIndex);
    // Chooses an owned tile of that page; a shaded one only clicks.
    void OnSkinClick(int btnIndex);
    void OnBrickClick(int btnIndex);
    // Coin draw on the current page: pays the price and wins one unowned item.
    void OnDrawClick();
    // Free draw: asks for the rewarded draw ad; the item comes after the ad has paid its
    // reward and closed.
    void OnAdClick();
    // Starts the closing animation and the camera's glide back; only the first press counts.
    void OnCloseClick();

    void OnAdShow() override {}
    void OnAdCompleted() override;
    void OnAdFailed() override {}
    void OnAdClosed() override;

    int PageCheck() const { return _pageCheck; }
    bool IsClosing() const { return _closing; }

private:
    // A free draw owed for an ad, run 0.1 s after the ad closed. Grants the item even when
    // the store that asked has gone meanwhile (the player watched the ad): on that store's
    // current page while it is open, else on the page the ad was closed on.
    static void GrantAdDraw(engine::Handle<StoreUI> store, int page, int tileCount);

    void ShowPageButtons();
    void ShowChoose(int page);
    void OnTileClick(int page, int btnIndex);
    // Picks one unowned item of the current page at random, makes it owned, chosen and
    // worn, refreshes the page and glides to its tile. False when nothing was granted.
    bool StartDraw(bool takeCoin);
    void CenterItem(engine::ScrollRect* scrollRect, engine::RectTransform* target);
    // The centre of a rectangle on the canvas: the UI's world space.
    static engine::Vec2 GetWidgetWorldPoint(const engine::RectTransform& target);

    int _pageCheck = 0;
    bool _adShowCompleted = false;
    bool _closing = false;
    engine::SequenceId _centerTween = 0;
};
