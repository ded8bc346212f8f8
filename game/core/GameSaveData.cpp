/*
 * Maps each saved value to one key of the shared preferences store and supplies the default for a
 * key that is missing. Plain numbers and the name pass straight through, id lists go through the
 * IdList text encoding, and flags through 1 or 0. Setters store what they are given without range
 * checks; of the plain numbers, only the level is corrected on reading. Sums use SaturatingAdd, so
 * they stop at the int limits instead of wrapping.
 */
#include "game/core/GameSaveData.h"

#include <optional>
#include <string_view>

#include "engine/base/Log.h"
#include "engine/base/Text.h"
#include "engine/prefs/PrefsStore.h"
#include "game/core/GameConst.h"
#include "game/core/IdList.h"
#include "game/core/SaturatingAdd.h"

namespace GameSaveData {
namespace {

engine::PrefsStore& Store() { return engine::PrefsStore::Shared(); }

// A damaged list falls back to the default for this read only: the stored text stays as
// it is until the game writes the key, so nothing is lost that someone could still recover.
std::vector<int> ReadIds(const char* key, int defaultId, const char* logPrefix) {
    // The default travels as text through the same parser as stored data, so a missing key with
    // default 0 yields a list holding just 0.
    const std::string defaultText = std::to_string(defaultId);
    const std::string stored = Store().GetString(key, defaultText);
    auto ids = ParseIdList(stored);
    if (!ids) {
        engine::Log::Error(engine::Cat("PlayerSaver: stored \"", key, "\" is not an id list: \"", stored,
                                       "\"; using the default"));
        // The dereferences below rely on this second parse succeeding, so defaultId must be a
        // number that ParseIdList accepts.
        ids = ParseIdList(defaultText);
    }
    for (int id : *ids) engine::Log::Info(engine::Cat(logPrefix, id));
    return *ids;
}

// Said once per store and value, however often the level is read while it stays stored.
void ReportLevelIdBelowOne(int stored) {
    // Only the latest pair of path and value is remembered. The optional starts empty and equals
    // no int, so the first bad value is reported even if it is 0.
    static std::string reportedPath;
    static std::optional<int> reported;
    const std::string& path = Store().Path();
    if (reported == stored && reportedPath == path) return;
    reported = stored;
    reportedPath = path;
    engine::Log::Error(engine::Cat("PlayerSaver: ", path.empty() ? "the in-memory store" : path, ": \"LevelId\" is ",
                                   stored, ", below the first level; playing level 1"));
}

// A missing key reads as 1, so a setting is on until it is switched off.
bool ReadFlag(const char* key) { return Store().GetInt(key, 1) > 0; }
void WriteFlag(const char* key, bool on) { Store().SetInt(key, on ? 1 : 0); }

} // namespace

std::string PlayerSaver::GetName() { return Store().GetString("Name", "Player"); }
void PlayerSaver::SetName(const std::string& name) { Store().SetString("Name", name); }

int PlayerSaver::GetLevelId() {
    const int stored = Store().GetInt("LevelId", 1);
    if (stored >= 1) return stored;
    ReportLevelIdBelowOne(stored);
    // The stored number is left alone; only the caller sees 1.
    return 1;
}
void PlayerSaver::SetLevelId(int combatId) { Store().SetInt("LevelId", combatId); }
// Counts from the corrected level, not the raw one: a stored -3 reads as 1, so 2 is saved.
void PlayerSaver::RaiseLevelId() { SetLevelId(SaturatingAdd(GetLevelId(), 1)); }

int PlayerSaver::GetCoin() { return Store().GetInt("Coin", 0); }
void PlayerSaver::SetCoin(int coin) { Store().SetInt("Coin", coin); }
// A read followed by a write. A negative amount subtracts: a balance of 100 with -30 stores 70.
void PlayerSaver::AddCoin(int amount) { SetCoin(SaturatingAdd(GetCoin(), amount)); }

std::vector<int> PlayerSaver::GetSkins() { return ReadIds("Skins", GameConst::SkinDefault, "拥有皮肤:"); }
void PlayerSaver::SetSkins(const std::vector<int>& skins) { Store().SetString("Skins", EncodeIdList(skins)); }
// Returned as stored, without checking that the skin is owned; Global::Init makes that check.
int PlayerSaver::GetCurSkin() { return Store().GetInt("CurSkin", GameConst::SkinDefault); }
void PlayerSaver::SetCurSkin(int skin) { Store().SetInt("CurSkin", skin); }

std::vector<int> PlayerSaver::GetBricks() { return ReadIds("Bricks", GameConst::BrickDefault, "拥有砖块ID:"); }
void PlayerSaver::SetBricks(const std::vector<int>& bricks) { Store().SetString("Bricks", EncodeIdList(bricks)); }
int PlayerSaver::GetCurBrick() { return Store().GetInt("CurBrick", GameConst::BrickDefault); }
void PlayerSaver::SetCurBrick(int skin) { Store().SetInt("CurBrick", skin); }

// The key's spelling differs from the method's name but is part of the save format: with another
// key, existing counts would read as 0.
int PlayerSaver::GetAdDraw() { return Store().GetInt("ADaward", 0); }
void PlayerSaver::SetAdDraw(int count) { Store().SetInt("ADaward", count); }
int PlayerSaver::GetAdBalanceAward() { return Store().GetInt("AdBalanceAward", 0); }
void PlayerSaver::SetAdBalanceAward(int count) { Store().SetInt("AdBalanceAward", count); }
int PlayerSaver::GetCoinBuySkin() { return Store().GetInt("CoinBuySkin", 0); }
void PlayerSaver::SetCoinBuySkin(int count) { Store().SetInt("CoinBuySkin", count); }
int PlayerSaver::GetCoinBuyBrick() { return Store().GetInt("CoinBuyBrick", 0); }
void PlayerSaver::SetCoinBuyBrick(int count) { Store().SetInt("CoinBuyBrick", count); }
int PlayerSaver::GetCoinBuy() { return Store().GetInt("CoinBuy", 0); }
void PlayerSaver::SetCoinBuy(int count) { Store().SetInt("CoinBuy", count); }

// Both level counters start at 1 when missing, while the score starts at 0.
int PlayerSaver::GetCoinLevel() { return Store().GetInt("CoinLevel", 1); }
void PlayerSaver::SetCoinLevel(int coinLevel) { Store().SetInt("CoinLevel", coinLevel); }
int PlayerSaver::GetBalanceLevel() { return Store().GetInt("BalanceLevel", 1); }
void PlayerSaver::SetBalanceLevel(int balanceLevel) { Store().SetInt("BalanceLevel", balanceLevel); }
int PlayerSaver::GetScore() { return Store().GetInt("Score", 0); }
void PlayerSaver::SetScore(int score) { Store().SetInt("Score", score); }

bool SettingSaver::IsAudioOpen() { return ReadFlag("SettingAudio"); }
void SettingSaver::SetAudioOpen(bool open) { WriteFlag("SettingAudio", open); }
bool SettingSaver::IsVibrateOpen() { return ReadFlag("SettingVibrate"); }
void SettingSaver::SetVibrateOpen(bool open) { WriteFlag("SettingVibrate", open); }

} // namespace GameSaveData
