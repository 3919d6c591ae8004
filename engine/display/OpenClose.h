// SPDX-License-Identifier: Zlib
/// \file
/// The wipe screen transition: a solid colour closing in from the edges (bars,
/// a shrinking rectangle or circle) or opening out from the centre, drawn over
/// the back buffer once per frame by Update(), in windowed and full-screen mode.
#pragma once
#include <cstdint>
#include "../QelExport.h"
#include "../foundation/Create.h"
#include "../foundation/Node.h"
#include "../foundation/Types.h"

/// The wipe screen transitions: a solid colour closing in from the edges or opening out from the centre. The engine
/// makes the one Effect_OpenClose and steps it every frame.
class QEL_API OpenClose : public node {
public:
    /// The transition running, if any.
    enum OpenCloseKind : std::int32_t {
        Idle = -1,
        LeftRightCloseKind = 0,
        LeftRightOpenKind = 1,
        TopBottomCloseKind = 2,
        TopBottomOpenKind = 3,
        RectCloseKind = 4,
        RectOpenKind = 5,
        CircleCloseKind = 6,
        CircleOpenKind = 7,
    };

    OpenClose();

    /// Makes an idle transition for the loader; the caller owns it.
    static node* CreateObject();
    /// Registers the class under "OpenClose".
    static CREATE cr;
    const char* ClassName() const override;
    void Load(File& file) override;
    void Save(File& file) override;

    /// Two bars close in from the left and right over frames, then hold for delay frames. Colours are COLORREF; each
    /// start reports and does nothing while another wipe runs.
    void LeftRightClose(unsigned long colour, int frames, int delay);
    /// Two bars open out to the left and right over frames.
    void LeftRightOpen(unsigned long colour, int frames);
    /// Two bars close in from the top and bottom over frames, then hold for delay frames.
    void TopBottomClose(unsigned long colour, int frames, int delay);
    /// Two bars open out to the top and bottom over frames.
    void TopBottomOpen(unsigned long colour, int frames);
    /// A frame closes in to the centre over frames, then holds for delay frames.
    void RectClose(unsigned long colour, int frames, int delay);
    /// A rectangle opens out from the centre over frames.
    void RectOpen(unsigned long colour, int frames);
    /// A circle closes in to the centre over frames, then holds for delay frames.
    void CircleClose(unsigned long colour, int frames, int delay);
    /// A circle opens out from the centre over frames.
    void CircleOpen(unsigned long colour, int frames);

    /// Steps and draws the transition by one frame; the engine calls it.
    void Update();
    /// True while a transition runs.
    bool IsRunning() const { return running; }
    /// Ends the transition at once.
    void Stop();

    /// The transition running.
    OpenCloseKind Kind() const { return kind; }
    /// Frames run so far.
    std::int32_t Counter() const { return counter; }
    /// Pixels the bars or rectangle move each frame.
    float Step() const { return step; }
    /// The circle's radius in pixels.
    float Radius() const { return radius; }

private:
    bool MayStart(const char* effect, const char* target) const;
    void Start(OpenCloseKind newKind, unsigned long colour, int frameCount, int delayFrames);
    void SetBarStep(int half, int frameCount);
    void SetRectSteps(int frameCount);
    void SetCircle(int frameCount);
    void Draw();

    COLORREF colour = 0xFFFFFF;
    OpenCloseKind kind = Idle;
    std::int32_t counter = 0;
    std::int32_t frames = 0;
    bool running = false;
    float step = 0;
    float xStep = 0;
    float yStep = 0;
    float radius = 0;
    std::int32_t delay = 0;
};
