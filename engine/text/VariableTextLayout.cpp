// SPDX-License-Identifier: Zlib
// The drawing half of Variable's text display: once per frame the display
// text is laid out into its frame by one of five layouts, then the frame and
// the scroll arrows are drawn.
#include <algorithm>
#include <cstring>
#include "display/DisplayInternal.h"
#include "foundation/UserError.h"
#include "foundation/Variable.h"
#include "platform/DrawContext.h"
#include "text/TextDisplayInternal.h"
#include "text/TextLayoutInternal.h"
#include "world/GeometryInternal.h"
#include "world/LevelViewInternal.h"
#include "world/ViewPort.h"

namespace {

// Each frame DrawVariableText checks the text against the viewport, prepares a draw context with
// the text's font and colour, stores how many rows fit, and lets LayOut pick the layout by
// m_DisplayType. The scrolling types are measured first. They then either run their effect or move
// their offsets by mouse and keys, and afterwards store the height left below the vertical offset.
// ArrowsStatus reads m_LongestLineSize and m_LargestBloc to choose which arrows to show and how
// far the next forward step may go. DisplayTextMap and DisplayTextNoMap split texts by whether
// they are bound to a map.
[[maybe_unused]] const bool layoutInstalled = TextDisplay::Install();

bool Shown(const Variable& v) { return !v.m_Unused && v.m_Visible && v.m_DisplayType != Variable::NoDisplay; }

// A text given a frame or a map but no display type draws nothing; the game
// is told once.
void ReportPlacedWithoutDisplayType(const Variable& v, const char* target) {
    // Only a used, visible text with NoDisplay is reported. A text not bound to a map counts as
    // placed only when its frame has positive width and height, so an empty or inverted frame
    // stays silent; a map-bound text always counts.
    if (v.m_Unused || !v.m_Visible || v.m_DisplayType != Variable::NoDisplay) return;
    const QelRect& f = v.m_Frame;
    if (!v.m_TextMap && (f.right <= f.left || f.bottom <= f.top)) return;
    UserError::ReportOn("Variable", v.Name(), target,
                        "The text %s is placed on screen but has no display type, so it shows nothing: "
                        "give it one with DisplayType.",
                        v.Name());
}

bool ScrollingType(Variable::DisplayTypes t) {
    return t == Variable::HorizontalScrolling || t == Variable::VerticalScrolling || t == Variable::HVScrolling;
}

// Refreshes m_ScreenRect even when the answer is no. All four comparisons are strict, so a
// rectangle that only touches the viewport edge, such as s.right == vp.left, counts as outside.
bool InViewport(Variable& v) {
    v.m_ScreenRect = TextLayout::ScreenRect(v);
    const FRECT f = LevelViewPort().Rect();
    const QelRect vp{TruncToInt32(f.left), TruncToInt32(f.top), TruncToInt32(f.right), TruncToInt32(f.bottom)};
    const QelRect& s = v.m_ScreenRect;
    return s.left < vp.right && s.top < vp.bottom && s.right > vp.left && s.bottom > vp.top;
}

// While an effect advances (unfinished and not paused), the scrolling types skip mouse and key
// scrolling, so their offsets hold. GetLongestLineSize for HorizontalScrolling reads
// m_LinesPerFrame, which DrawVariableText sets just before this call.
void LayOut(Variable& v, qel::DrawContext& dc) {
    const bool effectRuns = !v.m_EffectFinished && !v.m_Pause;
    switch (v.m_DisplayType) {
        case Variable::RespectingWords:
            if (effectRuns) v.UpdateEffects();
            v.DisplayRespectingWords(&dc);
            break;
        case Variable::ConsecutiveCharacters:
            if (effectRuns) v.UpdateEffects();
            v.DisplayConsecutivesCharacter(&dc);
            break;
        case Variable::HorizontalScrolling:
            v.GetNumberOfLines();
            v.GetLongestLineSize();
            if (effectRuns) {
                v.UpdateEffects();
            } else {
                v.ArrowsMouseStatus();
                v.HorizontalScroll();
            }
            v.DisplayConsecutivesCharacterHScrolling(&dc);
            break;
        case Variable::VerticalScrolling:
            v.GetNumberOfLines();
            if (effectRuns) {
                v.UpdateEffects();
            } else {
                v.ArrowsMouseStatus();
                v.VerticalScroll();
            }
            v.DisplayConsecutivesCharacterVScrolling(&dc);
            v.GetLargestBlocVS();
            break;
        case Variable::HVScrolling:
            v.GetNumberOfLines();
            v.GetLongestLineSize();
            if (effectRuns) {
                v.UpdateEffects();
            } else {
                v.ArrowsMouseStatus();
                v.HorizontalScroll();
                v.VerticalScroll();
            }
            v.DisplayConsecutivesCharacterHVScrolling(&dc);
            v.GetLargestBlocHSHVS();
            break;
        default: break;
    }
}

}  // namespace

// The frame and the arrows are drawn even when the text itself is skipped.
void DrawVariableText(Variable& v) {
    // m_ActivateOutOfViewport skips the test, and with it the refresh of m_ScreenRect. With no
    // back buffer nothing is laid out, and ArrowsStatus works from the last measurements.
    const bool inView = v.m_ActivateOutOfViewport || InViewport(v);
    if (inView && pBackBuffer) {
        qel::DrawContext dc(*pBackBuffer);
        dc.SelectFont(v.m_FontHandle);
        dc.SetTextColor(v.m_Color);
        v.m_LinesPerFrame = TextLayout::LinesPerFrame(v);
        LayOut(v, dc);
    }
    if (v.m_ShowFrame) v.ShowFrame(static_cast<unsigned long>(v.m_FrameColor));
    if (v.m_EffectFinished && ScrollingType(v.m_DisplayType)) v.ArrowsStatus();
    // A step asked for is taken in this drawing or not at all.
    v.m_ScrollRequests = 0;
}

// Only map-bound texts are handled here and only unbound ones in DisplayTextNoMap, so calling both
// reaches DisplayText at most once per text. Requests are cleared even when the text is not shown,
// so a step asked of a hidden text is dropped.
void Variable::DisplayTextMap() {
    if (!m_TextMap) return;
    ReportPlacedWithoutDisplayType(*this, "void Variable::DisplayTextMap()");
    if (Shown(*this)) DisplayText();
    m_ScrollRequests = 0;
}

void Variable::DisplayTextNoMap() {
    if (m_TextMap) return;
    ReportPlacedWithoutDisplayType(*this, "void Variable::DisplayTextNoMap()");
    if (Shown(*this)) DisplayText();
    m_ScrollRequests = 0;
}

void Variable::DisplayRespectingWords(qel::DrawContext* dc) {
    TextLayout layout(*this, dc);
    for (std::int32_t row = 0; row < m_LinesPerFrame && !layout.AtEnd(); ++row)
        if (!layout.WrapRow(row, true, true)) break;
}

void Variable::DisplayConsecutivesCharacter(qel::DrawContext* dc) {
    TextLayout layout(*this, dc);
    for (std::int32_t row = 0; row < m_LinesPerFrame && !layout.AtEnd(); ++row)
        if (!layout.WrapRow(row, false, true)) break;
}

void Variable::DisplayConsecutivesCharacterHScrolling(qel::DrawContext* dc) {
    TextLayout layout(*this, dc);
    for (std::int32_t row = 0; row < m_LinesPerFrame && !layout.AtEnd(); ++row) layout.ClipRow(row, true);
}

// The first pass consumes the m_VScrollOffset rows scrolled off the top with the last WrapRow flag
// off. RestartPen then brings the pen back, so the rest starts on the frame's first row. With
// offset 3 and 5 rows per frame, rows 0 to 2 are skipped and the next five are drawn.
void Variable::DisplayConsecutivesCharacterVScrolling(qel::DrawContext* dc) {
    TextLayout layout(*this, dc);
    for (std::int32_t row = 0; row < m_VScrollOffset; ++row) {
        if (layout.AtEnd() || !layout.WrapRow(row, true, false)) return;
    }
    if (layout.AtEnd()) return;
    layout.RestartPen();
    for (std::int32_t row = 0; row < m_LinesPerFrame && !layout.AtEnd(); ++row)
        if (!layout.WrapRow(row, true, true)) break;
}

void Variable::DisplayConsecutivesCharacterHVScrolling(qel::DrawContext* dc) {
    TextLayout layout(*this, dc);
    if (!layout.SkipLines(m_VScrollOffset)) return;
    for (std::int32_t row = 0; row < m_LinesPerFrame && !layout.AtEnd(); ++row) layout.ClipRow(row, true);
}

// Also resets m_PenX to the left margin. Null or empty text gives 0. The horizontal types count 1
// plus the newlines, so a\nb gives 2 and a trailing newline adds an empty line. VerticalScrolling
// counts wrapped rows, and other types keep the old value.
void Variable::GetNumberOfLines() {
    m_PenX = static_cast<std::int32_t>(m_LeftMargin);
    if (!m_DisplayedText || !*m_DisplayedText) {
        m_NumberOfLines = 0;
        return;
    }
    if (m_DisplayType == HorizontalScrolling || m_DisplayType == HVScrolling) {
        m_NumberOfLines =
            textmath::ToInt32(1 + std::count(m_DisplayedText, m_DisplayedText + std::strlen(m_DisplayedText), '\n'));
    } else if (m_DisplayType == VerticalScrolling) {
        TextLayout layout(*this, nullptr);
        m_NumberOfLines = textmath::ToInt32(layout.CountWrappedRows());
    }
}

int Variable::GetRectWordLenght(int index) {
    TextLayout layout(*this, nullptr);
    return textmath::ToInt32(layout.RectWordLength(index));
}

// Measures the first m_LinesPerFrame lines for HorizontalScrolling, all m_NumberOfLines for
// HVScrolling, and none otherwise. Each line first skips up to m_HScrollOffset characters, so only
// the scrolled remainder counts. With offset 2, the line abcde, glyph width 8, spacing 1 and
// margin 4, k is 3 and the size is 3 + 24 + 4 = 31.
void Variable::GetLongestLineSize() {
    m_LongestLineSize = 0;
    if (!m_DisplayedText) return;
    const std::int64_t lines = m_DisplayType == HorizontalScrolling ? m_LinesPerFrame
                               : m_DisplayType == HVScrolling       ? m_NumberOfLines
                                                                    : 0;
    const char* t = m_DisplayedText;
    const std::int64_t length = std::int64_t(std::strlen(t));
    std::int64_t i = 0, longest = 0;
    for (std::int64_t line = 0; line < lines && i < length; ++line) {
        for (std::int64_t skipped = 0; skipped < m_HScrollOffset && i < length && t[i] != '\n'; ++skipped) ++i;
        std::int64_t k = 0, widths = 0;
        for (; i < length && t[i] != '\n'; ++i, ++k)
            widths = textmath::Add(widths, m_CharSizes[static_cast<unsigned char>(t[i])].width);
        if (i < length) ++i;
        const std::int64_t size = textmath::Add(textmath::Add(textmath::Mul(k, m_LetterSpacing), widths), m_LeftMargin);
        longest = std::max(longest, size);
    }
    m_LongestLineSize = textmath::ToInt32(longest);
}

namespace {

// Multiplies the rows below the vertical offset by the row height, then adds extra, m_TopMargin
// and m_ArrowsSize. An offset past the last row counts as 0 rows. With 10 rows, offset 4, height
// 12, no extra, margin 5 and arrows 8, the result is 6 × 12 + 5 + 8 = 85.
std::int32_t Block(const Variable& v, std::int64_t rows, std::int64_t rowHeight, std::int64_t extra) {
    if (!v.m_DisplayedText) return 0;
    const std::int64_t shown = std::max<std::int64_t>(0, rows - v.m_VScrollOffset);
    return textmath::ToInt32(textmath::Add(textmath::Add(textmath::Mul(shown, rowHeight), extra),
                                           std::int64_t(v.m_TopMargin) + v.m_ArrowsSize));
}

}  // namespace

void Variable::GetLargestBlocVS() { m_LargestBloc = Block(*this, m_NumberOfLines, m_CharSizes['x'].height, 0); }

void Variable::GetLargestBlocHSHVS() {
    const std::int64_t h = m_CharSizes['X'].height;
    m_LargestBloc = Block(*this, m_NumberOfLines, h, h);
}
