// SPDX-License-Identifier: Zlib
// A networked level for whole-engine runs: its pictures, a small player actor,
// level 1 with a master map and the sprites Red (id 1) and Blue (id 2) open to
// network players, and a wait in real time for the session's threads.
#pragma once
#include <gtest/gtest.h>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "common/BmpWriter.h"
#include "runtime/GameNode.h"
#include "sprites/AnimationElem.h"
#include "sprites/FrameElem.h"
#include "sprites/Sprite.h"
#include "sprites/SpriteList.h"
#include "world/Map.h"
#include "world/ViewPort.h"

namespace networklevel {

constexpr int Actor = 1;

// The map and the player's picture under the folder's "Art Assets".
inline void WriteArt(const std::string& folder) {
    const std::filesystem::path art = std::filesystem::path(folder) / "Art Assets";
    std::filesystem::create_directories(art / "Actors");
    std::filesystem::create_directories(art / "Maps");
    for (const auto& [path, w, h] :
         {std::tuple{art / "Maps" / "master.bmp", 64, 48}, std::tuple{art / "Actors" / "player.bmp", 4, 3}})
        ASSERT_TRUE(bmp24::WriteSolid(path.string(), w, h, 0x404040)) << path;
}

inline void BuildActor() {
    SpriteElem& slot = SpriteList[Actor];
    slot.AnimationCount = 1;
    slot.Animations = new AnimationElem[1];
    slot.Animations[0].FrameCount = 1;
    slot.Animations[0].Frames = new FrameElem[1];
    FrameElem& frame = slot.Animations[0].Frames[0];
    frame.FileName = "player.bmp";
    frame.Width = 4;
    frame.Height = 3;
    frame.Box = frame.hFBox = frame.vFBox = frame.hvFBox = tagRECT{0, 0, 3, 2};
}

inline void AddPlayer(GameNode* level, const char* name, float x) {
    Sprite s;
    s.Name(name);
    s.ActorIndex(Actor);
    s.BelongToMap("master");
    s.MapPosition(x, 10, false);
    ASSERT_TRUE(level->Add(s));
    Sprite* added = Sprite::Search(name);
    ASSERT_NE(added, nullptr);
    added->networkPlayer = true;
}

// Level 1's builder; other levels stay empty.
inline void BuildLevel(GameNode* level) {
    if (level->Id() != 1) return;
    level->WorldWidth(64);
    level->WorldHeight(48);
    level->GetViewPort().ViewPortWidth(64);
    level->GetViewPort().ViewPortHeight(48);
    level->AddMap("master", "master.bmp", Map::MasterMap);
    AddPlayer(level, "Red", 4);
    AddPlayer(level, "Blue", 20);
}

// Waits in real time, at most 5 s, until the condition holds.
inline bool WaitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 500; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

}  // namespace networklevel
