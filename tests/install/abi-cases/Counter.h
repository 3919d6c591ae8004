// SPDX-License-Identifier: Zlib
// A library's public header in the versions the ABI check tells apart.
#pragma once

#define API __attribute__((visibility("default")))

struct API Counter {
#ifdef FIELD_INSERTED
    int first;  // moves every field after it
#endif
    int count;
    int step;
    int Next();
};

API int Total(const Counter* counters, int n);
#ifdef FUNCTION_ADDED
API int Twice(int x);
#endif
#ifndef FUNCTION_REMOVED
API int Half(int x);
#endif
