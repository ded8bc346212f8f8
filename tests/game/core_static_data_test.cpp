/*
 * Loads the name table from small JSON files written for each case, and once from the shipped
 * assets, and checks which records survive and what is logged. The asset root is shared by the
 * process, so each test redirects it to a temporary folder and restores it at the end. A test
 * writes the file, runs the load with a continuation that records the table size, then looks
 * records up by id. A damaged file must still let the continuation run.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "engine/base/AssetReader.h"
#include "game/core/StaticDataHelper.h"
#include "game/core/StaticNameMgr.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

// Points the packaged assets at a folder of the test's own and puts the old root back.
class StaticDataTest : public ::testing::Test {
protected:
    void SetUp() override { UseAssets(_assets.Path()); }
    void TearDown() override {
        engine::AssetReader::Shared().SetRoot(_oldRoot);
        StaticDataHelper::ResetPath();
    }

    // The two calls belong together: the helper's path has to be reset after each change of root,
    // so that the next load looks under the new one.
    static void UseAssets(const std::string& root) {
        engine::AssetReader::Shared().SetRoot(root);
        StaticDataHelper::ResetPath();
    }

    void WriteNameConfig(const std::string& json) {
        // Needed on each write because the bad-file cases delete the folder; an existing folder is
        // no error.
        std::filesystem::create_directories(_assets.File("StaticData"));
        // The temporary stream closes at the end of this statement, so the whole file is on disk
        // before a load reads it. Binary mode keeps the bytes as given.
        std::ofstream(_assets.File("StaticData/NameConfig.json"), std::ios::binary) << json;
    }

    // Loads the table with a continuation that notes the table size when it runs.
    int InitAndCountAtContinuation() {
        // Stays -1 if the continuation never runs, which tells that apart from a run with an empty
        // table, 0. It is captured by reference and returned at once, so Init has to call the
        // continuation before it returns.
        int seen = -1;
        manager.Init([&] { seen = manager.GetTotal(); });
        return seen;
    }

    std::string AssetsPath() const { return _assets.Path(); }

    StaticNameMgr manager;
    testsupport::LogCapture log;

private:
    // Initialized while the fixture is being built, before SetUp changes the root, so it holds the
    // root to put back.
    std::string _oldRoot = engine::AssetReader::Shared().Root();
    testsupport::TempDir _assets;
};

} // namespace

TEST_F(StaticDataTest, LoadsRecordsBeforeTheContinuationRuns) {
    // The extra "rank" member is ignored and does not make the record invalid.
    WriteNameConfig(R"({"Items":[{"id":1000,"name":"A","rank":3},{"id":1001,"name":"B"}]})");
    EXPECT_EQ(InitAndCountAtContinuation(), 2);
    EXPECT_EQ(manager.GetTotal(), 2);
    ASSERT_NE(manager.GetById(1001), nullptr);
    EXPECT_EQ(manager.GetById(1001)->name, "B");
    EXPECT_EQ(manager.GetById(1000)->name, "A");
    EXPECT_EQ(manager.GetById(999), nullptr);
    EXPECT_TRUE(log.Contains("[I] File Path:" + AssetsPath() + "/StaticData/"));
    EXPECT_EQ(log.CountLevel('E'), 0);
}

// Whatever is wrong with the file, the continuation runs and the usable records are kept.
TEST_F(StaticDataTest, BadFilesGiveAnEmptyOrPartialTable) {
    // Nesting of 100000 levels must be reported as an error, not exhaust the stack. The string is
    // a named local because the case table keeps only a pointer to its text.
    const std::string deepName =
        R"({"Items":[{"id":1000,"name":"A"},{"id":1001,"name":)" + std::string(100000, '[') + std::string(100000, ']') + "}]}";
    const struct {
        const char* label;
        const char* json;  // nullptr: no file at all
        // A wrong member type costs only its own record, but an element that is not an object
        // empties the table, even of the good record before it. For a repeated id the first record
        // wins; a missing id reads as 0 and a null name as "".
        std::vector<std::pair<int, std::string>> records;
        const char* error;  // part of the expected error line
    } cases[] = {
        {"missing file", nullptr, {}, "NameConfig.json"},
        {"empty Items", R"({"Items":[]})", {}, nullptr},
        {"not JSON", R"({"Items":[{"id":1000,)", {}, "not valid JSON"},
        {"top level array", R"([{"id":1000,"name":"A"}])", {}, "not an object"},
        {"no Items", R"({"items":[]})", {}, "no \"Items\""},
        {"Items not array", R"({"Items":{"id":1000}})", {}, "\"Items\" is not an array"},
        {"element not object", R"({"Items":[{"id":1000,"name":"A"},7]})", {}, "Items[1] is not an object"},
        {"wrong-typed member", R"({"Items":[{"id":"1000","name":"A"},{"id":1001,"name":"B"}]})",
         {{1001, "B"}}, "skipped Items[0]"},
        {"fractional id", R"({"Items":[{"id":1000.5,"name":"A"}]})", {}, "skipped Items[0]"},
        {"id beyond int32", R"({"Items":[{"id":4294967296,"name":"A"}]})", {}, "skipped Items[0]"},
        {"name not string", R"({"Items":[{"id":1000,"name":5}]})", {}, "skipped Items[0]"},
        {"duplicate id", R"({"Items":[{"id":1000,"name":"A"},{"id":1000,"name":"B"}]})", {{1000, "A"}},
         "id 1000 more than once"},
        {"number beyond a double", R"({"Items":[{"id":1000,"name":"A"},{"id":1e999,"name":"B"}]})", {},
         "not valid JSON at /Items/1/id: number 1e999 is outside the range of a double"},
        {"nested too deep", deepName.c_str(), {}, "not valid JSON at /Items/1/name/0/0"},
        {"missing and null members", R"({"Items":[{"name":"N"},{"id":1001,"name":null}]})",
         {{0, "N"}, {1001, ""}}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Without this the previous case's file would still be there for a case that writes none.
        std::filesystem::remove_all(AssetsPath() + "/StaticData");
        if (c.json) WriteNameConfig(c.json);
        log.Clear();

        // The same manager serves all the cases, so this also checks that a load drops old
        // records: 1001 from the wrong-typed case must be gone for the fractional id.
        EXPECT_EQ(InitAndCountAtContinuation(), static_cast<int>(c.records.size()));
        for (const auto& [id, name] : c.records) {
            ASSERT_NE(manager.GetById(id), nullptr) << id;
            EXPECT_EQ(manager.GetById(id)->name, name);
        }
        if (c.error) {
            // Exactly one error for each bad file, so a single fault may not set off a string of
            // messages.
            ASSERT_EQ(log.CountLevel('E'), 1);
            bool named = false;
            for (const auto& line : log.lines)
                named |= line.starts_with("[E]") && line.find(c.error) != std::string::npos;
            EXPECT_TRUE(named) << testing::PrintToString(log.lines);
        } else {
            EXPECT_EQ(log.CountLevel('E'), 0) << testing::PrintToString(log.lines);
        }
    }
}

TEST_F(StaticDataTest, ShippedNameTableHasConsecutiveUniqueNames) {
    const char* shipped = std::getenv("PAVERUN_ASSETS");
    if (!shipped) GTEST_SKIP() << "PAVERUN_ASSETS is not set (ctest sets it)";
    UseAssets(shipped);

    EXPECT_GE(InitAndCountAtContinuation(), 200);
    EXPECT_EQ(log.CountLevel('E'), 0) << testing::PrintToString(log.lines);
    std::set<std::string> names;
    // Looking up as many consecutive ids from 1000 as there are records leaves no room for a gap
    // or for an id outside the run.
    for (int i = 0; i < manager.GetTotal(); ++i) {
        const StaticName* record = manager.GetById(1000 + i);
        ASSERT_NE(record, nullptr) << 1000 + i;
        EXPECT_FALSE(record->name.empty()) << record->id;
        // The second part of insert's result is false when the name is already in the set.
        EXPECT_TRUE(names.insert(record->name).second) << "repeated name " << record->name;
    }
}
