// SPDX-License-Identifier: Zlib
// Sprites that meet, set up as the headers and the README say: a player walks
// right through a coin it picks up; while it touches the coin it is copied (on
// the stack, made and deleted, added to the level) and the game is saved,
// loaded back and plays on; then a rock the game keeps paused is moved into
// the player's way through its fields mapX and mapY, and stops it. The only
// argument is the folder holding "Art Assets".
#include <QelEngine/QelEngine.h>

#include <cstdio>

#include "MiniGame.h"

namespace {

constexpr float PlayerY = 200;
bool touchedCoin = false, touchedRock = false;
float savedX = 0, rockLeft = 0;

void BuildLevel(GameNode* level) {
    Sprite player = mini::Walker("player", 100, PlayerY);
    player.VectorAngle(0, 0);
    player.Speed(2);
    // The mover tests others and can be met itself.
    player.CheckCollisionWithSprite(true);
    player.ActivateCollisionWithSprite(true);
    // The coin stands in the player's own display list, 0, as every sprite
    // does unless moved to another.
    player.CheckSameDisplayList(true);
    level->Add(player);

    Sprite coin = mini::Walker("coin", 160, PlayerY);
    coin.ActivateCollisionWithSprite(true);
    coin.GhostCollisionWithSprite(true);  // picked up, not stood against
    level->Add(coin);

    // Out of the way until the game moves it; another display list, which the
    // player tests whatever CheckSameDisplayList says.
    Sprite rock = mini::Walker("rock", 500, 400);
    rock.DisplayListNumber(1);
    rock.ActivateCollisionWithSprite(true);
    rock.Pause(true);
    level->Add(rock);
}

// Copies of a sprite that has hit another: none may outlive itself in the
// coin's hit list, or the save below would read it.
void CopyThePlayer(Sprite& player) {
    { Sprite onTheStack(player); }
    delete new Sprite(player);
    Sprite added(player);
    added.Name("copy");
    added.CheckCollisionWithSprite(false);
    added.ActivateCollisionWithSprite(false);
    added.Speed(0);
    added.MapPosition(300, 420, false);
    gNode->Add(added);
}

void EveryFrame(unsigned frame) {
    Sprite* player = Sprite::Search("player");
    if (player == nullptr) {
        mini::Expect(false, "the player is gone");
        myGame->EndGame();
        return;
    }
    if (player->CollisionWithSprite("coin")) touchedCoin = true;
    if (player->CollisionWithSprite("rock")) touchedRock = true;
    switch (frame) {
        case 20:
            mini::Expect(touchedCoin, "the player never met the coin");
            CopyThePlayer(*player);
            savedX = player->mapX;
            myGame->SaveGame("meet.sav");
            break;
        case 24: myGame->LoadGame("meet.sav"); break;
        case 26:
            mini::Expect(player->mapX >= savedX && player->mapX <= savedX + 12,
                         "the loaded player does not stand where it was saved");
            mini::Expect(Sprite::Search("copy") != nullptr && Sprite::Search("coin") != nullptr,
                         "the loaded level lacks the copy or the coin");
            break;
        case 40: {
            mini::Expect(player->mapX > 160, "the coin held the player up");
            Sprite* rock = Sprite::Search("rock");
            rock->mapX = player->mapX + 60;
            rock->mapY = player->mapY;
            rockLeft = rock->mapX;
            break;
        }
        case 80:
            mini::Expect(touchedRock, "the player never met the rock");
            mini::Expect(player->mapX + 32 <= rockLeft + 4, "the player walked into the paused rock");
            std::fprintf(stderr, "meet: player at %.2f, rock at %.2f\n", double(player->mapX), double(rockLeft));
            myGame->EndGame();
            break;
        default: break;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: meet <folder holding Art Assets>\n");
        return 100;
    }
    mini::Game game;
    game.name = "meet";
    game.buildLevel = BuildLevel;
    game.everyFrame = EveryFrame;
    return mini::Run(game, argv[1]);
}
