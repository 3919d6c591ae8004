// SPDX-License-Identifier: Zlib
#include "sprites/SpriteBroadPhaseInternal.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "foundation/AssertInternal.h"
#include "logic/CallbackOwnerInternal.h"
#include "sprites/AnimationElem.h"
#include "sprites/FrameVariant.h"
#include "sprites/Sprite.h"
#include "sprites/SpriteLevelInternal.h"
#include "sprites/SpriteList.h"
#include "testing/TestHooks.h"

namespace {
bool walkEveryPair = false;
}  // namespace

void qel::WalkEveryPairForTests(bool on) { walkEveryPair = on; }

namespace sprites {

namespace {

// Pixels added on every side of a sprite's box and of a reach (so twice
// between them) before their cells are worked out.
constexpr double kSlack = 2.0;
// How far a sprite's box may lie from a reach and still be let through by
// the pair test, which adds the map's world position to both: each of the
// three float sums that part them (a position and the map's, a box's edge
// and that, the reach and the map's) rounds by a quarter pixel at most while
// every value stays below kFar. Truncating an edge to a pixel, as the test
// by shapes does, only narrows what meets the reach's whole pixels.
constexpr double kRoundingMargin = 1.0;
// Beyond 2^22 a float's step is half a pixel: such sprites are met by every
// question, and such a reach is left to the plain walk.
constexpr double kFar = 4194304.0;
constexpr std::int64_t kMostCells = 65536;  // so that a column or row fits 16 bits
// A sprite wider than this many cells is met by every question instead.
constexpr std::int64_t kMostCellsPerSprite = 64;
constexpr double kSmallestCell = 16.0;

struct Box {
    double left, top, right, bottom;
};

bool Finite(const Box& b) {
    return std::abs(b.left) < kFar && std::abs(b.top) < kFar && std::abs(b.right) < kFar && std::abs(b.bottom) < kFar;
}

// The union of every box that the actor's frames present under any flip.
struct ActorExtent {
    bool known = false;
    bool any = false;
    Box box{};
};

ActorExtent FindExtent(int actor) {
    ActorExtent e;
    e.known = true;
    if (actor < 0 || actor >= ActorTableSize) return e;
    const SpriteElem& slot = SpriteList[actor];
    if (!slot.Animations) return e;
    for (std::int32_t a = 0; a < slot.AnimationCount; ++a) {
        const AnimationElem& animation = slot.Animations[a];
        if (!animation.Frames) continue;
        for (std::int32_t f = 0; f < animation.FrameCount; ++f)
            for (int flips = 0; flips < 4; ++flips) {
                const tagRECT& r = FrameVariant{animation.Frames[f], (flips & 1) != 0, (flips & 2) != 0}.Box();
                const Box b{double(r.left), double(r.top), double(r.right), double(r.bottom)};
                if (!e.any) {
                    e.box = b;
                    e.any = true;
                    continue;
                }
                e.box = {std::min(e.box.left, b.left), std::min(e.box.top, b.top), std::max(e.box.right, b.right),
                         std::max(e.box.bottom, b.bottom)};
            }
    }
    return e;
}

struct Cells {
    std::int32_t c0 = 0, r0 = 0, c1 = -1, r1 = -1;  // none when c1 < c0
    bool everywhere = false;
    bool operator==(const Cells&) const = default;
};

// What the upkeep of a sprite's place reads and writes, in one line or less:
// the sprite, the map position its cells were worked out from (the look at
// every sprite reads this and one line of the sprite; an actor, and whether
// others can meet the sprite, change only through its methods, which mark
// it) and its cells.
struct Entry {
    Sprite* sprite = nullptr;
    float x = 0, y = 0;
    Cells cells;
    bool marked = false;  // moved since it was placed
};

// What a display list looked like at the last rebuild: any sprite added,
// removed or moved within it (a re-sort) changes its count of changes.
struct ListShape {
    const List* list = nullptr;
    int count = 0;
    const node* head = nullptr;
    std::uint32_t changes = 0;
};

class Grid {
public:
    bool Near(const SpriteBroadPhase::Reach& reach, std::vector<ListedSprite>& near, bool fromStep);
    void Mark(std::int32_t slot, const Sprite& sprite);
    void PlaceAgain(std::int32_t slot, const Sprite& sprite);
    void Invalidate() { valid_ = false; }
    void StepBegins() { stepBegan_ = true; }

private:
    bool ListsUnchanged() const;
    bool ExtentsUnchanged();
    bool MayTrustMarks(bool fromStep);
    void Refresh(bool trust);
    void Rebuild();
    void Replace(std::int32_t slot);
    void TakeUpMarked();
    void LookAtEverySprite();
    Box BoxOf(std::int32_t slot);
    Box BoxFrom(const Sprite& sprite);
    bool Listed(std::int32_t slot, const Sprite& sprite) const {
        return valid_ && slot >= 0 && std::size_t(slot) < entries_.size() &&
               entries_[std::size_t(slot)].sprite == &sprite;
    }
    Cells CellsOf(const Box& box) const;
    std::int32_t Column(double x) const;
    std::int32_t Row(double y) const;
    void Place(std::int32_t slot);
    void Record(std::int32_t slot, const Box& box, const Cells& cells);
    void Unplace(std::int32_t slot);
    void CheckPlaced(std::int32_t slot);
    static void Drop(std::vector<std::int32_t>& cell, std::int32_t slot);
    static bool Covers(const Cells& c, std::int32_t col, std::int32_t r) {
        return col >= c.c0 && col <= c.c1 && r >= c.r0 && r <= c.r1;
    }
    std::vector<std::int32_t>& Cell(std::int32_t c, std::int32_t r) { return cells_[std::size_t(r) * columns_ + c]; }

    bool valid_ = false;
    bool stepBegan_ = true;
    std::uint32_t gameFunctionRuns_ = 0;
    ListShape lists_[Sprite::DisplayListCount];
    std::vector<Entry> entries_;
    std::vector<std::int32_t> marked_;
    std::vector<std::int32_t> everywhere_;
    std::vector<ActorExtent> extents_;
    std::vector<std::vector<std::int32_t>> cells_;
    double originX_ = 0, originY_ = 0, cell_ = 64, perCell_ = 1.0 / 64;
    std::int32_t columns_ = 0, rows_ = 0;
    // Per entry, what a question reads of it, side by side in half a line:
    // the box its cells were worked out from, without their slack and
    // rounded outwards to floats (unbounded for a sprite met everywhere), so
    // that a question passes over a sprite of its cells whose box misses the
    // reach without reading the sprite; the answer it gives; and its first
    // column and row.
    struct alignas(32) Met {
        float left, top, right, bottom;
        Sprite* sprite;
        std::int32_t list;
        std::uint16_t column, row;
    };
    std::vector<Met> met_;
    // An entry of a cell one question reads, and the cell.
    struct Candidate {
        std::int32_t slot;
        std::uint16_t column, row;
    };
    std::vector<Candidate> candidates_;
    std::vector<std::int32_t> found_;  // the entries one question met
    std::vector<std::uint64_t> foundBits_;
};

Grid& TheGrid() {
    // Never destroyed: sprites destroyed at exit still tell it.
    static Grid* grid = new Grid;
    return *grid;
}

bool Grid::ListsUnchanged() const {
    for (int n = 0; n < Sprite::DisplayListCount; ++n) {
        const List* list = LevelDisplayList(n);
        const ListShape& was = lists_[n];
        if (list != was.list || !list || list->Count() != was.count || list->Head() != was.head ||
            list->Changes() != was.changes)
            return false;
    }
    return true;
}

bool Grid::ExtentsUnchanged() {
    for (std::size_t actor = 0; actor < extents_.size(); ++actor) {
        const ActorExtent& was = extents_[actor];
        if (!was.known) continue;
        const ActorExtent now = FindExtent(int(actor));
        if (now.any != was.any || (now.any && (now.box.left != was.box.left || now.box.top != was.box.top ||
                                               now.box.right != was.box.right || now.box.bottom != was.box.bottom)))
            return false;
    }
    return true;
}

// Between two questions of the frame step within one step, nothing but the
// engine's own code ran, which marks every sprite it moves, unless game
// functions ran meanwhile. Any other question comes after game code.
bool Grid::MayTrustMarks(bool fromStep) {
    const std::uint32_t runs = qel::GameFunctionRuns();
    const bool trust = fromStep && !stepBegan_ && runs == gameFunctionRuns_;
    stepBegan_ = !fromStep;
    gameFunctionRuns_ = runs;
    return trust;
}

// Answers with the sprites where they stand now. Game code may write a
// sprite's position through its fields, or an actor's frames, at any time:
// unless the marks can be trusted, every sprite and actor is compared with
// what it was placed from. A list changed or re-sorted, or an actor given
// new frames, would leave the grid's numbering or cells behind: then it is
// built again.
void Grid::Refresh(bool trust) {
    if (!valid_ || !ListsUnchanged()) return Rebuild();
    if (!trust) {
        if (!ExtentsUnchanged()) return Rebuild();
        LookAtEverySprite();
    }
    TakeUpMarked();
    // Every sprite was compared: each now stands where the grid says.
    if (QEL_ASSERT_ENABLED && !trust)
        for (std::size_t slot = 0; slot < entries_.size(); ++slot) CheckPlaced(std::int32_t(slot));
}

// The box the sprite's cells come from, where it stands now.
Box Grid::BoxFrom(const Sprite& sprite) {
    // A sprite that others cannot meet stands in no cell.
    if (!sprite.ActivateCollisionWithSprite() || sprite.Unused()) return {0, 0, -1, -1};
    const int actor = sprite.ActorIndex();
    if (actor < 0 || actor >= ActorTableSize) return {0, 0, -1, -1};
    ActorExtent& e = extents_[std::size_t(actor)];
    if (!e.known) e = FindExtent(actor);
    if (!e.any) return {0, 0, -1, -1};
    const double x = sprite.mapX, y = sprite.mapY;
    return {x + e.box.left - kSlack, y + e.box.top - kSlack, x + e.box.right + kSlack, y + e.box.bottom + kSlack};
}

// BoxFrom, remembering beside the slot, and on the sprite (see
// Sprite::UpdateSprite), the position the placement was made from.
[[gnu::always_inline]] inline Box Grid::BoxOf(std::int32_t slot) {
    Entry& p = entries_[std::size_t(slot)];
    Sprite& sprite = *p.sprite;
    p.x = sprite.broadPhaseX = sprite.mapX;
    p.y = sprite.broadPhaseY = sprite.mapY;
    return BoxFrom(sprite);
}

// Two compares of floats a sprite: its position is the only thing game code
// can change without a mark. NaN positions never match and are placed again
// (everywhere) each time.
void Grid::LookAtEverySprite() {
    // Each sprite's record lies apart from the others: fetched some ahead.
    constexpr std::size_t ahead = 8;
    for (std::size_t slot = 0; slot < entries_.size(); ++slot) {
        if (slot + ahead < entries_.size()) __builtin_prefetch(&entries_[slot + ahead].sprite->mapX);
        Entry& e = entries_[slot];
        if ((e.sprite->mapX == e.x && e.sprite->mapY == e.y) || e.marked) continue;
        e.marked = true;
        marked_.push_back(std::int32_t(slot));
    }
}

// The cell of v among count cells from origin, clamped: above 0, truncation
// is the floor. Every sprite's upkeep asks it four times, so it multiplies
// rather than divides: rounded or not, a larger v never gets a smaller cell,
// which is all that placing and asking alike need.
inline std::int32_t CellIndex(double v, double origin, double perCell, std::int32_t count) {
    const double at = (v - origin) * perCell;
    return at > 0.0 ? (at < double(count - 1) ? std::int32_t(at) : count - 1) : 0;
}

std::int32_t Grid::Column(double x) const { return CellIndex(x, originX_, perCell_, columns_); }

std::int32_t Grid::Row(double y) const { return CellIndex(y, originY_, perCell_, rows_); }

// A sprite stands in the cells from its box's top left corner to its bottom
// right one moved up and left by a cell: one cell for a sprite no larger than
// a cell, which is most of them. A question reaches out a cell further up and
// left instead (see Near). Clamping keeps the cells of two overlapping boxes
// overlapping, so a sprite that has left the area the grid was built over is
// found in its edge cells. Inlined into each sprite's upkeep, which asks it
// for every move.
[[gnu::always_inline]] inline Cells Grid::CellsOf(const Box& box) const {
    Cells c;
    if (!(box.right >= box.left) || !(box.bottom >= box.top)) {
        // A NaN position compares false everywhere: the pair test decides.
        c.everywhere = std::isnan(box.left) || std::isnan(box.top);
        return c;
    }
    if (!Finite(box)) {
        c.everywhere = true;
        return c;
    }
    c.c0 = Column(box.left);
    c.c1 = Column(std::max(box.left, box.right - cell_));
    c.r0 = Row(box.top);
    c.r1 = Row(std::max(box.top, box.bottom - cell_));
    if (std::int64_t(c.c1 - c.c0 + 1) * (c.r1 - c.r0 + 1) > kMostCellsPerSprite) c = Cells{0, 0, -1, -1, true};
    return c;
}

void Grid::Place(std::int32_t slot) {
    const Cells& c = entries_[std::size_t(slot)].cells;
    if (c.everywhere) {
        everywhere_.push_back(slot);
        return;
    }
    for (std::int32_t r = c.r0; r <= c.r1; ++r)
        for (std::int32_t col = c.c0; col <= c.c1; ++col) Cell(col, r).push_back(slot);
}

void Grid::Drop(std::vector<std::int32_t>& cell, std::int32_t slot) {
    auto it = std::find(cell.begin(), cell.end(), slot);
    if (it == cell.end()) return;
    *it = cell.back();
    cell.pop_back();
}

void Grid::Unplace(std::int32_t slot) {
    const Cells& c = entries_[std::size_t(slot)].cells;
    if (c.everywhere) {
        Drop(everywhere_, slot);
        return;
    }
    for (std::int32_t r = c.r0; r <= c.r1; ++r)
        for (std::int32_t col = c.c0; col <= c.c1; ++col) Drop(Cell(col, r), slot);
}

void Grid::Rebuild() {
    entries_.clear();
    met_.clear();
    marked_.clear();
    everywhere_.clear();
    extents_.assign(ActorTableSize, ActorExtent{});
    for (int n = 0; n < Sprite::DisplayListCount; ++n) {
        List* list = LevelDisplayList(n);
        lists_[n] = {list, list ? list->Count() : 0, list ? list->Head() : nullptr, list ? list->Changes() : 0};
        if (!list) continue;
        for (node* p = list->Head(); !p->EOList(); p = p->Next()) {
            Sprite* s = static_cast<Sprite*>(p);
            s->broadPhaseSlot = std::int32_t(entries_.size());
            entries_.push_back({s, 0, 0, {}, false});
            met_.push_back({0, 0, -1, -1, s, n, 0, 0});
        }
    }
    // The cell: about the common size of a sprite, and no more cells than
    // kMostCells over the area the sprites stand in.
    std::vector<Box> boxes;
    boxes.reserve(entries_.size());
    std::vector<double> sizes;
    Box area{0, 0, 0, 0};
    for (std::size_t slot = 0; slot < entries_.size(); ++slot) {
        boxes.push_back(BoxOf(std::int32_t(slot)));
        const Box& b = boxes.back();
        if (!(b.right >= b.left) || !(b.bottom >= b.top) || !Finite(b)) continue;
        area = sizes.empty() ? b
                             : Box{std::min(area.left, b.left), std::min(area.top, b.top),
                                   std::max(area.right, b.right), std::max(area.bottom, b.bottom)};
        sizes.push_back(std::max(b.right - b.left, b.bottom - b.top));
    }
    cell_ = kSmallestCell;
    if (!sizes.empty()) {
        std::nth_element(sizes.begin(), sizes.begin() + std::ptrdiff_t(sizes.size() / 2), sizes.end());
        cell_ = std::max(cell_, sizes[sizes.size() / 2]);
    }
    const double width = area.right - area.left, height = area.bottom - area.top;
    while ((std::int64_t(width / cell_) + 1) * (std::int64_t(height / cell_) + 1) > kMostCells) cell_ *= 2;
    originX_ = area.left;
    originY_ = area.top;
    perCell_ = 1.0 / cell_;
    columns_ = std::int32_t(width / cell_) + 1;
    rows_ = std::int32_t(height / cell_) + 1;
    cells_.resize(std::size_t(columns_) * std::size_t(rows_));
    for (auto& c : cells_) c.clear();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Record(std::int32_t(i), boxes[i], CellsOf(boxes[i]));
        Place(std::int32_t(i));
        CheckPlaced(std::int32_t(i));
    }
    valid_ = true;
}

// A sprite that moved a little keeps most of its cells: only those it left
// and those it entered change.
void Grid::Replace(std::int32_t slot) {
    const Box box = BoxOf(slot);
    const Cells now = CellsOf(box);
    const Cells was = entries_[std::size_t(slot)].cells;
    Record(slot, box, now);
    if (now == was) return;
    if (was.everywhere || now.everywhere) {
        Unplace(slot);
        Place(slot);
        return;
    }
    for (std::int32_t r = was.r0; r <= was.r1; ++r)
        for (std::int32_t col = was.c0; col <= was.c1; ++col)
            if (!Covers(now, col, r)) Drop(Cell(col, r), slot);
    for (std::int32_t r = now.r0; r <= now.r1; ++r)
        for (std::int32_t col = now.c0; col <= now.c1; ++col)
            if (!Covers(was, col, r)) Cell(col, r).push_back(slot);
}

[[gnu::always_inline]] inline void Grid::Record(std::int32_t slot, const Box& box, const Cells& cells) {
    constexpr float unbounded = std::numeric_limits<float>::infinity();
    entries_[std::size_t(slot)].cells = cells;
    // Rounded outwards, the box lets through every sprite the exact one does.
    const auto down = [](double v) {
        const float f = float(v);
        return double(f) > v ? std::nextafter(f, -unbounded) : f;
    };
    const auto up = [](double v) {
        const float f = float(v);
        return double(f) < v ? std::nextafter(f, unbounded) : f;
    };
    Met& m = met_[std::size_t(slot)];
    m.column = std::uint16_t(cells.c0);
    m.row = std::uint16_t(cells.r0);
    if (cells.everywhere) {
        m.left = m.top = -unbounded;
        m.right = m.bottom = unbounded;
        return;
    }
    m.left = down(box.left + kSlack);
    m.top = down(box.top + kSlack);
    m.right = up(box.right - kSlack);
    m.bottom = up(box.bottom - kSlack);
}

// The grid's record of a sprite agrees with its cells and with the sprite:
// the entry is the sprite's own, every cell it records lists it once, and
// unless it is marked to be placed again it stands in the cells of where it
// is now (a sprite that became meetable unmarked would never be found).
void Grid::CheckPlaced([[maybe_unused]] std::int32_t slot) {
#if QEL_ASSERT_ENABLED
    const Entry& e = entries_[std::size_t(slot)];
    const Sprite& s = *e.sprite;
    QEL_ASSERT(s.broadPhaseSlot == slot);
    const auto listsOnce = [slot](const std::vector<std::int32_t>& in) {
        return std::count(in.begin(), in.end(), slot) == 1;
    };
    const Cells& c = e.cells;
    const bool placed = c.everywhere || c.c1 >= c.c0;
    if (c.everywhere) QEL_ASSERT(listsOnce(everywhere_));
    if (!c.everywhere && placed) QEL_ASSERT(c.c0 >= 0 && c.r0 >= 0 && c.c1 < columns_ && c.r1 < rows_);
    for (std::int32_t r = c.r0; !c.everywhere && r <= c.r1; ++r)
        for (std::int32_t col = c.c0; col <= c.c1; ++col) QEL_ASSERT(listsOnce(Cell(col, r)));
    if (e.marked) return;
    QEL_ASSERT(CellsOf(BoxFrom(s)) == c);
#endif
}

void Grid::TakeUpMarked() {
    for (const std::int32_t slot : marked_) {
        entries_[std::size_t(slot)].marked = false;
        Replace(slot);
        CheckPlaced(slot);
    }
    marked_.clear();
}

// Kept out of Moved, so that a sprite the grid does not list (slot -1) pays
// one test wherever it moves.
[[gnu::noinline]] void Grid::Mark(std::int32_t slot, const Sprite& sprite) {
    if (!Listed(slot, sprite)) return;
    Entry& e = entries_[std::size_t(slot)];
    if (e.marked) return;
    e.marked = true;
    marked_.push_back(slot);
}

// A sprite marked waits for the next question to be placed from what it is
// then; one not marked is placed where it stands now, once.
[[gnu::noinline]] void Grid::PlaceAgain(std::int32_t slot, const Sprite& sprite) {
    if (!Listed(slot, sprite) || entries_[std::size_t(slot)].marked) return;
    Replace(slot);
    CheckPlaced(slot);
}

bool Grid::Near(const SpriteBroadPhase::Reach& reach, std::vector<ListedSprite>& near, bool fromStep) {
    near.clear();
    const bool trust = MayTrustMarks(fromStep);
    const Box r{double(reach.left) - kSlack, double(reach.top) - kSlack, double(reach.right) + kSlack,
                double(reach.bottom) + kSlack};
    if (walkEveryPair || !LevelDisplayList(0) || !(r.right >= r.left) || !(r.bottom >= r.top) || !Finite(r)) {
        // Unrefreshed: the next question looks at every sprite.
        stepBegan_ = true;
        return false;
    }
    Refresh(trust);
    found_.clear();
    // A sprite whose box misses the reach by more than the pair test's
    // rounding is one the cells could only have let through.
    const Box seen{double(reach.left) - kRoundingMargin, double(reach.top) - kRoundingMargin,
                   double(reach.right) + kRoundingMargin, double(reach.bottom) + kRoundingMargin};
    const auto reaches = [&seen](const Met& b) {
        return !(b.right < seen.left || b.left > seen.right || b.bottom < seen.top || b.top > seen.bottom);
    };
    // A sprite meets the reach only if its cells share one with the reach
    // grown by a cell up and left (see CellsOf): there it is met in the first
    // column and row of both, once, without a record of whom the question met.
    const std::int32_t c0 = Column(r.left - cell_), c1 = Column(r.right), r0 = Row(r.top - cell_), r1 = Row(r.bottom);
    // A cell holds a few entries, and they lie anywhere in met_: the cells
    // are read first and their entries fetched some ahead across them.
    for (std::int32_t row = r0; row <= r1; ++row)
        for (std::int32_t col = c0; col <= c1; ++col) __builtin_prefetch(Cell(col, row).data());
    candidates_.clear();
    for (std::int32_t row = r0; row <= r1; ++row)
        for (std::int32_t col = c0; col <= c1; ++col)
            for (const std::int32_t slot : Cell(col, row))
                candidates_.push_back({slot, std::uint16_t(col), std::uint16_t(row)});
    constexpr std::size_t ahead = 8;
    for (std::size_t k = 0; k < candidates_.size(); ++k) {
        if (k + ahead < candidates_.size()) __builtin_prefetch(&met_[std::size_t(candidates_[k + ahead].slot)]);
        const Candidate& c = candidates_[k];
        const Met& m = met_[std::size_t(c.slot)];
        if (reaches(m) && std::max<std::int32_t>(m.column, c0) == c.column &&
            std::max<std::int32_t>(m.row, r0) == c.row)
            found_.push_back(c.slot);
    }
    for (const std::int32_t slot : everywhere_)
        if (reaches(met_[std::size_t(slot)])) found_.push_back(slot);
    // Entries were made in walk order. A question that met many of them (a
    // level of long sprites lying across one another) reads them off in that
    // order from a bit each, which costs less than sorting them.
    const auto answer = [&](std::int32_t slot) {
        const Met& m = met_[std::size_t(slot)];
        near.push_back({m.sprite, m.list});
    };
    if (found_.size() * 8 >= entries_.size()) {
        foundBits_.assign((entries_.size() + 63) / 64, 0);
        for (const std::int32_t slot : found_) foundBits_[std::size_t(slot) / 64] |= std::uint64_t(1) << (slot % 64);
        for (std::size_t word = 0; word < foundBits_.size(); ++word)
            for (std::uint64_t bits = foundBits_[word]; bits; bits &= bits - 1)
                answer(std::int32_t(word * 64 + std::size_t(std::countr_zero(bits))));
        return true;
    }
    std::sort(found_.begin(), found_.end());
    for (const std::int32_t slot : found_) answer(slot);
    return true;
}

}  // namespace

bool SpriteBroadPhase::Near(const Reach& reach, std::vector<ListedSprite>& near, bool fromStep) {
    return TheGrid().Near(reach, near, fromStep);
}

void SpriteBroadPhase::Moved(Sprite& sprite) {
    const std::int32_t slot = sprite.broadPhaseSlot;
    if (slot >= 0) TheGrid().Mark(slot, sprite);
}

void SpriteBroadPhase::MovedNow(Sprite& sprite) {
    const std::int32_t slot = sprite.broadPhaseSlot;
    if (slot >= 0) TheGrid().PlaceAgain(slot, sprite);
}

void SpriteBroadPhase::Forget(Sprite& sprite) {
    if (sprite.broadPhaseSlot >= 0) TheGrid().Invalidate();
}

void SpriteBroadPhase::StepBegins() { TheGrid().StepBegins(); }

}  // namespace sprites
