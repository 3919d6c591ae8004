// SPDX-License-Identifier: Zlib
// Whether a present may wait for the display's vertical blank: only when the
// blank comes before the frame's deadline, so the game keeps its own pace at
// any refresh rate (a frame that would miss its deadline is shown at once).
// Times are milliseconds on one steady clock.
#pragma once

namespace qel {

class PresentPacer {
public:
    // The display's refresh period; 0 or less: 60 Hz is assumed.
    void SetRefreshPeriod(double ms);
    // True when the next blank after `now` is expected at least a margin
    // before `now + slack`, or no blank has been seen yet (the present that
    // waits finds one); false once waiting has been given up.
    bool MayWait(double now, double slack) const;
    // A present that was allowed to wait started at `start` and returned at
    // `end`. A return after blocking marks a blank; presents that block far
    // longer than a refresh, again and again, give waiting up for good.
    void NoteWaitingPresent(double start, double end);
    bool GaveUp() const { return gaveUp_; }

private:
    double refresh_ = 1000.0 / 60.0;
    double lastBlank_ = -1;  // none seen yet
    int longBlocks_ = 0;
    bool gaveUp_ = false;
};

}  // namespace qel
