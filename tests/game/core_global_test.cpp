/*
 * Checks how owned and selected items, draw prices and level numbers behave when they pass through
 * a real preferences store, and pins the random generator's output and the singleton's
 * construction rules. Most fixture tests write raw keys or call a purchase or selection method,
 * then compare the object's fields, the stored text and the captured log. The store is shared by
 * the process, so it is opened before each fixture test and closed after it. Ownership has to be
 * loaded with Init before buying or using anything, while the price and next-scene calls work
 * without it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>

#include "engine/prefs/PrefsStore.h"
#include "game/core/Global.h"
#include "game/core/SingletonProvider.h"
#include "game/core/SubtractiveRandom.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

// The shared store on a folder of its own, and a Global of the test's own (the singleton
// would carry state from test to test).
class GlobalTest : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs against a store that
    // did not open.
    void SetUp() override { ASSERT_TRUE(Store().Open(_dir.Path())); }
    void TearDown() override { Store().Close(); }
    static engine::PrefsStore& Store() { return engine::PrefsStore::Shared(); }

    // Built before SetUp opens the store, so stored items reach it only through Init.
    Global global;
    testsupport::LogCapture log;

private:
    testsupport::TempDir _dir;
};

} // namespace

TEST_F(GlobalTest, FreshStoreOwnsAndUsesTheDefaults) {
    global.Init();
    EXPECT_EQ(global.OwnSkins(), std::vector<int>{0});
    EXPECT_EQ(global.OwnBricks(), std::vector<int>{0});
    EXPECT_EQ(global.curSkin, 0);
    EXPECT_EQ(global.curBrick, 0);
    // Init leaves this flag false despite its name, so it cannot be used to tell whether loading
    // has happened.
    EXPECT_FALSE(global.isInit);
    EXPECT_EQ(log.CountLevel('E'), 0);
}

TEST_F(GlobalTest, InitPutsACurrentItemThatIsNotOwnedBackToTheDefault) {
    const struct {
        // Raw stored text, written to both the skin and the brick key so that one row covers both
        // kinds.
        const char* owned;
        int current;
        int expected;
        bool repaired;
        // With "0" owned and 5 selected, the first Init stores 0, which is owned, so the second
        // logs nothing. With only "3" owned, 0 is still not owned after the repair, and both kinds
        // log again: 2.
        int errorsOnSecondInit;
    } cases[] = {
        {"0", 5, 0, true, 0},
        {"0|5", 5, 5, false, 0},
        {"3", 3, 3, false, 0},
        // The default itself not owned: logged and rewritten on every Init (skin and brick).
        {"3", 0, 0, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.owned << " / " << c.current);
        ASSERT_TRUE(Store().SetString("Skins", c.owned));
        ASSERT_TRUE(Store().SetInt("CurSkin", c.current));
        ASSERT_TRUE(Store().SetString("Bricks", c.owned));
        ASSERT_TRUE(Store().SetInt("CurBrick", c.current));
        // The first case logs that item 5 is not owned and the second expects that very line to be
        // absent, so old lines must go.
        log.Clear();
        global.Init();
        EXPECT_EQ(global.curSkin, c.expected);
        EXPECT_EQ(global.curBrick, c.expected);
        // The default of -1 tells a missing key from a stored 0.
        EXPECT_EQ(Store().GetInt("CurSkin", -1), c.expected);
        EXPECT_EQ(Store().GetInt("CurBrick", -1), c.expected);
        EXPECT_EQ(log.Contains("[E] Global 不拥有当前皮肤：" + std::to_string(c.current)), c.repaired);
        EXPECT_EQ(log.Contains("[E] Global 不拥有当前砖块：" + std::to_string(c.current)), c.repaired);
        // A second Init reads back the same state.
        log.Clear();
        global.Init();
        EXPECT_EQ(global.curSkin, c.expected);
        EXPECT_EQ(log.CountLevel('E'), c.errorsOnSecondInit);
    }
}

TEST_F(GlobalTest, BuyAddsInRangeItemsOnceAndWritesThrough) {
    global.Init();
    // Valid ids run from 0 to 23: the ids just outside both ends are refused here, and 23 itself
    // is bought below.
    EXPECT_FALSE(global.BuySkin(24));
    EXPECT_FALSE(global.BuySkin(-1));
    EXPECT_TRUE(log.Contains("[E] 错误皮肤ID:24"));
    EXPECT_TRUE(log.Contains("[E] 错误皮肤ID:-1"));
    // Neither loading the defaults nor a refused purchase creates the key.
    EXPECT_FALSE(Store().HasKey("Skins"));

    const auto before = global.OwnSkins();
    EXPECT_TRUE(global.BuySkin(23));
    // The first purchase writes the whole list, including the default 0 that until now existed
    // only in memory.
    EXPECT_EQ(Store().FindString("Skins"), std::optional<std::string>("0|23"));
    EXPECT_EQ(before, std::vector<int>{0});  // an earlier snapshot is not changed
    EXPECT_FALSE(global.BuySkin(23));
    EXPECT_TRUE(log.Contains("[E] 重复添加皮肤:23"));
    EXPECT_TRUE(global.BuySkin(7));
    // Ids stay in the order of purchase and are not sorted, so 7 follows 23.
    EXPECT_EQ(Store().FindString("Skins"), std::optional<std::string>("0|23|7"));
    EXPECT_EQ(global.OwnSkinCount(), 3);
    EXPECT_EQ(global.curSkin, 0);  // buying never changes the item in use

    EXPECT_FALSE(global.BuyBrick(24));
    EXPECT_TRUE(log.Contains("[E] 错误砖块ID:24"));
    EXPECT_TRUE(global.BuyBrick(5));
    EXPECT_FALSE(global.BuyBrick(5));
    EXPECT_TRUE(log.Contains("[E] 重复添加砖块:5"));
    EXPECT_EQ(Store().FindString("Bricks"), std::optional<std::string>("0|5"));
    EXPECT_TRUE(global.IsOwnBrick(5));
    EXPECT_EQ(global.OwnBrickCount(), 2);
    EXPECT_EQ(global.curBrick, 0);

    // What was bought is what the next run loads.
    Global next;
    next.Init();
    EXPECT_EQ(next.OwnSkins(), (std::vector<int>{0, 23, 7}));
    EXPECT_EQ(next.OwnBricks(), (std::vector<int>{0, 5}));
}

TEST_F(GlobalTest, UseOnlyPicksOwnedItems) {
    global.Init();
    global.UseSkin(3);
    global.UseBrick(3);
    EXPECT_TRUE(log.Contains("[E] 不拥有此皮肤：3"));
    EXPECT_TRUE(log.Contains("[E] 不拥有此砖块：3"));
    EXPECT_EQ(global.curSkin, 0);
    EXPECT_EQ(global.curBrick, 0);
    // A refused selection must leave the store alone as well as the field.
    EXPECT_FALSE(Store().HasKey("CurSkin"));
    EXPECT_FALSE(Store().HasKey("CurBrick"));

    ASSERT_TRUE(global.BuySkin(3));
    ASSERT_TRUE(global.BuyBrick(3));
    global.UseSkin(3);
    global.UseBrick(3);
    EXPECT_EQ(global.curSkin, 3);
    EXPECT_EQ(global.curBrick, 3);
    EXPECT_EQ(Store().GetInt("CurSkin", -1), 3);
    EXPECT_EQ(Store().GetInt("CurBrick", -1), 3);
}

TEST(GlobalDraw, PriceRisesBy500UpTo5000) {
    // No Init and no open store: the price depends on the count alone.
    const Global global;
    // The prices fit 300 + 500 * (count - 1), capped at 5000: count 10 gives 4800, and count 11
    // would give 5300 but is held at 5000. For INT_MAX the plain int product would overflow, so
    // the cap must still hold there.
    const std::pair<int, int> cases[] = {{1, 300}, {2, 800}, {10, 4800}, {11, 5000}, {24, 5000}, {INT_MAX, 5000}};
    for (const auto& [count, price] : cases) EXPECT_EQ(global.DrawCoinTake(count), price) << count;
}

TEST(SubtractiveRandom, FirstOutputsMatchTheReference) {
    // Exact values, because the same seed must keep giving the same sequence; any change to the
    // seeding or the arithmetic shows here.
    const std::pair<int, int> cases[] = {{0, 1559595546}, {1, 534011718}, {5925924, 931587411}};
    for (const auto& [seed, first] : cases) EXPECT_EQ(SubtractiveRandom(seed).Next(), first) << seed;

    // The most negative seed cannot be negated; it stands for the largest positive one.
    SubtractiveRandom lowest(INT_MIN), highest(INT_MAX), negative(-1), positive(1);
    for (int i = 0; i < 200; ++i) {
        // Kept in a variable because each call advances the generator; calling again for the range
        // checks would put the pair out of step.
        const int r = lowest.Next();
        ASSERT_EQ(r, highest.Next());
        ASSERT_EQ(negative.Next(), positive.Next());
        ASSERT_GE(r, 0);
        ASSERT_LT(r, INT_MAX);
    }
}

TEST_F(GlobalTest, LevelIdChoosesTheScene) {
    EXPECT_EQ(global.GetNextLevelSceneName(), "1");  // fresh store
    // The lower levels listed play the scene of their own number; from 6 on the number is mapped,
    // so levels 6 and 100 both play "17".
    const std::pair<int, const char*> cases[] = {
        {1, "1"},   {2, "2"},   {5, "5"},     {6, "17"},  {7, "18"},  {8, "12"},   {9, "13"},  {10, "7"},
        {11, "8"},  {12, "22"}, {13, "23"},   {100, "17"}, {2175, "15"},
        {0, "1"},   {-3, "1"},  {INT_MIN, "1"}, // below the first level plays the first
    };
    for (const auto& [levelId, scene] : cases) {
        ASSERT_TRUE(Store().SetInt("LevelId", levelId));
        EXPECT_EQ(global.GetNextLevelSceneName(), scene) << levelId;
    }
    // Every level from 6 on plays one of the scenes "6" to "25".
    for (int levelId : {14, 999, 2174, 100000, INT_MAX}) {
        ASSERT_TRUE(Store().SetInt("LevelId", levelId));
        // Converted to a number because as text "7" would sort after "25".
        const int scene = std::stoi(global.GetNextLevelSceneName());
        EXPECT_GE(scene, 6) << levelId;
        EXPECT_LE(scene, 25) << levelId;
    }
    EXPECT_TRUE(log.Contains("[I] 当前的关卡是:6"));
}

namespace {

struct Fragile {
    // Counted before the throw, so the failed attempt is included in the total.
    static inline int attempts = 0;
    Fragile() {
        if (++attempts == 1) throw std::runtime_error("first construction fails");
    }
};
struct Counted {
    static inline int constructed = 0;
    Counted() { ++constructed; }
};

} // namespace

TEST(SingletonProvider, CreatesOnceAndRetriesAfterAThrowingConstructor) {
    Counted& first = SingletonProvider<Counted>::Instance();
    EXPECT_EQ(&SingletonProvider<Counted>::Instance(), &first);
    EXPECT_EQ(Counted::constructed, 1);

    EXPECT_THROW(SingletonProvider<Fragile>::Instance(), std::runtime_error);
    Fragile& made = SingletonProvider<Fragile>::Instance();
    EXPECT_EQ(&SingletonProvider<Fragile>::Instance(), &made);
    // One failed and one successful construction; the third Instance call reused the object, or
    // this would be 3.
    EXPECT_EQ(Fragile::attempts, 2);

    EXPECT_EQ(&Global::Instance(), &Global::Instance());
}
