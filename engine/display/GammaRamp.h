// SPDX-License-Identifier: Zlib
/// \file
/// The gamma-ramp screen transition: a colour filter, a fade in from black and a
/// fade out to black, done with the display's gamma ramp (full screen only) and
/// stepped once per frame by Update().
#pragma once
#include <cstdint>
#include "../QelExport.h"
#include "../foundation/Create.h"
#include "../foundation/Node.h"
#include "../platform/GammaRampTable.h"

/// The gamma-ramp screen transitions (colour filter, fade in, fade out), full screen only; the engine makes the one
/// Effect_GammaRamp and steps it every frame.
class QEL_API GammaRamp : public node {
public:
    /// The transition running, if any.
    enum GammaRampKind : std::int32_t { Idle = -1, FilterKind = 0, FadeInKind = 1, FadeOutKind = 2 };

    GammaRamp();
    ~GammaRamp() override;

    /// Makes an idle transition for the loader; the caller owns it.
    static node* CreateObject();
    /// Registers the class under "GammaRamp".
    static CREATE cr;
    const char* ClassName() const override;
    void Load(File& file) override;
    void Save(File& file) override;

    /// Tints the screen with a COLORREF for a number of frames.
    void Filter(unsigned long colour, int frames);
    /// Fades in from black over a number of frames. Each start reports and does nothing in a window or while another
    /// gamma-ramp transition runs.
    void FadeIn(int frames);
    /// Fades to dark, holds the delay, then restores the normal ramp or leaves
    /// the screen dark.
    void FadeOut(int frames, int delay, bool restore);

    /// Steps the transition by one frame; the engine calls it.
    void Update();
    /// True while a transition runs.
    bool IsRunning() const { return running; }
    /// Ends the transition at once and restores the normal ramp (not after a fade out that leaves the screen dark).
    void Stop();

    /// State, for tests and the level's save data.
    GammaRampKind Kind() const { return kind; }
    /// Frames run so far.
    std::int32_t Counter() const { return counter; }
    /// The ramp the transition has set.
    const qel::GammaRamp& WorkingRamp() const { return working; }

private:
    void ResetFields();
    void SetRamp();
    /// Every channel's entry i := trunc(i x factor), held within uint16.
    void FillScaled(long double factor);

    qel::GammaRamp identity;
    qel::GammaRamp working;
    GammaRampKind kind = Idle;
    std::int32_t counter = 0;
    std::int32_t delay = 0;
    std::int32_t duration = 0;
    bool running = false;
    float step = 0;
    bool restore = true;
};
