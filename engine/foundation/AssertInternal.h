// SPDX-License-Identifier: Zlib
// Checks of the engine's own invariants: states that only a fault of the
// engine can break (a pool's block, a list's links, a surface's locks, an
// index the engine computed). A failed check names the condition and its
// place on standard error and aborts. They are on in Debug, sanitizer and
// fuzzing builds and compiled out of release builds, where the condition is
// not evaluated. A game's misuse is reported through UserError instead.
#pragma once
#include <cstdio>
#include <cstdlib>

#if !defined(NDEBUG) || defined(QEL_ENABLE_ASSERT)
#define QEL_ASSERT_ENABLED 1
#define QEL_ASSERT(condition) \
    ((condition) ? static_cast<void>(0) : qel::AssertionFailed(#condition, __FILE__, __LINE__))
#else
#define QEL_ASSERT_ENABLED 0
// Unevaluated, so that what only a check reads still counts as used.
#define QEL_ASSERT(condition) static_cast<void>(sizeof((condition) ? 1 : 0))
#endif

namespace qel {

// Defined here, so that every layer, the platform's included, can check.
[[noreturn]] inline void AssertionFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: engine invariant broken: %s\n", file, line, condition);
    std::fflush(stderr);
    std::abort();
}

}  // namespace qel
