// SPDX-License-Identifier: Zlib
// Shared set-up of the particle tests: a function table whose init and update
// entries call test-supplied functions, a small 32-bit back buffer with its
// pixel access, a level to hold maps and systems, and record helpers.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../support/ScratchFolder.h"
#include "display/DisplayInternal.h"
#include "display/Screen.h"
#include "foundation/File.h"
#include "foundation/UserError.h"
#include "logic/LogicTables.h"
#include "platform/Surface.h"
#include "runtime/EngineGlobals.h"
#include "runtime/GameNode.h"
#include "world/LevelViewInternal.h"
#include "world/Particle.h"
#include "world/ParticleSystem.h"
#include "world/ViewPort.h"

// Swaps the engine's global state for test-owned objects around each particle test and puts it
// back afterwards. SetUp saves the function table and its bound, then installs a four-slot table
// whose Init and Update entries are static trampolines. Those trampolines forward to std::function
// holders that each test may replace. SetUp also points the display globals, back buffer, screen
// and level at 64x48, 32-bit objects the fixture owns, and TearDown restores the saved globals.
// System, Frame and Lit build a system, run one cleared frame and count lit pixels; SaveBytes and
// LoadBytes pass Save and Load through scratch files.
class ParticleFixture : public ::testing::Test {
protected:
    // Function numbers of the table.
    static constexpr int Init = 0;
    static constexpr int Update = 1;

    void SetUp() override {
        savedTable = FArray;
        savedMax = maxFIndex;
        // The table holds plain function addresses, so it cannot hold a capturing lambda directly;
        // CallInit and CallUpdate reach the current lambda through the static holders instead.
        table[Init] = reinterpret_cast<void*>(&CallInit);
        table[Update] = reinterpret_cast<void*>(&CallUpdate);
        FArray = table;
        // Only slots Init and Update are filled; the other two stay null.
        maxFIndex = 3;
        // The holders are statics shared by every test, so they are reset here, or a lambda from
        // an earlier test, possibly capturing its finished locals, would still be called.
        onInit() = [](Particle*) {};
        onUpdate() = [](Particle*) {};
        saved[0] = displayWidth;
        saved[1] = displayHeight;
        saved[2] = displayDepth;
        displayWidth = 64;
        displayHeight = 48;
        displayDepth = 32;
        // The buffer matches the display globals just set: 64x48 at 32 bits, the area Lit scans.
        back = qel::Surface::Create(64, 48, 32);
        pBackBuffer = back.get();
        screen = std::make_unique<Screen>(*back);
        pScreen = screen.get();
        level = std::make_unique<GameNode>();
        gNode = level.get();
        // The viewport is a static, so it is reset in both SetUp and TearDown, or one test's
        // View(x, y) would shift the drawing of the next.
        View(0, 0);
        // Cleared so each test's error checks see only the reports its own calls made.
        _UE = UserError();
    }
    void TearDown() override {
        // gNode is cleared before the level is destroyed, so the global never points at a freed
        // node.
        gNode = nullptr;
        level.reset();
        View(0, 0);
        pScreen = nullptr;
        pBackBuffer = nullptr;
        displayWidth = saved[0];
        displayHeight = saved[1];
        displayDepth = saved[2];
        FArray = savedTable;
        maxFIndex = savedMax;
    }

    static void View(float x, float y) { LevelViewPort() = ViewPort(2000, 1000, x, y, 64, 48); }

    // Function-local statics let the static trampolines reach the current lambda without a fixture
    // instance.
    static std::function<void(Particle*)>& onInit() {
        static std::function<void(Particle*)> f;
        return f;
    }
    static std::function<void(Particle*)>& onUpdate() {
        static std::function<void(Particle*)> f;
        return f;
    }
    static void CallInit(Particle* p) { onInit()(p); }
    static void CallUpdate(Particle* p) { onUpdate()(p); }

    // A system of `count` particles, each set up by `init`, with the update entry.
    std::unique_ptr<ParticleSystem> System(unsigned count, std::function<void(Particle*)> init, int update = Update) {
        // The init lambda must be in place before construction, because the ParticleSystem
        // constructor calls the init entry once per particle.
        onInit() = std::move(init);
        return std::unique_ptr<ParticleSystem>(new ParticleSystem(count, Init, update));
    }

    void Frame(ParticleSystem& s) {
        // Clearing to 0 first makes Lit count only what this one Update drew.
        back->Fill(nullptr, 0);
        s.Update();
    }
    // Counts pixels whose raw value is nonzero, so a particle drawn in colour 0 is not counted.
    int Lit() const {
        int n = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) n += back->GetRawPixel(x, y) != 0;
        return n;
    }

    template <class T>
    std::vector<unsigned char> SaveBytes(T& object, const std::string& name = "record.bin") {
        {
            File f(dir.File(name).c_str(), File::Writing);
            object.Save(f);
        }
        return ScratchFolder::ReadAll(dir.File(name));
    }
    template <class T>
    bool LoadBytes(T& object, const std::vector<unsigned char>& bytes, const std::string& name = "load.bin") {
        ScratchFolder::WriteAll(dir.File(name), bytes);
        File f(dir.File(name).c_str(), File::Reading);
        object.Load(f);
        // Success means only that the File saw no error during Load.
        return !f.HasError();
    }

    ScratchFolder dir;
    void* table[4] = {};
    void** savedTable = nullptr;
    std::int32_t savedMax = -1;
    std::int32_t saved[3] = {};
    std::unique_ptr<qel::Surface> back;
    std::unique_ptr<Screen> screen;
    std::unique_ptr<GameNode> level;
};
