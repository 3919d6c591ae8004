// SPDX-License-Identifier: Zlib
#include <cmath>

#include "platform/PresentPacerInternal.h"

namespace qel {

namespace {
// Room kept between the expected blank and the deadline for the clock's
// resolution and the present's own work.
constexpr double kMargin = 1.0;
// A wait this much longer than a refresh is not the display's blank.
constexpr double kLongBlock = 4.0;
// Long blocks in a row before waiting is given up.
constexpr int kLongBlocksToGiveUp = 5;
// A present that returned this soon did not wait for a blank.
constexpr double kNoWait = 0.5;
}  // namespace

void PresentPacer::SetRefreshPeriod(double ms) { refresh_ = ms > 0 ? ms : 1000.0 / 60.0; }

bool PresentPacer::MayWait(double now, double slack) const {
    if (gaveUp_) return false;
    // Until a present has waited, where the blanks fall is unknown: the first
    // one waits, whatever it costs its frame, to find out.
    if (lastBlank_ < 0) return true;
    const double untilBlank = refresh_ - std::fmod(now - lastBlank_, refresh_);
    return untilBlank + kMargin <= slack;
}

void PresentPacer::NoteWaitingPresent(double start, double end) {
    const double blocked = end - start;
    if (blocked >= kNoWait) lastBlank_ = end;
    longBlocks_ = blocked > refresh_ + kLongBlock ? longBlocks_ + 1 : 0;
    if (longBlocks_ >= kLongBlocksToGiveUp) gaveUp_ = true;
}

}  // namespace qel
