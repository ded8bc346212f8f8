#include "engine/physics/SegmentBoxDistance.h"

#include <algorithm>
#include <cmath>

namespace engine {

float SegmentBoxDistance(const Vec3& a, const Vec3& b, const Vec3& halfExtents) {
    const double from[3] = {a.x, a.y, a.z};
    const double along[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
    const double half[3] = {std::abs(halfExtents.x), std::abs(halfExtents.y), std::abs(halfExtents.z)};

    const auto squaredAt = [&](double t) {
        double sum = 0;
        for (int i = 0; i < 3; ++i) {
            const double outside = std::max(0.0, std::abs(from[i] + t * along[i]) - half[i]);
            sum += outside * outside;
        }
        return sum;
    };

    // The ends and the crossings of the six face planes cut the segment into pieces.
    double cuts[8];
    int count = 0;
    cuts[count++] = 0;
    for (int i = 0; i < 3; ++i) {
        if (along[i] == 0) continue;
        for (const double side : {-half[i], half[i]}) {
            const double t = (side - from[i]) / along[i];
            if (!(t > 0 && t < 1)) continue;
            int at = count++; // kept in order by insertion: eight at most
            for (; at > 0 && cuts[at - 1] > t; --at) cuts[at] = cuts[at - 1];
            cuts[at] = t;
        }
    }
    cuts[count++] = 1;

    double best = squaredAt(0);
    for (int k = 0; k + 1 < count; ++k) {
        const double t0 = cuts[k], t1 = cuts[k + 1];
        best = std::min(best, squaredAt(t1));
        if (!(t1 > t0)) continue;
        // Within a piece each axis is either inside its slab (no share) or past one face, a
        // fixed one: the sum is a quadratic a t^2 + 2 b t + c, lowest at t = -b / a.
        const double mid = 0.5 * (t0 + t1);
        double quad = 0, lin = 0;
        for (int i = 0; i < 3; ++i) {
            const double x = from[i] + mid * along[i];
            if (x > half[i]) lin += along[i] * (from[i] - half[i]);
            else if (x < -half[i]) lin += along[i] * (from[i] + half[i]);
            else continue;
            quad += along[i] * along[i];
        }
        if (quad > 0) best = std::min(best, squaredAt(std::clamp(-lin / quad, t0, t1)));
    }
    return float(std::sqrt(best));
}

} // namespace engine
