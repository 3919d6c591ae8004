// SPDX-License-Identifier: Zlib
// A run of the real program for the whole-game tests, with a script called
// once per main-loop pass, keys pushed as a player presses them, and the
// player's place to compare a run with its replay.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "GameRunFolder.h"
#include "PlayerBot.h"
#include "logic/GameDeclarations.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"
#include "runtime/QelMain.h"
#include "testing/TestHooks.h"

extern const qel::ResourceTable noltResources;

namespace gametest {

constexpr int FramesPerSecond = 60;

// One run of the program with a script called once per main-loop pass (one
// frame each).
class GameRun {
public:
    std::function<void(int frame)> script;
    std::vector<std::string> boxes;
    std::vector<std::int16_t>* heard = nullptr;  // keeps the sound mixed each frame when set

    int Run() {
        InstallGameHooks();
        SetDataPathP = AssetsInTheRunFolder;
        frame = 0;
        qel::SetFrameHook([this] {
            ++frame;
            MixOneFrame(FramesPerSecond, heard);
            if (myGame != nullptr && gNode != nullptr && script) script(frame);
        });
        qel::SetMessageBoxObserver(
            [this](const char* text, const char*, qel::MessageBoxIcon) { boxes.push_back(text); });
        std::string line;
        const int result = QelMain(&noltResources, nullptr, line.data(), 1);
        qel::SetFrameHook({});
        qel::SetMessageBoxObserver({});
        return result;
    }

private:
    int frame = 0;
};

// Keys as a player presses them: only changes are pushed.
class Keys {
public:
    void Set(unsigned char key, bool down) {
        if (held[key] == down) return;
        PushKey(key, down);
        held[key] = down;
    }
    // Pressed in this frame, released in the next one.
    void Tap(unsigned char key) { Set(key, true), tapped.push_back(key); }
    void NextFrame() {
        for (unsigned char key : released) Set(key, false);
        released = tapped;
        tapped.clear();
    }
    void ReleaseAll() {
        for (int k = 0; k < 256; ++k) Set(static_cast<unsigned char>(k), false);
        tapped.clear();
        released.clear();
    }

private:
    bool held[256] = {};
    std::vector<unsigned char> tapped, released;
};

// The player's place, compared exactly between a run and its replay.
struct Place {
    float x = 0, y = 0;
    bool operator==(const Place&) const = default;
};

inline Place PlayerPlace() {
    Sprite* p = LevelSprite("protag");
    return p != nullptr ? Place{p->WorldPositionX(), p->WorldPositionY()} : Place{-1e9f, -1e9f};
}

}  // namespace gametest
