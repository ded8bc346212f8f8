/*
 * Fills a table from the seed, stirs it in four passes, then draws each number as the difference
 * of two entries and stores it over the first. Results therefore depend on the seed and on how
 * many draws came before.
 */
#include "game/core/SubtractiveRandom.h"

#include <limits>

namespace {

constexpr std::int32_t kModulus = 2147483647;
constexpr std::int32_t kSeedConstant = 161803398;

// Two's-complement wrap-around without signed overflow: the sum or difference is taken on
// unsigned values and converted back, which C++20 defines as modulo 2^32.
std::int32_t Sub(std::int32_t x, std::int32_t y) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(x) - static_cast<std::uint32_t>(y));
}
std::int32_t Add(std::int32_t x, std::int32_t y) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(x) + static_cast<std::uint32_t>(y));
}

} // namespace

SubtractiveRandom::SubtractiveRandom(int seed) {
    // The smallest int has no positive counterpart, so negating it would overflow.
    const std::int32_t d = seed == std::numeric_limits<std::int32_t>::min() ? kModulus : (seed < 0 ? -seed : seed);
    std::int32_t x = kSeedConstant - d;
    _table[55] = x;
    std::int32_t y = 1;
    for (int i = 1; i < 55; ++i) {
        // 21 and 55 share no factor, so k visits 1 to 54 once each: 21, 42, 8 and so on.
        const int k = (21 * i) % 55;
        _table[k] = y;
        y = Sub(x, y);
        if (y < 0) y = Add(y, kModulus);
        x = _table[k];
    }
    for (int pass = 0; pass < 4; ++pass) {
        for (int i = 1; i < 56; ++i) {
            _table[i] = Sub(_table[i], _table[1 + (i + 30) % 55]);
            if (_table[i] < 0) _table[i] = Add(_table[i], kModulus);
        }
    }
    _a = 0;
    _b = 21;
}

int SubtractiveRandom::Next() {
    // Both indices wrap to 1, skipping element 0; the first call uses entries 1 and 22.
    if (++_a >= 56) _a = 1;
    if (++_b >= 56) _b = 1;
    std::int32_t r = Sub(_table[_a], _table[_b]);
    if (r == kModulus) --r;
    if (r < 0) r = Add(r, kModulus);
    _table[_a] = r;
    return r;
}
