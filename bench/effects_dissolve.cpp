// SPDX-License-Identifier: Zlib
// One update of a one-second dissolve (60 frames, 204 blocks marked per
// update) on a 640 x 480 display once nearly every block is marked: the
// marking tries plus up to 12288 blocks of 5 x 5 pixels repainted into the
// back buffer, for each kind and the depths the game uses. The reference does
// the same work plainly: it starts from the blocks the engine had marked and
// from its generator as it stood (the game's own, which replays depend on),
// marks 204 more per update with the same 50 random tries each on the grid
// and the two columns and rows beyond it, then paints every marked block,
// columns outer, with a colour drawn per block for the random kinds, with
// SDL_FillRect into an SDL surface of the same depth: the same draws and the
// same rectangles, which the setup checks by comparing the pictures of one
// update.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "BenchRatio.h"
#include "display/DisplayInternal.h"
#include "display/RandomDissolve.h"
#include "display/Screen.h"
#include "foundation/Random.h"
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

// The reference's dissolve: the engine's grid and generator, taken as they
// stood, and an SDL surface.
class SdlDissolve {
public:
    static constexpr int Columns = W / Block, Rows = H / Block;
    static constexpr int PerUpdate = Columns * Rows / 60, Tries = RandomDissolve::MarkingTries;

    SdlDissolve(int depth, int kind, RandomDissolve& dissolve) : kind_(kind) {
        back_ = SDL_CreateRGBSurfaceWithFormat(0, W, H, depth,
                                               depth == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888);
        // Column after column, as the engine keeps its grid.
        for (int x = 0; x < Columns; ++x)
            for (int y = 0; y < Rows; ++y) marked_[std::size_t(x * Rows + y)] = dissolve.Marked(x, y) ? 1 : 0;
        generator_ = dissolve.Generator();
    }
    ~SdlDissolve() { SDL_FreeSurface(back_); }
    SdlDissolve(const SdlDissolve&) = delete;
    SdlDissolve& operator=(const SdlDissolve&) = delete;

    void Update() {
        for (int block = 0; block < PerUpdate; ++block)
            for (int attempt = 0; attempt < Tries; ++attempt) {
                const int x = int(generator_.Int(Columns + 2)), y = int(generator_.Int(Rows + 2));
                if (x >= Columns || y >= Rows || marked_[std::size_t(x * Rows + y)]) continue;
                marked_[std::size_t(x * Rows + y)] = 1;
                break;
            }
        for (int x = 0; x < Columns; ++x)
            for (int y = 0; y < Rows; ++y) {
                if (!marked_[std::size_t(x * Rows + y)]) continue;
                Uint32 colour = 0;
                if (kind_ == 0) {
                    colour = SDL_MapRGB(back_->format, 0x00, 0xFF, 0x00);
                } else if (kind_ == 1) {
                    const Uint8 red = Uint8(generator_.Int(256)), green = Uint8(generator_.Int(256)),
                                blue = Uint8(generator_.Int(256));
                    colour = SDL_MapRGB(back_->format, red, green, blue);
                } else {
                    const Uint8 grey = Uint8(generator_.Int(256));
                    colour = SDL_MapRGB(back_->format, grey, grey, grey);
                }
                SDL_Rect r{x * Block, y * Block, Block, Block};
                SDL_FillRect(back_, &r, colour);
                ++painted_;
            }
    }

    // The same pixels as the engine's surface, row by row.
    bool SamePicture(const qel::Surface& engine) const {
        const std::size_t bytes = std::size_t(W) * std::size_t(back_->format->BytesPerPixel);
        for (int y = 0; y < H; ++y)
            if (std::memcmp(engine.Row(y), static_cast<const Uint8*>(back_->pixels) + std::size_t(y) * back_->pitch,
                            bytes) != 0)
                return false;
        return true;
    }

    SDL_Surface* Surface() const { return back_; }
    long Painted() const { return painted_; }

private:
    int kind_;
    SDL_Surface* back_ = nullptr;
    std::uint8_t marked_[Columns * Rows] = {};
    Random generator_;
    long painted_ = 0;
};

void SdlFill(benchmark::State& state) {
    const int depth = int(state.range(0)), kind = int(state.range(1));
    std::unique_ptr<SdlDissolve> reference;
    // One update of each from the same state must paint the same picture.
    WithDissolve(depth, kind, [&](RandomDissolve& dissolve, qel::Surface& back) {
        reference = std::make_unique<SdlDissolve>(depth, kind, dissolve);
        back.Fill(nullptr, 0);  // as the reference's new surface
        dissolve.Update();
        reference->Update();
        if (!reference->SamePicture(back)) {
            std::fprintf(stderr, "depth %d, kind %d: the reference paints another picture than the engine\n", depth,
                         kind);
            std::abort();
        }
    });
    const long before = reference->Painted();
    for (auto _ : state) {
        reference->Update();
        benchmark::DoNotOptimize(reference->Surface()->pixels);
    }
    state.counters["blocks"] = double(reference->Painted() - before) / double(state.iterations());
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
