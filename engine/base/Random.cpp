/*
 * Mixes a 64-bit seed into four 32-bit state words and derives integers and floats from one stream
 * of draws. Each draw advances the state, so the order and number of calls decide later results.
 */
#include "engine/base/Random.h"

namespace engine {
namespace {

std::uint64_t SplitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

std::uint32_t Rotl(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

} // namespace

void Random::Seed(std::uint64_t seed) {
    std::uint64_t x = seed;
    // SplitMix advances x by reference, so a and b differ and the state can't be all zero, which
    // NextU32 would never leave.
    const std::uint64_t a = SplitMix(x), b = SplitMix(x);
    _s[0] = std::uint32_t(a);
    _s[1] = std::uint32_t(a >> 32);
    _s[2] = std::uint32_t(b);
    _s[3] = std::uint32_t(b >> 32);
}

std::uint32_t Random::NextU32() {
    const std::uint32_t result = Rotl(_s[1] * 5, 7) * 9;
    // Taken before _s[1] changes, as the later xor needs its old value.
    const std::uint32_t t = _s[1] << 9;
    _s[2] ^= _s[0];
    _s[3] ^= _s[1];
    _s[1] ^= _s[2];
    _s[0] ^= _s[3];
    _s[2] ^= t;
    _s[3] = Rotl(_s[3], 11);
    return result;
}

float Random::Value() {
    // 24 bits over [0, 2^24], so that both 0 and 1 can come out.
    const std::uint32_t bits = NextU32() >> 7; // 0 .. 2^25-1
    return float(bits % 16777217u) / 16777216.0f;
}

int Random::Range(int min, int max) {
    if (max <= min) return min;
    const std::uint64_t span = std::uint64_t(std::int64_t(max) - std::int64_t(min));
    // Rejection sampling keeps the result unbiased for any span.
    const std::uint64_t limit = (std::uint64_t(1) << 32) - ((std::uint64_t(1) << 32) % span);
    std::uint64_t r;
    // With span 10 the limit is 4294967290, so the top six values are redrawn and a call may use
    // several draws.
    do r = NextU32(); while (r >= limit);
    return int(std::int64_t(min) + std::int64_t(r % span));
}

float Random::Range(float min, float max) { return min + (max - min) * Value(); }

Random& Random::Shared() {
    static Random shared(0);
    return shared;
}

} // namespace engine
