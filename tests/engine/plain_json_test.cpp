// The quick JSON reader: the library's very document for what it reads, nothing for what it
// leaves, and ParseJson's answer unchanged either way.
#include <bit>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>

#include "engine/data/PlainJson.h"

using namespace engine;

namespace {

// Same kinds all the way down (unsigned, signed, double are told apart) and doubles to the bit;
// Json's own == calls 1, 1u and 1.0 equal.
::testing::AssertionResult Same(const Json& a, const Json& b, const std::string& at = "") {
    if (a.type() != b.type()) return ::testing::AssertionFailure() << "kinds differ at '" << at << "'";
    switch (a.type()) {
    case Json::value_t::object: {
        if (a.size() != b.size()) return ::testing::AssertionFailure() << "sizes differ at '" << at << "'";
        for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
            if (ia.key() != ib.key()) return ::testing::AssertionFailure() << "keys differ at '" << at << "'";
            if (auto r = Same(*ia, *ib, at + "/" + ia.key()); !r) return r;
        }
        return ::testing::AssertionSuccess();
    }
    case Json::value_t::array: {
        if (a.size() != b.size()) return ::testing::AssertionFailure() << "sizes differ at '" << at << "'";
        for (std::size_t i = 0; i < a.size(); ++i)
            if (auto r = Same(a[i], b[i], at + "/" + std::to_string(i)); !r) return r;
        return ::testing::AssertionSuccess();
    }
    case Json::value_t::number_float:
        if (std::bit_cast<std::uint64_t>(a.get<double>()) == std::bit_cast<std::uint64_t>(b.get<double>()))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "doubles differ at '" << at << "'";
    default:
        if (a == b) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << a.dump() << " != " << b.dump() << " at '" << at << "'";
    }
}

// The library's own reading, or a discarded value when it refuses the text.
Json Library(std::string_view text) { return Json::parse(text.begin(), text.end(), nullptr, false); }

std::string Nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

} // namespace

TEST(PlainJson, ReadsTheLibrarysVeryDocument) {
    const std::string texts[] = {
        R"({"objects": [{"name": "A", "position": [1, -2.5, 3e2], "children": []}], "empty": {}})",
        " \t\r\n[true, false, null, \"\", [], {}] \n",
        R"({"b": 1, "a": 2, "b": 3})", // a repeated key keeps the later value
        R"(["\"\\\/\b\f\n\r\t", "tab\there", "x"])",
        "[\"\xC3\xA9\", \"\xE7\x82\xB9\", \"\xF0\x9F\x98\x80\", \"\x7F\", \"\xED\x9F\xBF\", \"\xF4\x8F\xBF\xBF\"]",
        "[0, -0, 7, -7, 18446744073709551615, -9223372036854775808, 9223372036854775807]",
        "[0.0, -0.0, 0.1, 1e2, 1E+2, 1e-2, -1.5e-3, 2.2250738585072014e-308, 1.7976931348623157e308, "
        "3.14159265358979323846264338327950288, 123456789012345678901234567890.5]",
        "42", "-0.5", "\"top\"", "null",
        Nested(256),
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 80));
        const Json expected = Library(text);
        ASSERT_FALSE(expected.is_discarded());
        const auto read = ReadPlainJson(text);
        ASSERT_TRUE(read.has_value());
        EXPECT_TRUE(Same(*read, expected));
    }
}

// What the reader leaves, ParseJson reads as before: the library's document when it takes
// the text, and a fault when it does not.
TEST(PlainJson, LeavesFaultsAndRareFormsToTheLibrary) {
    const std::string texts[] = {
        // refused by the library
        "", "  ", "[1,]", R"({"a": 1,})", "[1 2]", R"({"a" 1})", "{1: 2}", R"({"a": })", "[", "{", "]",
        "01", "1.", ".5", "+1", "-", "1e", "1e+", "-a", "tru", "nul", "falsey", "[1] x", "1e999", "-1e999",
        "\"abc", "\"a\x01\"", "\"\xC0\x80\"", "\"\xC1\xBF\"", "\"\xED\xA0\x80\"", "\"\xF4\x90\x80\x80\"",
        "\"\xE2\x82\"", "\"\x80\"", "\"\xF5\x80\x80\x80\"", "\"\xE0\x9F\xBF\"", "\"\xF0\x8F\xBF\xBF\"",
        R"("\x")", R"("\)", "[\"a\"\x00]", std::string("[1]\0", 4), "//\n{}", "{} {}", "nan", "Infinity",
        // taken by the library but left by the reader
        R"("\u0041\u00e9\ud83d\ude00")", "18446744073709551616", "-9223372036854775809", "\xEF\xBB\xBF{}",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 80));
        EXPECT_FALSE(ReadPlainJson(text).has_value());
        const Json expected = Library(text);
        JsonFault fault;
        const auto parsed = ParseJson(text, fault);
        if (expected.is_discarded()) {
            EXPECT_FALSE(parsed.has_value());
            EXPECT_FALSE(fault.problem.empty());
        } else {
            ASSERT_TRUE(parsed.has_value());
            EXPECT_TRUE(Same(*parsed, expected));
        }
    }
    // Beyond the nesting bound, which ParseJson keeps (the library alone would take it).
    EXPECT_FALSE(ReadPlainJson(Nested(257)).has_value());
}

// Small edits of a document that uses every form: whatever the reader reads, the library
// reads the same; whatever the library refuses, the reader leaves.
TEST(PlainJson, AgreesWithTheLibraryOnEditedDocuments) {
    const std::string base =
        R"({"objects": [{"name": "Tap\t\n", "n": [0, -12, 3.5e-2, 1E3, 7], "ok": true, "no": false,)"
        "\"z\": null, \"t\": \"\xE7\x82\xB9\\\"x\", \"a\": {\"b\": [[], {}]}}]}";
    const std::string alphabet = "{}[]:,\"\\ -+.eE0123456789tfnu\x7F\x01\xC3\xA9\xED\xF4";
    std::mt19937 random(12345);
    int read = 0;
    for (int trial = 0; trial < 4000; ++trial) {
        std::string text = base;
        for (int edits = 1 + int(random() % 3); edits > 0; --edits) {
            const std::size_t at = random() % (text.size() + 1);
            const char c = alphabet[random() % alphabet.size()];
            switch (random() % 3) {
            case 0: if (at < text.size()) text[at] = c; break;
            case 1: text.insert(at, 1, c); break;
            default: if (at < text.size()) text.erase(at, 1); break;
            }
        }
        SCOPED_TRACE(text);
        const Json expected = Library(text);
        const auto plain = ReadPlainJson(text);
        if (expected.is_discarded()) {
            ASSERT_FALSE(plain.has_value());
        } else if (plain) {
            ++read;
            ASSERT_TRUE(Same(*plain, expected));
        }
    }
    EXPECT_GT(read, 100); // the edits left plenty of documents for the reader to read
}

TEST(PlainJson, ReadsEveryShippedFile) {
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(PAVERUN_SOURCE_ASSETS)) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        SCOPED_TRACE(entry.path().string());
        const auto read = ReadPlainJson(text.str());
        ASSERT_TRUE(read.has_value());
        EXPECT_TRUE(Same(*read, Library(text.str())));
        ++files;
    }
    EXPECT_GT(files, 20);
}
