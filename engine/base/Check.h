#pragma once
// Checks of what the engine itself promises (a handle agrees with the slot it names, a frame
// is neither stepped nor drawn from inside a step, a shortcut gives the answer of the full
// work it spares). They compile only where PAVERUN_CHECKS is defined, which the sanitizer
// build does: there a broken promise prints the condition with its file and line, then aborts.
// Elsewhere they cost nothing and their conditions are not evaluated, so a condition must have
// no effects.
#ifdef PAVERUN_CHECKS
#include <cstdio>
#include <cstdlib>

namespace engine::detail {
[[noreturn]] inline void CheckFailed(const char* condition, const char* what, const char* file, int line) {
    std::fprintf(stderr, "[E] %s:%d: engine check failed: %s (%s)\n", file, line, what, condition);
    std::abort();
}
} // namespace engine::detail

#define PAVERUN_CHECK(condition, what) \
    ((condition) ? (void)0 : ::engine::detail::CheckFailed(#condition, what, __FILE__, __LINE__))
#else
#define PAVERUN_CHECK(condition, what) ((void)0)
#endif
