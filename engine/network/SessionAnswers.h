// SPDX-License-Identifier: Zlib
/// \file
/// What a networked level asks the player when it opens its session (host or
/// join, the session's fields, the sprite to play, the wait for the others),
/// answered by the game instead: a game with a lobby of its own, a demo that
/// plays unattended, or a second copy that the game starts itself.
#pragma once
#include <cstdint>
#include "../foundation/Function.h"
#include <string>
#include "../QelExport.h"

namespace net {

/// The answers a networked level takes instead of showing its network dialogs.
struct SessionAnswers {
    /// True joins the session at `address`; false hosts one.
    bool join = false;
    /// Joining: the host's name or address. Hosting: the only address to listen on ("" listens on every address).
    std::string address;
    /// Hosting: the session's name.
    std::string session;
    /// This player's name.
    std::string player;
    /// The TCP port, above 1000; hosting on 0 listens on a free port the system picks (ListeningPort() tells which).
    std::uint32_t port = 0;
    /// The name of the network-player sprite to play; "" (or a name not offered) plays the first one offered.
    std::string sprite;
    /// How long to wait for the level's other players, in milliseconds; then this player resigns, as with the wait
    /// dialog's "Resign".
    std::uint32_t waitMs = 30000;
    /// Called on the main thread once the session is open, before the wait for the other players (or null).
    std::function<void()> opened;
};

/// From now on every networked level entered without a session opens it with these answers and shows no network
/// dialog; failures still show their messages and lead to the level's disconnect level.
QEL_API void AnswerSessionDialogs(SessionAnswers answers);
/// The network dialogs ask the player again.
QEL_API void AskSessionDialogs();
/// The answers in use, or null while the dialogs ask the player.
QEL_API const SessionAnswers* CurrentSessionAnswers();
/// The TCP port of the session this peer hosts; 0 when it hosts none.
QEL_API std::uint32_t ListeningPort();

}  // namespace net
