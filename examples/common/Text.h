// SPDX-License-Identifier: Zlib
// A text on the screen: a variable, shown by the engine in a frame with a font.
#pragma once
#include <QelEngine/QelEngine.h>

namespace examples {

// Adds a text of that value to the level, which owns it, its frame on the
// screen in pixels, its font (a typeface name and a height in points) and
// colour set; the display type, which makes it shown, is the caller's to set.
inline Variable* AddText(GameNode* level, Variable value, QelRect frame, const char* font, float points,
                         unsigned long colour) {
    auto* text = new Variable(value);
    level->Add(text);
    text->Frame(frame);
    text->FontName(font);
    text->Height(points);
    text->Width(0);  // letters as wide as the typeface makes them at that height
    text->Color(colour);
    return text;
}

}  // namespace examples
