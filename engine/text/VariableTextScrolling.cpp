// SPDX-License-Identifier: Zlib
// Variable's frame and scroll arrows, drawn as lines in world coordinates, and
// the scrolling of the two offsets by keys and by clicks on the arrows.
#include <algorithm>
#include "display/GeometricsDrawn.h"
#include "foundation/UserError.h"
#include "foundation/Variable.h"
#include "runtime/EngineGlobals.h"
#include "text/TextDisplayInternal.h"
#include "text/TextInputInternal.h"
#include "text/TextLayoutInternal.h"
#include "world/GeometryInternal.h"
#include "world/LevelViewInternal.h"
#include "world/Map.h"
#include "world/ViewPort.h"

namespace {

// Draws the frame and arrows as lines offset by Origin, and DrawArrow records each arrow's hit
// rectangle in world coordinates for ArrowsMouseStatus to test against the mouse. ArrowsStatus
// runs after the text is drawn; it shows the arrows and sets m_NextHScrollOffset and
// m_NextVScrollOffset, the limits that forward steps clamp to. In the next frame LayOut calls
// ArrowsMouseStatus, then HorizontalScroll and VerticalScroll. These take the key steps and then
// the steps asked for through ScrollRight and the others, which are kept as bits in
// m_ScrollRequests until a drawing clears them.
[[maybe_unused]] const bool scrollingInstalled = TextDisplay::Install();

// These values index m_ArrowRects, and ArrowsMouseStatus tests them in this order.
enum Arrow { RightArrow = 0, LeftArrow = 1, UpArrow = 2, DownArrow = 3 };

struct WorldPoint {
    double x, y;
};

// Where the frame's own coordinates lie in the world: a screen text follows
// the viewport, a map's text the map.
WorldPoint Origin(const Variable& v) {
    if (v.m_TextMap) return {v.m_TextMap->WorldPositionX(), v.m_TextMap->WorldPositionY()};
    // A text placed in the world already has its frame in world coordinates.
    if (v.m_InWorld) return {0.0, 0.0};
    const ViewPort& view = LevelViewPort();
    return {view.WorldXPos(), view.WorldYPos()};
}

void Line(const WorldPoint& o, double x1, double y1, double x2, double y2, unsigned long colour) {
    if (!pDraw) return;
    pDraw->Line(float(o.x + x1), float(o.y + y1), float(o.x + x2), float(o.y + y2), colour);
}

// The arrow's corners relative to (R, B): tip, base from, base to, and its
// hit rectangle, in units of S/4 (the halves and three quarters truncated).
struct ArrowShape {
    std::int64_t tip[2], from[2], to[2], hit[4];
};

// With s = 16, q is 4, h is 8 and t is 12. The right arrow's tip is then (0, -8), its base runs
// from (-4, -12) to (-4, -4), and its hit rectangle spans x from -4 to 0 and y from -12 to -4.
// With s = 10, q is 2, h is 5 and t is 7.
ArrowShape ShapeOf(Arrow a, std::int64_t s) {
    const std::int64_t q = s / 4, h = s / 2, t = 3 * s / 4;
    switch (a) {
        case RightArrow: return {{0, -h}, {-q, -t}, {-q, -q}, {-q, -t, 0, -q}};
        case LeftArrow: return {{-s, -h}, {-t, -t}, {-t, -q}, {-s, -t, -t, -q}};
        case UpArrow: return {{-h, -s}, {-t, -t}, {-q, -t}, {-t, -s, -q, -t}};
        default: return {{-h, 0}, {-t, -q}, {-q, -q}, {-t, -q, -q, 0}};
    }
}

// (r, b) is the frame's bottom-right corner moved in by the arrow insets. A hit rectangle is
// refreshed only when its arrow is drawn, so a hidden arrow keeps its last rectangle. A click
// there changes nothing, because ArrowsStatus hides the left or up arrow only at offset 0 and the
// right or down arrow only after setting the next offset equal to the current one.
void DrawArrow(Variable& v, Arrow a, unsigned long colour) {
    const std::int64_t r = std::int64_t(v.m_Frame.right) - v.m_ArrowsInsetX;
    const std::int64_t b = std::int64_t(v.m_Frame.bottom) - v.m_ArrowsInsetY;
    const ArrowShape shape = ShapeOf(a, v.m_ArrowsSize);
    const WorldPoint o = Origin(v);
    auto px = [&](std::int64_t dx) { return double(r + dx); };
    auto py = [&](std::int64_t dy) { return double(b + dy); };
    Line(o, px(shape.tip[0]), py(shape.tip[1]), px(shape.from[0]), py(shape.from[1]), colour);
    Line(o, px(shape.from[0]), py(shape.from[1]), px(shape.to[0]), py(shape.to[1]), colour);
    Line(o, px(shape.to[0]), py(shape.to[1]), px(shape.tip[0]), py(shape.tip[1]), colour);
    tagRECT& hit = v.m_ArrowRects[a];
    hit.left = TruncToInt32(o.x + px(shape.hit[0]));
    hit.top = TruncToInt32(o.y + py(shape.hit[1]));
    hit.right = TruncToInt32(o.x + px(shape.hit[2]));
    hit.bottom = TruncToInt32(o.y + py(shape.hit[3]));
}

// The rectangle is half-open: points on the right and bottom edges are outside.
bool Contains(const tagRECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Forward: toward `next`, at most `delta` at a time.
void StepForward(std::int32_t& offset, std::int32_t next, std::uint32_t delta) {
    // With offset 5, next 8 and delta 2, the offset becomes 7, then 8, then stays. An offset at or
    // past next is set to next, which moves it back when next is smaller.
    if (offset < next)
        offset = textmath::ToInt32(offset + std::min<std::int64_t>(delta, std::int64_t(next) - offset));
    else
        offset = next;
}

void StepBackward(std::int32_t& offset, std::uint32_t delta) {
    // The offset never goes below zero: offset 5 with delta 2 gives 3, offset 1 with delta 2 gives
    // 0, and a negative offset is reset to 0.
    if (offset < 1 || std::int64_t(offset) < std::int64_t(delta))
        offset = 0;
    else
        offset = textmath::ToInt32(std::int64_t(offset) - delta);
}

bool Horizontal(Variable::DisplayTypes t) { return t == Variable::HorizontalScrolling || t == Variable::HVScrolling; }
bool Vertical(Variable::DisplayTypes t) { return t == Variable::VerticalScrolling || t == Variable::HVScrolling; }

// Only the low byte of the key field names the key.
unsigned char KeyOf(std::int32_t field) { return static_cast<unsigned char>(field & 0xFF); }

// A step the game asks for itself (a pad, a script) is only taken on an axis
// that the display type scrolls; asked of another, it tells the game once.
bool ScrollsOn(const Variable& v, bool horizontal, const char* target) {
    if (horizontal ? Horizontal(v.m_DisplayType) : Vertical(v.m_DisplayType)) return true;
    UserError::ReportOn("Variable", v.Name(), target,
                        horizontal ? "The text %s does not scroll horizontally: give it HorizontalScrolling or "
                                     "HVScrolling with DisplayType."
                                   : "The text %s does not scroll vertically: give it VerticalScrolling or "
                                     "HVScrolling with DisplayType.",
                        v.Name());
    return false;
}

// The game's steps, kept until the text is drawn: they are taken with the
// keys', after the text is measured, so they stop and show arrows as the
// keys' do.
enum Request : std::uint8_t { RightRequest = 1, LeftRequest = 2, DownRequest = 4, UpRequest = 8 };

// Requests are OR-ed bits, so asking twice for the same direction before the next drawing still
// gives one step. A request on a paused text, or during an effect, is dropped without a report.
void Ask(Variable& v, Request r, const char* target) {
    const bool horizontal = r == RightRequest || r == LeftRequest;
    if (!ScrollsOn(v, horizontal, target)) return;
    // The keys are not read while the text is paused or an effect shows it.
    if (v.m_Pause || !v.m_EffectFinished) return;
    v.m_ScrollRequests = std::uint8_t(v.m_ScrollRequests | r);
}

bool Asked(const Variable& v, Request r) { return (v.m_ScrollRequests & r) != 0; }

// In triggered mode at most one key acts per frame, forward first. In held mode both can act,
// forward then backward: with offset 4, next 6 and delta 2, holding both keys goes to 6 and back
// to 4. VerticalKeys checks both keys in either mode.
void HorizontalKeys(Variable& v) {
    const TextInput& input = TextInput::Current();
    const unsigned char forward = KeyOf(v.m_HScrollRightKey), backward = KeyOf(v.m_HScrollLeftKey);
    if (v.m_HScrollTriggered) {
        if (input.keyTriggered(forward))
            StepForward(v.m_HScrollOffset, v.m_NextHScrollOffset, v.m_HDeltaScroll);
        else if (input.keyTriggered(backward))
            StepBackward(v.m_HScrollOffset, v.m_HDeltaScroll);
        return;
    }
    if (input.keyPressed(forward)) StepForward(v.m_HScrollOffset, v.m_NextHScrollOffset, v.m_HDeltaScroll);
    if (input.keyPressed(backward)) StepBackward(v.m_HScrollOffset, v.m_HDeltaScroll);
}

void VerticalKeys(Variable& v) {
    const TextInput& input = TextInput::Current();
    const unsigned char forward = KeyOf(v.m_VScrollDownKey), backward = KeyOf(v.m_VScrollUpKey);
    const bool triggered = v.m_VScrollTriggered;
    if (triggered ? input.keyTriggered(forward) : input.keyPressed(forward))
        StepForward(v.m_VScrollOffset, v.m_NextVScrollOffset, v.m_VDeltaScroll);
    if (triggered ? input.keyTriggered(backward) : input.keyPressed(backward))
        StepBackward(v.m_VScrollOffset, v.m_VDeltaScroll);
}

}  // namespace

void Variable::ShowFrame(unsigned long colour) {
    const WorldPoint o = Origin(*this);
    const double l = m_Frame.left, t = m_Frame.top, r = m_Frame.right, b = m_Frame.bottom;
    Line(o, l, t, r, t, colour);
    Line(o, r, t, r, b, colour);
    Line(o, r, b, l, b, colour);
    Line(o, l, b, l, t, colour);
}

void Variable::DrawRightArrow(unsigned long colour) { DrawArrow(*this, RightArrow, colour); }
void Variable::DrawLeftArrow(unsigned long colour) { DrawArrow(*this, LeftArrow, colour); }
void Variable::DrawUpArrow(unsigned long colour) { DrawArrow(*this, UpArrow, colour); }
void Variable::DrawDownArrow(unsigned long colour) { DrawArrow(*this, DownArrow, colour); }

void Variable::ArrowsStatus() {
    if (!Horizontal(m_DisplayType) && !Vertical(m_DisplayType)) return;
    if (m_HScrollOffset != 0) DrawLeftArrow(m_ArrowsColor);
    if (m_VScrollOffset != 0) DrawUpArrow(m_ArrowsColor);
    m_NextHScrollOffset = textmath::ToInt32(std::int64_t(m_HScrollOffset) + m_HDeltaScroll);
    m_NextVScrollOffset = textmath::ToInt32(std::int64_t(m_VScrollOffset) + m_VDeltaScroll);
    if (m_LongestLineSize > m_FrameWidth)
        DrawRightArrow(m_ArrowsColor);
    else
        m_NextHScrollOffset = m_HScrollOffset;
    if (m_LargestBloc > m_FrameHeight)
        DrawDownArrow(m_ArrowsColor);
    else
        m_NextVScrollOffset = m_VScrollOffset;
}

// Nothing is read while the text is paused or the cursor is hidden. The first arrow under the
// cursor that scrolls on this text's axis decides: without the needed click the method returns
// without testing the others, so at most one step is taken.
void Variable::ArrowsMouseStatus() {
    const TextInput& input = TextInput::Current();
    if (m_Pause || !input.cursorShown()) return;
    const int x = input.mouseWorldX(), y = input.mouseWorldY();
    for (int a = RightArrow; a <= DownArrow; ++a) {
        const bool horizontal = a == RightArrow || a == LeftArrow;
        if (!Contains(m_ArrowRects[a], x, y)) continue;
        if (horizontal ? !Horizontal(m_DisplayType) : !Vertical(m_DisplayType)) continue;
        const bool triggeredMode = horizontal ? m_HScrollTriggered : m_VScrollTriggered;
        if (!(triggeredMode ? input.buttonTriggered() : input.buttonPressed())) return;
        switch (a) {
            case RightArrow: StepForward(m_HScrollOffset, m_NextHScrollOffset, m_HDeltaScroll); break;
            case LeftArrow: StepBackward(m_HScrollOffset, m_HDeltaScroll); break;
            case UpArrow: StepBackward(m_VScrollOffset, m_VDeltaScroll); break;
            default: StepForward(m_VScrollOffset, m_NextVScrollOffset, m_VDeltaScroll); break;
        }
        return;
    }
}

// Key steps come first, then a requested step, so both can act in one frame. Each is clamped to
// the same m_NextHScrollOffset.
void Variable::HorizontalScroll() {
    if (!Horizontal(m_DisplayType) || m_Pause) return;
    HorizontalKeys(*this);
    if (Asked(*this, RightRequest)) StepForward(m_HScrollOffset, m_NextHScrollOffset, m_HDeltaScroll);
    if (Asked(*this, LeftRequest)) StepBackward(m_HScrollOffset, m_HDeltaScroll);
}

void Variable::VerticalScroll() {
    if (!Vertical(m_DisplayType) || m_Pause) return;
    VerticalKeys(*this);
    if (Asked(*this, DownRequest)) StepForward(m_VScrollOffset, m_NextVScrollOffset, m_VDeltaScroll);
    if (Asked(*this, UpRequest)) StepBackward(m_VScrollOffset, m_VDeltaScroll);
}

void Variable::ScrollRight() { Ask(*this, RightRequest, "void Variable::ScrollRight()"); }
void Variable::ScrollLeft() { Ask(*this, LeftRequest, "void Variable::ScrollLeft()"); }
void Variable::ScrollDown() { Ask(*this, DownRequest, "void Variable::ScrollDown()"); }
void Variable::ScrollUp() { Ask(*this, UpRequest, "void Variable::ScrollUp()"); }
