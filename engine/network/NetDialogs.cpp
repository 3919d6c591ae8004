// SPDX-License-Identifier: Zlib
#include "network/NetDialogsInternal.h"

#include "input/Keyboard.h"
#include "input/Mouse.h"
#include "network/NetEnvironmentInternal.h"
#include "network/NetSession.h"
#include "network/NetworkComponent.h"
#include "network/SessionAnswersInternal.h"
#include "platform/DialogNetwork.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "runtime/EngineGlobalsInternal.h"
#include "runtime/Game.h"
#include "runtime/GameNode.h"
#include "sprites/SpriteLevelInternal.h"

namespace net {

namespace {

// Marks the level's required player count as resigned; the wait's completion test never treats
// this value as met.
constexpr std::uint32_t ResignedPlayers = 0xFFFFFFFF;
constexpr std::uint32_t WaitPollMs = 250;
// Only these bits of the flags pick the icon; IconOf ignores every other bit.
constexpr std::uint32_t IconMask = 0xF0;

// Only 0x10, 0x30 and 0x40 in the masked bits give an icon; any other value, such as 0x20, gives
// no icon.
qel::MessageBoxIcon IconOf(std::uint32_t flags) {
    switch (flags & IconMask) {
        case 0x10: return qel::MessageBoxIcon::Error;
        case 0x30: return qel::MessageBoxIcon::Warning;
        case 0x40: return qel::MessageBoxIcon::Information;
        default: return qel::MessageBoxIcon::None;
    }
}

bool LevelSpriteName(std::uint32_t id, std::string& name) {
    // Ids are compared as int, so an id of 0xFFFFFFFF matches a sprite whose Id() is -1.
    Sprite* found = sprites::ForEachSprite([id](Sprite* s) { return s->Id() == int(id); });
    if (found == nullptr) return false;
    // The name is copied into the caller's string, so it stays valid whatever later happens to the
    // sprite.
    name = static_cast<const char*>(found->Name());
    return true;
}

int ServeDialog(int kind) {
    if (kind == NetworkRequest::SelectPlayer) {
        std::vector<std::uint32_t> offered;
        {
            // The offered ids are copied under the lock, and the blocking dialog then runs on the
            // copy without holding the lock.
            std::lock_guard<qel::CriticalSection> hold(PlayerListLock);
            offered = EngineNetEnvironment().OfferedIds();
        }
        return SelectPlayer(offered, LevelSpriteName);
    }
    // Any kind other than SelectPlayer is served as the wait for the other players.
    return WaitForPlayersDialog();
}

}  // namespace

int SelectPlayer(const std::vector<std::uint32_t>& offered, const SpriteNamer& name) {
    if (const SessionAnswers* answers = CurrentSessionAnswers()) return AnsweredSpriteChoice(*answers, offered, name);
    std::vector<std::string> names;
    std::vector<std::uint32_t> ids;
    for (std::uint32_t id : offered) {
        std::string text;
        if (!name(id, text)) continue;
        names.push_back(text);
        ids.push_back(id);
    }
    int selected = -1;
    const int button = qel::SelectPlayerDialog(_Ghwnd, names, selected, [] { return netRequest.Abandoned(); });
    // A button other than OK, or a selection outside the listed names, counts as cancel; this
    // includes an empty list where nothing could be chosen.
    if (button != qel::ButtonOk || selected < 0 || selected >= int(ids.size())) return qel::ButtonCancel;
    // For example, id 5 gives 0x10005. Every such answer is at least 0x10000, so it can never
    // equal the cancel answer.
    return int((ids[std::size_t(selected)] & 0xFFFF) | 0x10000);
}

int WaitForPlayersDialog() {
    // The wait ends when the session is abandoned or gone, or when the player count reaches a
    // required count that is not the resigned mark. For example, RequiredPlayers 3 with 3 players
    // present ends the wait. With no level it keeps waiting.
    const auto done = [] {
        if (netRequest.Abandoned()) return true;
        NetworkComponent* session = net::Current();
        if (session == nullptr) return true;
        return gNode != nullptr && gNode->RequiredPlayers != ResignedPlayers &&
               gNode->RequiredPlayers <= session->PlayerCount();
    };
    const SessionAnswers* answers = CurrentSessionAnswers();
    // Given answers replace the dialog, and the dialog is passed WaitPollMs.
    const int button = answers != nullptr ? AnsweredWait(*answers, done) : qel::WaitDialog(_Ghwnd, done, WaitPollMs);
    // The session ended while its players were awaited: its end is told,
    // and the disconnect level asked for, by whoever learnt of it.
    if (netRequest.Abandoned()) return qel::ButtonCancel;
    if (button == qel::ButtonOk) return 1;
    // Any other button is taken as a resignation.
    if (gNode != nullptr) {
        {
            // The session's workers read the count under this lock as frames come in.
            std::lock_guard<qel::CriticalSection> hold(NetQueueLock);
            // The resigned mark means the count can no longer be met. The level then moves to its
            // disconnect level.
            gNode->RequiredPlayers = ResignedPlayers;
        }
        if (myGame != nullptr) myGame->LevelNumber(int(gNode->DisconnectLevel));
    }
    return qel::ButtonCancel;
}

}  // namespace net

// The presenter's steps are: begin stops device input and shows the cursor; the dialog or box
// runs; end hides the cursor, resets the level's remote key and mouse state, and restarts the
// devices in reverse order.
NetworkRequest::Presenter EngineRequestPresenter() {
    NetworkRequest::Presenter p;
    p.begin = [] {
        if (pKeyboard != nullptr) pKeyboard->StopReceivingData();
        if (pMouse != nullptr) pMouse->StopReceivingData();
        qel::ShowCursor(true);
    };
    p.dialog = net::ServeDialog;
    // Only the icon is taken from the flags; the box always shows with the main window as its
    // owner.
    p.messageBox = [](const char* text, const char* caption, std::uint32_t flags) {
        qel::ShowMessageBox(_Ghwnd, text, caption, net::IconOf(flags));
    };
    p.end = [] {
        qel::ShowCursor(false);
        if (gNode != nullptr) gNode->NResetKM();
        if (pMouse != nullptr) pMouse->StartReceivingData();
        if (pKeyboard != nullptr) pKeyboard->StartReceivingData();
    };
    return p;
}
