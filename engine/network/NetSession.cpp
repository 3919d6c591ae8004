// SPDX-License-Identifier: Zlib
#include "network/NetSession.h"

#include <string>
#include <vector>
#include "input/Keyboard.h"
#include "input/Mouse.h"
#include "network/NetEnvironmentInternal.h"
#include "network/NetWireInternal.h"
#include "network/NetworkRequest.h"
#include "network/NetworkComponent.h"
#include "network/SessionAnswers.h"
#include "platform/Clock.h"
#include "platform/DialogNetwork.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "runtime/EngineGlobalsInternal.h"
#include "runtime/Game.h"
#include "sprites/Sprite.h"
#include "sprites/SpriteLevelInternal.h"

namespace net {

namespace {

// The poll period of WaitForInput. A 10000 ms timeout therefore allows about 1000 checks.
constexpr std::uint32_t LockstepPollMs = 10;
constexpr std::size_t SessionTextLimit = 254;  // a 255-byte field with its terminator

// This is the session's only component. OpenWith sets it and Close clears it, and it is null
// whenever no session exists.
NetworkComponent* component = nullptr;

// The box is shown on the calling thread, owned by the main window.
void ShowError(const char* text) { qel::ShowMessageBox(_Ghwnd, text, "Error", qel::MessageBoxIcon::Error); }

// A mouse event as 8 bytes: kind, signed value, two unused, int32 position.
void PutMouseEvent(std::vector<std::uint8_t>& out, const MouseEvent& e) {
    out.push_back(e.kind);
    // Only the low byte of the value goes out, so -1 is sent as 0xFF.
    out.push_back(std::uint8_t(e.value));
    out.push_back(0);
    out.push_back(0);
    // The position is sent as four little-endian bytes; a negative position goes out in two's
    // complement.
    netwire::PutU32(out, std::uint32_t(e.world));
}

// The session dialog (105 or 106) and its fields, cut as the dialog's
// 255-byte fields cut them.
int AskSession(const GameNode& level, bool join, qel::SessionFields& fields) {
    // The level's port is the default. Given answers replace both text fields and the port: when
    // joining, the first field is the address, otherwise the session name.
    fields.port = level.NetworkPort;
    const SessionAnswers* answers = CurrentSessionAnswers();
    if (answers != nullptr) {
        fields.first = join ? answers->address : answers->session;
        fields.second = answers->player;
        fields.port = answers->port;
    }
    // With answers, no dialog appears and the result counts as OK.
    const int button = answers != nullptr ? int(qel::ButtonOk) : qel::SessionDialog(_Ghwnd, join, fields);
    // The cut applies to answered text too, so a 300-character name is sent as its first 254
    // characters.
    if (fields.first.size() > SessionTextLimit) fields.first.resize(SessionTextLimit);
    if (fields.second.size() > SessionTextLimit) fields.second.resize(SessionTextLimit);
    return button;
}

// A new component opens the session; -1, and no component, when one exists
// already or the opening fails.
int OpenWith(const std::function<int(NetworkComponent&)>& open) {
    // A second open changes nothing and leaves the existing session as it is.
    if (component != nullptr) return -1;
    component = new NetworkComponent();
    const int r = open(*component);
    // A failed open deletes the new component again, so afterwards Current() is null.
    if (r < 0) Close();
    return r;
}

// Hosting from the dialog's fields; the game's answers may also name the one
// address to listen on and leave the port to the system.
int HostAnswered(_GUID application, const qel::SessionFields& fields) {
    const SessionAnswers* answers = CurrentSessionAnswers();
    return OpenWith([&](NetworkComponent& session) {
        // Listening is bound to the answered address. A port of 0 lets the system choose one.
        if (answers != nullptr) session.ListenOn(answers->address.c_str(), fields.port == 0);
        return session.Host(application, fields.port, fields.first.c_str(), fields.second.c_str());
    });
}

bool OpenLevelSession(GameNode& level, bool join, _GUID application, const char* failure) {
    qel::ShowCursor(true);
    qel::SessionFields fields;
    const int button = AskSession(level, join, fields);
    bool ok = false;
    if (button == qel::ButtonOk) {
        ok = join ? Join(application, fields.first.c_str(), fields.port, fields.second.c_str()) >= 0
                  : HostAnswered(application, fields) >= 0;
    }
    // Exiting ends the game and returns at once, without the failure box.
    if (button == qel::ButtonExitGame) {
        if (myGame != nullptr) myGame->EndGame();
        return false;
    }
    // Any other outcome that is not open reports the failure, Cancel included.
    if (!ok) ShowError(failure);
    qel::ShowCursor(false);
    return ok;
}

bool WaitForInput(const std::function<bool()>& inputIn, std::uint32_t timeoutMs) {
    const std::uint32_t start = qel::TimeGetTime();
    while (!inputIn()) {
        qel::Sleep(LockstepPollMs);
        // Unsigned subtraction keeps the elapsed time right across a clock wrap: a start of
        // 0xFFFFFF00 and a now of 0x100 give 512. The timeout is checked after each sleep, so
        // input already in returns true without sleeping.
        if (qel::TimeGetTime() - start > timeoutMs) return false;
    }
    return true;
}

// Every network player's sprite takes its input from the network again.
void GiveSpritesRemoteInput() {
    // A component is required here; EnterLevel calls this only while SessionOpen() holds.
    const std::uint32_t own = component->OwnSpriteId();
    std::vector<std::int32_t> ids;
    {
        // The ids are copied under the lock, so the sprite lookups and resets below run without
        // holding it.
        std::lock_guard<qel::CriticalSection> hold(PlayerListLock);
        for (unsigned int i = 0; i < netActiveIds.Size(); ++i) ids.push_back(netActiveIds[i]);
    }
    for (std::int32_t id : ids) {
        Sprite* sprite = sprites::ForEachSprite([id](Sprite* s) { return s->Id() == id; });
        if (sprite == nullptr) continue;
        sprite->networkActive = true;
        {
            // Workers append to the queue under NetQueueLock. Each message owns an array, which is
            // freed before the queue is emptied.
            std::lock_guard<qel::CriticalSection> hold(NetQueueLock);
            for (auto& m : sprite->inputQueue) delete[] m.data;
            sprite->inputQueue.clear();
        }
        sprite->Keyboard_Reset();
        sprite->Mouse_Reset();
        if (pKeyboard != nullptr) pKeyboard->Reset();
        if (pMouse != nullptr) pMouse->ResetKeys();
        // Only the sprite this peer took becomes the main character.
        if (std::uint32_t(id) == own) sprite->MainCharacter(true);
    }
}

}  // namespace

NetworkComponent* Current() { return component; }

// A level that is its own disconnect level stays: switching to it would ask
// again at once, and the main loop would switch for ever.
void GoToDisconnectLevel(const GameNode& level) {
    // The level number is widened so that the +1 cannot wrap. For example, a level with Id 4 and
    // DisconnectLevel 3 stays where it is.
    if (myGame == nullptr || std::int64_t(level.DisconnectLevel) + 1 == level.Id()) return;
    myGame->LevelNumber(int(level.DisconnectLevel));
}

int Host(_GUID application, unsigned long port, const char* session, const char* player) {
    return OpenWith([&](NetworkComponent& c) { return c.Host(application, port, session, player); });
}

int Join(_GUID application, const char* host, unsigned long port, const char* player) {
    return OpenWith([&](NetworkComponent& c) { return c.Connect(application, host, port, player); });
}

void Close() {
    // The pointer is cleared before the delete, so Current() and SessionOpen() already see no
    // session while the component is destroyed.
    NetworkComponent* closing = component;
    component = nullptr;
    delete closing;
}

bool SessionOpen() { return component != nullptr && component->SessionOpen(); }

// These three calls do nothing while no component exists.
void AddToQOut(unsigned char type, unsigned char* data, unsigned int size) {
    if (component != nullptr) component->AddToQOut(type, data, size);
}

void SendQOut() {
    if (component != nullptr) component->SendQOut();
}

void ClearQOut() {
    if (component != nullptr) component->ClearQOut();
}

void EnterLevel(GameNode& level) {
    if (!level.NetworkLevel) return;
    if (SessionOpen()) return GiveSpritesRemoteInput();
    qel::ShowCursor(true);
    const SessionAnswers* answers = CurrentSessionAnswers();
    // Given answers choose join or create directly, without the option dialog.
    const int option = answers == nullptr ? qel::NetworkOptionDialog(_Ghwnd)
                       : answers->join    ? int(qel::ButtonJoin)
                                          : int(qel::ButtonCreate);
    if (option == qel::ButtonCreate || option == qel::ButtonJoin) {
        const bool open = option == qel::ButtonCreate ? HostLevelSession(level, level.ApplicationGUID)
                                                      : JoinLevelSession(level, level.ApplicationGUID);
        if (open) {
            // Anything queued or held before the session opened is dropped. The level is then
            // marked to wait for its players before it runs.
            ClearQOut();
            if (pKeyboard != nullptr) pKeyboard->Reset();
            if (pMouse != nullptr) pMouse->ResetKeys();
            waitingForPlayers = true;
            // A copy: the call may give new answers.
            const SessionAnswers* given = CurrentSessionAnswers();
            // The callback is copied into a local, so replacing the answers inside the call cannot
            // destroy the function while it runs.
            const std::function<void()> opened = given != nullptr ? given->opened : nullptr;
            if (opened) opened();
        } else {
            GoToDisconnectLevel(level);
        }
    } else {
        ShowError("Invalid option.");
        GoToDisconnectLevel(level);
    }
    qel::ShowCursor(false);
}

bool HostLevelSession(GameNode& level, _GUID application) {
    return OpenLevelSession(level, false, application, "Failed to create a new session.");
}

bool JoinLevelSession(GameNode& level, _GUID application) {
    return OpenLevelSession(level, true, application, "Failed to join a session.");
}

int WaitForOtherPlayers() {
    // The call blocks until the main thread has served the request. The waiting flag is cleared
    // whatever the result.
    const int result = EngineNetEnvironment().RequestDialog(NetworkRequest::WaitForPlayers, nullptr);
    waitingForPlayers = false;
    return result;
}

bool ExchangeInput(NetworkComponent& peer, const std::function<bool()>& inputIn, const MouseEvent* mouse,
                   int mouseCount, const unsigned char* keys, int keyCount, std::uint32_t timeoutMs) {
    // The marker goes out even with no input, so every frame sends at least one record.
    peer.AddToQOut(NetFrameMarker, nullptr, 0);
    if (mouseCount > 0 && mouse != nullptr) {
        std::vector<std::uint8_t> data;
        for (int i = 0; i < mouseCount; ++i) PutMouseEvent(data, mouse[i]);
        peer.AddToQOut(NetMouseEvents, data.data(), unsigned(data.size()));
    }
    if (keyCount > 0 && keys != nullptr) {
        // Keys come in byte pairs, so a keyCount of 3 sends 6 bytes.
        std::vector<std::uint8_t> data(keys, keys + std::size_t(keyCount) * 2);
        peer.AddToQOut(NetKeyEvents, data.data(), unsigned(data.size()));
    }
    peer.SendQOut();
    // The queue is cleared after the send, so the next frame starts empty.
    peer.ClearQOut();
    return WaitForInput(inputIn, timeoutMs);
}

bool Lockstep(const MouseEvent* mouse, int mouseCount, const unsigned char* keys, int keyCount,
              std::uint32_t timeoutMs) {
    // The check takes the flag: a true answer resets it, so each arrival ends only one frame's
    // wait.
    auto inputIn = [] {
        if (!myGame->ReceivedFromPlayers()) return false;
        myGame->ReceivedFromPlayers(false);
        return true;
    };
    // Without a component, the wait for the flag still runs, but nothing is sent.
    const bool in = component != nullptr
                        ? ExchangeInput(*component, inputIn, mouse, mouseCount, keys, keyCount, timeoutMs)
                        : WaitForInput(inputIn, timeoutMs);
    if (in) return true;
    // On a timeout, a component handles the lost connection; with no component, the current level
    // goes to its disconnect level.
    if (component != nullptr)
        component->ConnectionLost();
    else if (gNode != nullptr)
        GoToDisconnectLevel(*gNode);
    return false;
}

}  // namespace net
