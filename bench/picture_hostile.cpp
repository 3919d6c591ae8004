// SPDX-License-Identifier: Zlib
// Small files that declare large pictures, each loaded into a 32-bit surface
// as the game loads its art: a 60-byte RLE8 BMP of 16384 x 4096, a 35-byte GIF
// with a 4342 x 10486 screen and a Group 4 TIFF of 16384 x 4096. A load
// should cost what filling its picture once costs, at most 0.5 s of CPU.
// The figure to read is the CPU time of each.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "common/FaxTiff.h"
#include "display/DisplayInternal.h"
#include "display/SurfaceLoadingInternal.h"
#include "platform/Surface.h"
#include "runtime/EngineGlobalsInternal.h"

namespace {

std::string FaxTiff() {
    // Gone when the program ends.
    static const ScratchFolder folder("qel-bench-fax");
    const std::string path = folder.File("fax.tif");
    WriteFaxTiff(path, 16384, 4096);
    return path;
}

void Load(benchmark::State& state, const std::string& path) {
    displayDepth = 32;
    currentAssetFolder = "";
    for (auto _ : state) {
        qel::Surface* surface = LoadImageFile(nullptr, path.c_str(), QelRGB(255, 0, 255));
        if (!surface) state.SkipWithError("not loaded");
        ReleaseSurface(surface);
    }
}

const std::string Corpus = QEL_SOURCE_DIR "/tests/display/data/";

BENCHMARK_CAPTURE(Load, Rle8Bmp60Bytes, Corpus + "bmp-rle8-60-bytes-16384x4096.bmp")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(Load, Gif35Bytes, Corpus + "gif-35-bytes-4342x10486-screen.gif")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(Load, FaxTiff, FaxTiff())->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
