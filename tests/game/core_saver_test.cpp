/*
 * Checks the typed accessors for player and setting data against the raw contents of the
 * preferences store, in both directions. Values are written through a setter and read raw, or
 * written raw and read through a getter, so a key or format error cannot cancel itself out. A
 * table drives the integer accessors; id lists, the level number, coins and on/off flags have
 * tests of their own for their parsing and limits. The captured log is part of the expected
 * result, so it is cleared before the steps whose lines are compared.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string_view>

#include "engine/prefs/PrefsStore.h"
#include "game/core/GameSaveData.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

using GameSaveData::PlayerSaver;
using GameSaveData::SettingSaver;

namespace {

// The shared store, opened on a folder of its own for each test.
class SaverTest : public ::testing::Test {
protected:
    // A new folder for each test is what makes the "fresh store" expectations hold whatever ran
    // before.
    void SetUp() override { ASSERT_TRUE(Store().Open(_dir.Path())); }
    void TearDown() override { Store().Close(); }
    static engine::PrefsStore& Store() { return engine::PrefsStore::Shared(); }

    testsupport::LogCapture log;

private:
    testsupport::TempDir _dir;
};

// Every int key with its default and accessors: a misspelt key or a wrong default shows here.
struct IntKey {
    const char* key;
    int defaultValue;
    // Plain function pointers suffice because the accessors need no object: their state is in the
    // shared store.
    int (*get)();
    void (*set)(int);
};
// The key strings are the saved format, odd spellings such as "ADaward" included: renaming one
// would make existing saves read as the default.
const IntKey kIntKeys[] = {
    {"LevelId", 1, &PlayerSaver::GetLevelId, &PlayerSaver::SetLevelId},
    {"Coin", 0, &PlayerSaver::GetCoin, &PlayerSaver::SetCoin},
    {"CurSkin", 0, &PlayerSaver::GetCurSkin, &PlayerSaver::SetCurSkin},
    {"CurBrick", 0, &PlayerSaver::GetCurBrick, &PlayerSaver::SetCurBrick},
    {"ADaward", 0, &PlayerSaver::GetAdDraw, &PlayerSaver::SetAdDraw},
    {"AdBalanceAward", 0, &PlayerSaver::GetAdBalanceAward, &PlayerSaver::SetAdBalanceAward},
    {"CoinBuySkin", 0, &PlayerSaver::GetCoinBuySkin, &PlayerSaver::SetCoinBuySkin},
    {"CoinBuyBrick", 0, &PlayerSaver::GetCoinBuyBrick, &PlayerSaver::SetCoinBuyBrick},
    {"CoinBuy", 0, &PlayerSaver::GetCoinBuy, &PlayerSaver::SetCoinBuy},
    {"CoinLevel", 1, &PlayerSaver::GetCoinLevel, &PlayerSaver::SetCoinLevel},
    {"BalanceLevel", 1, &PlayerSaver::GetBalanceLevel, &PlayerSaver::SetBalanceLevel},
    {"Score", 0, &PlayerSaver::GetScore, &PlayerSaver::SetScore},
};

} // namespace

TEST_F(SaverTest, FreshStoreGivesTheStartingStateAndWritesNothing) {
    for (const IntKey& k : kIntKeys) EXPECT_EQ(k.get(), k.defaultValue) << k.key;
    EXPECT_EQ(PlayerSaver::GetName(), "Player");
    EXPECT_TRUE(SettingSaver::IsAudioOpen());
    EXPECT_TRUE(SettingSaver::IsVibrateOpen());
    EXPECT_EQ(PlayerSaver::GetSkins(), std::vector<int>{0});
    EXPECT_EQ(PlayerSaver::GetBricks(), std::vector<int>{0});
    // The whole log is compared, so this also shows that the integer, name and flag getters read a
    // fresh store silently.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"[I] 拥有皮肤:0", "[I] 拥有砖块ID:0"}));

    // Reading a default must not save it, so the keys are still absent after the getters have run.
    for (const char* key : {"LevelId", "Coin", "Name", "Skins", "Bricks", "SettingAudio", "SettingVibrate",
                            "CoinLevel", "BalanceLevel", "Score"})
        EXPECT_FALSE(Store().HasKey(key)) << key;
}

TEST_F(SaverTest, EachAccessorUsesItsOwnKey) {
    for (const IntKey& k : kIntKeys) {
        k.set(-5); // stored unchecked; only the level number reads as at least 1
        EXPECT_EQ(Store().GetInt(k.key, 99), -5) << k.key;
        // The string_view makes this compare text; two const char pointers would be compared by
        // address.
        EXPECT_EQ(k.get(), std::string_view(k.key) == "LevelId" ? 1 : -5) << k.key;
        // Removes the -5 so that the next accessor cannot find it under the wrong key. If the
        // score getter read "Coin", it would now get 0 and fail.
        ASSERT_TRUE(Store().DeleteKey(k.key));
    }
    PlayerSaver::SetName("砖块达人");
    EXPECT_EQ(Store().GetString("Name", ""), "砖块达人");
    EXPECT_EQ(PlayerSaver::GetName(), "砖块达人");
}

TEST_F(SaverTest, IdListsAreWrittenAsBarSeparatedDecimals) {
    const struct {
        std::vector<int> ids;
        // An empty list is stored as "" and reads back empty, unlike a missing key, which gives
        // {0}. Repeated ids such as {4, 4} are kept as they are.
        const char* text;
    } cases[] = {{{0, 7, 3}, "0|7|3"}, {{0, 5, 12}, "0|5|12"}, {{23}, "23"}, {{}, ""}, {{4, 4}, "4|4"}};
    for (const auto& c : cases) {
        PlayerSaver::SetSkins(c.ids);
        PlayerSaver::SetBricks(c.ids);
        EXPECT_EQ(Store().FindString("Skins"), std::optional<std::string>(c.text));
        EXPECT_EQ(Store().FindString("Bricks"), std::optional<std::string>(c.text));
        log.Clear();
        EXPECT_EQ(PlayerSaver::GetSkins(), c.ids) << c.text;
        EXPECT_EQ(PlayerSaver::GetBricks(), c.ids) << c.text;
        // Each id read logs one line, for skins and for bricks: {0, 7, 3} gives 6 lines and the
        // empty list none.
        EXPECT_EQ(log.lines.size(), 2 * c.ids.size()) << c.text;
    }
    PlayerSaver::SetSkins({0, 7, 3});
    log.Clear();
    PlayerSaver::GetSkins();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"[I] 拥有皮肤:0", "[I] 拥有皮肤:7", "[I] 拥有皮肤:3"}));
}

TEST_F(SaverTest, StoredListsParseStrictly) {
    // Lists the game never writes itself but must still read.
    const struct {
        const char* text;
        // Negative ids and the largest int are accepted: the parser checks only that each part is
        // an int, not that such an item exists.
        std::vector<int> ids;
    } good[] = {{"3", {3}}, {"-3|5", {-3, 5}}, {"2147483647", {2147483647}}, {"", {}}};
    for (const auto& c : good) {
        ASSERT_TRUE(Store().SetString("Skins", c.text));
        EXPECT_EQ(PlayerSaver::GetSkins(), c.ids) << c.text;
    }

    // One bad part discards the whole list, so "0|x" does not keep its 0 by partial parsing. Empty
    // parts, spaces, fractions and other separators count as damage, as does 2147483648, one past
    // the largest int.
    for (const char* damaged : {"0|x", "0||3", "3|", "|", " 1", "1.5", "2147483648", "0,1"}) {
        SCOPED_TRACE(damaged);
        ASSERT_TRUE(Store().SetString("Skins", damaged));
        ASSERT_TRUE(Store().SetString("Bricks", damaged));
        log.Clear();
        EXPECT_EQ(PlayerSaver::GetSkins(), std::vector<int>{0});
        EXPECT_EQ(PlayerSaver::GetBricks(), std::vector<int>{0});
        const std::string quoted = std::string("\"") + damaged + "\"; using the default";
        // The fallback list is logged like a stored one, so each error is followed by the line for
        // id 0.
        EXPECT_EQ(log.lines, (std::vector<std::string>{
                                 "[E] PlayerSaver: stored \"Skins\" is not an id list: " + quoted,
                                 "[I] 拥有皮肤:0",
                                 "[E] PlayerSaver: stored \"Bricks\" is not an id list: " + quoted,
                                 "[I] 拥有砖块ID:0",
                             }));
        // Left for the game's next write of the key, not repaired behind its back.
        EXPECT_EQ(Store().FindString("Skins"), std::optional<std::string>(damaged));
        EXPECT_EQ(Store().FindString("Bricks"), std::optional<std::string>(damaged));
    }
}

TEST_F(SaverTest, LevelReadsAsAtLeastOneAndLevelAndCoinsHoldAtTheEndsOfTheRange) {
    const struct {
        // Raising starts from the level as read, not as stored: a stored -5 reads as 1 and becomes
        // 2, not -4. INT_MAX has no next level and stays.
        int stored, read, raised;
    } levels[] = {
        {1, 1, 2},          {41, 41, 42},           {0, 1, 2},
        {-5, 1, 2},         {-2147483647, 1, 2},    {INT_MIN, 1, 2},
        {INT_MAX - 1, INT_MAX - 1, INT_MAX},        {INT_MAX, INT_MAX, INT_MAX},
    };
    for (const auto& c : levels) {
        SCOPED_TRACE(c.stored);
        ASSERT_TRUE(Store().SetInt("LevelId", c.stored));
        // The getter's message is expected again for each new bad value, so lines from the
        // previous case must not be counted.
        log.Clear();
        EXPECT_EQ(PlayerSaver::GetLevelId(), c.read);
        // The second read of the same value must return the same level without logging again.
        EXPECT_EQ(PlayerSaver::GetLevelId(), c.read);
        EXPECT_EQ(Store().GetInt("LevelId", 99), c.stored) << "a read leaves the stored number alone";
        if (c.stored < 1)
            EXPECT_EQ(log.lines, std::vector<std::string>{"[E] PlayerSaver: " + Store().Path() + ": \"LevelId\" is " +
                                                          std::to_string(c.stored) +
                                                          ", below the first level; playing level 1"})
                << "said once";
        else
            EXPECT_TRUE(log.lines.empty());
        PlayerSaver::RaiseLevelId();
        // Read raw, since the getter's lower limit could hide a wrong number written by the raise.
        EXPECT_EQ(Store().GetInt("LevelId", 99), c.raised);
    }

    const struct {
        // Sums stop at the ends of the int range instead of wrapping: INT_MAX - 10 plus 60 would
        // pass the end by 50 and gives INT_MAX, and INT_MIN plus -1 stays INT_MIN.
        int balance, award, after;
    } coins[] = {
        {0, 60, 60}, {INT_MAX - 100, 60, INT_MAX - 40}, {INT_MAX - 10, 60, INT_MAX}, {INT_MAX, 180, INT_MAX},
        {INT_MIN, -1, INT_MIN},
    };
    for (const auto& c : coins) {
        PlayerSaver::SetCoin(c.balance);
        PlayerSaver::AddCoin(c.award);
        EXPECT_EQ(PlayerSaver::GetCoin(), c.after) << c.balance << " + " << c.award;
    }
}

TEST_F(SaverTest, FlagsStoreOneOrZeroAndReadAboveZeroAsOn) {
    const struct {
        int stored;
        bool on;
    } reads[] = {{1, true}, {5, true}, {0, false}, {-1, false}};
    for (const auto& c : reads) {
        // Written raw because the setters take a bool and could not produce 5 or -1.
        ASSERT_TRUE(Store().SetInt("SettingAudio", c.stored));
        ASSERT_TRUE(Store().SetInt("SettingVibrate", c.stored));
        EXPECT_EQ(SettingSaver::IsAudioOpen(), c.on) << c.stored;
        EXPECT_EQ(SettingSaver::IsVibrateOpen(), c.on) << c.stored;
    }
    for (bool open : {false, true}) {
        SettingSaver::SetAudioOpen(open);
        SettingSaver::SetVibrateOpen(open);
        // The default of -9 is neither flag value, so a setter that wrote nothing fails for both
        // states.
        EXPECT_EQ(Store().GetInt("SettingAudio", -9), open ? 1 : 0);
        EXPECT_EQ(Store().GetInt("SettingVibrate", -9), open ? 1 : 0);
    }
}
