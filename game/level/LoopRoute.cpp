#include "game/level/LoopRoute.h"

#include "engine/base/Text.h"

void LoopRoute::CachePositionsAndDistances() {
    const auto& items = waypointList.items;
    const std::size_t n = items.size();
    points.assign(n + 1, engine::Vec3(0.0f));
    distances.assign(n + 1, 0.0f);
    if (n == 0) return;

    // Entry n repeats waypoint 0, so distances[n] is the length of the whole loop.
    float sum = 0;
    for (std::size_t k = 0; k <= n; ++k) {
        engine::GameObject* a = items[k % n].Get();
        engine::GameObject* b = items[(k + 1) % n].Get();
        if (!a || !b) continue; // a segment touching an empty entry stays at the origin, length 0
        points[k] = a->transform().Position();
        distances[k] = sum;
        sum += glm::distance(a->transform().Position(), b->transform().Position());
    }

    std::string empty;
    for (std::size_t k = 0; k < n; ++k)
        if (!items[k]) empty += (empty.empty() ? "" : ", ") + std::to_string(k);
    if (!empty.empty())
        ReportFault("has empty waypoint entries (" + empty + "); the segments touching them run through the origin");
}
