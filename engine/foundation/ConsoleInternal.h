// SPDX-License-Identifier: Zlib
// The console's lock and what it reads from the runtime: the engine's own.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include "foundation/Console.h"

struct Console::OutputMutex : std::recursive_mutex {};

// What the console reads from the runtime; set at start-up, unset means
// "frame 0" and "no cursor to show".
struct ConsoleLinks {
    // The frame counter printed in each frame's header; printing threads read it while the main thread counts.
    const std::atomic<std::uint32_t>* frameCounter = nullptr;
    void (*showCursor)(bool show) = nullptr;  // the game's mouse cursor
};
