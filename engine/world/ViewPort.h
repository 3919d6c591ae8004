// SPDX-License-Identifier: Zlib
/// \file
/// The camera of a level: the world's size, the part of it on screen and the
/// scrolling box inside which the main character moves before the view scrolls.
/// Scrolling is two-phase: Scroll writes the next position and delta, and the
/// frame step commits them at the end of the frame (Commit).
#pragma once
#include "../QelExport.h"
#include "../foundation/Create.h"
#include "../foundation/Node.h"
#include "../foundation/Types.h"

/// A scroll or offset applied to the view, in pixels.
struct ScrollDelta {
    /// Pixels along X.
    float x = 0;
    /// Pixels along Y.
    float y = 0;
};

/// The camera of a level, in world pixels: the world's size, the part of it on screen and the scrolling box inside
/// which the main character moves before the view scrolls.
///
/// The scrolling box's rules, for the level's main character (Sprite::MainCharacter()):
/// - Inside the box the character moves and the view stays; a move that would take it to or past a side of the box
///   scrolls the view by the same amount instead, and the character keeps its place on the screen.
/// - It must start inside the box: when the level starts, a main character whose frame box is not wholly within the
///   box (placed at the view's world position, WorldXPos() and WorldYPos()) ends the program with "The main character
///   must be inside the viewport scrolling bounding box."
/// - At the world's edges the view cannot scroll further and the box holds the character in: it stops at the box's
///   side, and cannot reach the part of the world between that side and the view's edge, unless MaxInflateBBRight()
///   (Left, Top, Bottom) lets that side grow that far. The grown side shrinks back as the character walks away.
/// - The character's frame box is kept within the world.
class QEL_API ViewPort : public node {
public:
    /// A view of width x height pixels at worldX, worldY on a world of worldWidth x worldHeight pixels.
    ViewPort(float worldWidth, float worldHeight, float worldX, float worldY, float width, float height);
    ~ViewPort() override;

    /// Makes a 640 x 480 view for the loader; the caller owns it.
    static node* CreateObject();
    /// Registers the class under "ViewPort".
    static CREATE cr;

    void Load(File& file) override;
    void Save(File& file) override;
    const char* ClassName() const override { return "ViewPort"; }

    /// The world's size in pixels.
    ///@{
    float WorldWidth() const { return worldWidth; }
    float WorldHeight() const { return worldHeight; }
    ///@}
    /// The view's size in pixels.
    ///@{
    float Width() const { return rect.right; }
    float Height() const { return rect.bottom; }
    ///@}
    /// The view's edges in world pixels.
    ///@{
    float WorldXPos() const { return worldRect.left; }
    float WorldYPos() const { return worldRect.top; }
    float WorldRightPos() const { return worldRect.right; }
    float WorldBottomPos() const { return worldRect.bottom; }
    ///@}
    /// The furthest the view's left and top may go: the world's size less the view's.
    ///@{
    float MaxViewPortWorldXPos() const { return maxWorldX; }
    float MaxViewPortWorldYPos() const { return maxWorldY; }
    ///@}
    /// The view in world pixels.
    FRECT WorldRect() const { return worldRect; }
    /// The view on the screen: {0, 0, width, height}.
    FRECT Rect() const { return rect; }
    /// {left, top, right, bottom}, each truncated toward zero.
    QelRect IntWorldRect() const;

    /// Sets the world's size in pixels; the maxima follow.
    ///@{
    void WorldWidth(float w);
    void WorldHeight(float h);
    ///@}
    /// Sets the view's size in pixels.
    ///@{
    void ViewPortWidth(float w);
    void ViewPortHeight(float h);
    ///@}
    /// Moves the view at once (no clamp); the next position follows.
    void WorldXPos(float x);
    /// Moves the view at once along Y (no clamp).
    void WorldYPos(float y);

    /// Clamped to [0, maximum]; answers the applied delta, which becomes the next delta.
    ScrollDelta Scroll(float dx, float dy);
    /// The scroll applied this frame.
    ScrollDelta CurrentDeltaScroll() const { return {currentDeltaX, currentDeltaY}; }
    /// The scroll the next frame commits.
    ScrollDelta NextDeltaScroll() const { return {nextDeltaX, nextDeltaY}; }
    /// Moves the view at once, clamped at the maximum only; the main character
    /// keeps its place on screen when asked. The deltas stay.
    ScrollDelta Offset(float dx, float dy, bool moveMainCharacter);
    /// The frame step's end: the next position and delta become current.
    void Commit();

    /// The hook that moves the main character's map position with Offset; set
    /// by the sprites module. Null means there is no main character.
    using MoveMainCharacterFn = void (*)(float dx, float dy);
    /// Sets the hook that moves the main character (null: none).
    static void SetMainCharacterMover(MoveMainCharacterFn fn);

    /// Sets the scrolling box, in screen pixels: its left, top, width and height (by default the whole view); its
    /// inflation starts again from 0.
    void ViewPortScrollingBB(float x, float y, float width, float height);
    /// The scrolling box's size in pixels.
    ///@{
    float BBWidth() const { return box.right - box.left; }
    float BBHeigth() const { return box.bottom - box.top; }
    ///@}
    /// The scrolling box's edges on the screen.
    ///@{
    float BBViewPortXPos() const { return box.left; }
    float BBViewPortYPos() const { return box.top; }
    float BBViewPortRightPos() const { return box.right; }
    float BBViewPortBottomPos() const { return box.bottom; }
    ///@}
    /// The scrolling box on the screen.
    FRECT BBViewPortRect() const { return box; }
    /// The scrolling box's left and top in world pixels.
    ///@{
    float BBWorldXPos() const { return worldRect.left + box.left; }
    float BBWorldYPos() const { return worldRect.top + box.top; }
    ///@}
    /// Adds the box's right to the world rectangle's right (not to its left).
    float BBWorldRightPos() const { return worldRect.right + box.right; }
    /// The box's bottom added to the world rectangle's bottom, likewise.
    float BBWorldBottomPos() const { return worldRect.bottom + box.bottom; }
    /// The scrolling box in world pixels.
    FRECT BBWorldRect() const;
    /// The scrolling box as first set.
    FRECT InitialBBClone() const { return initialBox; }
    /// Puts the scrolling box back as first set.
    void RestoreBB() { box = initialBox; }
    /// Moves the scrolling box by dx, dy pixels.
    void OffsetVPSBB(float dx, float dy);

    /// How far, in pixels, each side of the scrolling box may grow outward (default 0) while the main character
    /// walks toward it and the view cannot scroll, at the world's edge. Give a side the distance from it to the view's
    /// edge for the character to reach the world's edge there.
    ///@{
    void MaxInflateBBRight(float v) { maxInflateRight = v; }
    void MaxInflateBBLeft(float v) { maxInflateLeft = v; }
    void MaxInflateBBTop(float v) { maxInflateTop = v; }
    void MaxInflateBBBottom(float v) { maxInflateBottom = v; }
    float MaxInflateBBRight() const { return maxInflateRight; }
    float MaxInflateBBLeft() const { return maxInflateLeft; }
    float MaxInflateBBTop() const { return maxInflateTop; }
    float MaxInflateBBBottom() const { return maxInflateBottom; }
    ///@}
    /// Each moves its side outward by d within [-max, max] of its initial place
    /// and answers the change of its inflation.
    float InflateBBRight(float d);
    /// See InflateBBRight().
    ///@{
    float InflateBBLeft(float d);
    float InflateBBTop(float d);
    float InflateBBBottom(float d);
    ///@}

    /// Draws the box on the back buffer in black.
    void DisplayBB();

private:
    float worldWidth, worldHeight;
    float maxWorldX, maxWorldY;
    FRECT rect;
    FRECT worldRect;
    FRECT nextWorldRect;
    FRECT box;
    FRECT initialBox;
    float maxInflateRight = 0, maxInflateLeft = 0, maxInflateTop = 0, maxInflateBottom = 0;
    float inflateRight = 0, inflateLeft = 0, inflateTop = 0, inflateBottom = 0;
    float currentDeltaX = 0, currentDeltaY = 0;
    float nextDeltaX = 0, nextDeltaY = 0;
};
