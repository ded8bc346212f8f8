#pragma once
// The seeded generator that picks a level's scene. Its first output decides which scene a
// level plays on every device, so it is reproduced exactly: the subtractive method with a
// 56-entry table, signed 32-bit arithmetic that wraps around.
#include <array>
#include <cstdint>

class SubtractiveRandom {
public:
    explicit SubtractiveRandom(int seed);

    // Next output, in [0, 2147483647).
    int Next();

private:
    std::array<std::int32_t, 56> _table{};  // element 0 is never read
    int _a = 0;
    int _b = 21;
};
