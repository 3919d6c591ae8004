// SPDX-License-Identifier: Zlib
#include "input/InputSessionInternal.h"

#include "input/EngineInputSessionInternal.h"

namespace {

// Stands in when no game runs: nothing recorded or replayed, viewport at 0.
class IdleSession : public InputSession {
public:
    bool IsRecording() override { return false; }
    bool IsReplaying() override { return false; }
    std::int32_t ReplayExitKey() override { return 0x3E; }
    RecordedInput Recorded() override { return {}; }
    void RestoreReplayFrameRate() override {}
    void EndReplay() override {}
    Keyboard* GameKeyboard() override { return nullptr; }
    Mouse* GameMouse() override { return nullptr; }
    float ViewportWorldX() override { return 0.0f; }
    float ViewportWorldY() override { return 0.0f; }
    void ConsolePrint(const char*) override {}
    void ConsoleShow() override {}
};

// Last fallback, so CurrentInputSession always has an object to return.
IdleSession idleSession;
// Set by SetInputSession and takes priority over the registered session. Passing null hands
// control back to the registered or idle session.
InputSession* chosenSession = nullptr;
// Filled in when the engine's session registers itself.
InputSession* registeredSession = nullptr;

}  // namespace

void SetInputSession(InputSession* session) { chosenSession = session; }

// Priority order: the session chosen by SetInputSession, then the engine's registered one, then
// the idle session.
InputSession& CurrentInputSession() {
    if (chosenSession) return *chosenSession;
    if (registeredSession) return *registeredSession;
    return idleSession;
}

void RegisterEngineInputSession(InputSession* session) { registeredSession = session; }
