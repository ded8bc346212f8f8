// Base services: strict parsing, plain names, safe asset paths, the random source, the log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <sys/stat.h>

#include "engine/base/AssetReader.h"
#include "engine/base/DataFolder.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/base/Text.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using namespace engine;

namespace {
// Exercises the base services through their public calls, comparing results with tables of cases,
// with a standard stream or with files read back from a temporary folder. The log is one object
// for the whole process, so each LogFile test closes the file it opened before it ends. Tagged is
// a type that can be written to a stream and no more, which lets the Cat test reach the path for
// types with their own operator<<.
struct Tagged {
    int id;
};
// Found through its argument's namespace, so Cat can use it from its own header; Tagged{5} reads
// "#5".
std::ostream& operator<<(std::ostream& out, const Tagged& t) { return out << "#" << t.id; }

// The fold inserts the arguments from left to right, each with the overload for its own type, so
// an unsigned char comes out as a letter and a short as a number.
template <class... Args>
std::string Streamed(const Args&... args) {
    std::ostringstream out;
    (out << ... << args);
    return out.str();
}
} // namespace

// Log lines and messages read the same as a stream would write them.
TEST(Text, CatWritesWhatAStreamWould) {
    // With libstdc++ a null char pointer writes nothing and marks the stream bad, which would drop
    // what comes after it, so it stands last in the list.
    const char* none = nullptr;
    const std::string text = "text";
    const unsigned char byte = 'b';
    EXPECT_EQ(Cat("a ", text, ' ', std::string_view("view"), byte, none), Streamed("a ", text, ' ', std::string_view("view"), byte, none));
    // A stream writes bool as 1 or 0, so this text begins "10-342-7"; the two limits after it
    // check the full width of 64-bit numbers.
    EXPECT_EQ(Cat(true, false, short(-3), 42u, -7L, std::numeric_limits<long long>::min(), std::numeric_limits<unsigned long long>::max()),
              Streamed(true, false, short(-3), 42u, -7L, std::numeric_limits<long long>::min(), std::numeric_limits<unsigned long long>::max()));
    // A stream keeps six significant digits, so 123456.0 stays plain while 1234567.0 turns into
    // 1.23457e+06. Negative zero keeps its sign, and infinity and NaN have spellings of their own.
    for (const double v : {0.0, -0.0, 0.1, 1.0 / 3, 1e-7, 123456.0, 1234567.0, 2.5e300, -1e-300,
                           std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(Cat(v, "|", float(v)), Streamed(v, "|", float(v))) << v;
    // A path goes to a stream in quotes, so both sides read obj #5"a b".
    EXPECT_EQ(Cat("obj ", Tagged{5}, std::filesystem::path("a b")), Streamed("obj ", Tagged{5}, std::filesystem::path("a b")));
}

TEST(Text, ParseInt32AcceptsOnlyWholeDecimalIntegers) {
    // Both ends of the range parse, and 2147483648, one past the top, gives nothing rather than a
    // wrapped or clamped number. The lowest value is spelled -2147483647 - 1 because 2147483648
    // does not fit an int before the minus sign applies.
    const std::vector<std::pair<std::string, std::optional<int>>> cases = {
        {"0", 0}, {"23", 23}, {"-3", -3}, {"+7", 7}, {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt}, {"", std::nullopt}, {"-", std::nullopt}, {"1x", std::nullopt},
        {" 1", std::nullopt}, {"1.5", std::nullopt}, {"99999999999999", std::nullopt}};
    for (const auto& [text, expected] : cases) EXPECT_EQ(ParseInt32(text), expected) << '"' << text << '"';
}

TEST(Text, PlainNamesAndSafeAssetPaths) {
    EXPECT_TRUE(IsPlainName("17"));
    EXPECT_TRUE(IsPlainName("boot_2-b"));
    // Dots, slashes, spaces, letters outside ASCII and the empty name are refused, while digits,
    // letters, underscore and hyphen pass above.
    for (const char* bad : {"", "-3/..", "a b", "../1", "1.json", "名"}) EXPECT_FALSE(IsPlainName(bad)) << bad;
    EXPECT_TRUE(AssetReader::IsSafeRelativePath("ui/StartUI.json"));
    // Refused are absolute paths, "." and ".." parts, the empty parts that a doubled or trailing
    // slash makes, and backslashes.
    for (const char* bad : {"", "/etc/passwd", "a/../../b", "./a", "a//b", "a/", "..\\x"})
        EXPECT_FALSE(AssetReader::IsSafeRelativePath(bad)) << bad;
}

TEST(RandomSource, SameSeedSameSequenceAndRangesHold) {
    Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const auto x = a.NextU32();
        EXPECT_EQ(x, b.NextU32());
        // One differing draw in the hundred is enough, since two seeds may agree on a single
        // number by chance.
        differs |= x != c.NextU32();
    }
    EXPECT_TRUE(differs);
    std::vector<int> seen(5, 0);
    for (int i = 0; i < 5000; ++i) {
        // The upper bound is left out: Range(3, 8) gives 3 to 7, five values, and r - 3 is the
        // slot 0 to 4. The two asserts leave the test before a stray value could index past the
        // vector.
        const int r = a.Range(3, 8);
        ASSERT_GE(r, 3);
        ASSERT_LT(r, 8);
        ++seen[r - 3];
        const float v = a.Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
    }
    // 5000 draws over five values average 1000 each. The seed is fixed, so the counts are the same
    // on each run and the margin down to 800 cannot make the test flicker.
    for (int n : seen) EXPECT_GT(n, 800);
    // An empty or reversed range gives its first bound.
    EXPECT_EQ(a.Range(4, 4), 4);
    EXPECT_EQ(a.Range(5, 2), 5);
}

TEST(LogFile, LinesGoToTheFileWithTheirLevelLetters) {
    testsupport::TempDir dir;
    const std::string path = dir.File("log.txt");
    // The unnamed stream closes at the end of this statement, so the old text is on disk before
    // OpenFile moves it aside to ".prev".
    std::ofstream(path) << "old run\n";
    ASSERT_TRUE(Log::OpenFile(path));
    Log::Info("当前的关卡是:1");
    Log::Warning("careful");
    Log::Error("bad");
    Log::CloseFile();
    std::ifstream in(path);
    std::string all((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(all, "[I] 当前的关卡是:1\n[W] careful\n[E] bad\n");
    std::ifstream prev(path + ".prev");
    std::string old((std::istreambuf_iterator<char>(prev)), {});
    EXPECT_EQ(old, "old run\n");
}

TEST(LogFile, StopsWholeLinesShortOfItsCapWithOneNoteWhileSinksKeepEveryLine) {
    testsupport::TempDir dir;
    const std::string path = dir.File("log.txt");
    testsupport::LogCapture log;
    ASSERT_TRUE(Log::OpenFile(path, 100)); // room for nine lines of eleven bytes
    // The remainder keeps the number at one digit and each line at eleven bytes with its newline:
    // nine make 99, and a tenth would make 110, over the cap of 100.
    for (int i = 0; i < 20; ++i) Log::Info(Cat("line ", i % 10));
    Log::CloseFile();
    EXPECT_EQ(log.lines.size(), 20u) << "stderr and sinks are not capped";

    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Nine log lines and the note, which is itself written past the cap.
    ASSERT_EQ(lines.size(), 10u);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(lines[i], Cat("[I] line ", i));
    EXPECT_EQ(lines[9], "[W] The log file has reached its cap of 100 bytes; the rest of this run's log goes to stderr only");

    // The next run's file starts empty, with the whole cap again.
    ASSERT_TRUE(Log::OpenFile(path, 100));
    Log::Info("again");
    Log::CloseFile();
    std::ifstream again(path);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), "[I] again\n");
}

TEST(DataFolder, ChoosesTheOverrideThenXdgThenHomeAndCreatesPrivateFolders) {
    testsupport::TempDir dir;
    // The override is taken as it stands, with no application name added, unlike the two fallbacks
    // below.
    EXPECT_EQ(ResolveDataFolder("paverun", "/x/y"), "/x/y");
    setenv("XDG_DATA_HOME", dir.Path().c_str(), 1);
    EXPECT_EQ(ResolveDataFolder("paverun", ""), dir.Path() + "/paverun");
    // XDG_DATA_HOME has to go first, since HOME is looked at when it is not set.
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(ResolveDataFolder("paverun", ""), "/home/someone/.local/share/paverun");

    const std::string nested = dir.File("a/b/paverun");
    // The result carries an error when there is one, so no value means success; the missing
    // parents a and a/b are made on the way.
    EXPECT_FALSE(EnsureDataFolder(nested).has_value());
    struct stat st{};
    ASSERT_EQ(::stat(nested.c_str(), &st), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions: 0700 is for the
    // owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::ofstream(dir.File("file")) << "x";
    EXPECT_TRUE(EnsureDataFolder(dir.File("file")).has_value());
}

TEST(LogFile, InfoLinesWaitForAFlushWhileWarningsAndErrorsTakeEverythingOut) {
    testsupport::TempDir dir;
    const std::string path = dir.File("log.txt");
    // Opens the file afresh on each call, so it sees what has left the log's buffer and not what
    // is still held there.
    const auto contents = [&] {
        std::ifstream in(path);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    ASSERT_TRUE(Log::OpenFile(path));
    Log::SetFlushInterval(3600); // no flush by age while the test reads the file
    Log::Info("one");
    Log::Info("two");
    EXPECT_EQ(contents(), "");
    // A warning takes the waiting lines out with it, ahead of itself, so the file keeps the order
    // of the calls.
    Log::Warning("three");
    EXPECT_EQ(contents(), "[I] one\n[I] two\n[W] three\n");
    Log::Info("four");
    Log::Flush();
    EXPECT_EQ(contents(), "[I] one\n[I] two\n[W] three\n[I] four\n");
    Log::Info("five");
    Log::Error("six");
    EXPECT_EQ(contents(), "[I] one\n[I] two\n[W] three\n[I] four\n[I] five\n[E] six\n");
    Log::Info("seven");
    Log::CloseFile();
    // The interval outlives the file, so it is put back for the tests that follow.
    Log::SetFlushInterval(Log::kFlushIntervalSeconds);
    EXPECT_EQ(contents(), "[I] one\n[I] two\n[W] three\n[I] four\n[I] five\n[E] six\n[I] seven\n");
}
