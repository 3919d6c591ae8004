// SPDX-License-Identifier: Zlib
// The level file's first part: the actors of the level, each slot of the actor
// table filled with its animations, their sounds and their frames.
#include <memory>

#include "display/SurfaceLoadingInternal.h"
#include "foundation/FatalExit.h"
#include "foundation/File.h"
#include "foundation/UserError.h"
#include "runtime/EngineGlobals.h"
#include "runtime/GameFileLoadersInternal.h"
#include "runtime/GameNode.h"
#include "sound/LevelSounds.h"
#include "sound/Sound.h"
#include "sprites/AnimationElem.h"
#include "sprites/FrameElem.h"
#include "sprites/SpriteList.h"

namespace gamefile {

namespace {

using namespace stored;

// The smallest stored size of each record, for checking counts against the data.
// An actor or animation with nothing in it is its two counts.
constexpr long ActorBytes = 2 * Int;
// For an animation the two counts are its frame count and its loop frame; ReadAnimation reads both
// before it returns on zero frames, so an empty animation stores nothing more.
constexpr long AnimationBytes = 2 * Int;
// The fields match ReadFrame's reads, in order, each with its smallest size. A field added to or
// removed from ReadFrame needs the same change here, or Count will wrongly accept or refuse frame
// counts.
constexpr long FrameBytes = EmptyText + 2 * Float + 4 * Int + 2 * Bool + Int  // bitmap to reserved
                            + 10 * Int + Rect + 2 * Float + 2 * Bool + EmptyShapes;

// Frees with delete[], matching the new[] in ReadActors, so an array of animations that is only
// partly read is released when a read fails.
struct DeleteAnimations {
    void operator()(AnimationElem* p) const { delete[] p; }
};
using Animations = std::unique_ptr<AnimationElem[], DeleteAnimations>;

// Reads one frame in stored order, then checks its geometry against FrameElem::MaxSide. The
// mirrored data is built only for a frame that was read whole and passed that check.
void ReadFrame(Reader& r, FrameElem& frame) {
    frame.FileName = r.FileName();
    frame.CannedX = r.Float();
    frame.CannedY = r.Float();
    frame.Delay = r.UInt();
    frame.Width = r.Int();
    frame.Height = r.Int();
    frame.TransparentColor = r.UInt();
    frame.HasHFlip = r.Bool();
    frame.HasVFlip = r.Bool();
    frame.Reserved = r.Int();
    for (QelPoint& hot : frame.HotSpots) {
        hot.x = r.Int();
        hot.y = r.Int();
    }
    const QelRect box = r.Rect();
    frame.Box = tagRECT{box.left, box.top, box.right, box.bottom};
    frame.CenterX = r.Float();
    frame.CenterY = r.Float();
    frame.PegFrame = r.Bool();
    frame.UseColorKey = r.Bool();
    r.Shapes(frame);
    // Geometry is tested only when every read succeeded, so a truncated record reports the read
    // fault and not a size error caused by half-read fields.
    if (r.Ok() && !frame.GeometryFits())
        r.Fail("the frame %s has a size, box or hot spot beyond %d pixels", static_cast<const char*>(frame.FileName),
               FrameElem::MaxSide);
    if (!r.Ok()) return;
    // The mirrored variants are derived from the frame as read.
    if (frame.HasHFlip && frame.HasVFlip) {
        frame.hvFCollisionList();
        frame.hvFBoundingBox();
        frame.hvFHotSpotArray();
        frame.hvFCenter();
    }
    if (frame.HasHFlip) {
        frame.hFCollisionList();
        frame.hFBoundingBox();
        frame.hFHotSpotArray();
        frame.hFCenter();
    }
    if (frame.HasVFlip) {
        frame.vFCollisionList();
        frame.vFBoundingBox();
        frame.vFHotSpotArray();
        frame.vFCenter();
    }
    // Runs once for any flipped frame, after every variant it may need has been built.
    if (frame.HasHFlip || frame.HasVFlip) frame.FrameFlippingMoves();
}

void ReadAnimationSound(Reader& r, GameNode& level, AnimationElem& animation) {
    if (r.Bool()) {
        const String name = r.Text(), file = r.FileName();
        const bool flag = r.Bool();
        const std::int32_t value = r.Int();
        // A fault in the sound's own fields returns before LoopSFX is read; the caller's Ok check
        // then stops the animation.
        if (!r.Ok()) return;
        sound::AddSFX(level, name, file, flag, value);
        animation.SFX = Sound::Search(name);
    }
    animation.LoopSFX = r.Byte();
    animation.SoundStatus = r.Bool();
}

// An animation with zero frames stores no sound part and no frame array, so reading goes straight
// on to the next animation.
void ReadAnimation(Reader& r, GameNode& level, AnimationElem& animation, std::int32_t actor) {
    const std::int32_t frames = r.Count("frames", FrameBytes);
    animation.LoopFrame = r.Int();
    if (!r.Ok() || frames == 0) return;
    ReadAnimationSound(r, level, animation);
    if (!r.Ok()) return;
    animation.Frames = new FrameElem[static_cast<std::size_t>(frames)];
    if (animation.Frames == nullptr) {
        r.Fail("there is no memory for the %d frames of actor %d", frames, actor);
        return;
    }
    // FrameCount is set as soon as the array exists, so the count always matches an allocated
    // array, even when a frame read fails partway and the animation is freed.
    animation.FrameCount = frames;
    // Stops at the first frame whose read fails; the frames that follow are left as they were
    // built.
    for (std::int32_t f = 0; f < frames && r.Ok(); ++f) ReadFrame(r, animation.Frames[f]);
}

// A slot filled again lets go of what it held, surfaces included.
void EmptySlot(SpriteElem& slot) {
    // Each frame holds four surfaces, all released before slot.Empty. The null checks cover slots
    // and animations that were never filled.
    for (std::int32_t a = 0; slot.Animations != nullptr && a < slot.AnimationCount; ++a) {
        AnimationElem& animation = slot.Animations[a];
        for (std::int32_t f = 0; animation.Frames != nullptr && f < animation.FrameCount; ++f)
            for (int s = 0; s < 4; ++s) ReleaseSurface(animation.Frames[f].Surfaces[s]);
    }
    slot.Empty();
}

}  // namespace

// Each record is an actor index, an animation count and the animations. They are built in a local
// owner and go into SpriteList only once the whole actor is read, so a fault leaves the slot as it
// was and frees the partial data. A later record for the same index replaces the earlier one.
bool ReadActors(Reader& r, GameNode& level) {
    r.Section("actors");
    const std::int32_t actors = r.Count("actors", ActorBytes);
    for (std::int32_t i = 0; i < actors && r.Ok(); ++i) {
        const std::int32_t actor = r.Int();
        const std::int32_t count = r.Count("animations", AnimationBytes);
        if (!r.Ok()) break;
        // Checked after the count is read, so a bad index fails the part before any memory is
        // allocated for it.
        if (actor < 0 || actor >= ActorTableSize) {
            r.Fail("actor %d is outside the actor table (0 to %d)", actor, ActorTableSize - 1);
            break;
        }
        Animations animations;
        if (count != 0) {
            animations.reset(new AnimationElem[static_cast<std::size_t>(count)]);
            if (!animations) {
                r.Fail("there is no memory for the %d animations of actor %d", count, actor);
                break;
            }
        }
        for (std::int32_t a = 0; a < count && r.Ok(); ++a) ReadAnimation(r, level, animations[a], actor);
        if (!r.Ok()) break;
        SpriteElem& slot = SpriteList[actor];
        EmptySlot(slot);
        slot.AnimationCount = count;
        slot.Animations = animations.release();
    }
    return r.Ok();
}

// Runs one part of the level file; a level cannot be built from a corrupt one.
void ReadLevelPart(const char* signature, GameNode* level, bool (*part)(Reader&, GameNode&)) {
    // A missing file or level is reported as a user error naming the caller, and nothing is read;
    // only a fault inside the part ends the program.
    if (_LevelFile == nullptr || level == nullptr) {
        UserError::Report(signature, level == nullptr ? "No level is given." : "No level file is open.");
        return;
    }
    Reader r(*_LevelFile);
    if (!part(r, *level))
        FatalExit("The level file %s is corrupt: %s.", static_cast<const char*>(level->LevelFileName),
                  r.Fault().c_str());
}

}  // namespace gamefile

// The signature text names this entry point in the user error report.
void GenerateActors(GameNode* level) {
    gamefile::ReadLevelPart("void GenerateActors(GameNode *)", level, gamefile::ReadActors);
}
