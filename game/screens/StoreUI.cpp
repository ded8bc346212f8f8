#include "game/screens/StoreUI.h"

#include <algorithm>
#include <string>

#include "engine/animation/Animator.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/base/Text.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "game/core/GameConst.h"
#include "game/core/GameSaveData.h"
#include "game/core/Global.h"
#include "game/race/CameraMgr.h"
#include "game/race/GameMgr.h"
#include "game/racers/Player.h"
#include "game/screens/GameUI.h"
#include "game/screens/ScreenWidgets.h"
#include "game/screens/StartUI.h"
#include "game/screens/StoreAnimCtrl.h"
#include "game/screens/UIMgr.h"
#include "game/services/AdMgr.h"
#include "game/services/AnalyticsMgr.h"
#include "game/services/AudioConst.h"
#include "game/services/AudioMgr.h"

using GameSaveData::PlayerSaver;

namespace {

Player* ThePlayer() {
    GameMgr* mgr = GameMgr::Instance.Get();
    return mgr ? mgr->player.Get() : nullptr;
}

// One kind of item the store sells: where its collection is kept and counted. The skin
// and brick pages differ only in this and in their widgets.
struct Collection {
    int total;                        // ids 0 .. total-1 exist
    bool (Global::*isOwn)(int) const; // the collection itself, kept by Global
    int (Global::*ownCount)() const;
    bool (Global::*buy)(int);
    void (Global::*use)(int);
    int Global::*current;             // the id in use
    void (*dress)(Player&, int id);   // shows the id on the player's racer at once
    int (*getPaidDraws)();            // the saved count of coin draws of this kind
    void (*setPaidDraws)(int);
    const char* paidDrawEvent;        // reported with every even count of paid draws
    const char* noFreeItemWarning;    // logged when the page has nothing left to win

    bool IsOwn(int id) const { return (Global::Instance().*isOwn)(id); }
    int Current() const { return Global::Instance().*current; }
    int DrawPrice() const { return Global::Instance().DrawCoinTake((Global::Instance().*ownCount)()); }

    // Tiles the player can still win, ascending. A template with more tiles than the
    // collection has ids offers only real ids, so a paid draw is always granted.
    std::vector<int> Candidates(int tileCount) const {
        std::vector<int> out;
        for (int k = 0, n = std::min(tileCount, total); k < n; ++k)
            if (!IsOwn(k)) out.push_back(k);
        return out;
    }

    // Chooses an owned item and puts it on the player's racer.
    void Wear(int id) const {
        (Global::Instance().*use)(id);
        if (Player* player = ThePlayer()) dress(*player, id);
    }

    // Picks one candidate at random and makes it owned, chosen and worn. The id won, or -1.
    int Grant(int tileCount) const {
        const std::vector<int> candidates = Candidates(tileCount);
        if (candidates.empty()) {
            engine::Log::Warning(noFreeItemWarning);
            return -1;
        }
        const int id = candidates[std::size_t(engine::Random::Shared().Range(0, int(candidates.size())))];
        if (!(Global::Instance().*buy)(id)) return -1;
        Wear(id);
        return id;
    }
};

const Collection kSkins{
    .total = GameConst::SkinTotalCount,
    .isOwn = &Global::IsOwnSkin,
    .ownCount = &Global::OwnSkinCount,
    .buy = &Global::BuySkin,
    .use = &Global::UseSkin,
    .current = &Global::curSkin,
    .dress = [](Player& player, int id) { player.ShowSkin(id); },
    .getPaidDraws = &PlayerSaver::GetCoinBuySkin,
    .setPaidDraws = &PlayerSaver::SetCoinBuySkin,
    .paidDrawEvent = "LuckySkin",
    .noFreeItemWarning = "没有空闲皮肤。。。",
};

const Collection kBricks{
    .total = GameConst::BrickTotalCount,
    .isOwn = &Global::IsOwnBrick,
    .ownCount = &Global::OwnBrickCount,
    .buy = &Global::BuyBrick,
    .use = &Global::UseBrick,
    .current = &Global::curBrick,
    .dress = [](Player& player, int id) { player.brickIndex = id; },
    .getPaidDraws = &PlayerSaver::GetCoinBuyBrick,
    .setPaidDraws = &PlayerSaver::SetCoinBuyBrick,
    .paidDrawEvent = "LuckyBrick",
    .noFreeItemWarning = "没有空闲砖块。。。",
};

bool IsSkinPage(int page) { return page == StoreUI::kSkinPage; }

// Page 0 sells skins; any other page brick styles.
const Collection& CollectionOf(int page) { return IsSkinPage(page) ? kSkins : kBricks; }

using Images = std::vector<engine::Handle<engine::Image>>;
using Tiles = std::vector<engine::Handle<engine::RectTransform>>;

// One page of an open store: what it sells and the store's own widgets for it, so one
// handler serves both pages.
struct PageView {
    const Collection& kind;
    const engine::Handle<engine::ScrollRect>& scroll;
    const Images& chooses; // per id: the mark of the chosen tile
    const Images& shades;  // per id: the shade of an unowned item
    const Tiles& items;    // per id: the tile, carrying its button

    // The number of tiles, which bounds what a draw can pick.
    int TileCount() const { return int(chooses.size()); }
    engine::RectTransform* ItemAt(int id) const {
        return id >= 0 && id < int(items.size()) ? items[std::size_t(id)].Get() : nullptr;
    }
};

PageView PageOf(const StoreUI& store, int page) {
    if (IsSkinPage(page)) return {kSkins, store.skinScrollRect, store.skinChooses, store.skinShades, store.skinItems};
    return {kBricks, store.brickScrollRect, store.brickChooses, store.brickShades, store.brickItems};
}

// Raises a saved counter by one and returns the new value.
int Count(int (*get)(), void (*set)(int)) {
    const int n = get() + 1;
    set(n);
    return n;
}

void SendEvent(const std::string& name, int n) {
    const std::string id = name + std::to_string(n);
    AnalyticsMgr::OnEvent(id, id);
}

} // namespace

void StoreUI::Awake() {
    const auto wire = [this](const engine::Handle<engine::Button>& button, auto handler) {
        if (engine::Button* b = button.Get()) b->onClick.AddListener(handler, this);
    };
    for (std::size_t k = 0; k < pageCheckBtns.size(); ++k) {
        const int index = int(k);
        wire(pageCheckBtns[k], [this, index] { OnPageCheck(index); });
        if (k < pageUnCheckBtns.size()) wire(pageUnCheckBtns[k], [this, index] { OnPageUnCheck(index); });
    }
    for (const int page : {kSkinPage, kBrickPage}) {
        const Tiles& items = PageOf(*this, page).items;
        for (std::size_t k = 0; k < items.size(); ++k) {
            engine::RectTransform* item = items[k].Get();
            engine::Button* button = item ? item->gameObject().GetComponent<engine::Button>() : nullptr;
            const int index = int(k);
            if (button) wire(engine::Handle<engine::Button>(button), [this, page, index] { OnTileClick(page, index); });
        }
    }
    wire(drawBtn, [this] { OnDrawClick(); });
    wire(adBtn, [this] { OnAdClick(); });
    wire(closeBtn, [this] { OnCloseClick(); });
}

void StoreUI::Start() {
    _pageCheck = kSkinPage;
    ShowPageButtons();
}

void StoreUI::Update() {
    if (!_closing && screens::IsTopScreen(kScreenName) && engine::Input::TakeBack()) OnCloseClick();
}

void StoreUI::ShowPageButtons() {
    for (std::size_t k = 0; k < pageCheckBtns.size(); ++k) {
        const bool selected = int(k) == _pageCheck;
        screens::SetShown(pageCheckBtns[k], selected);
        if (k < pageUnCheckBtns.size()) screens::SetShown(pageUnCheckBtns[k], !selected);
    }
    const bool skins = IsSkinPage(_pageCheck);
    screens::SetShown(skinScrollRect, skins);
    screens::SetShown(brickScrollRect, !skins);
    ShowChoose(_pageCheck);
    const PageView view = PageOf(*this, _pageCheck);
    CenterItem(view.scroll.Get(), view.ItemAt(view.kind.Current()));
}

void StoreUI::ShowSkinChoose() { ShowChoose(kSkinPage); }
void StoreUI::ShowBrickChoose() { ShowChoose(kBrickPage); }

void StoreUI::ShowChoose(int page) {
    const PageView view = PageOf(*this, page);
    screens::SetText(drawCoinTxt, std::to_string(view.kind.DrawPrice()));
    const int current = view.kind.Current();
    for (std::size_t k = 0; k < view.chooses.size(); ++k) {
        screens::SetShown(view.chooses[k], int(k) == current);
        if (k < view.shades.size()) screens::SetShown(view.shades[k], !view.kind.IsOwn(int(k)));
    }
}

void StoreUI::OnPageCheck(int btnIndex) {
    if (_closing) return;
    AudioMgr::PlayEffect(AudioConst::AudioClick);
    engine::Log::Info(engine::Cat("OnPageSkinChose:", btnIndex));
}

void StoreUI::OnPageUnCheck(int btnIndex) {
    if (_closing) return;
    AudioMgr::PlayEffect(AudioConst::AudioClick);
    engine::Log::Info(engine::Cat("OnPageBrickChose:", btnIndex));
    if (btnIndex == _pageCheck) return;
    _pageCheck = btnIndex;
    ShowPageButtons();
}

void StoreUI::OnSkinClick(int btnIndex) { OnTileClick(kSkinPage, btnIndex); }
void StoreUI::OnBrickClick(int btnIndex) { OnTileClick(kBrickPage, btnIndex); }

void StoreUI::OnTileClick(int page, int btnIndex) {
    if (_closing) return;
    AudioMgr::PlayEffect(AudioConst::AudioClick);
    // Both pages log in the skin page's words.
    engine::Log::Info(engine::Cat("Btn Index:", btnIndex, " Skin:", btnIndex));
    const PageView view = PageOf(*this, page);
    if (!view.kind.IsOwn(btnIndex)) return;
    for (std::size_t k = 0; k < view.chooses.size(); ++k) screens::SetShown(view.chooses[k], int(k) == btnIndex);
    view.kind.Wear(btnIndex);
}

void StoreUI::OnDrawClick() {
    if (_closing) return;
    AudioMgr::PlayEffect(AudioConst::AudioClick);
    const PageView view = PageOf(*this, _pageCheck);
    const int price = view.kind.DrawPrice();
    if (PlayerSaver::GetCoin() < price) {
        engine::Log::Warning("金币不足...");
        return;
    }
    if (view.kind.Candidates(view.TileCount()).empty()) {
        engine::Log::Warning(view.kind.noFreeItemWarning);
        return;
    }
    // The coins go only for an item actually granted: a refused one costs nothing.
    if (!StartDraw(false)) return;
    PlayerSaver::SetCoin(PlayerSaver::GetCoin() - price);

    const int paid = Count(view.kind.getPaidDraws, view.kind.setPaidDraws);
    if (paid % 2 == 0) SendEvent(view.kind.paidDrawEvent, paid);
    if (GameUI* hud = UIMgr::FindScreen<GameUI>()) hud->ShowCoin();
    if (StartUI* start = UIMgr::FindScreen<StartUI>()) start->ShowTip();
    const int n = Count(&PlayerSaver::GetCoinBuy, &PlayerSaver::SetCoinBuy);
    if (n % 2 == 0) SendEvent("Lucky", n);
}

bool StoreUI::StartDraw(bool /*takeCoin*/) {
    const PageView view = PageOf(*this, _pageCheck);
    const int id = view.kind.Grant(view.TileCount());
    if (id < 0 && view.kind.Candidates(view.TileCount()).empty()) return false;
    // A refused item leaves the choice as it was; the page still shows the truth.
    ShowChoose(_pageCheck);
    if (id >= 0) CenterItem(view.scroll.Get(), view.ItemAt(id));
    screens::SetText(drawCoinTxt, std::to_string(view.kind.DrawPrice()));
    AudioMgr::PlayEffect(AudioConst::AudioSkin);
    return id >= 0;
}

void StoreUI::OnAdClick() {
    if (_closing) return;
    AudioMgr::PlayEffect(AudioConst::AudioClick);
    // A reward counts for the ad it came with, not for a later one left early.
    _adShowCompleted = false;
    AdMgr::Instance().ShowAd(AdType::RewardDraw, this);
}

void StoreUI::OnAdCompleted() { _adShowCompleted = true; }

void StoreUI::OnAdClosed() {
    if (!_adShowCompleted) return;
    // One reward, one draw: a later ad closed without its reward grants nothing.
    _adShowCompleted = false;
    const engine::Handle<StoreUI> self(this);
    const int page = _pageCheck, tiles = PageOf(*this, _pageCheck).TileCount();
    engine::World* world = engine::World::Current();
    if (!world) return;
    world->Sequence().Delay(0.1f, nullptr, [self, page, tiles] { GrantAdDraw(self, page, tiles); });
}

void StoreUI::GrantAdDraw(engine::Handle<StoreUI> store, int page, int tileCount) {
    if (StoreUI* open = store.Get()) open->StartDraw(false);
    else CollectionOf(page).Grant(tileCount);
    const int n = Count(&PlayerSaver::GetAdDraw, &PlayerSaver::SetAdDraw);
    SendEvent("ADaward", n);
}
void StoreUI::OnCloseClick() {
    if (_closing) return;
    _closing = true;
    AudioMgr::PlayEffect(AudioConst::AudioClick);
    StoreAnimCtrl* ctrl = animCtrl.Get();
    engine::Animator* animator = ctrl ? ctrl->animator.Get() : nullptr;
    if (animator && animator->Controller()) animator->SetBool("Close", true);
    engine::World* world = engine::World::Current();
    if (CameraMgr* camera = world ? world->ActiveScene().FindObjectOfType<CameraMgr>() : nullptr)
        camera->MoveStoreAway();
    // Without a closing animation nothing would ever remove the screen: close at once.
    if (!animator || !animator->Controller()) {
        if (ctrl) ctrl->OnAnimationOver();
        else if (screens::IsTopScreen(kScreenName)) UIMgr::Instance->Pop();
    }
}

void StoreUI::CenterItem(engine::ScrollRect* scrollRect, engine::RectTransform* target) {
    if (!scrollRect || !target) return;
    engine::RectTransform* viewport = scrollRect->ViewRect();
    engine::RectTransform* content = scrollRect->content.Get();
    if (!viewport || !content) return;
    engine::UpdateLayout(scrollRect->gameObject());
    const engine::Vec2 d = GetWidgetWorldPoint(*viewport) - GetWidgetWorldPoint(*target);
    const engine::Vec2 from = scrollRect->NormalizedPosition();
    engine::Vec2 to = from;
    for (int axis = 0; axis < 2; ++axis) {
        // An axis along which the content fits the view has nothing to centre: it stays.
        if (!scrollRect->CanScroll(axis)) continue;
        const float hidden = content->CanvasRect().Size()[axis] - viewport->CanvasRect().Size()[axis];
        to[axis] = std::clamp(from[axis] - d[axis] / hidden, 0.0f, 1.0f);
    }
    engine::World* world = engine::World::Current();
    if (!world) return;
    engine::Sequences& sequences = world->Sequence();
    // A new glide replaces one still running, so two never pull the list both ways.
    sequences.Kill(_centerTween);
    const engine::Handle<engine::ScrollRect> scroll(scrollRect);
    // The far left is reached at once, the far right in one second.
    _centerTween = sequences.Animate(0, 1, to.x, scroll, [scroll, from, to](float t) {
        if (engine::ScrollRect* s = scroll.Get()) s->SetNormalizedPosition(from + (to - from) * t);
    });
}

engine::Vec2 StoreUI::GetWidgetWorldPoint(const engine::RectTransform& target) {
    return target.CanvasRect().Center();
}
