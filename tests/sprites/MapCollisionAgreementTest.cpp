// SPDX-License-Identifier: Zlib
// A sprite's map test lists the shapes a move can strike once per frame and
// skips cells and shapes that cannot be touched, finding the shapes near a
// box through the map's index. These tests hold it against the
// straightforward walk (every sample and every own shape walking the grid
// cells afresh, a box's test going through every copy of the map, every
// shape put through the full tests) on random maps and moves, and after
// every change the map's functions make: the same factor, hit lists,
// surface and sweep marks, bit for bit.
#include <bit>
#include <limits>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>

#include "CollisionFixture.h"
#include "foundation/File.h"
#include "world/MapShapeIndexInternal.h"
#include "sprites/FrameVariant.h"
#include "sprites/SpriteCollisionSharedInternal.h"
#include "sprites/SpriteLevelInternal.h"

namespace {

using namespace sprites::collide;
using sprites::FrameVariant;

// The straightforward walk.
struct WalkEveryCell {
    Sprite& s;
    Map& map;
    float baseX, baseY, shapeX, shapeY, cellX, cellY, dirX, dirY;

    // A reachable shape lowers the collision factor unless RecordOnly marks it as a shape only to
    // be listed, or the sprite passes through the map as a ghost; either way it still goes into
    // the hit list.
    bool Stops(const CollisionData* shape) const { return !RecordOnly(shape) && !s.GhostCollisionWithMap(); }

    // A segment counts when its placed copy crosses the window's rectangle and faces the motion; a
    // circle counts when CircleTouches the window.
    bool Reachable(const CollisionData* shape, const CellWindow& r) const {
        if (IsSegment(shape)) {
            const auto& seg = *static_cast<const CollisionSegment*>(shape);
            const WorldSegment p = Placed(seg, shapeX, shapeY);
            return SegmentIntersectsRect(p.x1, p.y1, p.x2, p.y2, r.left, r.top, r.right, r.bottom) &&
                   FacesMotion(seg, dirX, dirY);
        }
        return CircleTouches(*static_cast<const CollisionCircle*>(shape), shapeX, shapeY, r);
    }

    // Every copy of every cell of the map, in the grid's order, but those of
    // cells outside r.
    template <class F>
    void EveryCopyInCells(const CellWindow& r, F f) {
        // An empty window visits nothing.
        if (r.empty) return;
        // Every cell of the grid is walked, columns outer and rows inner, and the window test is
        // applied per copy, so copies come in grid order with no use of the index. The callback's
        // result is ignored.
        for (std::int32_t i = 0; i < map.GridColumns(); ++i)
            for (std::int32_t j = 0; j < map.GridRows(); ++j)
                if (List* cell = map.Cell(i, j))
                    for (node* n = cell->Head(); !n->EOList(); n = n->Next())
                        if (i >= r.i0 && i <= r.i1 && j >= r.j0 && j <= r.j1) f(static_cast<CollisionData*>(n));
    }

    // Samples the sweep at each time of the schedule. Each sample widens the frame box to cover
    // both its start and its place moved by t times the translation, and the walk stops after the
    // first sample in which a stopping shape was found.
    void ByBox(const tagRECT& frameBox) {
        // The frame box in world coordinates: the frame's own box shifted by the sprite's position
        // plus the map's world offset.
        const float left = float(frameBox.left) + baseX, top = float(frameBox.top) + baseY;
        const float right = float(frameBox.right) + baseX, bottom = float(frameBox.bottom) + baseY;
        const SweepSchedule schedule(s.Speed());
        const float dt = schedule.Dt();
        // Written as a negation so that a NaN speed also counts as slow. A slow sprite's segment
        // hit gives factor 0; a faster one gives the sample before, t - dt, clamped at 0. With t =
        // 0.5 and dt = 0.25, h = 0.25.
        const bool slow = !(s.Speed() > 1.0f);
        // Inclusive of the last index the schedule reports.
        for (std::int32_t k = 0; k <= schedule.LastBelowOnePlusDt(); ++k) {
            const float t = schedule.At(k);
            const float mx = t * s.TranslationX(), my = t * s.TranslationY();
            // The window spans the union of the start box and the moved box. With mx = -10, the
            // left edge becomes left - 10 and the right edge stays at right.
            const CellWindow r = CellsUnder(map, cellX, cellY, std::min(left, left + mx), std::min(top, top + my),
                                            std::max(right, right + mx), std::max(bottom, bottom + my));
            EveryCopyInCells(r, [&](CollisionData* shape) {
                if (!Reachable(shape, r)) return false;
                if (Stops(shape)) {
                    float h = IsSegment(shape) && !slow ? t - dt : 0.0f;
                    if (h < 0) h = 0;
                    // Keeps the earliest stop over all shapes and samples.
                    if (h < s.collisionFactor) s.collisionFactor = h;
                    // Any stop resets the last-hit segment to a default one, so a box test never
                    // reports the shape it struck.
                    s.lastHitSegment = CollisionSegment();
                }
                // Every reachable shape is recorded, stopping or not. AddDistinct keeps a shape
                // once even when several samples reach it.
                s.collisionWithMap = true;
                AddDistinct(s.mapShapesHit, shape);
                return false;
            });
            // Shapes first reached in later samples are never listed once an earlier sample has
            // stopped the sprite.
            if (s.collisionFactor < kNoHit) return;
        }
    }

    // Sweeps each of the frame's own shapes through one window that covers the whole move. Own
    // shapes that hit anything go into ownShapesHit, and a last-hit segment is chosen when
    // segments met.
    void ByShapes(const FrameVariant& frame) {
        const List& own = frame.Collisions();
        // With no own shapes, not even the map's marks are reset.
        if (own.Count() == 0) return;
        const tagRECT& box = frame.Box();
        const float vx = s.TranslationX(), vy = s.TranslationY();
        // Start and end boxes are truncated to whole pixels, the end after adding the translation.
        // For box.left = 0, baseX = 100.7 and vx = 3.6: sl = 100, el = 103.
        const std::int32_t sl = TruncToInt32(float(box.left) + baseX), st = TruncToInt32(float(box.top) + baseY);
        const std::int32_t sr = TruncToInt32(float(box.right) + baseX), sb = TruncToInt32(float(box.bottom) + baseY);
        const std::int32_t el = TruncToInt32(float(sl) + vx), et = TruncToInt32(float(st) + vy);
        const std::int32_t er = TruncToInt32(float(sr) + vx), eb = TruncToInt32(float(sb) + vy);
        // Moving right (sl < el), the window runs from sl to er; otherwise it runs from el to sr.
        // The same rule applies vertically.
        const float rl = float(sl < el ? sl : el), rr = float(sl < el ? er : sr);
        const float rt = float(st < et ? st : et), rb = float(st < et ? eb : sb);
        const CellWindow r = CellsUnder(map, cellX, cellY, rl, rt, rr, rb);
        // Clears the marks of every map shape in the window before any own shape sweeps, so a mark
        // left by an earlier move cannot count in this one.
        ForEachCellShape(map, r, [](CollisionData* shape) {
            if (IsSegment(shape)) {
                AsSegment(shape)->HitTime(kNoHit);
                AsSegment(shape)->EndInside(false);
            } else {
                AsCircle(shape)->HitTime(kNoHit);
            }
            return false;
        });
        bool segmentPairHit = false;
        for (node* n = own.Head(); !n->EOList(); n = n->Next()) {
            auto* mine = static_cast<CollisionData*>(n);
            const bool hit =
                IsSegment(mine) ? OwnSegment(*AsSegment(n), r, segmentPairHit) : OwnCircle(*AsCircle(n), r);
            // Each own shape is visited once, so duplicates are impossible. The cap only drops the
            // shapes that come later in the frame's list.
            if (hit && s.ownShapesHit.Size() < kShapeListCap) s.ownShapesHit.Add(mine);
        }
        // A last-hit segment is chosen only when the map was hit and at least one segment met a
        // map segment.
        if (s.collisionWithMap && segmentPairHit) ChooseLastHitSegment(s, s.mapShapesHit);
    }

    // Own marks are reset first, so a segment skipped for facing away keeps no stale time or
    // end-inside flag.
    bool OwnSegment(CollisionSegment& mine, const CellWindow& r, bool& segmentPairHit) {
        mine.HitTime(kNoHit);
        mine.EndInside(false);
        // A segment whose normal points against the direction of motion (negative dot product)
        // cannot strike anything.
        if (mine.NormalX() * dirX + mine.NormalY() * dirY < 0.0f) return false;
        float vx = s.TranslationX(), vy = s.TranslationY();
        // A still sprite sweeps each own segment along that segment's normal instead of a zero
        // vector.
        if (vx == 0.0f && vy == 0.0f) {
            vx = mine.NormalX();
            vy = mine.NormalY();
        }
        return Sweep(mine, r, vx, vy, [&](CollisionSegment& target) {
            segmentPairHit = true;
            // A stopping target lowers the factor to this segment's hit time when that time is no
            // later than the factor.
            if (Stops(&target) && mine.HitTime() <= s.collisionFactor) s.collisionFactor = mine.HitTime();
            // An end-inside mark on the target is carried over to the own segment.
            if (target.EndInside()) mine.EndInside(true);
        });
    }

    // A circle sweeps with the real translation. A hit later than the current factor changes
    // nothing.
    bool OwnCircle(CollisionCircle& mine, const CellWindow& r) {
        mine.HitTime(kNoHit);
        return Sweep(mine, r, s.TranslationX(), s.TranslationY(), [&](CollisionSegment& target) {
            if (mine.HitTime() > s.collisionFactor) return;
            if (Stops(&target)) s.collisionFactor = mine.HitTime();
            if (target.ContactX() != kUnset && target.ContactY() != kUnset) {
                // The last hit takes the contact vector as its direction and its left
                // perpendicular as its normal. Contact (3, 4) gives normal (-4, 3).
                SetLastHit(s, target.ContactX(), target.ContactY(), -target.ContactY(), target.ContactX());
                s.lastHitSegment.Id(target.Id());
            } else {
                // With no contact set, the target's own direction stands in the same way, and the
                // id is left as it was.
                SetLastHit(s, target.DirectionX(), target.DirectionY(), -target.DirectionY(), target.DirectionX());
            }
        });
    }

    // Walks the window's shapes for one own shape. Segment targets go to onSegment. Circle targets
    // are handled here: they set the factor and last hit only when a contact is set and the hit
    // time is no later than the factor.
    template <class Own, class OnSegment>
    bool Sweep(Own& mine, const CellWindow& r, float segmentVx, float segmentVy, OnSegment onSegment) {
        bool hitAny = false;
        ForEachCellShape(map, r, [&](CollisionData* shape) {
            if (!Reachable(shape, r)) return false;
            if (IsSegment(shape)) {
                CollisionSegment& target = *AsSegment(shape);
                // Segment targets get segmentVx/segmentVy, which may be a normal standing in for a
                // zero move. Circle targets always get the real translation.
                if (!mine.DetectCollision(&target, baseX, baseY, shapeX, shapeY, segmentVx, segmentVy, s.Speed()))
                    return false;
                onSegment(target);
            } else {
                CollisionCircle& target = *AsCircle(shape);
                if (!mine.DetectCollision(&target, baseX, baseY, shapeX, shapeY, s.TranslationX(), s.TranslationY(),
                                          s.Speed()))
                    return false;
                const float h1 = target.ContactX(), h2 = target.ContactY();
                if (h1 != kUnset && h2 != kUnset && mine.HitTime() <= s.collisionFactor) {
                    if (Stops(&target)) s.collisionFactor = mine.HitTime();
                    SetLastHit(s, h1, h2, -h2, h1);
                }
            }
            // Any detected shape marks the map hit and is listed once, whether or not it stops the
            // sprite.
            hitAny = true;
            s.collisionWithMap = true;
            AddDistinct(s.mapShapesHit, shape);
            return false;
        });
        return hitAny;
    }

    // Does nothing without a map or a displayed frame. The map's world offset serves as the base
    // shift, the shape shift and the cell origin. CollisionType chooses the box walk over the
    // shape walk.
    static void Run(Sprite& sprite) {
        Map* tested = sprite.BelongToMapPtr();
        const FrameElem* frame = sprite.DisplayedFrame();
        if (!tested || !frame) return;
        const float wx = sprites::MapWorldX(tested), wy = sprites::MapWorldY(tested);
        WalkEveryCell walk{sprite, *tested, sprite.mapX + wx,    sprite.mapY + wy,   wx, wy,
                           wx,     wy,      sprite.DirectionX(), sprite.DirectionY()};
        const FrameVariant variant = VariantOf(sprite, *frame);
        if (sprite.CollisionType())
            walk.ByBox(variant.Box());
        else
            walk.ByShapes(variant);
    }
};

// Outcomes are compared through bit patterns, so 0 and -0 differ, and a NaN matches a NaN with the
// same bits, which == would never give.
std::uint32_t Bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// One mark as text: an s or c tag, then the hit time, the end-inside flag for segments, and the
// contact coordinates.
void Print(std::ostream& out, const CollisionData* shape) {
    if (IsSegment(shape)) {
        const auto& s = *static_cast<const CollisionSegment*>(shape);
        out << " s" << Bits(s.HitTime()) << ',' << s.EndInside() << ',' << Bits(s.ContactX()) << ','
            << Bits(s.ContactY());
    } else {
        const auto& c = *static_cast<const CollisionCircle*>(shape);
        out << " c" << Bits(c.HitTime()) << ',' << Bits(c.ContactX()) << ',' << Bits(c.ContactY());
    }
}

class MapCollisionAgreement : public CollisionTest {
protected:
    // A 32-by-32 square of segments with ids 1, 2, 3 and 2, a slope with id 5 across a corner, and
    // a circle of radius 6 at the centre.
    static constexpr int MixedActor = 14;  // segments all round, a slope and a circle

    void SetUp() override {
        CollisionTest::SetUp();
        MakeActor(MixedActor);
        FrameElem& f = Frame(MixedActor);
        f.AddCollisionData(CollisionSegment(0, 31, 31, 31, 1, 0, 0));
        f.AddCollisionData(CollisionSegment(31, 31, 31, 0, 2, 0, 0));
        f.AddCollisionData(CollisionSegment(31, 0, 0, 0, 3, 0, 0));
        f.AddCollisionData(CollisionSegment(0, 0, 0, 31, 2, 0, 0));
        f.AddCollisionData(CollisionSegment(0, 20, 20, 31, 5, 0, 0));
        f.AddCollisionData(CollisionCircle(16, 16, 6, 6, 0));
        // MirrorVariants is called once all six shapes are in the frame.
        MirrorVariants(f);
    }
    void TearDown() override {
        // The extra actor's frames are emptied before the base teardown.
        SpriteList[MixedActor].Empty();
        CollisionTest::TearDown();
    }

    // Every mark a sweep leaves: on the map's shapes in every cell and on the sprite's own shapes.
    void ForEachMark(Map& map, Sprite& s, const std::function<void(CollisionData*)>& f) {
        // Map marks come cell by cell in grid order, and the sprite's own shapes come after them.
        for (std::int32_t i = 0; i < map.GridColumns(); ++i)
            for (std::int32_t j = 0; j < map.GridRows(); ++j)
                if (List* cell = map.Cell(i, j))
                    for (node* n = cell->Head(); !n->EOList(); n = n->Next()) f(static_cast<CollisionData*>(n));
        const List& own = VariantOf(s, *s.DisplayedFrame()).Collisions();
        for (node* n = own.Head(); !n->EOList(); n = n->Next()) f(static_cast<CollisionData*>(n));
    }

    // Everything a sweep writes, in one string. The hit lists print as pointers, so the engine and
    // the walk must list the same shapes in the same order.
    std::string Outcome(Map& map, Sprite& s) {
        std::ostringstream out;
        out << Bits(s.collisionFactor) << ' ' << s.collisionWithMap << " map";
        for (unsigned i = 0; i < s.mapShapesHit.Size(); ++i) out << ' ' << s.mapShapesHit[i];
        out << " own";
        for (unsigned i = 0; i < s.ownShapesHit.Size(); ++i) out << ' ' << s.ownShapesHit[i];
        const CollisionSegment& l = s.lastHitSegment;
        out << " last " << Bits(l.OriginX()) << ',' << Bits(l.OriginY()) << ',' << Bits(l.DirectionX()) << ','
            << Bits(l.DirectionY()) << ',' << Bits(l.MagnitudeX()) << ',' << Bits(l.MagnitudeY()) << ','
            << Bits(l.NormalX()) << ',' << Bits(l.NormalY()) << ',' << l.Id() << ',' << l.EndInside() << " marks";
        ForEachMark(map, s, [&](CollisionData* shape) { Print(out, shape); });
        return out.str();
    }

    // The sweep marks as they stand, to start the second walk from the same state.
    std::function<void()> Snapshot(Map& map, Sprite& s) {
        std::vector<std::function<void()>> restore;
        ForEachMark(map, s, [&](CollisionData* shape) {
            if (IsSegment(shape)) {
                auto* seg = AsSegment(shape);
                // The whole segment is copied, but only its four mark fields are written back.
                restore.push_back([seg, v = *seg] {
                    seg->HitTime(v.HitTime());
                    seg->EndInside(v.EndInside());
                    seg->ContactX(v.ContactX());
                    seg->ContactY(v.ContactY());
                });
            } else {
                auto* c = AsCircle(shape);
                restore.push_back([c, h = c->HitTime(), x = c->ContactX(), y = c->ContactY()] {
                    c->HitTime(h);
                    c->ContactX(x);
                    c->ContactY(y);
                });
            }
        });
        // The closure holds its own copy of the restore list, so it outlives this call.
        return [restore] {
            for (const auto& r : restore) r();
        };
    }
};

TEST_F(MapCollisionAgreement, RandomMovesOverRandomMapsLeaveWhatTheFullWalkLeaves) {
    std::mt19937 rng(7);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    // 4 appears twice, so that speed is drawn more often than the others.
    const float speeds[] = {0, 0.5f, 1, 2, 3.5f, 4, 4, 7.25f, 17, 40};
    const unsigned cells[] = {64, 100, 128};
    for (int scene = 0; scene < 40; ++scene) {
        // Even scenes round every coordinate to whole pixels, so edges line up exactly; odd scenes
        // keep fractions.
        const bool integral = scene % 2 == 0;
        auto coord = [&](float lo, float hi) { return integral ? std::round(uniform(lo, hi)) : uniform(lo, hi); };
        // The cell size comes from cells. Each of the last two arguments is nonzero (40, then -30)
        // one time in three.
        Map& map = NewMap(640, 480, cells[below(3)], below(3) == 0 ? 40 : 0, below(3) == 0 ? -30 : 0);
        for (int n = 0; n < 120; ++n) {
            const float x = coord(-20, 660), y = coord(-20, 500);
            // Type 1 on about one shape in five.
            const unsigned char type = below(5) == 0 ? 1 : 0;
            // Horizontal, vertical, circle, or (three cases in six) a free diagonal.
            switch (below(6)) {
                case 0: map.AddCollisionData(CollisionSegment(x, y, x + coord(-80, 80), y, below(4), type, 0)); break;
                case 1: map.AddCollisionData(CollisionSegment(x, y, x, y + coord(-80, 80), below(4), type, 0)); break;
                case 2: map.AddCollisionData(CollisionCircle(x, y, coord(0, 20), below(4), type)); break;
                default:
                    map.AddCollisionData(
                        CollisionSegment(x, y, x + coord(-60, 60), y + coord(-60, 60), below(4), type, 0));
            }
        }
        const int actors[] = {BoxActor, ShapeActor, CircleActor, MixedActor};
        for (int move = 0; move < 150; ++move) {
            const int actor = actors[below(4)];
            // Only BoxActor is set to test by box; the other three test by their shapes.
            Sprite* s = Add("mover", actor, &map, coord(-40, 640), coord(-40, 480), actor == BoxActor);
            s->CheckCollisionWithMap(true);
            // A ghost one time in six, so about one move in six runs with no stopping shapes at
            // all.
            s->GhostCollisionWithMap(below(6) == 0);
            const float angle = uniform(0, 6.2831853f);
            // On an axis move, cos and sin are each rounded to -1, 0 or 1. Angle 0.8 gives the
            // direction (1, 1).
            const bool axis = below(3) == 0;
            Aim(s, axis ? std::round(std::cos(angle)) : std::cos(angle),
                axis ? std::round(std::sin(angle)) : std::sin(angle), speeds[below(10)]);
            const std::function<void()> restore = Snapshot(map, *s);
            // Order matters: reset, engine, record, restore the marks, reset again, walk, compare.
            s->ResetCollisionState(true);
            sprites::CheckMapCollision(*s, &map);
            const std::string engine = Outcome(map, *s);
            restore();
            s->ResetCollisionState(true);
            WalkEveryCell::Run(*s);
            ASSERT_EQ(engine, Outcome(map, *s))
                << "scene " << scene << " move " << move << " actor " << actor << " at " << s->mapX << ',' << s->mapY
                << " moving " << s->TranslationX() << ',' << s->TranslationY();
            // Leave the marks of this move for the next, as a frame does.
            level.DisplayList(0).del();
        }
        // Drops the scene's map before the next one.
        maps.clear();
    }
}

// Maps dense and sparse, with shapes along the cell borders, degenerate ones
// (a pixel long, along one axis, far off the map, circles of radius 0 or
// huge, coordinates that are no numbers), changed in every way the map's
// functions change its cells; after each change, box sweeps from random
// places leave what the walk through every copy leaves, and the index finds
// what testing every copy finds.
TEST_F(MapCollisionAgreement, TheIndexAnswersAsEveryCopyAfterEveryChange) {
    std::mt19937 rng(11);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    // Used for shapes whose coordinates are no numbers or infinite.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const unsigned cells[] = {64, 100, 128, 256};

    // n shapes; cell: the size whose borders some of them lie on.
    auto fill = [&](Map& map, int n, float cell, int id) {
        // A coordinate is snapped to a multiple of the cell size one time in four, rounded to a
        // whole pixel one in four, and free otherwise.
        auto coord = [&](float lo, float hi) {
            switch (below(4)) {
                case 0: return std::round(uniform(lo, hi) / cell) * cell;  // on a border
                case 1: return std::round(uniform(lo, hi));
                default: return uniform(lo, hi);
            }
        };
        for (int k = 0; k < n; ++k) {
            const float x = coord(-40, 700), y = coord(-40, 540);
            const unsigned char type = below(5) == 0 ? 1 : 0;
            // Ids come from id to id + 2: 0 to 2 in the first fills and 3 to 5 in the second, so
            // RemoveCollisionData's draw of 0 to 5 covers both.
            const int shapeId = id + below(3);
            // Five of the twelve cases are free diagonals. Case 6 adds odd shapes on only one draw
            // in eight.
            switch (below(12)) {
                case 0: map.AddCollisionData(CollisionSegment(x, y, x + coord(-90, 90), y, shapeId, type, 0)); break;
                case 1: map.AddCollisionData(CollisionSegment(x, y, x, y + coord(-90, 90), shapeId, type, 0)); break;
                case 2:
                    map.AddCollisionData(CollisionCircle(x, y, below(4) == 0 ? 0 : coord(0, 30), shapeId, type));
                    break;
                case 3: map.AddCollisionData(CollisionSegment(x, y, x + 1, y, shapeId, type, 0)); break;
                case 4: map.AddCollisionData(CollisionSegment(x, y, x + 1e-3f, y + 2e-3f, shapeId, type, 0)); break;
                case 5:
                    // Runs from far left of the map to far right of it, crossing every column of
                    // cells.
                    map.AddCollisionData(CollisionSegment(-500, y, 1500, y + coord(-9, 9), shapeId, type, 0));
                    break;
                case 6:
                    if (below(8) == 0) {
                        const float odd[] = {nan, inf, -inf, 1e30f};
                        map.AddCollisionData(CollisionSegment(x, y, odd[below(4)], y, shapeId, type, 0));
                        map.AddCollisionData(CollisionCircle(x, y, below(2) ? 1e25f : nan, shapeId, type));
                    }
                    break;
                default:
                    map.AddCollisionData(
                        CollisionSegment(x, y, x + coord(-60, 60), y + coord(-60, 60), shapeId, type, 0));
            }
        }
    };

    // Random boxes swept over the map, engine against walk; then random
    // queries of the index against its every-copy answer.
    int nothingNear = 0;
    auto agree = [&](Map& map, const char* change) {
        SCOPED_TRACE(change);
        for (int move = 0; move < 60; ++move) {
            // One time in three the position is snapped to a multiple of 64, placing the box on a
            // cell border for 64-pixel grids.
            const float x = below(3) == 0 ? std::round(uniform(-40, 680) / 64) * 64 : uniform(-60, 700);
            const float y = below(3) == 0 ? std::round(uniform(-40, 520) / 64) * 64 : uniform(-60, 540);
            Sprite* s = Add("mover", BoxActor, &map, x, y, true);
            s->CheckCollisionWithMap(true);
            s->GhostCollisionWithMap(below(6) == 0);
            const float angle = uniform(0, 6.2831853f);
            // 300 crosses the whole map in one frame.
            const float speeds[] = {0, 0.5f, 1, 3.5f, 4, 9.75f, 40, 300};
            const bool axis = below(3) == 0;
            Aim(s, axis ? std::round(std::cos(angle)) : std::cos(angle),
                axis ? std::round(std::sin(angle)) : std::sin(angle), speeds[below(8)]);
            s->ResetCollisionState(true);
            sprites::CheckMapCollision(*s, &map);
            const std::string engine = Outcome(map, *s);
            s->ResetCollisionState(true);
            WalkEveryCell::Run(*s);
            ASSERT_EQ(engine, Outcome(map, *s)) << "move " << move << " at " << s->mapX << ',' << s->mapY << " moving "
                                                << s->TranslationX() << ',' << s->TranslationY();
            level.DisplayList(0).del();
        }
        const auto& index = world::MapShapeIndex::Of(map);
        std::vector<const world::MapShapeIndex::Entry*> copies;
        // An unbounded area over every cell with zero offsets gathers every copy. Their ends are
        // used to aim the small queries below.
        index.NearByEveryCopy({0, 1 << 20, 0, 1 << 20, -inf, -inf, inf, inf, 0, 0, 0, 0}, copies);
        for (int q = 0; q < 300; ++q) {
            // The world offset is nonzero on one query in four.
            const float wx = below(4) == 0 ? uniform(-50, 50) : 0, wy = below(4) == 0 ? uniform(-50, 50) : 0;
            // Small boxes too, as most sweeps are, some with a corner within
            // a few pixels of a copy's end: the index answers many with
            // nothing near before looking at any copy.
            const bool small = below(2) == 0;
            float l = uniform(-100, 700), t = uniform(-100, 560);
            // About a quarter of queries put a corner from 14 pixels before to 3 past a chosen
            // copy's end.
            if (small && !copies.empty() && below(2) == 0) {
                const world::MapShapeIndex::Entry& e = *copies[std::size_t(below(int(copies.size())))];
                l = (below(2) ? e.x1 : e.x2) + wx + uniform(-14, 3);
                t = (below(2) ? e.y1 : e.y2) + wy + uniform(-14, 3);
            }
            // Four queries in five use the world offset as the cell origin. The rest shift only
            // the horizontal origin, by up to 40.
            const bool together = below(5) != 0;
            const float cx = together ? wx : wx + uniform(-40, 40), cy = together ? wy : wy;
            const float r = l + uniform(0, small ? 12 : 200), b = t + uniform(0, small ? 12 : 200);
            const CellWindow w = CellsUnder(map, cx, cy, l, t, r, b);
            // Empty windows carry no query.
            if (w.empty) continue;
            const world::MapShapeIndex::Area area{w.i0,    w.i1,     w.j0, w.j1, w.left, w.top,
                                                  w.right, w.bottom, wx,   wy,   cx,     cy};
            std::vector<const world::MapShapeIndex::Entry*> fast, every;
            index.Near(area, fast);
            index.NearByEveryCopy(area, every);
            // The two lists must hold the same entries in the same order.
            ASSERT_EQ(fast, every) << "query " << q;
            // NothingNear may answer false when nothing is near, but it must never answer true
            // while testing every copy finds something.
            if (index.NothingNear(l, t, r, b, wx, wy, cx, cy)) {
                ++nothingNear;
                ASSERT_TRUE(every.empty()) << "query " << q;
            }
        }
    };

    for (int scene = 0; scene < 8; ++scene) {
        SCOPED_TRACE(testing::Message() << "scene " << scene);
        const unsigned cell = cells[below(4)];
        const bool dense = scene % 2 == 0;
        // Dense scenes get 900 then 200 shapes; sparse ones get 12 then 5.
        Map& map = NewMap(640, 480, cell, below(3) == 0 ? 40 : 0, below(3) == 0 ? -30 : 0);
        fill(map, dense ? 900 : 12, float(cell), 0);
        agree(map, "built");
        fill(map, dense ? 200 : 5, float(cell), 3);
        agree(map, "shapes added");
        map.SpacePartitionGridSize(cells[below(4)]);
        agree(map, "grid size");
        level.WorldWidth(below(2) ? 300 : 900);
        level.WorldHeight(below(2) ? 200 : 700);
        // The grid size is set again at its current value after the world size changes, and
        // agreement is then expected under the new size.
        map.SpacePartitionGridSize(map.SpacePartitionGridSize());
        agree(map, "world size");
        map.RemoveCollisionData(unsigned(below(6)), unsigned(below(3)));
        agree(map, "shapes removed");
        // The cells are filled again from scratch.
        map.InitCollision();
        agree(map, "cells refilled");
        {
            // A separately built map is saved and loaded over this one. The writer's scope ends
            // before the reader opens the same path.
            Map& other = NewMap(500, 400, cells[below(4)]);
            fill(other, dense ? 700 : 9, float(other.SpacePartitionGridSize()), 0);
            const std::string path = (folder / "other.map").string();
            {
                File f(path.c_str(), File::Writing);
                other.Save(f);
            }
            File f(path.c_str(), File::Reading);
            map.Load(f);
            ASSERT_FALSE(f.HasError());
        }
        agree(map, "level loaded");
        // The copy constructor's result must answer the same as the map it came from.
        maps.push_back(std::make_unique<Map>(map));
        agree(*maps.back(), "copied");
        // Back to 4000 by 2000 before the next scene.
        level.WorldWidth(4000);
        level.WorldHeight(2000);
        maps.clear();
    }
    // More than 300 answers of nothing near show the shortcut was really used, not only the full
    // search.
    EXPECT_GT(nothingNear, 300);
}

}  // namespace
