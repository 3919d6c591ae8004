// SPDX-License-Identifier: Zlib
// Animation, flips, peg registration, drawing and frame geometry of a sprite.
#include <cctype>
#include <string>

#include "display/DisplayInternal.h"
#include "foundation/UserError.h"
#include "foundation/UserErrorInternal.h"
#include "platform/Surface.h"
#include "runtime/EngineGlobalsInternal.h"
#include "sprites/AnimationElem.h"
#include "sprites/SpriteBroadPhaseInternal.h"
#include "sprites/FrameVariant.h"
#include "sprites/Sprite.h"
#include "sprites/SpriteDrawInternal.h"
#include "sprites/SpriteLevelInternal.h"
#include "sprites/SpriteLinksInternal.h"
#include "sprites/SpriteList.h"
#include "sprites/SpriteMessages.h"
#include "world/CollisionCircle.h"
#include "world/GeometryInternal.h"
#include "world/ViewPort.h"

using namespace sprites;

// --- the actor's records, or null where the actor has none ---

const AnimationElem* Sprite::AnimationOf(int animation) const {
    // An actor index outside the table gives null, so a sprite with no actor yet reads no
    // animations.
    if (actorIndex < 0 || actorIndex >= ActorTableSize) return nullptr;
    const SpriteElem& slot = SpriteList[actorIndex];
    if (!slot.Animations || animation < 0 || animation >= slot.AnimationCount) return nullptr;
    return &slot.Animations[animation];
}

// Pairs the sprite's single currentFrame with any animation, giving null when that animation is
// missing or the frame is past its end, e.g. currentFrame 5 in an animation of 3 frames.
const FrameElem* Sprite::FrameOf(int animation) const {
    const AnimationElem* a = AnimationOf(animation);
    if (!a || !a->Frames || currentFrame < 0 || currentFrame >= a->FrameCount) return nullptr;
    return &a->Frames[currentFrame];
}

// DisplayedFrame is what is drawn now. RequestedFrame follows the animation asked for by
// Animation(), which becomes the displayed one at the next UpdateAnimation.
const FrameElem* Sprite::DisplayedFrame() const { return FrameOf(displayedAnimation); }
const FrameElem* Sprite::RequestedFrame() const { return FrameOf(requestedAnimation); }

namespace {

bool HasFrames(const AnimationElem* a) { return a && a->Frames && a->FrameCount > 0; }

}  // namespace

// --- animation ---

void Sprite::PlayAnimationSound(const AnimationElem& animation) {
    if (animation.SoundStatus && animation.SFX) PlaySound(animation.SFX);
}

// Each call first switches to a requested animation (clamping the frame, reloading its delay,
// playing its sound) or plays a sound owed through soundOnce. It then counts the delay down and
// advances the frame only once the count is zero.
void Sprite::UpdateAnimation() {
    if (requestedAnimation != displayedAnimation) {
        displayedAnimation = requestedAnimation;
        const AnimationElem* a = AnimationOf(displayedAnimation);
        if (HasFrames(a)) {
            // The frame kept from the old animation may lie past this one's end; then it restarts
            // at frame 0.
            if (currentFrame < 0 || currentFrame >= a->FrameCount) currentFrame = 0;
            delayCount = a->Frames[currentFrame].Delay;
            PlayAnimationSound(*a);
        }
        // Cleared on a switch too, so a sound owed after ActorIndex is not played again on the
        // next call.
        soundOnce = false;
    } else if (soundOnce) {
        if (const AnimationElem* a = AnimationOf(displayedAnimation)) PlayAnimationSound(*a);
        soundOnce = false;
    }
    const AnimationElem* a = AnimationOf(displayedAnimation);
    if (!HasFrames(a)) return;
    // Example: entering a frame with Delay 2 sets the count to 2. The next two calls count it to 1
    // and 0, and the third advances, so the frame stays current through three calls.
    if (delayCount != 0) {
        --delayCount;
        return;
    }
    const int last = a->FrameCount - 1;
    // At the last frame, a one-frame animation stays on 0 and a valid LoopFrame jumps back: 4
    // frames with LoopFrame 1 run 0,1,2,3,1,2,3. Otherwise the last frame is held, and the loop
    // sound plays each time the delay runs out there.
    if (currentFrame >= last) {
        if (a->FrameCount < 2)
            currentFrame = 0;
        else if (a->LoopFrame >= 0 && a->LoopFrame < a->FrameCount)
            currentFrame = a->LoopFrame;
        else
            currentFrame = last;  // holds the last frame (a negative loop frame too)
        if (a->SoundStatus && a->LoopSFX == 1 && a->SFX) PlaySound(a->SFX);
    } else {
        ++currentFrame;
    }
    // The new frame's own delay is loaded, so frames of one animation may last different numbers
    // of calls.
    delayCount = a->Frames[currentFrame].Delay;
}

// Reports a negative index, or one whose animation is missing or frameless. The detail tells which
// case: the index names an existing but empty animation, it is past the actor's last one, or the
// sprite has no actor with animations.
bool Sprite::CheckAnimationIndex(int n, const char* target) {
    if (n < 0) {
        UserError::Report(target, "%s", Text(MsgAnimationNegative));
        return false;
    }
    // An animation without frames is refused like a missing one.
    if (!HasFrames(AnimationOf(n))) {
        const int count = TotalAnimations();
        const std::string who = usererror::Named("sprite", name);
        std::string detail;
        if (n < count)
            detail = usererror::Formatted("Animation %d of actor %d, which %s plays, has no frames.", n, actorIndex,
                                          who.c_str());
        else if (count > 0)
            detail = usererror::Formatted("%s plays actor %d, whose animations are 0 to %d.", who.c_str(), actorIndex,
                                          count - 1);
        else
            detail = usererror::Formatted("%s has no actor with animations (ActorIndex sets one).", who.c_str());
        // Capitalises the detail's first letter, which may come from the sprite's name.
        detail[0] = char(std::toupper(static_cast<unsigned char>(detail[0])));
        usererror::ReportWithDetail(target, detail, Text(MsgAnimationNotFound), n);
        return false;
    }
    return true;
}

// Only requests the change; UpdateAnimation makes it shown. lastPegFrame and previousAnimation
// keep what was left behind for the peg hold in PegRegistered(int).
void Sprite::Animation(int n) {
    if (!CheckAnimationIndex(n, "void Sprite::Animation(int)")) return;
    const AnimationElem* a = AnimationOf(n);
    lastPegFrame = currentFrame;
    if (currentFrame < 0 || currentFrame >= a->FrameCount) currentFrame = 0;
    requestedAnimation = n;
    previousAnimation = displayedAnimation;
    // The delay is reloaded only on a real change, so asking again for the animation already shown
    // does not restart the frame's delay.
    if (displayedAnimation != n) delayCount = a->Frames[currentFrame].Delay;
}

// The frame is checked against the requested animation, the one the next UpdateAnimation shows.
void Sprite::Frame(int n) {
    const char* target = "void Sprite::Frame(int)";
    if (n < 0) {
        UserError::Report(target, "%s", Text(MsgFrameNegative));
        return;
    }
    const AnimationElem* a = AnimationOf(requestedAnimation);
    if (!HasFrames(a) || n >= a->FrameCount) {
        UserError::Report(target, Text(MsgFrameNotFound), n);
        return;
    }
    currentFrame = n;
    delayCount = a->Frames[n].Delay;
}

void Sprite::ActorIndex(int n) {
    const char* target = "void Sprite::ActorIndex(int)";
    if (n < 0) {
        UserError::Report(target, "%s", Text(MsgActorNegative));
        return;
    }
    if (n >= ActorTableSize) {
        UserError::Report(target, Text(MsgActorTooLarge), n);
        return;
    }
    // An empty slot, or one whose first animation has no frames, has nothing
    // to show: refused.
    const SpriteElem& slot = SpriteList[n];
    // Only animation 0 is required to have frames, since that is where the sprite starts.
    if (slot.AnimationCount <= 0 || !slot.Animations || !HasFrames(&slot.Animations[0])) {
        const std::string who = usererror::Named("sprite", name);
        const std::string detail =
            slot.AnimationCount <= 0 || !slot.Animations
                ? usererror::Formatted(
                      "Actor %d, given to %s, was never built: its entry SpriteList[%d] has no "
                      "animations (the level's BuildActors hook fills the actor table).",
                      n, who.c_str(), n)
                : usererror::Formatted("Actor %d, given to %s, has no frames in its animation 0.", n, who.c_str());
        usererror::ReportWithDetail(target, detail, Text(MsgAnimationNotFound), 0);
        return;
    }
    actorIndex = n;
    // Tells the broad phase the sprite must be placed again, because its extent comes from the
    // actor's frames.
    sprites::SpriteBroadPhase::Moved(*this);
    // The new actor starts on animation 0, frame 0: an animation index kept
    // from the old actor may not exist in this one.
    displayedAnimation = requestedAnimation = previousAnimation = 0;
    lastPegFrame = -1;
    currentFrame = 0;
    delayCount = slot.Animations[0].Frames[0].Delay;
    // Displayed and requested are now equal, so UpdateAnimation takes the soundOnce branch and
    // plays animation 0's sound once.
    soundOnce = true;
}

// True only on the displayed animation's last frame with its delay run out, i.e. just before
// UpdateAnimation wraps or holds it.
bool Sprite::EndOfAnimation(int n) {
    if (!CheckAnimationIndex(n, "bool Sprite::EndOfAnimation(int)")) return false;
    const AnimationElem* a = AnimationOf(n);
    return n == displayedAnimation && currentFrame == a->FrameCount - 1 && delayCount == 0;
}

int Sprite::TotalAnimations() const {
    if (actorIndex < 0 || actorIndex >= ActorTableSize) return 0;
    return SpriteList[actorIndex].AnimationCount;
}

// Counts the requested animation's frames, 0 when it is missing.
int Sprite::TotalFrames() const {
    const AnimationElem* a = AnimationOf(requestedAnimation);
    return a ? a->FrameCount : 0;
}

namespace {

// The index checks of the animation-sound setters.
AnimationElem* SoundAnimation(int actor, int n, const char* target) {
    // Hands back the writable record in SpriteList, so a change reaches every sprite that plays
    // the same actor.
    if (n < 0) {
        UserError::Report(target, "%s", Text(MsgAnimationIndexNegative));
        return nullptr;
    }
    // Unlike CheckAnimationIndex, an animation without frames is accepted here.
    if (actor < 0 || actor >= ActorTableSize || !SpriteList[actor].Animations ||
        n >= SpriteList[actor].AnimationCount) {
        UserError::Report(target, Text(MsgAnimationNotFound), n);
        return nullptr;
    }
    return &SpriteList[actor].Animations[n];
}

}  // namespace

void Sprite::ChangeSFX(int n, const char* soundName) {
    const char* target = "void Sprite::ChangeSFX(int,const char *)";
    AnimationElem* a = SoundAnimation(actorIndex, n, target);
    if (!a) return;
    Sound* sound = FindSound(soundName);
    if (!sound) {
        // A null name is reported as empty text.
        UserError::Report(target, Text(MsgSoundNotFound), soundName ? soundName : "");
        return;
    }
    a->SFX = sound;
}

void Sprite::DeleteSFX(int n) { SoundAnimation(actorIndex, n, "void Sprite::DeleteSFX(int)"); }

void Sprite::AnimationLoopSFX(int n, bool) { SoundAnimation(actorIndex, n, "void Sprite::AnimationLoopSFX(int,bool)"); }

void Sprite::AnimationSoundStatus(int n, bool) {
    SoundAnimation(actorIndex, n, "void Sprite::AnimationSoundStatus(int,bool)");
}

// --- flips ---

bool Sprite::SameHFlip(Sprite* other) {
    // A null sprite is reported and answered with false.
    if (!other) {
        UserError::Report("bool Sprite::SameHFlip(Sprite *)", "%s", Text(MsgFlipNull));
        return false;
    }
    return currentHFlip == other->currentHFlip;
}

bool Sprite::SameVFlip(Sprite* other) {
    if (!other) {
        UserError::Report("bool Sprite::SameVFlip(Sprite *)", "%s", Text(MsgFlipNull));
        return false;
    }
    return currentVFlip == other->currentVFlip;
}

// Without autoFlip, the requested flips are taken as they are. With it, a frame that has a flipped
// image flips while moving left or up and unflips while moving right or down, and a zero direction
// keeps the current flip. Frames without one are shown unflipped.
void Sprite::FlipSet() {
    if (!autoFlip) {
        currentHFlip = requestedHFlip;
        currentVFlip = requestedVFlip;
        return;
    }
    const FrameElem* frame = RequestedFrame();
    if (frame && frame->HasHFlip) {
        if (directionX < 0)
            currentHFlip = true;
        else if (directionX > 0)
            currentHFlip = false;
    } else {
        currentHFlip = false;
    }
    if (frame && frame->HasVFlip) {
        if (directionY < 0)
            currentVFlip = true;
        else if (directionY > 0)
            currentVFlip = false;
    } else {
        currentVFlip = false;
    }
}

// Keeps the flips the frame was shown with, so PegRegistered(int) measures the frame left behind
// as it looked.
void Sprite::HandleLastFlipPR() {
    lastHFlip = currentHFlip;
    lastVFlip = currentVFlip;
}

// --- peg registration ---

void Sprite::PegRegistered(bool on) {
    // Both branches set the position again through MapPositionX/Y under the new mode.
    if (on) {
        pegRegistered = true;
        MapPositionX(mapX, false);
        MapPositionY(mapY, false);
    } else {
        // The centre is read while pegs are still on, from the requested frame and current flips,
        // and added before the mode changes.
        const float x = mapX + FrameCenterX();
        const float y = mapY + FrameCenterY();
        pegRegistered = false;
        MapPositionX(x, false);
        MapPositionY(y, false);
    }
}

// When a peg frame has just been entered, moves the sprite by the difference between the previous
// frame's centre and the current one's, each under its own flips. This keeps that point fixed on
// the map across frame and animation changes.
void Sprite::PegRegistered(int) {
    if (!pegRegistered) return;
    const FrameElem* current = DisplayedFrame();
    if (!current || !current->PegFrame) return;
    const AnimationElem* shown = AnimationOf(displayedAnimation);
    // After ActorIndex (lastPegFrame -1), or with a stale frame in an unchanged animation, the
    // current frame is only recorded.
    if (lastPegFrame == -1 || (lastPegFrame > shown->FrameCount - 1 && displayedAnimation == previousAnimation)) {
        lastPegFrame = currentFrame;
        return;
    }
    // Passes only while delayCount is Delay or Delay - 1, i.e. right after entry: with Delay 3 it
    // passes at counts 3 and 2.
    if (current->Delay > delayCount + 1) return;  // not just entered
    flipCodeReady = false;
    const AnimationElem* before = AnimationOf(previousAnimation);
    // The frame left behind may not exist in the previous animation (a frame
    // or actor change in between): then there is no point to hold.
    if (HasFrames(before) && lastPegFrame < before->FrameCount) {
        const FrameVariant p{before->Frames[lastPegFrame], lastHFlip, lastVFlip};
        const FrameVariant c{*current, currentHFlip, currentVFlip};
        // Example: previous centre x 10, current 14 gives dx -4, so mapX drops by 4 and the two
        // centres land on the same map point.
        const float dx = p.CenterX() - c.CenterX();
        const float dy = p.CenterY() - c.CenterY();
        if (dx != 0) MapPositionForPGX(mapX + dx);
        if (dy != 0) MapPositionForPGY(mapY + dy);
    }
    lastPegFrame = currentFrame;
    // Recorded after the move, so the next frame is measured against this one.
    previousAnimation = displayedAnimation;
}

// Sets the map position directly, marks the sprite for the broad phase, and derives the screen
// position as map position plus the map's world offset less the view's, truncated to int32.
void Sprite::MapPositionForPGX(float x) {
    mapX = x;
    sprites::SpriteBroadPhase::Moved(*this);
    viewportX = TruncToInt32(x + MapWorldX() - ViewWorldX());
}

void Sprite::MapPositionForPGY(float y) {
    mapY = y;
    sprites::SpriteBroadPhase::Moved(*this);
    viewportY = TruncToInt32(y + MapWorldY() - ViewWorldY());
}

// --- drawing ---

void Sprite::DrawFrame(const FrameElem& frame) {
    // Picks the surface for the current flips and blits the whole frame at the viewport position,
    // with the colour key when the frame asks for it.
    if (!pBackBuffer || !frame.Surfaces) return;
    const int index = FrameVariant{frame, currentHFlip, currentVFlip}.SurfaceIndex();
    const QelRect destination{viewportX, viewportY, viewportX + frame.Width, viewportY + frame.Height};
    const QelRect source{0, 0, frame.Width, frame.Height};
    const std::uint32_t flags = frame.UseColorKey ? qel::BlitSourceKey : qel::BlitNone;
    qel::Surface* surface = frame.Surfaces[index];
    if (!surface) return;
    // Only a Lost result goes on: RestoreSurfaces rebuilds them, the surface pointer is read
    // again, and the blit is tried once more.
    if (pBackBuffer->Blit(destination, *surface, source, flags) != qel::BlitResult::Lost) return;
    RestoreSurfaces();
    // The surfaces were made anew.
    surface = frame.Surfaces[index];
    if (surface && pBackBuffer) pBackBuffer->Blit(destination, *surface, source, flags);
}

void Sprite::DisplaySprite() {
    // A suspended sprite draws nothing, debug overlays included.
    if (_IsSuspended) return;
    const FrameElem* frame = DisplayedFrame();
    // The view test measures the requested frame, the shown one unless an
    // animation change waits for the next frame.
    if (visible && frame && InViewport(requestedAnimation == displayedAnimation ? frame : FrameOf(requestedAnimation)))
        DrawFrame(*frame);
    // Debug overlays are drawn even when the sprite is invisible or out of view.
    if (showSpriteCollision) ShowSpriteCollision(0x00FF00UL);
    if (showSpriteBoundingBox) ShowSpriteBoundingBox(0xFFFFFFUL);
    if (showPath) DisplayPath(true, 0x0000FF);
}

// Corners are the frame's box under current flips, offset by the map position plus the map's world
// offset; sprites on the cursor layer use the map position alone.
void Sprite::ShowSpriteBoundingBox(unsigned long colour) {
    const FrameElem* frame = DisplayedFrame();
    if (!frame) return;
    const tagRECT& box = FrameVariant{*frame, currentHFlip, currentVFlip}.Box();
    const bool cursor = zOrder == CursorZOrder;
    const float ox = mapX + (cursor ? 0.0f : MapWorldX());
    const float oy = mapY + (cursor ? 0.0f : MapWorldY());
    const float l = ox + box.left, t = oy + box.top, r = ox + box.right, b = oy + box.bottom;
    DrawLine(l, t, r, t, colour);
    DrawLine(r, t, r, b, colour);
    DrawLine(r, b, l, b, colour);
    DrawLine(l, b, l, t, colour);
}

// The displayed frame's shapes under current flips are drawn: segments as lines, any other kind as
// a circle.
void Sprite::ShowSpriteCollision(unsigned long colour) {
    const FrameElem* frame = DisplayedFrame();
    if (!frame) return;
    const bool cursor = zOrder == CursorZOrder;
    const float ox = mapX + (cursor ? 0.0f : MapWorldX());
    const float oy = mapY + (cursor ? 0.0f : MapWorldY());
    const List& shapes = FrameVariant{*frame, currentHFlip, currentVFlip}.Collisions();
    for (node* p = shapes.Head(); !p->EOList(); p = p->Next()) {
        const CollisionData* shape = static_cast<const CollisionData*>(p);
        if (shape->Type() == CollisionData::SegmentKind) {
            const auto* s = static_cast<const CollisionSegment*>(shape);
            DrawLine(ox + s->OriginX(), oy + s->OriginY(), ox + s->EndX(), oy + s->EndY(), colour);
        } else {
            const auto* c = static_cast<const CollisionCircle*>(shape);
            DrawCircle(ox + c->OriginX(), oy + c->OriginY(), c->Radius(), colour);
        }
    }
}

// --- frame geometry ---

bool Sprite::InViewport() const { return InViewport(RequestedFrame()); }

// True while the frame's box touches the view. A null frame counts as 0 by 0 at the viewport
// position, and the display size stands in when the level has no viewport. Example: viewportX -40
// with width 32 ends at -8, off the left edge.
bool Sprite::InViewport(const FrameElem* frame) const {
    const int w = frame ? frame->Width : 0;
    const int h = frame ? frame->Height : 0;
    const ViewPort* view = LevelViewPort();
    const float viewWidth = view ? view->Width() : static_cast<float>(displayWidth);
    const float viewHeight = view ? view->Height() : static_cast<float>(displayHeight);
    // A sprite placed far off the world sits at the int32 limits: its far edge is
    // found in 64 bits.
    return std::int64_t(viewportX) + w >= 0 && std::int64_t(viewportY) + h >= 0 && viewportY <= viewHeight &&
           viewportX <= viewWidth;
}

// Overlap of the sprite's rectangle, sized by the requested frame, with the world rectangle
// starting at 0,0.
bool Sprite::InWorld() const {
    const QelRect self{TruncToInt32(mapX), TruncToInt32(mapY), TruncToInt32(mapX + Width()),
                       TruncToInt32(mapY + Height())};
    const QelRect world{0, 0, TruncToInt32(LevelWorldWidth()), TruncToInt32(LevelWorldHeight())};
    return RectsOverlap(self, world);
}

// Width and Height measure the requested frame, 0 without one.
int Sprite::Width() const {
    const FrameElem* frame = RequestedFrame();
    return frame ? frame->Width : 0;
}

int Sprite::Height() const {
    const FrameElem* frame = RequestedFrame();
    return frame ? frame->Height : 0;
}

// Centres come from the requested frame under current flips, truncated to int.
int Sprite::FrameCenterX() const {
    const FrameElem* frame = RequestedFrame();
    return frame ? TruncToInt32(FrameVariant{*frame, currentHFlip, currentVFlip}.CenterX()) : 0;
}

int Sprite::FrameCenterY() const {
    const FrameElem* frame = RequestedFrame();
    return frame ? TruncToInt32(FrameVariant{*frame, currentHFlip, currentVFlip}.CenterY()) : 0;
}

// Hot point n of the current frame (requested animation) and flips, less the
// registration point when pegs are on; outside 0..4 a report and (0, 0).
QelPoint Sprite::HotPoint(int n, const char* target) const {
    if (n < 0 || n >= HotSpotCount) {
        UserError::Report(target, Text(MsgHotPoint), HotSpotCount - 1);
        return QelPoint{};
    }
    const FrameElem* frame = RequestedFrame();
    if (!frame) return QelPoint{};
    QelPoint p = FrameVariant{*frame, currentHFlip, currentVFlip}.HotSpots()[n];
    // Example: hot spot (20, 8) with centre (16, 16) gives (4, -8), relative to the registration
    // point.
    if (pegRegistered) {
        // A registration point the actor table set far off (past 2^31) stops at the int32 limits.
        p.x = TruncToInt32(double(p.x) - FrameCenterX());
        p.y = TruncToInt32(double(p.y) - FrameCenterY());
    }
    return p;
}

float Sprite::HotSpotX(int n) { return static_cast<float>(HotPoint(n, "float Sprite::HotSpotX(int)").x); }

float Sprite::HotSpotY(int n) { return static_cast<float>(HotPoint(n, "float Sprite::HotSpotY(int)").y); }

// An unsigned index at or past HotSpotCount becomes -1, so HotPoint reports it instead of a large
// value being cast into an int.
QelPoint Sprite::HotSpot(unsigned int n) {
    const int index = n < static_cast<unsigned int>(HotSpotCount) ? static_cast<int>(n) : -1;
    return HotPoint(index, "QelPoint Sprite::HotSpot(int)");
}
