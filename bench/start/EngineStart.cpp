// SPDX-License-Identifier: Zlib
// The game's start as nolt makes it, through to its first level (the Menu),
// then its end: the engine's share of the start-up bench.
#include "logic/GameDeclarations.h"
#include <QelEngine/platform/Resources.h>
#include <QelEngine/platform/UserFolders.h>
#include <QelEngine/runtime/EngineGlobals.h>
#include <QelEngine/runtime/Game.h>
#include <QelEngine/runtime/QelMain.h>

extern const qel::ResourceTable noltResources;

int main() {
    qel::SetGameIdentity("nolt", "org.qelengine.nolt");
    InstallGameHooks();
    // The first pass enters the Menu; the quit request ends the run after it.
    OnGameStartP = [] { myGame->EndGame(); };
    char commandLine[] = "";
    constexpr int ShowNormal = 1;
    return QelMain(&noltResources, nullptr, commandLine, ShowNormal);
}
