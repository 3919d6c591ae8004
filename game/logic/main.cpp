// SPDX-License-Identifier: Zlib
// The program nolt: hands the game's hooks to the engine and lets it run.
#include <string>

#include "logic/GameDeclarations.h"
#include <QelEngine/platform/Resources.h>
#include <QelEngine/runtime/EngineGlobals.h>
#include <QelEngine/runtime/QelMain.h>
#include <QelEngine/platform/UserFolders.h>

// The program's embedded resources (icon, cursor, bitmaps, dialogs).
extern const qel::ResourceTable noltResources;

namespace {

// The arguments after the program name, separated by spaces.
std::string CommandLine(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    // Saves, replays and the log go to nolt's own per-user folders; its art is
    // found from the program's folder, wherever it is started from.
    qel::SetGameIdentity("nolt", "org.qelengine.nolt");
    InstallGameHooks();
    std::string commandLine = CommandLine(argc, argv);
    constexpr int ShowNormal = 1;
    return QelMain(&noltResources, nullptr, commandLine.data(), ShowNormal);
}
