// SPDX-License-Identifier: Zlib
// Whether the tests run under AddressSanitizer or ThreadSanitizer (gcc names
// each one way, clang another). AddressSanitizer's bookkeeping changes what
// memory and time figures mean, and so do ThreadSanitizer's shadow memory and
// slower threads. ThreadSanitizer also holds a signal back until the thread it
// came to calls into the C library again: a thread waiting for SDL's own
// message box to close never does, so under it no signal ends a program there.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QEL_TEST_SANITIZED 1
#endif
#if __has_feature(thread_sanitizer)
#define QEL_TEST_THREAD_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(QEL_TEST_SANITIZED)
constexpr bool SanitizedBuild = true;
#else
constexpr bool SanitizedBuild = false;
#endif
#if defined(__SANITIZE_THREAD__) || defined(QEL_TEST_THREAD_SANITIZED)
constexpr bool ThreadSanitizedBuild = true;
#else
constexpr bool ThreadSanitizedBuild = false;
#endif
