// SPDX-License-Identifier: Zlib
// What lets an example run unattended: with QEL_EXAMPLE_FRAMES=N it plays N
// frames, writes its last frame to QEL_EXAMPLE_SHOT (a .bmp path) and ends;
// meanwhile a demo script of its own stands in for the player's keys. Without
// the variables the example plays until its window closes, on the keyboard.
//
// Put FrameCounter in the logic table FArray and add it to the game's behaviour
// (myGame->GetBehavior()) in OnGameStart; read keys through Pressed.
#pragma once
#include <QelEngine/QelEngine.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace examples {

// Key k is held from frame first to frame last, both included.
struct ScriptedPress {
    unsigned int first;
    unsigned int last;
    unsigned char key;
};

class Harness {
public:
    static Harness& Get() {
        static Harness harness;
        return harness;
    }

    // Frames simulated so far (the game's behaviour runs once per frame).
    unsigned int Frame() const { return frame; }
    bool Unattended() const { return frameLimit > 0; }
    void Script(std::vector<ScriptedPress> presses) { script = std::move(presses); }

    bool Pressed(unsigned char key) const {
        if (Unattended()) {
            for (const ScriptedPress& p : script)
                if (p.key == key && frame >= p.first && frame <= p.last) return true;
            return false;
        }
        return pKeyboard != nullptr && pKeyboard->IsPressed(key);
    }

    // Where an example writes the pictures it draws at start: a folder of its
    // own under the system's temporary folder, holding "Art Assets".
    static std::filesystem::path ArtRoot(const char* example) {
        return std::filesystem::temp_directory_path() / (std::string("qel-example-") + example);
    }

    // The game's behaviour function: counts the frame; at the limit the back
    // buffer still holds the last frame drawn, which is written before the end.
    static void FrameCounter(void*) {
        Harness& h = Get();
        if (h.Unattended() && h.frame == h.frameLimit) {
            if (!h.shot.empty()) ScreenShotBMP(h.shot.c_str());
            myGame->EndGame();
        }
        ++h.frame;
    }

private:
    Harness() {
        if (const char* frames = std::getenv("QEL_EXAMPLE_FRAMES"))
            frameLimit = unsigned(std::strtoul(frames, nullptr, 10));
        if (const char* file = std::getenv("QEL_EXAMPLE_SHOT")) {
            shot = file;
            // The engine adds the extension itself.
            if (shot.size() > 4 && shot.ends_with(".bmp")) shot.resize(shot.size() - 4);
        }
    }

    unsigned int frame = 0;
    unsigned int frameLimit = 0;
    std::string shot;
    std::vector<ScriptedPress> script;
};

inline bool Pressed(unsigned char key) { return Harness::Get().Pressed(key); }

}  // namespace examples
