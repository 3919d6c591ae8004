// SPDX-License-Identifier: Zlib
// The lengths of a bench's frames, one after the other, reported as the mean
// frame, its spread (standard deviation) and the farthest frame from the mean.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace benchframes {

struct Lengths {
    std::vector<double> ms;
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();

    void FrameEnded() {
        const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    }

    void Report(benchmark::State& state) {
        if (ms.size() < 3) return;
        ms.erase(ms.begin());  // the first frame started before the loop
        double mean = 0;
        for (double l : ms) mean += l;
        mean /= double(ms.size());
        double square = 0, farthest = 0;
        for (double l : ms) {
            square += (l - mean) * (l - mean);
            farthest = std::max(farthest, std::fabs(l - mean));
        }
        state.counters["frame_ms"] = mean;
        state.counters["spread_ms"] = std::sqrt(square / double(ms.size()));
        state.counters["farthest_ms"] = farthest;
    }
};

}  // namespace benchframes
