// SPDX-License-Identifier: Zlib
#include "Counter.h"

int Counter::Next() { return count += step; }

// Sums the count field of counters[0] to counters[n - 1]; an n of zero or less returns 0 without
// reading the array.
int Total(const Counter* counters, int n) {
    int sum = 0;
    for (int i = 0; i < n; ++i) sum += counters[i].count;
    return sum;
}

#ifdef FUNCTION_ADDED
int Twice(int x) { return 2 * x; }
#endif
#ifndef FUNCTION_REMOVED
int Half(int x) { return x / 2; }
#endif
