// SPDX-License-Identifier: Zlib
// pickup: sprites that meet. The player walks with Left and Right, picks up
// the coins it walks through and is stopped by the guard. What each sprite
// needs for that is set in BuildLevel.
#include <QelEngine/QelEngine.h>

#include "Actors.h"
#include "Bitmap.h"
#include "Game.h"
#include "Harness.h"
#include "Text.h"

namespace {

using examples::Bitmap;

constexpr float WalkSpeed = 4;
constexpr int Floor = 400;
enum Actor { PlayerActor, CoinActor, GuardActor };
constexpr float coinXs[] = {150, 230, 310, 390};

// The texts the behaviours change; the level owns them.
Variable* coinCount = nullptr;
Variable* notice = nullptr;

void DrawArt(const std::filesystem::path& art) {
    Bitmap world(640, 480);
    world.VerticalGradient(0x283868, 0x7888B8);
    world.FillRect(0, Floor, 640, 480 - Floor, 0x5A4630);
    world.FillRect(0, Floor, 640, 4, 0x48A048);
    world.Save(art / "Maps" / "world.bmp");

    Bitmap player(24, 32), coin(16, 16), guard(32, 40);
    player.FillRect(2, 0, 20, 32, 0x3060E0);
    player.FillRect(14, 6, 4, 4, 0xFFFFFF);
    coin.FillCircle(8, 8, 7, 0xF0C020);
    coin.FillCircle(8, 8, 4, 0xFFE070);
    guard.FillRect(2, 4, 28, 36, 0xA03030);
    guard.FillRect(7, 12, 6, 6, 0xFFFF00);
    guard.FillRect(19, 12, 6, 6, 0xFFFF00);
    player.Save(art / "Actors" / "player.bmp");
    coin.Save(art / "Actors" / "coin.bmp");
    guard.Save(art / "Actors" / "guard.bmp");
}

// Each actor: one frame, its collision box the whole picture.
void BuildActors(GameNode*) {
    examples::BuildActor(PlayerActor, 24, 32, {{{"player.bmp"}, 1}});
    examples::BuildActor(CoinActor, 16, 16, {{{"coin.bmp"}, 1}});
    examples::BuildActor(GuardActor, 32, 40, {{{"guard.bmp"}, 1}});
}

// The player's behaviour: walk by the keys; say so while the guard stops it.
// A hit is recorded when the player's move is tested, after its behaviour has
// run, so a behaviour sees the hits of the frame before.
void Walk(void* owner) {
    auto* player = static_cast<Sprite*>(owner);
    using examples::Pressed;
    const float vx = Pressed(qel::Key::Right) ? 1.0f : Pressed(qel::Key::Left) ? -1.0f : 0.0f;
    player->VectorDirection(vx, 0, 0);
    player->Speed(vx != 0 ? WalkSpeed : 0);
    *notice = player->CollisionWithSprite("guard") ? "The guard stops you." : "";
}

// A coin's behaviour: a hit is recorded on both sprites, so the coin learns
// that the player touched it, counts itself and goes.
void Collect(void* owner) {
    auto* coin = static_cast<Sprite*>(owner);
    if (!coin->CollisionWithSprite("player")) return;
    *coinCount += 1;
    coin->DeleteFlag(true);
}

enum Function { WalkFunction, CollectFunction };

void BuildLevel(GameNode* level) {
    Map world = examples::WorldMap(level);
    level->Add(world);

    // The player moves and asks: it tests its moves against the others
    // (CheckCollisionWithSprite) and takes part itself
    // (ActivateCollisionWithSprite). Without CheckSameDisplayList it would
    // skip its own display list, 0, where the guard stands.
    Sprite player = examples::SpriteOnWorld("player", PlayerActor, 40, Floor - 32);
    player.CheckCollisionWithSprite(true);
    player.ActivateCollisionWithSprite(true);
    player.CheckSameDisplayList(true);
    player.GetBehavior().AddFunction(WalkFunction, true);
    level->Add(player);

    // The coins take part only; as ghosts they record the hit without
    // stopping the player. They stand in display list 1, which the player
    // tests whatever CheckSameDisplayList says.
    for (const float x : coinXs) {
        Sprite coin = examples::SpriteOnWorld("coin", CoinActor, x, Floor - 24);
        coin.ActivateCollisionWithSprite(true);
        coin.GhostCollisionWithSprite(true);
        coin.DisplayListNumber(1);  // before Add, which puts it in that list
        coin.GetBehavior().AddFunction(CollectFunction, true);
        level->Add(coin);
    }

    // The guard takes part and is no ghost: the player stops at it.
    Sprite guard = examples::SpriteOnWorld("guard", GuardActor, 520, Floor - 40);
    guard.ActivateCollisionWithSprite(true);
    level->Add(guard);

    using examples::AddText;
    AddText(level, "Coins:", {20, 16, 100, 50}, "Arial", 20, QelRGB(255, 220, 60))
        ->DisplayType(Variable::ConsecutiveCharacters);
    coinCount = AddText(level, 0, {104, 16, 170, 50}, "Arial", 20, QelRGB(255, 255, 255));
    coinCount->Weight(700);
    coinCount->DisplayType(Variable::ConsecutiveCharacters);
    notice = AddText(level, "", {20, 60, 400, 94}, "Arial", 16, QelRGB(255, 255, 255));
    notice->DisplayType(Variable::ConsecutiveCharacters);
}

}  // namespace

int main() {
    // Unattended, the player walks right through the four coins up to the guard.
    examples::Harness::Get().Script({{10, 150, qel::Key::Right}});
    return examples::GameRunner::Run({"pickup", DrawArt, BuildActors, BuildLevel, {Walk, Collect}});
}
