#pragma once
// Builds a level scene from a course description (levels/<name>.json) out of the course
// pieces in assets/course. A course places islands anywhere on the plane, each a rectangle
// or several, at any yaw and height; ramps join land of different heights; links cross the
// water between two islands with a lane racers pave; the start grid stands on one island
// facing the first way out, the finish on another with its podium and the score platforms of
// the end sprint beyond it. docs/courses.md describes every key.
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

// A course description that cannot be built. The message starts with the course's source and
// the place in it, e.g. `levels/7.json: islands[3] "bay": overlaps islands[1] "dock"`.
struct CourseFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The widest water a link may cross: a stack of about 25 bricks, what three spawners hold.
constexpr double kCourseMaxGap = 24;
// The steepest ramp, rise over run: gentle enough for the player's capsule to walk up.
constexpr double kCourseMaxRampSlope = 0.15;

// The scene file for `course`; `source` names it in the failures. Throws CourseFailure.
nlohmann::ordered_json BuildScene(const nlohmann::ordered_json& course, const std::string& source = "course");
