// SPDX-License-Identifier: Zlib
// Whether the tests run under ThreadSanitizer (gcc names it one way, clang
// another). Its shadow memory and slower threads change what memory and time
// figures mean, and it holds a signal back until the thread it came to calls
// into the C library again: a thread waiting for SDL's own message box to
// close never does, so under it no signal ends a program under that box.
#pragma once

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QEL_TEST_THREAD_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) || defined(QEL_TEST_THREAD_SANITIZED)
constexpr bool ThreadSanitizedBuild = true;
#else
constexpr bool ThreadSanitizedBuild = false;
#endif
