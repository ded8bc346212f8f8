/*
 * Turns raw fuzzer bytes into calls on the scene loader, the name table and the id list parser,
 * and aborts when a result contradicts itself. SceneFile and NameTable keep their costly setup in
 * function statics, so the first call builds it and later inputs reuse it. Refused input is a
 * normal outcome; Require and exceptions that nobody catches are what end the process. NameTable
 * also switches the shared asset root for the length of one load and puts it back afterwards.
 */
#include "fuzz/FuzzTargets.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "engine/EngineComponents.h"
#include "engine/base/AssetReader.h"
#include "engine/base/Log.h"
#include "engine/data/JsonParse.h"
#include "engine/data/SceneLoader.h"
#include "game/GameComponents.h"
#include "game/core/IdList.h"
#include "game/core/StaticDataHelper.h"
#include "game/core/StaticNameMgr.h"

namespace fuzz {
namespace {

// The view aliases the input without copying and has no terminating zero, so it is good only
// during the call.
std::string_view Text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Unlike assert, this still checks in builds that define NDEBUG.
void Require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "fuzz: broken promise: %s\n", what);
    std::abort();
}

// Millions of inputs would otherwise write millions of error lines.
void QuietLog() {
    // The static's initializer runs once, so the environment variable counts only as it stood at
    // the first call.
    static const bool quiet = [] {
        if (!std::getenv("PAVERUN_FUZZ_LOG")) engine::Log::SetStderrEnabled(false);
        return true;
    }();
    (void)quiet;
}

// Member order matters: the loader is constructed from the two members declared before it. The
// registry is filled after that, but before the first document is built.
struct SceneSetup {
    engine::AssetReader assets{PAVERUN_SOURCE_ASSETS};
    engine::ComponentRegistry registry;
    engine::SceneLoader loader{assets, registry};
    SceneSetup() {
        engine::RegisterEngineComponents(registry);
        RegisterGameComponents(registry);
    }
};

// A folder of its own for the name table, removed at exit.
struct NameSetup {
    std::filesystem::path root;
    NameSetup() {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/paverun-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        Require(made != nullptr, "a temporary folder can be made");
        root = made;
        std::filesystem::create_directories(root / "StaticData");
    }
    ~NameSetup() {
        // The error_code overload reports failure without throwing a filesystem error, which would
        // terminate the program if it left a destructor.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

} // namespace

void SceneFile(const std::uint8_t* data, std::size_t size) {
    QuietLog();
    static SceneSetup setup;
    try {
        const engine::Json document = engine::ParseJsonFile(Text(data, size), "fuzz.json");
        const auto roots = setup.loader.BuildJson(document, "fuzz.json");
        // These pointers are borrowed from roots, which has to stay alive until WriteObjects is
        // done.
        std::vector<const engine::GameObject*> built;
        for (const auto& r : roots) built.push_back(r.get());
        const engine::Json written = engine::WriteObjects(built, setup.registry);
        // What was written reads back, unless names make its paths ambiguous (a name with
        // '/' or two siblings of one name), which is refused with an error again.
        try {
            setup.loader.BuildJson(written, "written.json");
        } catch (const engine::LoadError& e) {
            engine::Log::Error(e.what());
        }
    } catch (const engine::LoadError& e) {
        engine::Log::Error(e.what());
    }
}

void NameTable(const std::uint8_t* data, std::size_t size) {
    QuietLog();
    static NameSetup setup;
    {
        // The inner scope closes the stream, so the bytes are flushed to disk before Init reads
        // the table.
        std::ofstream out(setup.root / "StaticData" / "NameConfig.json", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    // A copy, taken before SetRoot replaces the value; ResetPath follows both changes of root.
    const std::string oldRoot = engine::AssetReader::Shared().Root();
    engine::AssetReader::Shared().SetRoot(setup.root.string());
    StaticDataHelper::ResetPath();
    StaticNameMgr names;
    bool continued = false;
    names.Init([&] { continued = true; });
    engine::AssetReader::Shared().SetRoot(oldRoot);
    StaticDataHelper::ResetPath();
    Require(continued, "the boot continues whatever the table holds");
    Require(names.GetTotal() == int(names.dict.size()), "the total counts the records");
    // Compares addresses: GetById must return the record inside dict, not an equal copy.
    for (const auto& [id, record] : names.dict) Require(names.GetById(id) == &record, "every record is found by its id");
}

void IdList(const std::uint8_t* data, std::size_t size) {
    const auto ids = ParseIdList(Text(data, size));
    if (!ids) return;
    // Both sides are optionals, so an encoding that the parser refuses fails here too. For
    // example, "0|5|12" must give 0, 5 and 12 again.
    Require(ParseIdList(EncodeIdList(*ids)) == ids, "a list read back from its encoding is the same list");
}

} // namespace fuzz
