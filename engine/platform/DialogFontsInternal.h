// SPDX-License-Identifier: Zlib
// The dialogs' font: Liberation Sans for the letters the dialogs are written
// in, and for every other character a dialog shows (a folder named in Cyrillic,
// Greek or Chinese) the font fontconfig finds with it, merged in. Only the
// characters shown are rendered, so a name in CJK costs its own glyphs only.
#pragma once
#include <imgui.h>

#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace qel {

class DialogFonts {
public:
    explicit DialogFonts(float pixels) : pixels_(pixels) {}

    // Notes the characters of a UTF-8 text; true when some are new, so that
    // the atlas is to be built again before they are drawn.
    bool Take(std::string_view utf8);
    // The atlas's fonts, built again: every character noted has its glyph
    // where an installed font has it.
    void Build(ImFontAtlas& atlas);

private:
    // The font file (and face in a collection) fontconfig finds with the
    // character; empty when none has it.
    const std::pair<std::string, int>& FontWith(ImWchar c);

    float pixels_;
    ImFontGlyphRangesBuilder seen_;
    ImVector<ImWchar> ranges_;
    std::map<std::pair<std::string, int>, ImVector<ImWchar>> mergedRanges_;
    std::map<ImWchar, std::pair<std::string, int>> fontOf_;
};

}  // namespace qel
