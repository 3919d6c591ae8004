// SPDX-License-Identifier: Zlib
#include <cstdio>
#include <cstring>
#include <memory>
#include "foundation/Console.h"
#include "network/NetEnvironmentInternal.h"
#include "network/NetSession.h"
#include "network/NetworkRequest.h"
#include "platform/MessageBox.h"
#include "runtime/EngineGlobalsInternal.h"
#include "runtime/Game.h"
#include "runtime/GameNode.h"
#include "sprites/Sprite.h"
#include "sprites/SpriteLevelInternal.h"

// Each record becomes one queued message with its own heap copy of the payload. An empty record
// allocates nothing.
void QueueFrameRecords(Sprite& sprite, const std::vector<netwire::FrameRecord>& records) {
    for (const netwire::FrameRecord& r : records) {
        _NETMSGQ m;
        m.type = r.type;
        m.size = std::uint32_t(r.data.size());
        if (m.size > 0) {
            m.data = new std::uint8_t[m.size];
            std::memcpy(m.data, r.data.data(), m.size);
        }
        sprite.AddToQ(m);
    }
}

// Appends without clearing, so keys and buttons keep whatever the caller already put in them. Keys
// come out in ascending order, 0 to 255, and buttons 0 to 2.
void HeldInputOf(const Sprite& sprite, std::vector<std::uint8_t>& keys, std::vector<std::uint8_t>& buttons) {
    for (int k = 0; k < 256; ++k)
        if (sprite.Keyboard_IsPressed(std::uint8_t(k))) keys.push_back(std::uint8_t(k));
    for (std::uint8_t b = 0; b < 3; ++b)
        if (sprite.Mouse_IsPressed(b)) buttons.push_back(b);
}

namespace {

// The text cursor's sprite is never offered to a player.
const char* const TextsCursorName = "QelTextsCursor";

// ForEachSprite returns the first sprite for which the lambda returns true, comparing Id cut to 32
// bits. Every caller holds NetQueueLock during the walk.
Sprite* SpriteWithId(std::uint32_t id) {
    return sprites::ForEachSprite([id](Sprite* s) { return std::uint32_t(s->Id()) == id; });
}

// The main thread changes the current level, and adds and deletes its
// sprites, under the queue lock: a worker that walked them without it could
// meet a sprite being deleted as the level switches.
using LevelHold = std::lock_guard<qel::CriticalSection>;

class Engine final : public NetEnvironment {
public:
    // These return the engine-wide lock, id lists and frame event by reference, so the session
    // works on the same objects the main loop uses.
    qel::CriticalSection& PlayerLock() override { return PlayerListLock; }
    std::map<std::uint32_t, std::uint32_t>& PlayerMap() override { return playerMap; }
    std::vector<std::uint32_t>& OfferedIds() override { return offeredIds; }
    Array<std::int32_t>& ActiveIds() override { return netActiveIds; }
    qel::AutoResetEvent& FrameEvent() override { return gameLoopEvent; }
    bool WaitingForPlayers() override { return waitingForPlayers; }
    void WaitingForPlayers(bool waiting) override { waitingForPlayers = waiting; }
    // Does nothing until a game exists.
    void ReceivedFromPlayers() override {
        if (myGame != nullptr) myGame->ReceivedFromPlayers(true);
    }

    // Read under the queue lock because the main thread switches gNode under it. Without a current
    // level the result is 0.
    std::uint32_t RequiredPlayers() override {
        LevelHold hold(NetQueueLock);
        return gNode != nullptr ? gNode->RequiredPlayers : 0;
    }
    std::uint32_t MaximumPlayers() override {
        LevelHold hold(NetQueueLock);
        return gNode != nullptr ? gNode->MaximumPlayers : 0;
    }
    // Asked by the session's workers; the level change runs the level's own
    // change handler and is read by the main loop, so it is made there,
    // between two frames.
    void GoToDisconnectLevel() override {
        // The lambda captures nothing, so gNode is read when the main thread runs it, and the
        // level current at that moment is the one changed.
        netRequest.RunOnMainThread([] {
            if (gNode != nullptr) net::GoToDisconnectLevel(*gNode);
        });
    }

    // A sprite is free when it is a network player not yet taken. The text cursor's sprite is left
    // out by name.
    std::vector<std::uint32_t> FreeNetworkSprites() override {
        LevelHold hold(NetQueueLock);
        std::vector<std::uint32_t> ids;
        sprites::ForEachSprite([&ids](Sprite* s) {
            if (s->networkPlayer && !s->networkActive &&
                std::strcmp(static_cast<const char*>(s->Name()), TextsCursorName) != 0)
                ids.push_back(std::uint32_t(s->Id()));
            // Returning false keeps the walk going, so every sprite is visited.
            return false;
        });
        return ids;
    }
    bool IsFreeNetworkSprite(std::uint32_t id) override {
        LevelHold hold(NetQueueLock);
        const Sprite* s = SpriteWithId(id);
        return s != nullptr && s->networkPlayer && !s->networkActive;
    }
    // Marks the sprite active without checking that it was free. The result is false only when no
    // sprite has that id.
    bool TakeSprite(std::uint32_t id) override {
        LevelHold hold(NetQueueLock);
        Sprite* s = SpriteWithId(id);
        if (s == nullptr) return false;
        s->networkActive = true;
        return true;
    }
    // The name is copied while the lock is held, so the caller's String stays valid after the
    // sprite goes away.
    bool SpriteName(std::uint32_t id, String& name) override {
        LevelHold hold(NetQueueLock);
        const Sprite* s = SpriteWithId(id);
        if (s == nullptr) return false;
        name = s->Name();
        return true;
    }
    // An unknown id is ignored.
    void MakeMainCharacter(std::uint32_t id) override {
        LevelHold hold(NetQueueLock);
        if (Sprite* s = SpriteWithId(id)) s->MainCharacter(true);
    }
    bool QueueInput(std::uint32_t id, std::vector<netwire::FrameRecord>& records) override {
        // The whole batch goes in under one hold, so a frame never sees half of
        // it; the level deletes its sprites under the same lock.
        LevelHold hold(NetQueueLock);
        // The sprite is looked up under the same hold as the queueing, so it cannot be deleted
        // between the lookup and AddToQ.
        Sprite* s = SpriteWithId(id);
        if (s == nullptr) return false;
        QueueFrameRecords(*s, records);
        return true;
    }

    // An unknown id leaves keys and buttons as they were.
    void HeldInput(std::uint32_t id, std::vector<std::uint8_t>& keys, std::vector<std::uint8_t>& buttons) override {
        LevelHold hold(NetQueueLock);
        if (const Sprite* s = SpriteWithId(id)) HeldInputOf(*s, keys, buttons);
    }

    int RequestDialog(int kind, const std::function<bool()>& abandoned) override {
        return netRequest.RequestDialog(kind, abandoned);
    }
    void RequestMessageBox(const char* text, const char* caption, std::uint32_t flags) override {
        netRequest.RequestMessageBox(text, caption, flags);
    }

    // Shown directly with the main window as parent, not passed through netRequest as
    // RequestMessageBox is.
    void ShowError(const char* text) override {
        qel::ShowMessageBox(_Ghwnd, text, "Error", qel::MessageBoxIcon::Error);
    }
    // Falls back to standard error while no console exists.
    void Log(const char* text) override {
        if (pConsole != nullptr)
            pConsole->Print("%s\n", text);
        else
            std::fprintf(stderr, "%s\n", text);
    }
    // Without a game to own the thread, no worker is started.
    bool StartWorker(std::function<void()> work) override {
        if (myGame == nullptr) return false;
        auto thread = std::make_unique<qel::WorkerThread>();
        // On a failed start the unique_ptr destroys the thread object here.
        if (!thread->Start(std::move(work))) return false;
        // On success the game owns the thread.
        myGame->AddThread(std::move(thread));
        return true;
    }

private:
    std::map<std::uint32_t, std::uint32_t> playerMap;
    std::vector<std::uint32_t> offeredIds;
};

}  // namespace

NetEnvironment& EngineNetEnvironment() {
    // A function-local static: one engine for the process, built on the first call. Its
    // construction runs once even if the first calls come from several threads at the same time.
    static Engine engine;
    return engine;
}
