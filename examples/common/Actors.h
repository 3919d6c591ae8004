// SPDX-License-Identifier: Zlib
// Fills the engine's actor table from a short list: each animation is the
// picture files of its frames, all of one size, each shown for a number of frames.
#pragma once
#include <QelEngine/QelEngine.h>

#include <vector>

namespace examples {

struct AnimationFiles {
    std::vector<const char*> frames;
    unsigned int delay;  // frames each picture stays on screen
};

// Actor `index` of SpriteList: its animations in order, every frame w x h with
// its box the whole picture and pure green transparent.
inline void BuildActor(int index, int w, int h, const std::vector<AnimationFiles>& animations) {
    SpriteElem& actor = SpriteList[index];
    actor.Animations = new AnimationElem[animations.size()];
    actor.AnimationCount = int(animations.size());
    int a = 0;
    for (const AnimationFiles& files : animations) {
        AnimationElem& animation = actor.Animations[a++];
        animation.Frames = new FrameElem[files.frames.size()];
        animation.FrameCount = int(files.frames.size());
        for (std::size_t f = 0; f < files.frames.size(); ++f) {
            FrameElem& frame = animation.Frames[f];
            frame.FileName = files.frames[f];
            frame.Width = w;
            frame.Height = h;
            frame.Delay = files.delay;
            frame.Box = {0, 0, w - 1, h - 1};
            frame.UseColorKey = true;
        }
    }
}

}  // namespace examples
