// SPDX-License-Identifier: Zlib
#include "world/MapShapeIndexInternal.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "foundation/List.h"
#include "world/CollisionCircle.h"
#include "world/CollisionSegment.h"
#include "world/Map.h"

namespace world {

namespace {

// A circle's reach in the bins and in the test against a rectangle: its
// radius with room for the rounding of the distance test (squares of floats
// compared), so that no circle that test passes is left out.
double Reach(float radius) { return std::fabs(double(radius)) * (1.0 + 0x1p-10) + 0x1p-20; }

struct Bounds {
    double left, top, right, bottom;
};

Bounds BoundsOf(const MapShapeIndex::Entry& e) {
    if (e.segment)
        return {std::min<double>(e.x1, e.x2), std::min<double>(e.y1, e.y2), std::max<double>(e.x1, e.x2),
                std::max<double>(e.y1, e.y2)};
    const double r = Reach(e.radius);
    return {e.x1 - r, e.y1 - r, e.x1 + r, e.y1 + r};
}

// The bin or tile of v among count of them from origin, clamped to them:
// truncation floors what the clamp keeps, and a larger v never gets a
// smaller one.
std::int32_t ClampedIndex(double v, double origin, double per, std::int32_t count) {
    return std::int32_t(std::min(std::max((v - origin) * per, 0.0), double(count - 1)));
}

// A copy no bin can hold: a coordinate that is no finite number (its bounds
// then say nothing), or a circle so large that the square of its radius
// overflows (it then touches everything).
bool Unplaceable(const MapShapeIndex::Entry& e) {
    return !std::isfinite(e.x1) || !std::isfinite(e.y1) || !std::isfinite(e.x2) || !std::isfinite(e.y2) ||
           !std::isfinite(e.radius) || (!e.segment && std::fabs(e.radius) > 1e18f);
}

// Indexes by map. Never destroyed, so that maps destroyed at exit can still
// drop theirs.
using Indexes = std::unordered_map<const Map*, std::unique_ptr<MapShapeIndex>>;
Indexes& TheIndexes() {
    static Indexes* indexes = new Indexes;
    return *indexes;
}

}  // namespace

MapShapeIndex::MapShapeIndex(Map& map)
    : cellSize_(double(map.SpacePartitionGridSize())), gridColumns_(map.GridColumns()), gridRows_(map.GridRows()) {
    for (std::int32_t i = 0; i < map.GridColumns(); ++i)
        for (std::int32_t j = 0; j < map.GridRows(); ++j) {
            List* cell = map.Cell(i, j);
            if (!cell) continue;
            for (node* n = cell->Head(); !n->EOList(); n = n->Next()) {
                auto* shape = static_cast<CollisionData*>(n);
                if (shape->Type() == CollisionData::SegmentKind) {
                    const auto& s = *static_cast<const CollisionSegment*>(shape);
                    entries_.push_back({s.OriginX(), s.OriginY(), s.OriginX() + s.DirectionX() * s.MagnitudeX(),
                                        s.OriginY() + s.DirectionY() * s.MagnitudeY(), 0.0f, i, j, true, shape, 0, 0});
                } else {
                    const auto& c = *static_cast<const CollisionCircle*>(shape);
                    entries_.push_back(
                        {c.OriginX(), c.OriginY(), c.OriginX(), c.OriginY(), c.Radius(), i, j, false, shape, 0, 0});
                }
            }
        }

    // The bins span the bounds of the placeable copies, a quarter of a cell
    // each, coarser when that would make many more bins than copies.
    double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    std::vector<std::uint32_t> placeable;
    for (std::uint32_t k = 0; k < entries_.size(); ++k) {
        if (Unplaceable(entries_[k])) {
            everywhere_.push_back(k);
            continue;
        }
        placeable.push_back(k);
        const Bounds b = BoundsOf(entries_[k]);
        left = std::min(left, b.left);
        top = std::min(top, b.top);
        right = std::max(right, b.right);
        bottom = std::max(bottom, b.bottom);
    }
    if (!(left <= right && top <= bottom)) return;
    originX_ = left;
    originY_ = top;
    binSize_ = std::max(16.0, cellSize_ / 8);
    const double most = 4.0 * double(entries_.size()) + 4096;
    for (;;) {
        const double columns = std::floor((right - left) / binSize_) + 1,
                     rows = std::floor((bottom - top) / binSize_) + 1;
        if (columns * rows <= most) {
            binColumns_ = std::int32_t(columns);
            binRows_ = std::int32_t(rows);
            break;
        }
        binSize_ *= 2;
    }
    perBin_ = 1.0 / binSize_;

    // Counted, then filled in entry order, so that each bin lists its entries ascending.
    binStart_.assign(std::size_t(binColumns_) * std::size_t(binRows_) + 1, 0);
    auto eachBin = [&](Entry& e, auto f) {
        std::int32_t x0, x1, y0, y1;
        if (!BinsOf(e, x0, x1, y0, y1)) return;
        e.binX = x0;
        e.binY = y0;
        for (std::int32_t y = y0; y <= y1; ++y)
            for (std::int32_t x = x0; x <= x1; ++x) f(std::size_t(y) * std::size_t(binColumns_) + std::size_t(x));
    };
    std::size_t placed = 0;
    for (const std::uint32_t k : placeable)
        eachBin(entries_[k], [&](std::size_t bin) {
            ++binStart_[bin + 1];
            ++placed;
        });
    for (std::size_t b = 1; b < binStart_.size(); ++b) binStart_[b] += binStart_[b - 1];
    binEntries_.resize(placed);
    std::vector<std::uint32_t> fill(binStart_.begin(), binStart_.end() - 1);
    for (const std::uint32_t k : placeable)
        eachBin(entries_[k], [&](std::size_t bin) { binEntries_[fill[bin]++] = k; });

    // Tiles of 8 pixels, coarser on a map much larger than its copies ask for.
    double tile = 8;
    for (;;) {
        const double columns = std::floor((right - left) / tile) + 1, rows = std::floor((bottom - top) / tile) + 1;
        if (columns * rows <= 65536.0 + 16.0 * double(entries_.size())) {
            tileColumns_ = std::int32_t(columns);
            tileRows_ = std::int32_t(rows);
            break;
        }
        tile *= 2;
    }
    perTile_ = 1.0 / tile;
    // Each copy's whole bounds (not only its part in its cell) marked by its
    // corners, the marks summed into how many copies cover each tile; then
    // the covered tiles summed from the origin. The sums wrap: a rectangle of
    // fewer than 2^16 tiles still reads its count exactly.
    const std::size_t stride = std::size_t(tileColumns_) + 1;
    std::vector<std::int32_t> marks(stride * (std::size_t(tileRows_) + 1), 0);
    for (const std::uint32_t k : placeable) {
        const Bounds b = BoundsOf(entries_[k]);
        const std::size_t x0 = std::size_t(ClampedIndex(b.left, originX_, perTile_, tileColumns_)),
                          x1 = std::size_t(ClampedIndex(b.right, originX_, perTile_, tileColumns_)) + 1,
                          y0 = std::size_t(ClampedIndex(b.top, originY_, perTile_, tileRows_)),
                          y1 = std::size_t(ClampedIndex(b.bottom, originY_, perTile_, tileRows_)) + 1;
        ++marks[y0 * stride + x0];
        --marks[y0 * stride + x1];
        --marks[y1 * stride + x0];
        ++marks[y1 * stride + x1];
    }
    tiled_.assign(stride * (std::size_t(tileRows_) + 1), 0);
    std::vector<std::int32_t> coverRow(stride, 0);  // copies covering each tile of the row
    for (std::size_t y = 0; y < std::size_t(tileRows_); ++y) {
        std::int32_t acrossMarks = 0;
        std::uint16_t acrossCovered = 0;
        for (std::size_t x = 0; x < std::size_t(tileColumns_); ++x) {
            acrossMarks += marks[y * stride + x];
            coverRow[x] += acrossMarks;
            acrossCovered = std::uint16_t(acrossCovered + (coverRow[x] > 0 ? 1 : 0));
            tiled_[(y + 1) * stride + x + 1] = std::uint16_t(tiled_[y * stride + x + 1] + acrossCovered);
        }
    }
}

[[gnu::always_inline]] inline bool MapShapeIndex::AnyTiled(double left, double top, double right, double bottom) const {
    if (tileColumns_ == 0 || !(left <= right && top <= bottom)) return false;
    const std::size_t x0 = std::size_t(ClampedIndex(left, originX_, perTile_, tileColumns_)),
                      x1 = std::size_t(ClampedIndex(right, originX_, perTile_, tileColumns_)) + 1,
                      y0 = std::size_t(ClampedIndex(top, originY_, perTile_, tileRows_)),
                      y1 = std::size_t(ClampedIndex(bottom, originY_, perTile_, tileRows_)) + 1;
    if ((x1 - x0) * (y1 - y0) >= 65536) return true;
    const std::size_t stride = std::size_t(tileColumns_) + 1;
    return std::uint16_t(tiled_[y1 * stride + x1] - tiled_[y0 * stride + x1] - tiled_[y1 * stride + x0] +
                         tiled_[y0 * stride + x0]) != 0;
}

bool MapShapeIndex::NothingNear(float left, float top, float right, float bottom, float wx, float wy, float cellX,
                                float cellY) const {
    if (!everywhere_.empty()) return false;
    // An area's edges are these, or the map's edges within them, each
    // having gone through the grid's position and back: a few steps of a
    // float off at most. Near's widening for the rounding of placing a
    // shape is taken twice over.
    const double margin = 2.0 + 0x1p-19 * (std::fabs(double(left)) + std::fabs(double(right)) + std::fabs(double(top)) +
                                           std::fabs(double(bottom)) + std::fabs(double(wx)) + std::fabs(double(wy)) +
                                           std::fabs(double(cellX)) + std::fabs(double(cellY)));
    const double l = double(left) - wx - margin, r = double(right) - wx + margin;
    const double t = double(top) - wy - margin, b = double(bottom) - wy + margin;
    // One edge infinite or no number makes the sum so; a sum too large to
    // hold only answers that something may be near.
    if (!std::isfinite(l + r + t + b)) return false;
    return !AnyTiled(l, t, r, b);
}

bool MapShapeIndex::BinsOf(const Entry& e, std::int32_t& x0, std::int32_t& x1, std::int32_t& y0,
                           std::int32_t& y1) const {
    // A query's cells are those its rectangle meets (within a pixel, its
    // edges being truncated), and a copy meets its cell: where a rectangle
    // meets both, it meets their common part. The first and last cells
    // reach on past the grid's edges.
    const Bounds b = BoundsOf(e);
    auto clip = [&](double lo, double hi, std::int32_t cell, std::int32_t cells, double& from, double& to) {
        from = cell > 0 ? std::max(lo, cell * cellSize_ - 2) : lo;
        to = cell < cells - 1 ? std::min(hi, (cell + 1) * cellSize_ + 2) : hi;
        if (from > to) {
            from = lo;
            to = hi;
        }
    };
    double left, right, top, bottom;
    clip(b.left, b.right, e.i, gridColumns_, left, right);
    clip(b.top, b.bottom, e.j, gridRows_, top, bottom);
    return Span(left, right, originX_, binColumns_, x0, x1) && Span(top, bottom, originY_, binRows_, y0, y1);
}

[[gnu::always_inline]] inline bool MapShapeIndex::Span(double lo, double hi, double origin, std::int32_t count,
                                                       std::int32_t& first, std::int32_t& last) const {
    // The bins of lo and hi, each clamped to the bins: truncation floors
    // what the clamp keeps.
    if (std::isnan(lo) || std::isnan(hi) || lo > hi) return false;
    first = ClampedIndex(lo, origin, perBin_, count);
    last = ClampedIndex(hi, origin, perBin_, count);
    return true;
}

[[gnu::always_inline]] inline bool MapShapeIndex::MayTouch(const Entry& e, const Area& a) const {
    if (e.i < a.i0 || e.i > a.i1 || e.j < a.j0 || e.j > a.j1) return false;
    if (e.segment) {
        // As the segment-rectangle test starts, on the same floats.
        const float x1 = e.x1 + a.wx, y1 = e.y1 + a.wy, x2 = e.x2 + a.wx, y2 = e.y2 + a.wy;
        return !((x1 < a.left && x2 < a.left) || (x1 > a.right && x2 > a.right) || (y1 < a.top && y2 < a.top) ||
                 (y1 > a.bottom && y2 > a.bottom));
    }
    const float cx = e.x1 + a.wx, cy = e.y1 + a.wy;
    const double reach = Reach(e.radius);
    const double gapX = std::max({double(a.left) - cx, double(cx) - a.right, 0.0});
    const double gapY = std::max({double(a.top) - cy, double(cy) - a.bottom, 0.0});
    return !(gapX > reach || gapY > reach);
}

void MapShapeIndex::NearByEveryCopy(const Area& area, std::vector<const Entry*>& out) const {
    for (const Entry& e : entries_)
        if (MayTouch(e, area)) out.push_back(&e);
}

void MapShapeIndex::Near(const Area& a, std::vector<const Entry*>& out) const {
    if (entries_.empty()) return;
    // The rectangle in map pixels, widened well past the rounding of placing
    // a shape at (wx, wy).
    const double margin =
        1.0 + 0x1p-20 * (std::fabs(double(a.left)) + std::fabs(double(a.right)) + std::fabs(double(a.top)) +
                         std::fabs(double(a.bottom)) + std::fabs(double(a.wx)) + std::fabs(double(a.wy)));
    const double left = double(a.left) - a.wx - margin, right = double(a.right) - a.wx + margin;
    const double top = double(a.top) - a.wy - margin, bottom = double(a.bottom) - a.wy + margin;
    // The bins hold each copy within its cell, which only a grid placed with
    // the shapes gives.
    const bool together = a.cellX == a.wx && a.cellY == a.wy;
    if (!together || !std::isfinite(left) || !std::isfinite(right) || !std::isfinite(top) || !std::isfinite(bottom)) {
        NearByEveryCopy(a, out);
        return;
    }
    // Gathered straight into out: entries' addresses keep their order.
    const std::size_t start = out.size();
    std::int32_t x0, x1, y0, y1;
    if (binColumns_ > 0 && Span(left, right, originX_, binColumns_, x0, x1) &&
        Span(top, bottom, originY_, binRows_, y0, y1)) {
        for (std::int32_t y = y0; y <= y1; ++y)
            for (std::int32_t x = x0; x <= x1; ++x) {
                const std::size_t bin = std::size_t(y) * std::size_t(binColumns_) + std::size_t(x);
                for (std::uint32_t at = binStart_[bin], end = binStart_[bin + 1]; at < end; ++at) {
                    const Entry& e = entries_[binEntries_[at]];
                    // A copy in several of these bins counts in the first only.
                    if (x != std::max(e.binX, x0) || y != std::max(e.binY, y0) || !MayTouch(e, a)) continue;
                    out.push_back(&e);
                }
            }
        // One bin lists its entries in order already; the few of several
        // bins a sweep finds are put in order one by one.
        if (x0 != x1 || y0 != y1) {
            const auto first = out.begin() + std::ptrdiff_t(start);
            if (out.end() - first > 16) {
                std::sort(first, out.end());
            } else {
                for (auto i = first + 1; i < out.end(); ++i)
                    for (auto j = i; j > first && *j < *(j - 1); --j) std::iter_swap(j, j - 1);
            }
        }
    }
    if (!everywhere_.empty()) {
        const std::size_t binned = out.size();
        for (const std::uint32_t k : everywhere_)
            if (MayTouch(entries_[k], a)) out.push_back(&entries_[k]);
        std::inplace_merge(out.begin() + std::ptrdiff_t(start), out.begin() + std::ptrdiff_t(binned), out.end());
    }
}

const MapShapeIndex& MapShapeIndex::Find(Map& map) {
    std::unique_ptr<MapShapeIndex>& index = TheIndexes()[&map];
    if (!index) index = std::make_unique<MapShapeIndex>(map);
    lastMap_ = &map;
    last_ = index.get();
    return *index;
}

void MapShapeIndex::Forget(const Map& map) {
    if (lastMap_ == &map) {
        lastMap_ = nullptr;
        last_ = nullptr;
    }
    Indexes& indexes = TheIndexes();
    if (!indexes.empty()) indexes.erase(&map);
}

}  // namespace world
