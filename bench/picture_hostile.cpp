// SPDX-License-Identifier: Zlib
// Small files that declare large pictures, each loaded into a 32-bit surface
// as the game loads its art: a 60-byte RLE8 BMP of 16384 x 4096, a 35-byte GIF
// with a 4342 x 10486 screen and a Group 4 TIFF of 16384 x 4096. A load
// should cost what filling its picture once costs, at most 0.5 s of CPU; a
// picture whose pixels are all 0 in the surface (the BMP with a black table,
// the GIF under a black key) costs no page of its surface. The figures to
// read are the CPU time of each and its page faults (`faults`, a load's
// minor faults: a 2 MB page is one).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "common/BmpWriter.h"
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

// A 60-byte RLE8 BMP of 16384 x 4096, all its table's first colour: black.
std::string BlackRleBmp() {
    static const ScratchFolder folder("qel-bench-black");
    const std::string path = folder.File("black.bmp");
    const std::vector<unsigned char> bytes = bmp24::EncodeRle(8, 16384, 4096, {0x000000}, {0, 1});
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void Load(benchmark::State& state, const std::string& path, COLORREF key) {
    displayDepth = 32;
    currentAssetFolder = "";
    const long before = MinorFaults();
    for (auto _ : state) {
        qel::Surface* surface = LoadImageFile(nullptr, path.c_str(), key);
        if (!surface) state.SkipWithError("not loaded");
        ReleaseSurface(surface);
    }
    state.counters["faults"] = benchmark::Counter(double(MinorFaults() - before), benchmark::Counter::kAvgIterations);
}

constexpr COLORREF Magenta = QelRGB(255, 0, 255), Black = QelRGB(0, 0, 0);

const std::string Corpus = QEL_SOURCE_DIR "/tests/display/data/";

BENCHMARK_CAPTURE(Load, Rle8Bmp60Bytes, Corpus + "bmp-rle8-60-bytes-16384x4096.bmp", Magenta)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(Load, Rle8Bmp60BytesBlack, BlackRleBmp(), Magenta)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(Load, Gif35Bytes, Corpus + "gif-35-bytes-4342x10486-screen.gif", Magenta)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(Load, Gif35BytesBlackKey, Corpus + "gif-35-bytes-4342x10486-screen.gif", Black)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(Load, FaxTiff, FaxTiff(), Magenta)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
