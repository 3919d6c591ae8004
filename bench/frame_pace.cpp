// SPDX-License-Identifier: Zlib
// The frame's pace as the player sees it: frames of 16 ms (62.5 a second, the
// game's own) that each present the 640 x 480 back buffer in a window, with
// the engine's vsync on and off, held against a plain SDL2 loop whose renderer
// always waits for the blank (SDL_RENDERER_PRESENTVSYNC). The figures: the
// mean frame, its spread, the farthest frame from the mean. The engine must
// keep 16 ms with and without vsync; the plain loop shows what waiting on
// every blank costs on a display whose refresh is not the game's.
// Run it on the dummy driver (SDL_VIDEODRIVER=dummy) and under an X server
// (xvfb-run -s '-screen 0 1280x1024x24' bench/bench_frame_pace).
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "BenchRatio.h"
#include "FrameLengths.h"
#include "platform/Display.h"
#include "platform/Presentation.h"
#include "platform/Window.h"
#include "runtime/GameNode.h"

namespace {

using benchframes::Lengths;

constexpr int Width = 640, Height = 480;
constexpr int Period = 16;

void EngineFrames(benchmark::State& state, bool vsync) {
    qel::SetPresentVsync(vsync);
    qel::Window* window = qel::Window::Create({});
    {
        auto display = qel::Display::Create(window, Width, Height, 32);
        GameNode level;
        level.FPStoMS(1000 / Period);
        Lengths lengths;
        std::uint32_t colour = 0;
        for (auto _ : state) {
            level.StartTimer();
            display->SetFrameDeadline(level.FrameStart() + level.Period());
            display->BackBuffer().Fill(nullptr, colour++);
            display->Present();
            SDL_PumpEvents();
            level.EndTimer();
            level.Idle();
            lengths.FrameEnded();
        }
        lengths.Report(state);
    }
    qel::DestroyWindow(window);
}

void EngineVsync(benchmark::State& state) { EngineFrames(state, true); }
void EngineNoVsync(benchmark::State& state) { EngineFrames(state, false); }

// Every present waits for the blank; the loop then waits out the rest of its
// 16 ms on SDL_GetTicks.
void SdlVsyncFrames(benchmark::State& state) {
    SDL_Window* window = SDL_CreateWindow("pace", 0, 0, Width, Height, 0);
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, Width, Height);
    std::vector<std::uint32_t> pixels(std::size_t(Width) * Height);
    Lengths lengths;
    std::uint32_t colour = 0;
    for (auto _ : state) {
        const std::uint32_t start = SDL_GetTicks();
        std::fill(pixels.begin(), pixels.end(), colour++);
        SDL_UpdateTexture(texture, nullptr, pixels.data(), Width * 4);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        SDL_PumpEvents();
        const std::uint32_t elapsed = SDL_GetTicks() - start;
        if (elapsed < Period) SDL_Delay(Period - elapsed);
        lengths.FrameEnded();
    }
    lengths.Report(state);
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
}

}  // namespace

BENCHMARK(EngineVsync)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(EngineNoVsync)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(SdlVsyncFrames)->Unit(benchmark::kMillisecond)->Iterations(300);

int main(int argc, char** argv) {
    SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER);
    const int result = benchratio::RunInterleaved(
        argc, argv, {{"EngineVsync", "EngineNoVsync"}, {"EngineVsync", "SdlVsyncFrames"}}, {}, 3);
    SDL_Quit();
    return result;
}
