// SPDX-License-Identifier: Zlib
/// \file
/// std::function for the installed headers that take or hold one. libstdc++'s
/// `<functional>` brings its algorithms, binders and searchers too (some 39,000
/// lines in every file that includes the engine); its own header of
/// std::function alone is used where the library has it.
#pragma once
#if __has_include(<bits/std_function.h>)
#include <bits/std_function.h>
#else
#include <functional>
#endif
