// SPDX-License-Identifier: Zlib
// A map's grid cells laid out for asking by area: every cell copy with its
// bounds, in the grid's order, and fine bins over those bounds, so that a
// sweep finds the copies near a sprite without walking every copy of the
// cells it touches. Built from the cells on first use and dropped by every
// change the map makes to them: the cells' shapes change only through the
// map's own functions.
#pragma once
#include <cstdint>
#include <vector>

class CollisionData;
class Map;

namespace world {

class MapShapeIndex {
public:
    // One copy of one cell. Segments keep their two ends (x1, y1)-(x2, y2),
    // each as the sweep places it before adding the map's position; circles
    // their centre in both and their radius.
    struct Entry {
        float x1, y1, x2, y2, radius;
        std::int32_t i, j;  // the cell
        bool segment;
        CollisionData* shape;
        std::int32_t binX, binY;  // the first bin holding it
    };

    // What a query asks: the copies of cells [i0, i1] x [j0, j1] that may touch
    // the world rectangle [left, right] x [top, bottom] with the map's shapes
    // placed at (wx, wy), the cells being those of that rectangle with the
    // grid placed at (cellX, cellY).
    struct Area {
        std::int32_t i0, i1, j0, j1;
        float left, top, right, bottom;
        float wx, wy;
        float cellX, cellY;
    };

    explicit MapShapeIndex(Map& map);

    // Appends to out, in the order the cells list them (columns outer, then
    // rows, then each cell's own order), every copy of the area's cells but
    // those that cannot touch its rectangle: a segment with both ends beyond
    // one side of it (the first test of the segment-rectangle test, on the
    // same floats), a circle farther than its radius from it.
    void Near(const Area& area, std::vector<const Entry*>& out) const;

    // True when Near answers nothing for any area whose rectangle lies within
    // the world rectangle [left, right] x [top, bottom] (the box a sweep
    // takes before its edges are clamped to the map), shapes placed at
    // (wx, wy) and the grid at (cellX, cellY); false when some copy may be
    // near, or when it cannot tell. A few reads.
    bool NothingNear(float left, float top, float right, float bottom, float wx, float wy, float cellX,
                     float cellY) const;

    // The same by testing every copy of the map: what Near must answer.
    void NearByEveryCopy(const Area& area, std::vector<const Entry*>& out) const;

    // The map's index, built when the map's cells changed since the last call.
    // Maps are asked from the game's thread only.
    static const MapShapeIndex& Of(Map& map) { return &map == lastMap_ ? *last_ : Find(map); }
    // Drops the map's index: its cells changed, or it goes.
    static void Forget(const Map& map);

private:
    // The last map asked and its index, kept at hand: a frame asks the same
    // map for sprite after sprite.
    static inline const Map* lastMap_ = nullptr;
    static inline const MapShapeIndex* last_ = nullptr;
    static const MapShapeIndex& Find(Map& map);

    bool MayTouch(const Entry& e, const Area& area) const;
    // The part of a copy's bounds within its cell, widened by the rounding of
    // the cells' test: the bins that hold it.
    bool BinsOf(const Entry& e, std::int32_t& x0, std::int32_t& x1, std::int32_t& y0, std::int32_t& y1) const;
    // The bin span of [lo, hi] on one axis, clamped to the bins.
    bool Span(double lo, double hi, double origin, std::int32_t count, std::int32_t& first, std::int32_t& last) const;
    // Whether the bounds of some binned copy meet the tiles of the rectangle
    // [left, right] x [top, bottom] (finite, in map pixels).
    bool AnyTiled(double left, double top, double right, double bottom) const;

    std::vector<Entry> entries_;
    std::vector<std::uint32_t> everywhere_;  // entries whose bounds are not finite numbers
    double originX_ = 0, originY_ = 0, binSize_ = 1, perBin_ = 1, cellSize_ = 1;
    std::int32_t gridColumns_ = 0, gridRows_ = 0;
    std::int32_t binColumns_ = 0, binRows_ = 0;
    std::vector<std::uint32_t> binStart_;  // entries of bin b: binEntries_[binStart_[b] .. binStart_[b + 1])
    std::vector<std::uint32_t> binEntries_;
    // Most sweeps have nothing near: a count of the tiles, finer than the
    // bins, that the bounds of some binned copy cover, summed from the
    // origin, answers so in four reads. tiled_ holds (tileColumns_ + 1) x
    // (tileRows_ + 1) sums, the first row and column zero.
    double perTile_ = 1;
    std::int32_t tileColumns_ = 0, tileRows_ = 0;
    std::vector<std::uint16_t> tiled_;
};

}  // namespace world
