// SPDX-License-Identifier: Zlib
// The engine's input session: the running game as the devices see it. The
// devices reach the game only through here.
#include "input/EngineInputSessionInternal.h"

#include "foundation/Console.h"
#include "input/InputSessionInternal.h"
#include "runtime/EngineGlobalsInternal.h"
#include "runtime/Game.h"
#include "runtime/GameFilesInternal.h"
#include "runtime/GameNode.h"
#include "world/ViewPort.h"

namespace {

// Each override reads the engine globals at the moment it is called. When the game or the level
// node is absent, it falls back to the same neutral answer the idle session gives.
class EngineInputSession : public InputSession {
public:
    // Registers itself during static initialisation; UseEngineInputSession registers the same
    // object again for builds where that initialiser may not run.
    EngineInputSession() { RegisterEngineInputSession(this); }

    bool IsRecording() override { return myGame && myGame->recording; }
    bool IsReplaying() override { return myGame && myGame->replayMode; }
    std::int32_t ReplayExitKey() override { return myGame ? myGame->ReplayExitKey() : 0x3E; }

    RecordedInput Recorded() override { return gNode ? gNode->Recorded() : RecordedInput(); }

    void RestoreReplayFrameRate() override {
        // Needs both the game, which holds the noted rate, and the level node, which applies it.
        if (myGame && gNode) gNode->FPStoMS(myGame->replayFrameRate);
    }

    void EndReplay() override {
        if (!myGame) return;
        myGame->replayMode = false;
        // Replay mode is cleared before the noted state is loaded back.
        myGame->LoadGame(gamefiles::WhenReplayState());
    }

    Keyboard* GameKeyboard() override { return pKeyboard; }
    Mouse* GameMouse() override { return pMouse; }

    // Both coordinates are 0 when there is no level node.
    float ViewportWorldX() override { return gNode ? gNode->GetViewPort().WorldXPos() : 0.0f; }
    float ViewportWorldY() override { return gNode ? gNode->GetViewPort().WorldYPos() : 0.0f; }

    void ConsolePrint(const char* text) override {
        if (pConsole) pConsole->Print("%s", text);
    }
    void ConsoleShow() override {
        if (pConsole) pConsole->Show(true);
    }
};

EngineInputSession engineSession;

}  // namespace

void UseEngineInputSession() { RegisterEngineInputSession(&engineSession); }
