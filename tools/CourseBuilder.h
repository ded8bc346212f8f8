#pragma once
// Builds a level scene from a short course description (levels/<n>.json) out of the course
// pieces in assets/course. A course runs along +z: islands and water gaps one after the
// other, the start grid on the first island, the finish on the last, the score platforms
// of the end sprint beyond it.
#include <nlohmann/json.hpp>
#include <stdexcept>

// A course description that cannot be built; the message says what is wrong.
struct CourseFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The scene file for `course`; throws CourseFailure.
nlohmann::ordered_json BuildScene(const nlohmann::ordered_json& course);
