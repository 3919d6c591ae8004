// SPDX-License-Identifier: Zlib
#include "platform/OpaqueRuns.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <type_traits>

#include "platform/PixelBytesInternal.h"

// GCC on x86-64 builds the copy loops once more for AVX2 and for AVX-512.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define QEL_WIDE_MOVES 1
#else
#define QEL_WIDE_MOVES 0
#endif

namespace qel {

namespace {

// Below this many pixels per run on average, testing every pixel against the
// key (a vectorised select) beats copying the runs one by one.
constexpr std::int64_t MinPixelsPerRun = 16;
// Forgotten runs are dropped once they outnumber the kept ones by this many.
constexpr std::size_t CompactAfter = 4096;

template <int Bytes>
std::uint32_t PixelAt(const std::uint8_t* row, std::int32_t x) {
    return LoadPixel<Bytes>(row + std::ptrdiff_t(x) * Bytes);
}

// Pieces of 32 and 64 bytes, moved whole by AVX2 and AVX-512.
template <int Move>
struct Piece;
template <>
struct Piece<32> {
    typedef std::uint8_t Type __attribute__((vector_size(32)));
};
template <>
struct Piece<64> {
    typedef std::uint8_t Type __attribute__((vector_size(64)));
};

// A sprite's runs are mostly a few cache lines at most: copied in place, in
// pieces of at most Move bytes whose last one may overlap the one before,
// without a library call (whose set-up costs as much as the copy at these
// lengths). Move is 16 on any x86-64; the wider pieces are for the copies
// built for AVX2 and AVX-512 (OpaqueRuns::Copy), where a run of 20 to 30
// pixels is two to four moves instead of eight.
template <int Move>
[[gnu::always_inline]] inline void CopySpan(std::uint8_t* dst, const std::uint8_t* src, std::size_t bytes) {
    if constexpr (Move > 16) {
        if (bytes < std::size_t(Move) || bytes > 256) return CopySpan<Move / 2>(dst, src, bytes);
        typename Piece<Move>::Type piece;
        for (std::size_t i = 0; i + Move < bytes; i += Move) {
            std::memcpy(&piece, src + i, Move);
            std::memcpy(dst + i, &piece, Move);
        }
        std::memcpy(&piece, src + bytes - Move, Move);
        std::memcpy(dst + bytes - Move, &piece, Move);
    } else if (bytes >= 16 && bytes <= 256) {
        for (std::size_t i = 0; i + 16 < bytes; i += 16) std::memcpy(dst + i, src + i, 16);
        std::memcpy(dst + bytes - 16, src + bytes - 16, 16);
    } else if (bytes >= 8 && bytes < 16) {
        std::memcpy(dst, src, 8);
        std::memcpy(dst + bytes - 8, src + bytes - 8, 8);
    } else if (bytes >= 4 && bytes < 8) {
        std::memcpy(dst, src, 4);
        std::memcpy(dst + bytes - 4, src + bytes - 4, 4);
    } else {
        std::memcpy(dst, src, bytes);
    }
}

// The widest piece this processor moves whole.
int WidestMove() {
#if QEL_WIDE_MOVES
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f")) return 64;
    if (__builtin_cpu_supports("avx2")) return 32;
#endif
    return 16;
}

// Read by every keyed copy; a test may narrow it.
int widestMove = WidestMove();

// Counted once a row, not a pixel: pictures are copied on loading threads too.
std::atomic<std::int64_t> rowsFound{0};

// Rows never overlap their source (a blit copies an overlapping source
// first), so the keyed loops may rewrite every destination pixel: a select
// instead of a conditional store, which the compiler vectorises once its cost
// model lets loops with a remainder through (the map and sprite blits of
// every frame).
#if defined(__GNUC__) && !defined(__clang__)
#define QEL_VECTORISE [[gnu::optimize("vect-cost-model=dynamic")]]
#else
#define QEL_VECTORISE
#endif

template <typename T>
QEL_VECTORISE void CopyPixels(std::uint8_t* dst, const std::uint8_t* src, std::int32_t count, int step, bool keyed,
                              T key) {
    T* __restrict d = reinterpret_cast<T*>(dst);
    const T* __restrict s = reinterpret_cast<const T*>(src);
    if (step > 0) {
        for (std::int32_t i = 0; i < count; ++i) {
            const T v = s[i];
            d[i] = v == key ? d[i] : v;
        }
    } else if (!keyed) {
        for (std::int32_t i = 0; i < count; ++i) d[i] = s[-i];
    } else {
        for (std::int32_t i = 0; i < count; ++i) {
            const T v = s[-i];
            d[i] = v == key ? d[i] : v;
        }
    }
}

void CopyPixels24(std::uint8_t* dst, const std::uint8_t* src, std::int32_t count, int step, bool keyed,
                  std::uint32_t key) {
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t* s = src + std::ptrdiff_t(i) * 3 * step;
        const std::uint32_t v = PixelAt<3>(s, 0);
        if (keyed && v == key) continue;
        std::uint8_t* d = dst + std::ptrdiff_t(i) * 3;
        d[0] = std::uint8_t(v);
        d[1] = std::uint8_t(v >> 8);
        d[2] = std::uint8_t(v >> 16);
    }
}

template <int Bytes>
void SelectRow(std::uint8_t* dst, const std::uint8_t* src, std::int32_t count, std::uint32_t key) {
    if constexpr (Bytes == 1)
        CopyPixels<std::uint8_t>(dst, src, count, 1, true, std::uint8_t(key));
    else if constexpr (Bytes == 2)
        CopyPixels<std::uint16_t>(dst, src, count, 1, true, std::uint16_t(key));
    else if constexpr (Bytes == 3)
        CopyPixels24(dst, src, count, 1, true, key);
    else
        CopyPixels<std::uint32_t>(dst, src, count, 1, true, key);
}

}  // namespace

void OpaqueRuns::CopyRow(std::uint8_t* dst, const std::uint8_t* src, std::int32_t count, int step, bool keyed,
                         std::uint32_t key, int bytes) {
    switch (bytes) {
        case 1: CopyPixels<std::uint8_t>(dst, src, count, step, keyed, std::uint8_t(key)); break;
        case 2: CopyPixels<std::uint16_t>(dst, src, count, step, keyed, std::uint16_t(key)); break;
        case 4: CopyPixels<std::uint32_t>(dst, src, count, step, keyed, key); break;
        default: CopyPixels24(dst, src, count, step, keyed, key); break;
    }
}

void OpaqueRuns::LimitMoves(int bytes) {
    const int widest = WidestMove();
    const int asked = bytes >= 64 ? 64 : bytes >= 32 ? 32 : 16;
    widestMove = bytes <= 0 ? widest : std::min(asked, widest);
}

std::int64_t OpaqueRuns::RowsFound() { return rowsFound.load(std::memory_order_relaxed); }

void OpaqueRuns::ForgetAll() {
    runs_.clear();
    garbage_ = 0;
    knownRows_ = denseRows_ = 0;
    if (++generation_ == 0) {
        // After four billion changes the oldest rows could pass for current.
        rows_.clear();
        generation_ = 1;
    }
}

void OpaqueRuns::ForgetKnownRows(std::int32_t first, std::int32_t end) {
    first = std::max(first, 0);
    end = std::min(end, std::int32_t(rows_.size()));
    for (std::int32_t y = first; y < end; ++y) {
        RowRuns& row = rows_[std::size_t(y)];
        if (row.generation != generation_ || row.count == Unknown) continue;
        --knownRows_;
        if (row.count == Dense) --denseRows_;
        if (row.count < Dense) garbage_ += row.count;
        row = RowRuns{};
    }
}

void OpaqueRuns::Compact() {
    if (garbage_ < runs_.size() / 2) return;
    std::vector<Run> kept;
    kept.reserve(runs_.size() - garbage_);
    for (RowRuns& row : rows_) {
        if (row.generation != generation_ || row.count == 0 || row.count >= Dense) continue;
        const std::uint32_t first = std::uint32_t(kept.size());
        kept.insert(kept.end(), runs_.begin() + row.first, runs_.begin() + row.first + row.count);
        row.first = first;
    }
    runs_ = std::move(kept);
    garbage_ = 0;
}

template <int Bytes>
void OpaqueRuns::FindRow(const Picture& from, std::int32_t y, RowRuns& row) {
    const std::uint8_t* pixels = from.pixels + std::ptrdiff_t(y) * from.pitch;
    const std::uint32_t key = from.key;
    const std::int32_t width = from.width;
    row.first = std::uint32_t(runs_.size());
    std::int32_t x = 0;
    while (x < width) {
        while (x < width && PixelAt<Bytes>(pixels, x) == key) ++x;
        const std::int32_t begin = x;
        while (x < width && PixelAt<Bytes>(pixels, x) != key) ++x;
        if (x > begin) runs_.push_back({std::uint16_t(begin), std::uint16_t(x)});
    }
    row.count = std::uint32_t(runs_.size() - row.first);
    ++knownRows_;
    rowsFound.fetch_add(1, std::memory_order_relaxed);
    if (std::int64_t(row.count) * MinPixelsPerRun <= width) return;
    runs_.resize(row.first);
    row.count = Dense;
    ++denseRows_;
}

// Inlined: a sprite's rows hold a run or two, and a call per row costs as
// much as copying them.
template <int Bytes, int Move>
[[gnu::always_inline]] inline void OpaqueRuns::CopyRuns(const RowRuns& row, const Run* runs, std::uint8_t* dst,
                                                        const std::uint8_t* pixels, std::int32_t left,
                                                        std::int32_t right, bool whole) {
    const Run* run = runs + row.first;
    const Run* end = run + row.count;
    if (whole) {
        for (; run != end; ++run)
            CopySpan<Move>(dst + std::ptrdiff_t(run->begin) * Bytes, pixels + std::ptrdiff_t(run->begin) * Bytes,
                           std::size_t(run->end - run->begin) * Bytes);
        return;
    }
    for (; run != end && run->begin < right; ++run) {
        const std::int32_t begin = std::max<std::int32_t>(run->begin, left);
        const std::int32_t stop = std::min<std::int32_t>(run->end, right);
        if (begin < stop)
            CopySpan<Move>(dst + std::ptrdiff_t(begin - left) * Bytes, pixels + std::ptrdiff_t(begin) * Bytes,
                           std::size_t(stop - begin) * Bytes);
    }
}

// Inlined into each build of Copy.
template <int Bytes, int Move>
[[gnu::always_inline]] inline void OpaqueRuns::CopyRows(const Picture& from, std::uint8_t* dst, std::ptrdiff_t dstPitch,
                                                        std::int32_t firstRow, std::int32_t rowStep, std::int32_t rows,
                                                        std::int32_t left, std::int32_t right) {
    const std::int32_t span = right - left;
    const bool whole = left == 0 && right == from.width;
    const std::ptrdiff_t pitch = std::ptrdiff_t(from.pitch) * rowStep;
    const std::uint8_t* pixels = from.pixels + std::ptrdiff_t(firstRow) * from.pitch;
    // The common cases, a sprite frame or a map not written since found.
    if (denseRows_ == rows_.size()) {
        for (std::int32_t i = 0; i < rows; ++i, dst += dstPitch, pixels += pitch)
            SelectRow<Bytes>(dst, pixels + std::ptrdiff_t(left) * Bytes, span, from.key);
        return;
    }
    if (knownRows_ == rows_.size() && denseRows_ == 0) {
        // Read once: the copy's byte stores could alias the vectors' own pointers.
        const RowRuns* row = rows_.data() + firstRow;
        const Run* runs = runs_.data();
        for (std::int32_t i = 0; i < rows; ++i, dst += dstPitch, pixels += pitch, row += rowStep)
            CopyRuns<Bytes, Move>(*row, runs, dst, pixels, left, right, whole);
        return;
    }
    const std::uint32_t generation = generation_;
    // Copies of the same window make its rows due together, and a copy that
    // found them all would cost many times its own area (a wide map's view,
    // every row of it in one frame): a copy finds at most as many pixels of
    // rows as it copies, one row at least, and leaves the other rows due to
    // the copies after it.
    std::int64_t findable = std::max<std::int64_t>(std::int64_t(span) * rows, from.width);
    for (std::int32_t i = 0; i < rows; ++i, dst += dstPitch, pixels += pitch) {
        const std::int32_t y = firstRow + i * rowStep;
        RowRuns& row = rows_[std::size_t(y)];
        if (row.generation != generation) row = RowRuns{generation};
        if (row.count == Unknown) {
            // A changed row is found again once copies have tested as many
            // pixels of it as finding takes: a copy costs its own area.
            const bool due = std::int64_t(row.selected) + span > from.width;
            if (!due) row.selected += std::uint32_t(span);
            if (!due || findable < from.width) {
                SelectRow<Bytes>(dst, pixels + std::ptrdiff_t(left) * Bytes, span, from.key);
                continue;
            }
            findable -= from.width;
            FindRow<Bytes>(from, y, row);
        }
        if (row.count == Dense)
            SelectRow<Bytes>(dst, pixels + std::ptrdiff_t(left) * Bytes, span, from.key);
        else
            CopyRuns<Bytes, Move>(row, runs_.data(), dst, pixels, left, right, whole);
    }
}

void OpaqueRuns::Copy(const Picture& from, std::uint8_t* dst, std::ptrdiff_t dstPitch, std::int32_t firstRow,
                      std::int32_t rowStep, std::int32_t rows, std::int32_t left, std::int32_t right) {
    if (rows_.size() != std::size_t(from.height)) {
        rows_.assign(std::size_t(from.height), RowRuns{});
        ForgetAll();
    }
    if (garbage_ >= CompactAfter) Compact();
    auto copy = [&](auto move) __attribute__((always_inline)) {
        constexpr int Move = decltype(move)::value;
        switch (from.bytes) {
            case 1: CopyRows<1, Move>(from, dst, dstPitch, firstRow, rowStep, rows, left, right); break;
            case 2: CopyRows<2, Move>(from, dst, dstPitch, firstRow, rowStep, rows, left, right); break;
            case 3: CopyRows<3, Move>(from, dst, dstPitch, firstRow, rowStep, rows, left, right); break;
            default: CopyRows<4, Move>(from, dst, dstPitch, firstRow, rowStep, rows, left, right); break;
        }
    };
#if QEL_WIDE_MOVES
    if (widestMove == 64) return [&]() __attribute__((target("avx512f"))) {
            copy(std::integral_constant<int, 64>{});
        }
    ();
    if (widestMove == 32) return [&]() __attribute__((target("avx2"))) {
            copy(std::integral_constant<int, 32>{});
        }
    ();
#endif
    copy(std::integral_constant<int, 16>{});
}

}  // namespace qel
