// Builds the level scenes from the course descriptions (see CourseBuilder.h, docs/courses.md).
//
//   levelbuild <levels folder> <scenes folder>           writes <scene>.json for each course
//   levelbuild --check <levels folder> <scenes folder>   fails when a scene is out of date
// Each scene with navigation surfaces gets its baked navigation mesh beside it, <scene>.nav
// (see NavBake.h), checked like the scene with --check.
//
// Every course is built in memory first: one that fails is reported and writes nothing.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tools/CourseBuilder.h"
#include "tools/NavBake.h"

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

// The scene texts of one course file, by scene name; throws CourseFailure or a parse error.
std::vector<std::pair<std::string, std::string>> BuildCourse(const fs::path& file) {
    const std::string source = file.string();
    std::ifstream in(file);
    Json course;
    try {
        course = Json::parse(in);
    } catch (const Json::exception& e) {
        throw CourseFailure(source + ": not JSON: " + e.what());
    }
    if (!course.is_object() || !course.contains("scenes") || !course["scenes"].is_array() || course["scenes"].empty())
        throw CourseFailure(source + ": \"scenes\" must list the scenes this course makes");
    std::vector<std::string> names;
    for (const auto& n : course["scenes"]) {
        if (!n.is_string() || n.get<std::string>().empty()) throw CourseFailure(source + ": scenes: a scene is named by text");
        names.push_back(n.get<std::string>());
    }
    const std::string text = BuildScene(course, source).dump(1) + "\n";
    std::vector<std::pair<std::string, std::string>> out;
    for (const std::string& name : names) out.push_back({name, text});
    return out;
}

} // namespace

int main(int argc, char** argv) {
    const bool check = argc == 4 && std::string(argv[1]) == "--check";
    if (argc != 3 && !check) {
        std::fprintf(stderr, "usage: levelbuild [--check] <levels folder> <scenes folder>\n");
        return 2;
    }
    const fs::path levels = argv[check ? 2 : 1], scenes = argv[check ? 3 : 2];
    int failures = 0;
    NavBaker navBaker(scenes);
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(levels))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::map<std::string, fs::path> madeBy; // scene name -> the course file that makes it
    for (const fs::path& file : files) {
        std::vector<std::pair<std::string, std::string>> built;
        try {
            built = BuildCourse(file);
            for (const auto& [name, text] : built)
                if (auto it = madeBy.find(name); it != madeBy.end())
                    throw CourseFailure(file.string() + ": scenes: \"" + name + "\" is made by " + it->second.string() + " too");
            for (const auto& [name, text] : built) madeBy.emplace(name, file);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "[E] %s\n", e.what());
            ++failures;
            continue;
        }
        for (const auto& [name, text] : built) {
            const fs::path out = scenes / (name + ".json");
            if (check) {
                std::ifstream current(out);
                std::stringstream ss;
                ss << current.rdbuf();
                if (ss.str() != text) {
                    std::fprintf(stderr, "[E] %s is out of date with %s\n", out.c_str(), file.c_str());
                    ++failures;
                }
            } else {
                std::ofstream(out) << text;
            }
            failures += navBaker.Update(name, check);
        }
    }
    if (check && failures == 0) std::printf("levelbuild: %zu course files, all scenes up to date\n", files.size());
    return failures == 0 ? 0 : 1;
}
