// SPDX-License-Identifier: Zlib
#include "world/WrappingAlgorithmeInternal.h"

#include <cstring>
#include "foundation/ByteReaderInternal.h"
#include "world/GeometryInternal.h"

namespace {

// Saturating, so that a hostile loaded record keeps the arithmetic defined.
std::int32_t Width(const QelRect& r) { return RectWidth(r); }
std::int32_t Height(const QelRect& r) { return RectHeight(r); }

// Offsets reduced into [0, period).
std::int32_t Wrap(std::int64_t v, std::int32_t period) {
    // C++ % keeps the sign of v, so a negative remainder is lifted by one period: Wrap(-3, 10)
    // gives -3 % 10 = -3, then 7. Taking v as 64-bit lets callers pass a negated int32 minimum
    // without overflow; period must be above zero.
    std::int64_t m = v % period;
    if (m < 0) m += period;
    return static_cast<std::int32_t>(m);
}

// Appends little-endian int32s and single bytes at a cursor that advances with each write, so the
// order of calls in ToBytes is the record layout.
class Writer {
public:
    explicit Writer(std::uint8_t* p) : p_(p) {}
    void I32(std::int32_t v) {
        const auto u = static_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i) *p_++ = static_cast<std::uint8_t>(u >> (8 * i));
    }
    void Rect(const QelRect& r) {
        I32(r.left);
        I32(r.top);
        I32(r.right);
        I32(r.bottom);
    }
    void U8(std::uint8_t v) { *p_++ = v; }

private:
    std::uint8_t* p_;
};

// Reads the four edges in the order Writer::Rect writes them.
QelRect ReadRect(qel::ByteReader& r) {
    QelRect q;
    q.left = r.I32();
    q.top = r.I32();
    q.right = r.I32();
    q.bottom = r.I32();
    return q;
}

}  // namespace

void WrappingAlgorithme::SetUp(const QelRect& bitmap, const QelRect& window, bool fixed, std::int32_t originX,
                               std::int32_t originY, float viewportX, float viewportY) {
    fixed_ = fixed;
    setupViewX_ = TruncToInt32(viewportX);
    setupViewY_ = TruncToInt32(viewportY);
    const std::int32_t W = Width(bitmap), H = Height(bitmap);
    const std::int32_t w = Width(window), h = Height(window);
    // The case picks which rectangle moves and which gives the period. The smaller window scrolls
    // over the bitmap (1), or the bitmap scrolls inside a window at least as large (2). When only
    // one side of the window is smaller, the window scrolls over the bitmap stretched to the
    // window's size along the other side, and c_ keeps the real bitmap to clip against (3, 4).
    if (w < W && h < H) {
        case_ = 1;
        a_ = window;
        b_ = bitmap;
    } else if (w < W) {  // H <= h
        case_ = 3;
        c_ = bitmap;
        a_ = window;
        b_ = bitmap;
        b_.bottom = h;
    } else if (h < H) {  // W <= w
        case_ = 4;
        c_ = bitmap;
        a_ = window;
        b_ = bitmap;
        b_.right = w;
    } else {
        case_ = 2;
        a_ = bitmap;
        b_ = window;
    }
    widthA_ = Width(a_);
    heightA_ = Height(a_);
    widthB_ = Width(b_);
    heightB_ = Height(b_);
    originX_ = originX;
    originY_ = originY;
    // e_ keeps the unmoved rectangle, so each SetOffset places a_ afresh from it rather than
    // adding to the last offset.
    e_ = a_;
}

void WrappingAlgorithme::SetOffset(std::int32_t x, std::int32_t y, float viewportX, float viewportY) {
    // A fixed window keeps the viewport taken at set-up, so its screen position does not follow
    // later viewport changes.
    if (fixed_) {
        usedViewX_ = setupViewX_;
        usedViewY_ = setupViewY_;
    } else {
        usedViewX_ = TruncToInt32(viewportX);
        usedViewY_ = TruncToInt32(viewportY);
    }
    pieceCount_ = 0;
    // With a non-positive period Wrap could not reduce the offset, so the object is left with zero
    // pieces.
    if (widthB_ <= 0 || heightB_ <= 0) return;  // no period: nothing to draw
    std::int64_t ox = x, oy = y;
    // In case 2 the bitmap moves with the offset; in the others the window moves over the bitmap,
    // so the offset is reversed.
    if (case_ != 2) {
        ox = -ox;
        oy = -oy;
    }
    a_ = OffsetRect(e_, Wrap(ox, widthB_), Wrap(oy, heightB_));
    ComputePieces();
    Finish();
}

void WrappingAlgorithme::ComputePieces() {
    // The moving rectangle is e_ moved by an offset below the period; near the
    // int32 limits its far edges are held at the limit, so its size comes from
    // e_ and its far edges are counted beyond the limit.
    const QelRect inter = IntersectRects(a_, b_);
    scratch_ = inter;
    const QelRect local = OffsetRect(inter, -std::int64_t(a_.left), -std::int64_t(a_.top));
    // In a_'s own coordinates the intersection's far edges mark where the moving rectangle leaves
    // the base: splitX_ columns and splitY_ rows stay inside, and the rest wraps to b_'s opposite
    // side.
    splitX_ = local.right;
    splitY_ = local.bottom;
    const std::int32_t sx = splitX_, sy = splitY_;
    const std::int32_t aw = Width(e_), ah = Height(e_);
    const std::int64_t bw = Width(b_), bh = Height(b_);
    const std::int64_t ax = a_.left, ay = a_.top;
    list2_[0] = inter;
    list1_[0] = local;
    const bool outRight = b_.right < ax + aw;
    const bool outBottom = b_.bottom < ay + ah;
    // Example: b_ = {0,0,100,80}, e_ = {0,0,60,50}, offset 70,0 gives a_ = {70,0,130,50}, inter =
    // {70,0,100,50} and sx = 30. 130 passes 100 but 50 does not pass 80, so piece 1 is a_-local
    // {30,0,60,50}, moved to b_'s left edge as {0,0,30,50}.
    if (outRight && !outBottom) {
        list1_[1] = QelRect{sx, 0, aw, ah};
        list2_[1] = OffsetRect(list1_[1], ax - bw, ay);
        pieceCount_ = 2;
    } else if (outRight && outBottom) {
        // Both edges are crossed: the right strip, the corner and the bottom strip wrap to b_'s
        // left side, top-left corner and top side.
        list1_[1] = QelRect{sx, 0, aw, sy};
        list2_[1] = OffsetRect(list1_[1], ax - bw, ay);
        list1_[2] = QelRect{sx, sy, aw, ah};
        list2_[2] = OffsetRect(list1_[2], ax - bw, ay - bh);
        list1_[3] = QelRect{0, sy, sx, ah};
        list2_[3] = OffsetRect(list1_[3], ax, ay - bh);
        pieceCount_ = 4;
    } else if (outBottom) {
        list1_[1] = QelRect{0, sy, aw, ah};
        list2_[1] = OffsetRect(list1_[1], ax, ay - bh);
        pieceCount_ = 2;
    } else {
        pieceCount_ = 1;
    }
}

void WrappingAlgorithme::Finish() {
    const std::int64_t tx = std::int64_t(originX_) - usedViewX_, ty = std::int64_t(originY_) - usedViewY_;
    // Only the destination list is moved to the screen, by the window's origin less the viewport:
    // list1_ in case 1 and list2_ in case 2, matching DestinationList.
    if (case_ == 1) {
        for (std::uint32_t i = 0; i < pieceCount_; ++i) list1_[i] = OffsetRect(list1_[i], tx, ty);
        return;
    }
    if (case_ == 2) {
        for (std::uint32_t i = 0; i < pieceCount_; ++i) list2_[i] = OffsetRect(list2_[i], tx, ty);
        return;
    }
    // In cases 3 and 4 b_ reaches past the bitmap, so each source piece is clipped to c_. Its
    // destination is shrunk to the clipped size from its top left, and empty pieces are dropped.
    // Since kept never passes i, compacting in place overwrites only entries already read.
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < pieceCount_; ++i) {
        const QelRect src = IntersectRects(list2_[i], c_);
        if (RectIsEmpty(src)) continue;
        QelRect dst = list1_[i];
        dst.right = ClampToInt32(std::int64_t(dst.left) + Width(src));
        dst.bottom = ClampToInt32(std::int64_t(dst.top) + Height(src));
        list2_[kept] = src;
        list1_[kept] = OffsetRect(dst, tx, ty);
        ++kept;
    }
    pieceCount_ = kept;
}

void WrappingAlgorithme::ToBytes(std::uint8_t (&out)[kRecordSize]) const {
    // Field order must match FromBytes: 13 rectangles of 16 bytes, 12 int32s, four bytes and the
    // piece count make 264.
    std::memset(out, 0, kRecordSize);
    Writer w(out);
    w.Rect(a_);
    w.Rect(b_);
    w.Rect(c_);
    w.Rect(scratch_);
    for (const QelRect& r : list1_) w.Rect(r);
    for (const QelRect& r : list2_) w.Rect(r);
    w.Rect(e_);
    w.I32(widthA_);
    w.I32(widthB_);
    w.I32(heightA_);
    w.I32(heightB_);
    w.I32(originX_);
    w.I32(originY_);
    w.I32(splitX_);
    w.I32(splitY_);
    w.I32(usedViewX_);
    w.I32(usedViewY_);
    w.I32(setupViewX_);
    w.I32(setupViewY_);
    w.U8(fixed_ ? 1 : 0);
    w.U8(case_);
    w.U8(0);
    w.U8(0);
    w.I32(static_cast<std::int32_t>(pieceCount_));
}

bool WrappingAlgorithme::FromBytes(const std::uint8_t (&in)[kRecordSize]) {
    // Fields go into a zero-filled copy that replaces *this only after every check passes.
    WrappingAlgorithme loaded;
    qel::ByteReader r(in, sizeof in);
    loaded.a_ = ReadRect(r);
    loaded.b_ = ReadRect(r);
    loaded.c_ = ReadRect(r);
    loaded.scratch_ = ReadRect(r);
    for (QelRect& q : loaded.list1_) q = ReadRect(r);
    for (QelRect& q : loaded.list2_) q = ReadRect(r);
    loaded.e_ = ReadRect(r);
    loaded.widthA_ = r.I32();
    loaded.widthB_ = r.I32();
    loaded.heightA_ = r.I32();
    loaded.heightB_ = r.I32();
    loaded.originX_ = r.I32();
    loaded.originY_ = r.I32();
    loaded.splitX_ = r.I32();
    loaded.splitY_ = r.I32();
    loaded.usedViewX_ = r.I32();
    loaded.usedViewY_ = r.I32();
    loaded.setupViewX_ = r.I32();
    loaded.setupViewY_ = r.I32();
    loaded.fixed_ = r.U8() != 0;
    loaded.case_ = r.U8();
    r.U8();
    r.U8();
    // A negative stored count becomes a large unsigned value, which the next check rejects.
    loaded.pieceCount_ = static_cast<std::uint32_t>(r.I32());
    if (loaded.case_ < 1 || loaded.case_ > 4 || loaded.pieceCount_ > kMaxPieces) return false;
    if (loaded.widthB_ <= 0 || loaded.heightB_ <= 0) return false;
    // The stored sizes must agree with b_, so that the period SetOffset wraps by is the base
    // rectangle's real size.
    if (Width(loaded.b_) != loaded.widthB_ || Height(loaded.b_) != loaded.heightB_) return false;
    *this = loaded;
    return true;
}
