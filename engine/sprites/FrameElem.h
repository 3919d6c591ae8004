// SPDX-License-Identifier: Zlib
/// \file
/// One frame of an actor's animation: its bitmap, size, colour key, delay, hot
/// points, bounding boxes, collision shapes and registration point, each kept for
/// the unflipped frame and its three mirrored variants.
#pragma once
#include <cstddef>
#include <cstdint>
#include "../QelExport.h"
#include "../foundation/List.h"
#include "../foundation/String.h"
#include "../foundation/Types.h"

class CollisionSegment;
class CollisionCircle;
namespace qel {
class Surface;
}

/// One frame of an actor's animation: its bitmap, size, colour key, delay, hot points, bounding boxes, collision shapes
/// and registration point, each for the unflipped frame and its three mirrored variants. Fill the unflipped fields; the
/// mirrored ones are derived.
class QEL_API FrameElem {
public:
    /// Number of hot points.
    static constexpr int HotSpotCount = 5;
    /// The largest picture side a frame may have; coordinates within this
    /// distance of the frame keep every mirrored value inside int32.
    static constexpr std::int32_t MaxSide = 16384;
    /// Order of the four surfaces in Surfaces.
    enum SurfaceIndex { BothFlips = 0, HorizontalFlip = 1, VerticalFlip = 2, Unflipped = 3 };

    FrameElem();
    virtual ~FrameElem();
    FrameElem(const FrameElem&) = delete;
    FrameElem& operator=(const FrameElem&) = delete;

    /// Width and height between 0 and MaxSide, box and hot spots no further
    /// than MaxSide outside the picture: what a frame read from a file must
    /// meet before its mirrored variants are made.
    bool GeometryFits() const;

    /// Array allocation from the engine's heap: null, not an exception, when the
    /// heap is exhausted.
    static void* operator new[](std::size_t size) noexcept;
    /// Frees an array made by the array new.
    static void operator delete[](void* p) noexcept;

    /// Adds a pooled copy at the head of Collisions; a segment whose magnitudes
    /// are both 0 is dropped.
    void AddCollisionData(CollisionSegment segment);
    /// Adds a pooled copy of the circle at the head of Collisions.
    void AddCollisionData(CollisionCircle circle);

    /// Fill one mirrored variant from the unflipped fields (the level-file loader's
    /// derivations).
    void hFCollisionList();
    /// See hFCollisionList().
    ///@{
    void vFCollisionList();
    void hvFCollisionList();
    void hFBoundingBox();
    void vFBoundingBox();
    void hvFBoundingBox();
    void hFHotSpotArray();
    void vFHotSpotArray();
    void hvFHotSpotArray();
    void hFCenter();
    void vFCenter();
    void hvFCenter();
    ///@}
    /// Computes MoveX and MoveY, the moves that keep a flipped frame in place.
    void FrameFlippingMoves();

    /// The picture's file name, in "Art Assets/Actors" or the program's resources: a BMP, PNG, JPEG, GIF, TIFF or icon
    /// file, known by its content. A PNG's alpha channel (or transparent colour) is drawn as it is: fully transparent
    /// pixels are left out with or without UseColorKey, the others blend over what lies beneath. A file missing or
    /// unreadable when the level starts is reported, with the path looked at, and the frame is drawn as nothing.
    String FileName;
    /// The bitmap's width in pixels.
    std::int32_t Width = 0;
    /// The bitmap's height in pixels.
    std::int32_t Height = 0;
    /// The colour key (COLORREF, default pure green): its pixels are not drawn when UseColorKey is set.
    COLORREF TransparentColor = 0x00FF00;
    /// The step per frame of a canned (scripted) movement, in pixels.
    ///@{
    float CannedX = 0;
    float CannedY = 0;
    ///@}
    /// Frames the animation waits on this frame: it shows Delay + 1 frames.
    std::uint32_t Delay = 0;
    /// Four surfaces (see SurfaceIndex), made and released by the actor surface
    /// loading; the frame does not release them.
    qel::Surface** Surfaces;
    /// The frame has a horizontally mirrored variant.
    bool HasHFlip = false;
    /// The frame has a vertically mirrored variant.
    bool HasVFlip = false;
    /// Read from the level file; the engine does not use it.
    std::int32_t Reserved = 0;
    /// Hot points of the unflipped frame, in pixels from the bitmap's top-left corner.
    QelPoint HotSpots[HotSpotCount];
    /// Hot points of the mirrored variants (horizontal, vertical, both).
    ///@{
    QelPoint hFHotSpots[HotSpotCount];
    QelPoint vFHotSpots[HotSpotCount];
    QelPoint hvFHotSpots[HotSpotCount];
    ///@}
    /// Bounding boxes, right and bottom inclusive.
    tagRECT Box{0, 0, 31, 31};
    /// Bounding boxes of the mirrored variants.
    ///@{
    tagRECT hFBox{0, 0, 31, 31};
    tagRECT vFBox{0, 0, 31, 31};
    tagRECT hvFBox{0, 0, 31, 31};
    ///@}
    /// Collision shapes of the unflipped frame, in frame pixels (owned).
    List Collisions;
    /// Collision shapes of the mirrored variants (owned).
    ///@{
    List hFCollisions;
    List vFCollisions;
    List hvFCollisions;
    ///@}
    /// The registration point's X, in pixels from the left.
    float CenterX = 0;
    /// The horizontal move of a flip (FrameFlippingMoves).
    float MoveX = 0;
    /// The registration point's X of the mirrored variants.
    ///@{
    float hFCenterX = 0;
    float vFCenterX = 0;
    float hvFCenterX = 0;
    ///@}
    /// The registration point's Y, in pixels from the top.
    float CenterY = 0;
    /// The vertical move of a flip.
    float MoveY = 0;
    /// The registration point's Y of the mirrored variants.
    ///@{
    float hFCenterY = 0;
    float vFCenterY = 0;
    float hvFCenterY = 0;
    ///@}
    /// The frame takes part in registration: the sprite stays pegged on its registration point when the frame changes.
    bool PegFrame = false;
    /// Draws the frame with its colour key, leaving TransparentColor's pixels out.
    bool UseColorKey = false;
};
