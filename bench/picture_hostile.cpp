// SPDX-License-Identifier: Zlib
// Small files that declare large pictures, each loaded into a 32-bit surface
// as the game loads its art: a 60-byte RLE8 BMP of 16384 x 4096, a 35-byte GIF
// with a 4342 x 10486 screen and a Group 4 TIFF of 16384 x 4096. A load
// should cost what filling its picture once costs, at most 0.5 s of CPU.
// The figure to read is the CPU time of each.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "display/DisplayInternal.h"
#include "display/SurfaceLoadingInternal.h"
#include "platform/Surface.h"
#include "runtime/EngineGlobalsInternal.h"

namespace {

std::string FaxTiff() {
    const std::string path = (std::filesystem::temp_directory_path() / "qel-bench-fax.tif").string();
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff) return path;
    constexpr std::uint32_t Width = 16384, Height = 4096;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, Width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, Height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, Height);
    std::vector<std::uint8_t> row(Width / 8);
    for (std::uint32_t y = 0; y < Height; ++y) {
        std::fill(row.begin(), row.end(), 0);
        row[(y * 4) / 8] = std::uint8_t(0x80 >> ((y * 4) % 8));
        TIFFWriteScanline(tiff, row.data(), y, 0);
    }
    TIFFClose(tiff);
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

const std::string Corpus = QEL_SOURCE_DIR "/fuzz/corpus/bitmap/";

BENCHMARK_CAPTURE(Load, Rle8Bmp60Bytes, Corpus + "bmp-rle8-60-bytes-16384x4096.bmp")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(Load, Gif35Bytes, Corpus + "gif-35-bytes-4342x10486-screen.gif")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(Load, FaxTiff, FaxTiff())->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
