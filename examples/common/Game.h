// SPDX-License-Identifier: Zlib
// The hooks every example gives QelMain, filled from one description: a
// game of 640 x 480 in a window, of one level or a few, its pictures drawn at
// start, its behaviour functions in FArray in the order given, followed by
// the harness's frame counter, which runs as the game's own behaviour.
#pragma once
#include <QelEngine/QelEngine.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Harness.h"

namespace examples {

struct Game {
    const char* name;
    // Writes the pictures below the "Art Assets" folder it is given.
    void (*drawArt)(const std::filesystem::path& artAssets);
    void (*buildActors)(GameNode* level);
    void (*buildLevel)(GameNode* level);
    std::vector<BehaviorFunction> functions;
    // Fills the other logic tables (state machines, timers), or null.
    void (*buildLogic)() = nullptr;
    // The levels after the first, in order: their actor and level builders.
    std::vector<std::pair<LevelFunction, LevelFunction>> moreLevels = {};
};

// Sizes the level to the window and answers its master map "world", drawn from that bitmap.
inline Map WorldMap(GameNode* level, const char* bitmap = "world.bmp") {
    level->WorldWidth(640);
    level->WorldHeight(480);
    return Map("world", bitmap, Map::MasterMap, 0, 0, 0, true, zrect);
}

// A sprite of that actor on the map "world", its top left at (x, y).
inline Sprite SpriteOnWorld(const char* name, int actor, float x, float y) {
    Sprite sprite;
    sprite.Name(name);
    sprite.BelongToMap("world");
    sprite.ActorIndex(actor);
    sprite.MapPositionX(x, false);
    sprite.MapPositionY(y, false);
    return sprite;
}

class GameRunner {
public:
    // Runs the game until its window closes, or unattended until its frames are played.
    static int Run(Game game) {
        Current() = std::move(game);
        // Named, the example keeps its log and files in the player's XDG folders,
        // not in the folder it was started from.
        if (qel::GameName().empty()) qel::SetGameIdentity(Current().name, std::string("org.example.") + Current().name);
        SetDataPathP = SetDataPath;
        LoadGameFileP = [] {};
        ModeP = [] {
            SetMode(640, 480, 32);
            _IsWindowed = true;
        };
        BuildLogicP = BuildLogic;
        QelP = AddLevels;
        OnGameStartP = [] { myGame->GetBehavior().AddFunction(unsigned(Current().functions.size()), true); };
        OnGameEndP = [] {};
        char commandLine[] = "";
        return QelMain(nullptr, nullptr, commandLine, 1);
    }

private:
    static Game& Current() {
        static Game game;
        return game;
    }

    static void SetDataPath() {
        const std::filesystem::path root = Harness::ArtRoot(Current().name);
        Current().drawArt(root / "Art Assets");
        ArtAssetsPath = root.c_str();
        RTDPath = ArtAssetsPath;
    }

    static void BuildLogic() {
        const std::vector<BehaviorFunction>& functions = Current().functions;
        FArray = NewVoidPointers(unsigned(functions.size()) + 1);
        for (std::size_t i = 0; i < functions.size(); ++i) FArray[i] = reinterpret_cast<void*>(functions[i]);
        FArray[functions.size()] = reinterpret_cast<void*>(Harness::FrameCounter);
        maxFIndex = std::int32_t(functions.size());
        if (Current().buildLogic) Current().buildLogic();
    }

    static void AddLevels() {
        int id = 1;
        AddLevel(id, Current().buildActors, Current().buildLevel);
        for (const auto& [buildActors, buildLevel] : Current().moreLevels) AddLevel(++id, buildActors, buildLevel);
        myGame->Title(Current().name);
    }

    static void AddLevel(int id, LevelFunction buildActors, LevelFunction buildLevel) {
        GameNode* level = NewGameNode();
        level->Id(id);
        level->Name(("Level_" + std::to_string(id)).c_str());
        level->BuildActorsP = buildActors;
        level->BuildLevelP = buildLevel;
        myGame->Add(level);
    }
};

}  // namespace examples
