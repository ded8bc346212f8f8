#pragma once
// The engine-wide uniform random source. One seed gives one sequence on every machine:
// the generator is our own (xoshiro128**), not the standard library's, whose
// distributions differ between implementations.
#include <cstdint>

namespace engine {

class Random {
public:
    explicit Random(std::uint64_t seed = 0) { Seed(seed); }

    void Seed(std::uint64_t seed);

    std::uint32_t NextU32();
    // Uniform float in [0, 1], both ends included.
    float Value();
    // Uniform integer in [min, max); min when the range is empty.
    int Range(int min, int max);
    // Uniform float in [min, max].
    float Range(float min, float max);

    // The source the game uses; seeded by the application at start-up.
    static Random& Shared();

private:
    std::uint32_t _s[4]{};
};

} // namespace engine
