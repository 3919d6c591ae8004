// SPDX-License-Identifier: Zlib
// One update of a one-second dissolve (60 frames, 204 blocks marked per
// update) on a 640 x 480 display once nearly every block is marked: the
// marking tries plus up to 12288 blocks of 5 x 5 pixels repainted into the
// back buffer, for each kind and the depths the game uses. The reference does
// the same work plainly: it starts from the blocks the engine had marked,
// marks 204 more per update with the same 50 random tries each on the grid
// and the two columns and rows beyond it (a plain congruential generator),
// then paints every marked block, columns outer, with a colour drawn per
// block for the random kinds, with SDL_FillRect into an SDL surface of the
// same depth.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "BenchRatio.h"
#include "display/DisplayInternal.h"
#include "display/RandomDissolve.h"
#include "display/Screen.h"
#include "platform/Surface.h"

namespace {

constexpr int W = 640, H = 480, Block = 5;
constexpr std::uint32_t Unpainted = 0x123456;  // the back buffer before the dissolve

// Runs a dissolve of that kind past its start on a back buffer of that
// depth, then hands it over with the surface.
template <class Measure>
void WithDissolve(int depth, int kind, Measure measure) {
    displayWidth = W;
    displayHeight = H;
    displayDepth = depth;
    auto back = qel::Surface::Create(W, H, depth);
    back->Fill(nullptr, Unpainted);
    pBackBuffer = back.get();
    Screen screen(*back);
    pScreen = &screen;
    RandomDissolve dissolve;
    // The long delay keeps the dissolve running with its blocks painted.
    if (kind == 0) dissolve.OneColor(0x00FF00, 60, 1 << 30);
    if (kind == 1) dissolve.MultiColor(60, 1 << 30);
    if (kind == 2) dissolve.BlackAndWhite(60, 1 << 30);
    for (int i = 0; i < 120; ++i) dissolve.Update();
    measure(dissolve, *back);
    pScreen = nullptr;
    pBackBuffer = nullptr;
}

void DissolveUpdate(benchmark::State& state) {
    WithDissolve(int(state.range(0)), int(state.range(1)), [&state](RandomDissolve& dissolve, qel::Surface& back) {
        for (auto _ : state) {
            dissolve.Update();
            benchmark::DoNotOptimize(back.Pixels());
        }
    });
}

void SdlFill(benchmark::State& state) {
    const int depth = int(state.range(0)), kind = int(state.range(1));
    constexpr int Columns = W / Block, Rows = H / Block;
    constexpr int PerUpdate = Columns * Rows / 60, Tries = RandomDissolve::MarkingTries;
    // The blocks the engine's dissolve has marked, by column as it keeps them.
    std::vector<std::uint8_t> marked(std::size_t(Columns * Rows), 0);
    WithDissolve(depth, kind, [&marked](RandomDissolve& dissolve, qel::Surface&) {
        for (int x = 0; x < Columns; ++x)
            for (int y = 0; y < Rows; ++y) marked[std::size_t(x * Rows + y)] = dissolve.Marked(x, y) ? 1 : 0;
    });
    SDL_Surface* back =
        SDL_CreateRGBSurfaceWithFormat(0, W, H, depth, depth == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888);
    std::uint32_t seed = 1;
    auto draw = [&seed](unsigned range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % range;
    };
    long painted = 0;
    for (auto _ : state) {
        for (int block = 0; block < PerUpdate; ++block)
            for (int attempt = 0; attempt < Tries; ++attempt) {
                const int x = int(draw(Columns + 2)), y = int(draw(Rows + 2));
                if (x >= Columns || y >= Rows || marked[std::size_t(x * Rows + y)]) continue;
                marked[std::size_t(x * Rows + y)] = 1;
                break;
            }
        for (int x = 0; x < Columns; ++x)
            for (int y = 0; y < Rows; ++y) {
                if (!marked[std::size_t(x * Rows + y)]) continue;
                Uint32 colour = 0;
                if (kind == 0) {
                    colour = SDL_MapRGB(back->format, 0x00, 0xFF, 0x00);
                } else if (kind == 1) {
                    const Uint8 red = Uint8(draw(256)), green = Uint8(draw(256)), blue = Uint8(draw(256));
                    colour = SDL_MapRGB(back->format, red, green, blue);
                } else {
                    const Uint8 grey = Uint8(draw(256));
                    colour = SDL_MapRGB(back->format, grey, grey, grey);
                }
                SDL_Rect r{x * Block, y * Block, Block, Block};
                SDL_FillRect(back, &r, colour);
                ++painted;
            }
        benchmark::DoNotOptimize(back->pixels);
    }
    state.counters["blocks"] = double(painted) / double(state.iterations());
    SDL_FreeSurface(back);
}

}  // namespace

BENCHMARK(DissolveUpdate)->ArgsProduct({{16, 32}, {0, 1, 2}})->Unit(benchmark::kMillisecond);
BENCHMARK(SdlFill)->ArgsProduct({{16, 32}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    std::vector<benchratio::Pair> pairs;
    for (const char* depth : {"16", "32"})
        for (const char* kind : {"0", "1", "2"}) {
            const std::string args = std::string("/") + depth + "/" + kind;
            pairs.push_back({"DissolveUpdate" + args, "SdlFill" + args});
        }
    return benchratio::RunInterleaved(argc, argv, pairs, {}, 5);
}
