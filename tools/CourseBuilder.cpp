#include "tools/CourseBuilder.h"

#include <string>
#include <utility>
#include <vector>

#include "game/racers/ShortCutNeed.h"

using Json = nlohmann::ordered_json;
using Failure = CourseFailure;

namespace {

Json Vec(double x, double y, double z) { return Json::array({x, y, z}); }

double Num(const Json& j, const char* key, double fallback) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (!it->is_number()) throw Failure(std::string("\"") + key + "\" must be a number");
    return it->get<double>();
}

Json Instance(const std::string& piece, const std::string& name, Json position) {
    return Json{{"template", piece}, {"name", name}, {"position", std::move(position)}};
}

// A ground box sized through its collider, nav surface and visual, never the root's scale.
Json Ground(const std::string& piece, const std::string& name, double x, double z, double width, double length) {
    Json o = Instance(piece, name, Vec(x, 0, z));
    o["components"] = Json::array({Json{{"type", "BoxCollider"}, {"size", Vec(width, 1, length)}},
                                   Json{{"type", "NavSurface"}, {"size", Vec(width, 1, length)}}});
    o["overrides"] = Json{{"Ground", Json{{"scale", Vec(width, 1, length)}}}};
    return o;
}

Json Lane(const std::string& name, double x, double z, double width, double length) {
    Json o = Instance("course/Lane", name, Vec(x, 0, z));
    o["components"] = Json::array({Json{{"type", "NavSurface"}, {"size", Vec(width, 1, length)}}});
    return o;
}

} // namespace

Json BuildScene(const Json& course) {
    const double width = Num(course, "width", 16);
    const int slots = int(Num(course, "grid", 8));
    if (slots < 2) throw Failure("\"grid\" needs at least 2 slots");
    const auto segments = course.at("segments");
    if (!segments.is_array() || segments.empty()) throw Failure("\"segments\" must list islands and water");

    Json objects = Json::array();
    // The camera the camera director moves, and the sun with its sky light.
    Json camera = Instance("course/Camera", "Main Camera", Vec(0, 8, -8));
    camera["components"] = Json::array({Json{{"type", "CameraMgr"}}});
    objects.push_back(std::move(camera));
    objects.push_back(Json{{"template", "course/Sun"}, {"name", "Sun"}});
    objects.push_back(Json{{"name", "GameMgr"},
                           {"components", Json::array({Json{{"type", "GameMgr"},
                                                            {"roleAngularSpeed", Num(course, "angularSpeed", 360)}},
                                                       Json{{"type", "UIMgr"}}, Json{{"type", "AudioMgr"}}})}});
    objects.push_back(Json{{"name", "Canvas"}, {"layer", "UI"}, {"components", Json::array({Json{{"type", "Canvas"}}})}});

    // Islands and water, one after the other.
    struct Island {
        double z0, z1;
        double x;
    };
    std::vector<Island> islands;
    std::vector<std::pair<double, double>> gaps; // water gap start and end
    double z = 0;
    int islandIndex = 0, gapIndex = 0;
    Json course_objects = Json::array();
    for (const Json& s : segments) {
        if (s.contains("island")) {
            const double length = Num(s, "island", 20);
            const double x = Num(s, "x", 0);
            course_objects.push_back(
                Ground("course/Island", "Island" + std::to_string(islandIndex), x, z + length / 2, width, length));
            int k = 0;
            for (const Json& at : s.value("spawners", Json::array()))
                course_objects.push_back(Instance("course/BrickSpawner",
                                                  "Spawner" + std::to_string(islandIndex) + "_" + std::to_string(k++),
                                                  Vec(x + at.at(0).get<double>(), 0, z + at.at(1).get<double>())));
            k = 0;
            for (const Json& p : s.value("props", Json::array()))
                course_objects.push_back(Instance("course/" + p.at(0).get<std::string>(),
                                                  "Prop" + std::to_string(islandIndex) + "_" + std::to_string(k++),
                                                  Vec(x + p.at(1).get<double>(), 0, z + p.at(2).get<double>())));
            islands.push_back({z, z + length, x});
            z += length;
            ++islandIndex;
        } else if (s.contains("water")) {
            const double length = Num(s, "water", 8);
            if (islands.empty()) throw Failure("a course starts with an island");
            // The lane over the water is navigable course: racers pave their way across it.
            course_objects.push_back(Lane("Lane" + std::to_string(gapIndex++), islands.back().x, z + length / 2,
                                          width * 0.75, length));
            gaps.push_back({z, z + length});
            z += length;
        } else {
            throw Failure("a segment is either {\"island\": length} or {\"water\": length}");
        }
    }
    if (islands.size() < 2) throw Failure("a course needs at least two islands");
    for (auto& o : course_objects) objects.push_back(std::move(o));

    // Start grid: rows across the first island, facing +z, the last row 4 units in.
    const int columns = int(Num(course, "gridColumns", 4));
    if (columns < 1) throw Failure("\"gridColumns\" needs at least 1");
    const int rows = (slots + columns - 1) / columns;
    Json stands = Json::array();
    for (int i = 0; i < slots; ++i) {
        const int row = i / columns, column = i % columns;
        const double x = islands[0].x + (column - (columns - 1) / 2.0) * 2.5;
        stands.push_back(Json{{"name", "Slot" + std::to_string(i)}, {"position", Vec(x, 0, 4.0 + (rows - 1 - row) * 2.5)}});
    }
    objects.push_back(Json{{"name", "LevelStart"},
                           {"position", Vec(0, 0, 0)},
                           {"components", Json::array({Json{{"type", "LevelStart"}}})},
                           {"children", Json::array({Json{{"name", "Stands"}, {"children", stands}}})}});

    // Finish line near the end of the last island; podium stands beside the run-out.
    const Island& last = islands.back();
    const double finishZ = last.z1 - 8;
    Json podium = Json::array();
    Json standPaths = Json::array();
    for (int i = 0; i < slots; ++i) {
        // Three across on the left of the run-out, first place at the front.
        const double x = last.x - width / 2 + 1.5 + (i % 3) * 1.6;
        const double zz = finishZ + 2.0 + (i / 3) * 1.6;
        podium.push_back(Json{{"name", "Stand" + std::to_string(i)}, {"position", Vec(x, 0, zz)}});
        standPaths.push_back("LevelEnd/Stands/Stand" + std::to_string(i));
    }
    const int platforms = int(Num(course, "platforms", 5));
    Json scorePaths = Json::array();
    Json platformObjects = Json::array();
    double pz = last.z1;
    for (int i = 0; i < platforms; ++i) {
        pz += 2.5; // water between platforms: the sprint paves it with the bricks left
        const std::string name = "Score" + std::to_string(i);
        platformObjects.push_back(Instance("course/ScorePlatform", name, Vec(last.x, 0, pz + 2)));
        scorePaths.push_back("LevelEnd/Platforms/" + name);
        pz += 4;
    }
    objects.push_back(Json{
        {"name", "LevelEnd"},
        {"components", Json::array({Json{{"type", "LevelEnd"},
                                         {"endPoint", "LevelEnd/EndPoint"},
                                         {"stands", standPaths},
                                         {"scoreEnds", scorePaths}}})},
        {"children", Json::array({Json{{"name", "EndPoint"}, {"position", Vec(last.x, 0, finishZ)}},
                                  Json{{"name", "FinishLine"},
                                       {"tag", "End"},
                                       {"position", Vec(last.x, 0, finishZ)},
                                       {"components", Json::array({Json{{"type", "BoxCollider"},
                                                                        {"isTrigger", true},
                                                                        {"size", Vec(width, 3, 0.6)},
                                                                        {"center", Vec(0, 1.5, 0)}}})}},
                                  Json{{"name", "Stands"}, {"children", podium}},
                                  Json{{"name", "Platforms"}, {"children", platformObjects}}})}});

    // Shortcuts: strips over a water gap, the lane's middle by default, closed to robots unless
    // they carry the bricks to pave them. A robot whose way the strip bars skirts it, finds it
    // underfoot and, with the bricks, cuts straight across. The node's z scale is that brick
    // need by the robots' rule, so the strip is sized through its collider, nav surface and
    // visual, in units of that scale.
    int k = 0;
    for (const Json& s : course.value("shortcuts", Json::array())) {
        const int gap = s.at("gap").get<int>();
        if (gap < 0 || gap >= int(gaps.size())) throw Failure("a shortcut names a water gap that does not exist");
        const double length = gaps[gap].second - gaps[gap].first;
        const double stripWidth = Num(s, "width", width * 0.375);
        const double scaleZ = ShortCutScaleFor(ShortCutBricksToPave(length));
        const Json size = Vec(stripWidth, 1, length / scaleZ);
        Json o = Instance("course/ShortCut", "ShortCut" + std::to_string(k++),
                          Vec(islands[gap].x + Num(s, "x", 0), 0.05, (gaps[gap].first + gaps[gap].second) / 2));
        o["scale"] = Vec(1, 1, scaleZ);
        o["components"] = Json::array({Json{{"type", "BoxCollider"}, {"size", size}}, Json{{"type", "NavSurface"}, {"size", size}}});
        o["overrides"] = Json{{"Strip", Json{{"scale", size}}}};
        objects.push_back(std::move(o));
    }
    // Portals: a door on one island sends racers to an exit further on.
    k = 0;
    for (const Json& p : course.value("portals", Json::array())) {
        const int from = p.at("island").get<int>(), to = p.at("to").at(0).get<int>();
        if (from < 0 || from >= int(islands.size()) || to < 0 || to >= int(islands.size()))
            throw Failure("a portal names an island that does not exist");
        const std::string name = "Portal" + std::to_string(k++);
        Json door = Instance("course/Portal", name,
                             Vec(islands[from].x + p.at("at").at(0).get<double>(), 0, islands[from].z0 + p.at("at").at(1).get<double>()));
        door["components"] = Json::array({Json{{"type", "PortalDoor"}, {"exit", name + "Exit"}}});
        objects.push_back(std::move(door));
        objects.push_back(Json{{"name", name + "Exit"},
                               {"position", Vec(islands[to].x + p.at("to").at(1).get<double>(), 0,
                                                islands[to].z0 + p.at("to").at(2).get<double>())}});
    }
    // Balls rolling round a square route on an island.
    k = 0;
    for (const Json& b : course.value("balls", Json::array())) {
        const int on = b.at("island").get<int>();
        if (on < 0 || on >= int(islands.size())) throw Failure("a ball names an island that does not exist");
        const double cx = islands[on].x + b.at("center").at(0).get<double>();
        const double cz = islands[on].z0 + b.at("center").at(1).get<double>();
        const double r = Num(b, "radius", 4);
        const std::string route = "Route" + std::to_string(k);
        Json points = Json::array();
        Json paths = Json::array();
        const double corners[4][2] = {{-r, -r}, {r, -r}, {r, r}, {-r, r}};
        for (int i = 0; i < 4; ++i) {
            points.push_back(Json{{"name", "P" + std::to_string(i)}, {"position", Vec(cx + corners[i][0], 0.9, cz + corners[i][1])}});
            paths.push_back(route + "/P" + std::to_string(i));
        }
        objects.push_back(Json{{"name", route},
                               {"components", Json::array({Json{{"type", "LoopRoute"}, {"smoothRoute", true}, {"waypoints", paths}}})},
                               {"children", points}});
        Json ball = Instance("course/Ball", "Ball" + std::to_string(k), Vec(cx - r, 0.9, cz - r));
        ball["components"] = Json::array({Json{{"type", "Fllow"}, {"route", route}, {"speed", Num(b, "speed", 4)}}});
        objects.push_back(std::move(ball));
        ++k;
    }
    // One body of water under the whole course: whoever falls in is gone.
    const double totalLength = pz + 20;
    Json water = Instance("course/Water", "Water", Vec(0, -0.8, totalLength / 2 - 10));
    water["scale"] = Vec(200, 3, totalLength + 40);
    objects.push_back(std::move(water));
    return Json{{"objects", objects}};
}

