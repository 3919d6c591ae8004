// SPDX-License-Identifier: Zlib
// Small files that declare large pictures, each loaded into a 32-bit surface
// as the game loads its art: a 60-byte RLE8 BMP of 16384 x 4096, a 35-byte GIF
// with a 4342 x 10486 screen and a Group 4 TIFF of 16384 x 4096. A load
// should cost what filling its picture once costs, at most 0.5 s of CPU; a
// picture whose pixels are all 0 in the surface (the BMP with a black table,
// the GIF under a black key) costs no page of its surface. The figures to
// read are the CPU time of each and its page faults (`faults`, a load's
// minor faults: a 2 MB page is one). Each picture written whole is held
// against a reference that only touches its memory: a surface of the same
// size made as a load makes it, every byte written once with a fill. What a
// load costs beyond its reference is the decode. One load a run; fresh memory
// costs most in a fresh process, so a figure to compare runs alone in one
// (--benchmark_filter=Load/FaxTiff, then =Reference/FaxTiff).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "TempFolder.h"
#include "common/BmpWriter.h"
#include "common/FaxTiff.h"
#include "display/DisplayInternal.h"
#include "display/SurfaceLoadingInternal.h"
#include "platform/ByteBlock.h"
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

// A surface of the picture's size at 32 bits, from the allocator a load's
// surface comes from, every byte written once: what touching the memory of a
// picture written whole costs.
void Reference(benchmark::State& state, std::int32_t width, std::int32_t height) {
    const long before = MinorFaults();
    for (auto _ : state) {
        std::unique_ptr<qel::Surface> surface =
            qel::Surface::Create(width, height, 32, qel::ByteBlock::Fill::Overwritten);
        if (!surface) state.SkipWithError("not made");
        surface->FillClipped({0, 0, width, height}, 0x336699);
        benchmark::DoNotOptimize(surface->Row(height - 1));
    }
    state.counters["faults"] = benchmark::Counter(double(MinorFaults() - before), benchmark::Counter::kAvgIterations);
}

constexpr COLORREF Magenta = QelRGB(255, 0, 255), Black = QelRGB(0, 0, 0);

const std::string Corpus = QEL_SOURCE_DIR "/tests/display/data/";

// One load (or reference) a run: the repetitions are the samples.
void OneRun(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(1);
}

BENCHMARK_CAPTURE(Load, Rle8Bmp60Bytes, Corpus + "bmp-rle8-60-bytes-16384x4096.bmp", Magenta)->Apply(OneRun);
BENCHMARK_CAPTURE(Reference, Rle8Bmp60Bytes, 16384, 4096)->Apply(OneRun);
BENCHMARK_CAPTURE(Load, Rle8Bmp60BytesBlack, BlackRleBmp(), Magenta)->Apply(OneRun);
BENCHMARK_CAPTURE(Load, Gif35Bytes, Corpus + "gif-35-bytes-4342x10486-screen.gif", Magenta)->Apply(OneRun);
BENCHMARK_CAPTURE(Reference, Gif35Bytes, 4342, 10486)->Apply(OneRun);
BENCHMARK_CAPTURE(Load, Gif35BytesBlackKey, Corpus + "gif-35-bytes-4342x10486-screen.gif", Black)->Apply(OneRun);
BENCHMARK_CAPTURE(Load, FaxTiff, FaxTiff(), Magenta)->Apply(OneRun);
BENCHMARK_CAPTURE(Reference, FaxTiff, 16384, 4096)->Apply(OneRun);

}  // namespace

// Each load beside its reference, and each against the 0.5 s it must keep.
int main(int argc, char** argv) {
    const char* files[] = {"Rle8Bmp60Bytes", "Gif35Bytes", "FaxTiff"};
    std::vector<benchratio::Pair> pairs;
    for (const char* f : files) pairs.push_back({std::string("Load/") + f, std::string("Reference/") + f});
    std::vector<benchratio::Limit> limits;
    for (const char* f : {"Rle8Bmp60Bytes", "Rle8Bmp60BytesBlack", "Gif35Bytes", "Gif35BytesBlackKey", "FaxTiff"})
        limits.push_back({std::string("Load/") + f, 500, "a hostile picture's load"});
    return benchratio::RunInterleaved(argc, argv, pairs, limits);
}
