// SPDX-License-Identifier: Zlib
#include "runtime/ScreenNoticeInternal.h"

#include "foundation/Variable.h"
#include "display/DisplayInternal.h"

namespace {

// White on the frame, as large as the console's text is small.
constexpr COLORREF NoticeColour = 0xFFFFFF;
constexpr float NoticeHeight = 20.0f;
// About the width of a character at that height, to start a line so that it stands centred.
constexpr int CharacterWidth = 11;

}  // namespace

ScreenNotice::ScreenNotice(Place place) : place(place) {}

ScreenNotice::~ScreenNotice() = default;

// Before the first Display there is no Variable yet; Shape then builds it from the text stored
// here.
void ScreenNotice::Show(const std::string& shownText, int frames) {
    text = shownText;
    framesLeft = frames;
    shown = true;
    if (!variable) return;
    *variable = text.c_str();
    Arrange(*variable);
}

void ScreenNotice::Hide() { shown = false; }

// Built on the first Display that has a draw context, then kept; the two places get different
// variable names.
Variable& ScreenNotice::Shape() {
    if (variable) return *variable;
    variable = std::make_unique<Variable>(text.c_str());
    Variable& v = *variable;
    v.Name(place == Place::Middle ? "Notice" : "VolumeNotice");
    v.m_Color = NoticeColour;
    v.m_FontName = "Arial";
    v.m_Weight = 700;
    v.m_Height = NoticeHeight;
    v.m_DisplayType = Variable::RespectingWords;
    v.m_ArrowsSize = 0;
    v.UpdateLogFont(Variable::FontAll);
    v.RebuildFont();
    Arrange(v);
    return v;
}

void ScreenNotice::Arrange(Variable& v) const {
    // The notice fills a 40-pixel band: at 640 by 480, the middle one spans 220 to 260 and the
    // bottom one 420 to 460, and "Paused" (6 characters) starts (640 - 66) / 2 = 287 pixels in.
    const int top = place == Place::Middle ? displayHeight / 2 - 20 : displayHeight - 60;
    v.Frame(QelRect{0, top > 0 ? top : 0, displayWidth, top + 40});
    const int margin = (displayWidth - CharacterWidth * int(text.size())) / 2;
    v.LeftMargin(unsigned(margin > 0 ? margin : 0));
}

void ScreenNotice::Display() {
    if (!shown) return;
    if (Variable::links.drawContextReady == nullptr || !Variable::links.drawContextReady()) return;
    Variable& v = Shape();
    v.Visible(true);
    v.DisplayTextNoMap();
    // A count of 0 is never decremented, so that notice stays until Hide; one of 3 is drawn three
    // times, then hidden.
    if (framesLeft > 0 && --framesLeft == 0) shown = false;
}

// The next Display builds the font anew through Shape.
void ScreenNotice::Release() { variable.reset(); }

// One notice per place, made at its first call.
ScreenNotice& ScreenNotice::Pause() {
    static ScreenNotice notice(Place::Middle);
    return notice;
}

ScreenNotice& ScreenNotice::Volume() {
    static ScreenNotice notice(Place::Bottom);
    return notice;
}
