// SPDX-License-Identifier: Zlib
// The frame of a small game, as a game programmer writes one from the README:
// the hooks QelMain calls, one level on the README's bitmaps ("Art Assets"
// below the folder given), a walker actor, and a function the game runs once a
// frame with the frame's number. What the game finds wrong it counts; the
// program's status is the engine's, else that count.
#pragma once
#include <QelEngine/QelEngine.h>

#include <cstdio>
#include <string>

namespace mini {

struct Game {
    const char* name = "mini";
    void (*mode)() = [] {
        SetMode(640, 480, 32);
        _IsWindowed = true;
    };
    // The walker's frame: the README's 32 x 32 unless changed.
    void (*shapeFrame)(FrameElem& frame) = nullptr;
    void (*buildLevel)(GameNode* level) = nullptr;
    // Runs once a frame, from frame 1.
    void (*everyFrame)(unsigned frame) = nullptr;
};

inline Game game;
inline std::string artRoot;
inline int faults = 0;
inline unsigned frameNumber = 0;

// Notes a fault of the engine's answers; the program ends with their count.
inline void Expect(bool holds, const char* what) {
    if (holds) return;
    ++faults;
    std::fprintf(stderr, "%s: frame %u: %s\n", game.name, frameNumber, what);
}

// The README's walker: actor 0, one animation of one frame of walker.bmp.
inline void BuildActors(GameNode*) {
    SpriteElem& walker = SpriteList[0];
    walker.Animations = new AnimationElem[1];
    walker.AnimationCount = 1;
    AnimationElem& walk = walker.Animations[0];
    walk.Frames = new FrameElem[1];
    walk.FrameCount = 1;
    FrameElem& frame = walk.Frames[0];
    frame.FileName = "walker.bmp";
    frame.Width = 32;
    frame.Height = 32;
    frame.Box = {0, 0, 31, 31};
    if (game.shapeFrame) game.shapeFrame(frame);
}

// The 640 x 480 world of the README's map.
inline void BuildLevel(GameNode* level) {
    level->WorldWidth(640);
    level->WorldHeight(480);
    Map world("world", "world.bmp", Map::MasterMap, 0, 0, 0, true, zrect);
    level->Add(world);
    if (game.buildLevel) game.buildLevel(level);
}

// A walker of actor 0 on the world map, its top left at (x, y).
inline Sprite Walker(const char* name, float x, float y) {
    Sprite sprite;
    sprite.Name(name);
    sprite.BelongToMap("world");
    sprite.ActorIndex(0);
    sprite.MapPosition(x, y, false);
    return sprite;
}

inline void Tick(void*) {
    ++frameNumber;
    if (game.everyFrame) game.everyFrame(frameNumber);
}

inline int Run(const Game& g, const char* root) {
    game = g;
    artRoot = root;
    qel::SetGameIdentity(game.name, (std::string("org.example.") + game.name).c_str());
    SetDataPathP = [] {
        ArtAssetsPath = artRoot.c_str();
        RTDPath = ArtAssetsPath;
    };
    LoadGameFileP = [] {};
    ModeP = game.mode;
    BuildLogicP = [] {
        FArray = NewVoidPointers(1);
        FArray[0] = reinterpret_cast<void*>(&Tick);
        maxFIndex = 0;
    };
    QelP = [] {
        GameNode* level = NewGameNode();
        level->Id(1);
        level->Name("Level_1");
        level->BuildActorsP = BuildActors;
        level->BuildLevelP = BuildLevel;
        myGame->Add(level);
        myGame->Title(game.name);
    };
    OnGameStartP = [] { myGame->GetBehavior().AddFunction(0, true); };
    OnGameEndP = [] {};
    char commandLine[] = "";
    const int status = QelMain(nullptr, nullptr, commandLine, 1);
    return status != 0 ? status : faults;
}

}  // namespace mini
