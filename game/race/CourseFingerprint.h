#pragma once
// What tells two level scenes' courses apart.
// - The course: every ground piece, lane, shortcut, spawner, prop, portal and ball, by kind,
//   position (rounded to half a unit) and size, listed in a canonical order, so the same
//   course built twice, or its objects listed in another order, reads the same.
// - The shape: the land mass count and, along a shortest way from the start land to the
//   finish land, each land mass's area (to 10 square units), each crossing's water (to the
//   unit) and the turn between one crossing and the next (to 45 degrees). Two courses of the
//   same shape play alike whatever their spawners and props, wherever they lie.
#include <string>
#include <utility>
#include <vector>

namespace engine {
class Scene;
}

struct CourseSignature {
    std::string course;
    std::string shape;
};

CourseSignature SignCourse(engine::Scene& scene);

// One problem for each scene that repeats an earlier one's course ("scene \"7\" is the same
// course as scene \"2\"") or, the course differing, its shape.
std::vector<std::string> SameCourses(const std::vector<std::pair<std::string, CourseSignature>>& scenes);
