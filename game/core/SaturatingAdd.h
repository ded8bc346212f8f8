#pragma once
// Progress figures (the level number, the coin balance, the reward counters) grow by small
// steps, but a stored figure can sit anywhere in int range: a step past either end holds at
// that end instead of wrapping round.
#include <algorithm>
#include <cstdint>
#include <limits>

inline int SaturatingAdd(int value, int amount) {
    const std::int64_t sum = std::int64_t{value} + amount;
    return static_cast<int>(std::clamp<std::int64_t>(sum, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}
