// Builds the level scenes from the course descriptions (see CourseBuilder.h).
//
//   levelbuild <levels folder> <scenes folder>           writes <scene>.json for each course
//   levelbuild --check <levels folder> <scenes folder>   fails when a scene is out of date
// Each scene with navigation surfaces gets its baked navigation mesh beside it, <scene>.nav
// (see NavBake.h), checked like the scene with --check.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/CourseBuilder.h"
#include "tools/NavBake.h"

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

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
    for (const fs::path& file : files) {
        try {
            std::ifstream in(file);
            const Json course = Json::parse(in);
            std::vector<std::string> names;
            for (const auto& n : course.at("scenes")) names.push_back(n.get<std::string>());
            const std::string text = BuildScene(course).dump(1) + "\n";
            for (const std::string& name : names) {
                const fs::path out = scenes / (name + ".json");
                if (check) {
                    std::ifstream current(out);
                    std::stringstream ss;
                    ss << current.rdbuf();
                    if (ss.str() != text) {
                        std::fprintf(stderr, "%s is out of date with %s\n", out.c_str(), file.c_str());
                        ++failures;
                    }
                } else {
                    std::ofstream(out) << text;
                }
                failures += navBaker.Update(name, check);
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", file.c_str(), e.what());
            ++failures;
        }
    }
    if (check && failures == 0) std::printf("levelbuild: %zu course files, all scenes up to date\n", files.size());
    return failures == 0 ? 0 : 1;
}
