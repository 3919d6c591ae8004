// SPDX-License-Identifier: Zlib
// How the network dialogs take the game's answers instead of the player's.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>
#include "network/NetDialogs.h"
#include "network/SessionAnswers.h"

namespace net {

// The "Select a Player" result for the answered sprite: its id's low 16 bits |
// 0x10000, else the first offered sprite that exists; 2 (cancel) when none does.
int AnsweredSpriteChoice(const SessionAnswers& answers, const std::vector<std::uint32_t>& offered,
                         const SpriteNamer& name);

// The wait for the other players without its dialog: 1 once `done` answers
// true, 2 (resign) when the answers' time has passed first.
int AnsweredWait(const SessionAnswers& answers, const std::function<bool()>& done);

}  // namespace net
