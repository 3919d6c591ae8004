// SPDX-License-Identifier: Zlib
// A short line the engine itself shows over the frame through the text
// display, outside any level (not saved, not in a level's texts): "Paused"
// while the game is paused, a volume just changed.
#pragma once
#include <memory>
#include <string>

class Variable;

class ScreenNotice {
public:
    enum class Place { Middle, Bottom };

    explicit ScreenNotice(Place place);
    ~ScreenNotice();
    ScreenNotice(const ScreenNotice&) = delete;
    ScreenNotice& operator=(const ScreenNotice&) = delete;

    // Shows the text for that many frames drawn (0: until Hide).
    void Show(const std::string& text, int frames);
    void Hide();
    bool Shown() const { return shown; }
    const std::string& Text() const { return text; }
    // Draws it on the back buffer while shown; a timed one counts down.
    void Display();
    // Lets the font go (before the display does).
    void Release();

    // The engine's two notices.
    static ScreenNotice& Pause();
    static ScreenNotice& Volume();

private:
    Variable& Shape();
    void Arrange(Variable& v) const;

    Place place;
    std::unique_ptr<Variable> variable;
    std::string text;
    int framesLeft = 0;
    bool shown = false;
};
