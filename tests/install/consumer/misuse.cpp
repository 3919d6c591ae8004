// SPDX-License-Identifier: Zlib
// A game that misuses the engine in one way, named by its first argument, the
// way a newcomer might; its second argument is the folder holding "Art Assets".
// The engine's report (log, standard error) and the program's status are
// checked by the test that runs it.
#include <QelEngine/QelEngine.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "MiniGame.h"

namespace {

constexpr unsigned LastFrame = 8;

void EndAfterAFewFrames(unsigned frame) {
    if (frame == LastFrame) myGame->EndGame();
}

std::string DataFile(const char* game, const char* file) {
    const std::filesystem::path data = qel::UserFolderPath(qel::UserFolder::Data);
    return (data.parent_path() / game / file).string();
}

// Loads the file at frame 3; the refusal leaves the game running.
template <const char* (*Path)()>
void LoadAtFrame3(unsigned frame) {
    if (frame == 3) myGame->LoadGame(Path());
    EndAfterAFewFrames(frame);
}

const char* Missing() {
    static const std::string path = DataFile("misuse", "missing.sav");
    return path.c_str();
}

const char* Garbage() {
    static const std::string path = [] {
        const std::string file = DataFile("misuse", "garbage.sav");
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::ofstream(file, std::ios::binary) << "This is a text file, not a saved game.\n";
        return file;
    }();
    return path.c_str();
}

const char* OtherGames() {
    static const std::string path = DataFile("othergame", "other.sav");
    return path.c_str();
}

mini::Game Case(const char* name) {
    mini::Game game;
    game.name = "misuse";
    game.everyFrame = EndAfterAFewFrames;
    if (std::strcmp(name, "frame-size") == 0) {
        game.shapeFrame = [](FrameElem& frame) { frame.Width = -32; };
        game.buildLevel = [](GameNode* level) {
            Sprite walker = mini::Walker("walker", 100, 100);
            level->Add(walker);
        };
    } else if (std::strcmp(name, "world-width") == 0) {
        game.buildLevel = [](GameNode* level) { level->WorldWidth(-640); };
    } else if (std::strcmp(name, "actor-index") == 0) {
        game.buildLevel = [](GameNode* level) {
            Sprite ghost = mini::Walker("ghost", 100, 100);
            ghost.ActorIndex(7);  // no actor 7 was built
            level->Add(ghost);
        };
        game.everyFrame = [](unsigned frame) {
            Sprite::Search("ghost")->ActorIndex(7);
            EndAfterAFewFrames(frame);
        };
    } else if (std::strcmp(name, "sound-name") == 0) {
        game.everyFrame = [](unsigned frame) {
            gNode->PlaySFX("nosuchsound");
            EndAfterAFewFrames(frame);
        };
    } else if (std::strcmp(name, "load-missing") == 0) {
        game.everyFrame = LoadAtFrame3<Missing>;
    } else if (std::strcmp(name, "load-garbage") == 0) {
        game.everyFrame = LoadAtFrame3<Garbage>;
    } else if (std::strcmp(name, "save-other") == 0) {
        // Another game on the engine, which keeps a score of its own in its saves.
        game.name = "othergame";
        OnSaveP = [](File& file) { file.Write(std::int32_t(7)); };
        OnLoadP = [](File& file) {
            std::int32_t score = 0;
            file.Read(score);
        };
        game.everyFrame = [](unsigned frame) {
            if (frame == 3) myGame->SaveGame("other.sav");
            EndAfterAFewFrames(frame);
        };
    } else if (std::strcmp(name, "load-other") == 0) {
        game.everyFrame = LoadAtFrame3<OtherGames>;
    } else if (std::strcmp(name, "display-mode") == 0) {
        game.mode = [] {
            SetMode(-640, 480, 32);
            _IsWindowed = true;
        };
    } else if (std::strcmp(name, "scroll-box") == 0) {
        game.buildLevel = [](GameNode* level) {
            level->GetViewPort().ViewPortScrollingBB(240, 160, 160, 160);
            Sprite hero = mini::Walker("hero", 20, 20);
            hero.MainCharacter(true);
            level->Add(hero);
        };
    } else {
        std::fprintf(stderr, "misuse: no case %s\n", name);
        std::exit(100);
    }
    return game;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: misuse <case> <folder holding Art Assets>\n");
        return 100;
    }
    return mini::Run(Case(argv[1]), argv[2]);
}
