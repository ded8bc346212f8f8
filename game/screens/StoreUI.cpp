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

bool IsSkinPage(int page) { return page == StoreUI::kSkinPage; }

int OwnCount(int page) {
    const Global& global = Global::Instance();
    return IsSkinPage(page) ? global.OwnSkinCount() : global.OwnBrickCount();
}

int DrawPrice(int page) { return Global::Instance().DrawCoinTake(OwnCount(page)); }

bool IsOwn(int page, int id) {
    const Global& global = Global::Instance();
    return IsSkinPage(page) ? global.IsOwnSkin(id) : global.IsOwnBrick(id);
}

const char* NoFreeItemWarning(int page) {
    return IsSkinPage(page) ? "没有空闲皮肤。。。" : "没有空闲砖块。。。";
}

// Tiles of a page the player can still win, ascending. A template with more tiles than
// the collection has ids offers only real ids, so a paid draw is always granted.
std::vector<int> Candidates(int page, int tileCount) {
    const int total = IsSkinPage(page) ? GameConst::SkinTotalCount : GameConst::BrickTotalCount;
    std::vector<int> out;
    for (int k = 0, n = std::min(tileCount, total); k < n; ++k)
        if (!IsOwn(page, k)) out.push_back(k);
    return out;
}

Player* ThePlayer() {
    GameMgr* mgr = GameMgr::Instance.Get();
    return mgr ? mgr->player.Get() : nullptr;
}

// Chooses an owned item and puts it on the player's racer.
void Wear(int page, int id) {
    Global& global = Global::Instance();
    if (IsSkinPage(page)) {
        global.UseSkin(id);
        if (Player* player = ThePlayer()) player->ShowSkin(id);
    } else {
        global.UseBrick(id);
        if (Player* player = ThePlayer()) player->brickIndex = id;
    }
}

// Picks one candidate at random and makes it owned, chosen and worn. The id won, or -1.
int Grant(int page, int tileCount) {
    const std::vector<int> candidates = Candidates(page, tileCount);
    if (candidates.empty()) {
        engine::Log::Warning(NoFreeItemWarning(page));
        return -1;
    }
    const int id = candidates[std::size_t(engine::Random::Shared().Range(0, int(candidates.size())))];
    Global& global = Global::Instance();
    const bool bought = IsSkinPage(page) ? global.BuySkin(id) : global.BuyBrick(id);
    if (!bought) return -1;
    Wear(page, id);
    return id;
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
    using Tiles = std::vector<engine::Handle<engine::RectTransform>>;
    const auto wireTiles = [&](const Tiles& items, void (StoreUI::*click)(int)) {
        for (std::size_t k = 0; k < items.size(); ++k) {
            engine::RectTransform* item = items[k].Get();
            engine::Button* button = item ? item->gameObject().GetComponent<engine::Button>() : nullptr;
            const int index = int(k);
            if (button) wire(engine::Handle<engine::Button>(button), [this, click, index] { (this->*click)(index); });
        }
    };
    wireTiles(skinItems, &StoreUI::OnSkinClick);
    wireTiles(brickItems, &StoreUI::OnBrickClick);
    wire(drawBtn, [this] { OnDrawClick(); });
    wire(adBtn, [this] { OnAdClick(); });
    wire(closeBtn, [this] { OnCloseClick(); });
}

void StoreUI::Start() {
    _pageCheck = kSkinPage;
    ShowPageButtons();
}

void StoreUI::Update() {
    if (!_closing && screens::IsTopScreen("StoreUI") && engine::Input::TakeBack()) OnCloseClick();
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
    const Global& global = Global::Instance();
    CenterItem(ScrollOf(_pageCheck), ItemAt(_pageCheck, skins ? global.curSkin : global.curBrick));
}

void StoreUI::ShowSkinChoose() { ShowChoose(kSkinPage); }
void StoreUI::ShowBrickChoose() { ShowChoose(kBrickPage); }

void StoreUI::ShowChoose(int page) {
    const bool skins = IsSkinPage(page);
    screens::SetText(drawCoinTxt, std::to_string(DrawPrice(page)));
    const auto& chooses = skins ? skinChooses : brickChooses;
    const auto& shades = skins ? skinShades : brickShades;
    const Global& global = Global::Instance();
    const int current = skins ? global.curSkin : global.curBrick;
    for (std::size_t k = 0; k < chooses.size(); ++k) {
        screens::SetShown(chooses[k], int(k) == current);
        if (k < shades.size()) screens::SetShown(shades[k], !IsOwn(page, int(k)));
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

void StoreUI::OnSkinClick(int btnIndex) {
    if (_closing) return;
    AudioMgr::PlayEffect(AudioConst::AudioClick);
    engine::Log::Info(engine::Cat("Btn Index:", btnIndex, " Skin:", btnIndex));
    if (!Global::Instance().IsOwnSkin(btnIndex)) return;
    for (std::size_t k = 0; k < skinChooses.size(); ++k) screens::SetShown(skinChooses[k], int(k) == btnIndex);
    Wear(kSkinPage, btnIndex);
}

void StoreUI::OnBrickClick(int btnIndex) {
    if (_closing) return;
    AudioMgr::PlayEffect(AudioConst::AudioClick);
    engine::Log::Info(engine::Cat("Btn Index:", btnIndex, " Skin:", btnIndex));
    if (!Global::Instance().IsOwnBrick(btnIndex)) return;
    for (std::size_t k = 0; k < brickChooses.size(); ++k) screens::SetShown(brickChooses[k], int(k) == btnIndex);
    Wear(kBrickPage, btnIndex);
}

void StoreUI::OnDrawClick() {
    if (_closing) return;
    AudioMgr::PlayEffect(AudioConst::AudioClick);
    const int page = _pageCheck;
    const int price = DrawPrice(page);
    if (PlayerSaver::GetCoin() < price) {
        engine::Log::Warning("金币不足...");
        return;
    }
    if (Candidates(page, TileCount(page)).empty()) {
        engine::Log::Warning(NoFreeItemWarning(page));
        return;
    }
    // The coins go only for an item actually granted: a refused one costs nothing.
    if (!StartDraw(false)) return;
    PlayerSaver::SetCoin(PlayerSaver::GetCoin() - price);

    if (IsSkinPage(page)) {
        const int n = Count(&PlayerSaver::GetCoinBuySkin, &PlayerSaver::SetCoinBuySkin);
        if (n % 2 == 0) SendEvent("LuckySkin", n);
    } else {
        const int n = Count(&PlayerSaver::GetCoinBuyBrick, &PlayerSaver::SetCoinBuyBrick);
        if (n % 2 == 0) SendEvent("LuckyBrick", n);
    }
    if (GameUI* hud = UIMgr::FindScreen<GameUI>()) hud->ShowCoin();
    if (StartUI* start = UIMgr::FindScreen<StartUI>()) start->ShowTip();
    const int n = Count(&PlayerSaver::GetCoinBuy, &PlayerSaver::SetCoinBuy);
    if (n % 2 == 0) SendEvent("Lucky", n);
}

bool StoreUI::StartDraw(bool /*takeCoin*/) {
    const int page = _pageCheck;
    const int id = Grant(page, TileCount(page));
    if (id < 0 && Candidates(page, TileCount(page)).empty()) return false;
    // A refused item leaves the choice as it was; the page still shows the truth.
    ShowChoose(page);
    if (id >= 0) CenterItem(ScrollOf(page), ItemAt(page, id));
    screens::SetText(drawCoinTxt, std::to_string(DrawPrice(page)));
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
    const int page = _pageCheck, tiles = TileCount(_pageCheck);
    engine::World* world = engine::World::Current();
    if (!world) return;
    world->Sequence().Delay(0.1f, nullptr, [self, page, tiles] { GrantAdDraw(self, page, tiles); });
}

void StoreUI::GrantAdDraw(engine::Handle<StoreUI> store, int page, int tileCount) {
    if (StoreUI* open = store.Get()) open->StartDraw(false);
    else Grant(page, tileCount);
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
        else if (screens::IsTopScreen("StoreUI")) UIMgr::Instance->Pop();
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

int StoreUI::TileCount(int page) const { return int(IsSkinPage(page) ? skinChooses.size() : brickChooses.size()); }

engine::RectTransform* StoreUI::ItemAt(int page, int id) const {
    const auto& items = IsSkinPage(page) ? skinItems : brickItems;
    return id >= 0 && id < int(items.size()) ? items[std::size_t(id)].Get() : nullptr;
}

engine::ScrollRect* StoreUI::ScrollOf(int page) const {
    return IsSkinPage(page) ? skinScrollRect.Get() : brickScrollRect.Get();
}
