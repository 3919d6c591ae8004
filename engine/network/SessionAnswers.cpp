// SPDX-License-Identifier: Zlib
#include "network/SessionAnswersInternal.h"

#include <optional>
#include <string>
#include "network/NetSession.h"
#include "network/NetworkComponent.h"
#include "platform/Clock.h"

namespace net {

namespace {

// Cancelled, PlayersCame and ChosenFlag are the results the network dialogs would return.
constexpr int Cancelled = 2;
constexpr int PlayersCame = 1;
constexpr int ChosenFlag = 0x10000;
constexpr std::uint32_t AnswerPollMs = 10;

// Set and read on the main thread, as the dialogs they stand for.
std::optional<SessionAnswers>& Answers() {
    static std::optional<SessionAnswers> answers;
    return answers;
}

}  // namespace

void AnswerSessionDialogs(SessionAnswers answers) { Answers() = std::move(answers); }

void AskSessionDialogs() { Answers().reset(); }

const SessionAnswers* CurrentSessionAnswers() { return Answers() ? &*Answers() : nullptr; }

std::uint32_t ListeningPort() {
    const NetworkComponent* session = Current();
    return session != nullptr ? session->ListeningPort() : 0;
}

int AnsweredSpriteChoice(const SessionAnswers& answers, const std::vector<std::uint32_t>& offered,
                         const SpriteNamer& name) {
    std::optional<std::uint32_t> first;
    for (std::uint32_t id : offered) {
        std::string text;
        if (!name(id, text)) continue;
        // An exact name match wins at once; for example id 0x00030005 answers 0x10005, since only
        // the low 16 bits are kept, with ChosenFlag above them.
        if (text == answers.sprite) return int((id & 0xFFFF) | ChosenFlag);
        // Ids the namer cannot name are skipped, and are never taken as the fallback.
        if (!first) first = id;
    }
    // With no nameable sprite offered, the choice is cancelled.
    return first ? int((*first & 0xFFFF) | ChosenFlag) : Cancelled;
}

int AnsweredWait(const SessionAnswers& answers, const std::function<bool()>& done) {
    const std::uint32_t start = qel::TimeGetTime();
    while (!done()) {
        // The unsigned subtraction keeps the elapsed time right across a wrap of the millisecond
        // clock; a waitMs of 0 resigns unless `done` already held.
        if (qel::TimeGetTime() - start >= answers.waitMs) return Cancelled;
        qel::Sleep(AnswerPollMs);
    }
    return PlayersCame;
}

}  // namespace net
