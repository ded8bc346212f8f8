#include "game/screens/StartUI.h"

#include <cstdint>
#include <string_view>

#include "engine/base/Log.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "game/core/GameConst.h"
#include "game/core/GameSaveData.h"
#include "game/core/Global.h"
#include "game/race/CameraMgr.h"
#include "game/race/GameMgr.h"
#include "game/racers/Player.h"
#include "game/screens/ScreenWidgets.h"
#include "game/screens/StoreUI.h"
#include "game/screens/UIMgr.h"
#include "game/services/AdMgr.h"
#include "game/services/AudioConst.h"
#include "game/services/AudioMgr.h"

using GameSaveData::PlayerSaver;
using GameSaveData::SettingSaver;

namespace {

// White space as a phone keyboard can type it: ASCII blanks and controls plus the Unicode
// spaces (no-break, the typographic ones, the ideographic space of CJK keyboards).
bool IsSpace(std::uint32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000 || c == 0xFEFF;
}

// Length in bytes of the UTF-8 sequence starting with `lead` (1 for a stray byte).
std::size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2) return 2;
    return 1;
}

std::uint32_t Decode(std::string_view s, std::size_t at, std::size_t len) {
    const auto b = [&](std::size_t i) { return std::uint32_t(static_cast<unsigned char>(s[at + i])); };
    switch (len) {
    case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    case 4: return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    default: return b(0);
    }
}

// The text without leading and trailing white space; never splits a character.
std::string Trimmed(std::string_view text) {
    std::size_t first = text.size(), end = 0; // the first character kept, one past the last
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = SequenceLength(static_cast<unsigned char>(text[i]));
        if (i + len > text.size()) len = 1;
        if (!IsSpace(Decode(text, i, len))) {
            if (first == text.size()) first = i;
            end = i + len;
        }
        i += len;
    }
    return end == 0 ? std::string() : std::string(text.substr(first, end - first));
}

// The start screen's controls act only while it is open and the race waits for the tap: a
// press delivered on the frame of the tap, after the pop, must not open the store or an
// ad over the running race.
bool Waiting() {
    UIMgr* ui = UIMgr::Instance.Get();
    GameMgr* mgr = GameMgr::Instance.Get();
    return ui && ui->HasUI(StartUI::kScreenName) && mgr && mgr->gameState == GameState::Wait;
}

} // namespace

void StartUI::Awake() {
    const auto wire = [this](const engine::Handle<engine::Button>& button, void (StartUI::*handler)()) {
        if (engine::Button* b = button.Get()) b->onClick.AddListener([this, handler] { (this->*handler)(); }, this);
    };
    wire(tapBtn, &StartUI::OnTapClick);
    wire(changeNameBtn, &StartUI::OnChangeNameClick);
    wire(soundBtn, &StartUI::OnSoundClick);
    wire(adBtn, &StartUI::OnAdClick);
    wire(storeBtn, &StartUI::onStoreClick);
    if (engine::InputField* field = nameInput.Get())
        field->onEndEdit.AddListener([this](const std::string& content) { OnNameInputEnd(content); }, this);
}

void StartUI::Start() {
    screens::SetShown(audioClose, !SettingSaver::IsAudioOpen());
    ShowTip();
    screens::SetShown(propAdTag, true);
    // The field shows the name in use until the player edits it.
    if (engine::InputField* field = nameInput.Get()) field->SetTextWithoutNotify(PlayerSaver::GetName());
}

void StartUI::ShowTip() {
    const Global& global = Global::Instance();
    const int skins = global.OwnSkinCount(), bricks = global.OwnBrickCount();
    const int coin = PlayerSaver::GetCoin();
    const bool show = skins < GameConst::SkinTotalCount && bricks < GameConst::BrickTotalCount &&
                      (coin >= global.DrawCoinTake(skins) || coin >= global.DrawCoinTake(bricks));
    screens::SetShown(skinTip, show);
}

void StartUI::OnTapClick() {
    // Only while this screen is the top one: a second tap after the pop must not take the
    // HUD under it, and a call while the store is open must not close the store instead.
    if (!screens::IsTopScreen(kScreenName)) return;
    UIMgr::Instance->Pop();
    if (GameMgr* mgr = GameMgr::Instance.Get()) mgr->StartGame();
}

void StartUI::OnChangeNameClick() {
    AudioMgr::PlayEffect(AudioConst::AudioClick);
    engine::InputField* field = nameInput.Get();
    if (!field) return;
    field->SetText(PlayerSaver::GetName());
    field->ActivateInputField();
}

void StartUI::OnNameInputEnd(const std::string& /*content*/) {
    engine::InputField* field = nameInput.Get();
    if (!field) return;
    const std::string name = Trimmed(field->text);
    if (name.empty()) {
        engine::Log::Info("内容空");
        return;
    }
    // Stored whole, however long and in whatever script; only a label may shorten it.
    PlayerSaver::SetName(name);
    GameMgr* mgr = GameMgr::Instance.Get();
    if (Player* player = mgr ? mgr->player.Get() : nullptr)
        if (engine::Text* label = player->nameTxt.Get()) label->text = name;
}

void StartUI::OnSoundClick() {
    // The click first: switching off still clicks, switching on is silent.
    AudioMgr::PlayEffect(AudioConst::AudioClick);
    SettingSaver::SetAudioOpen(!SettingSaver::IsAudioOpen());
    screens::SetShown(audioClose, !SettingSaver::IsAudioOpen());
}

void StartUI::onStoreClick() {
    if (!Waiting()) return;
    AudioMgr::PlayEffect(AudioConst::AudioClick);
    UIMgr* ui = UIMgr::Instance.Get();
    // A second press while the store is open opens nothing and leaves the camera alone.
    if (!ui->Push(StoreUI::kScreenName)) return;
    engine::World* world = engine::World::Current();
    if (auto* camera = world ? world->ActiveScene().FindObjectOfType<CameraMgr>() : nullptr) camera->MoveStoreNear();
}

void StartUI::OnAdClick() {
    if (!Waiting()) return;
    engine::Log::Info("StartUI OnAdClick ...");
    AudioMgr::PlayEffect(AudioConst::AudioClick);
    // A reward counts for the ad it came with, not for a later one that is left early.
    _adShowCompleted = false;
    AdMgr::Instance().ShowAd(AdType::RewardSkill, this);
}

void StartUI::OnAdCompleted() { _adShowCompleted = true; }

void StartUI::OnAdClosed() {
    if (!_adShowCompleted) return;
    _adShowCompleted = false;
    if (GameMgr* mgr = GameMgr::Instance.Get()) mgr->permanentEffect = true;
    screens::SetShown(propAdTag, false);
}
