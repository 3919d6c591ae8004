// SPDX-License-Identifier: Zlib
#include "display/RandomDissolve.h"

#include <algorithm>
#include <limits>

#include "display/DisplayInternal.h"
#include "display/Screen.h"
#include "foundation/File.h"
#include "foundation/UserError.h"

namespace {

// Far beyond any display: a saved grid larger than this is corrupt.
constexpr std::int32_t kMaxGridSide = 1 << 14;

}  // namespace

// Each RandomDissolve the loader makes comes from CreateObject, so it is idle and its grid is
// sized to the display as the constructor finds it.
CREATE RandomDissolve::cr("RandomDissolve", RandomDissolve::CreateObject);

// Only whole blocks count: a 642 x 480 display gives 128 x 96 blocks, and its last 2 pixel columns
// are never painted. A negative display size counts as zero, which gives an empty grid; every
// dissolve then marks and paints nothing.
RandomDissolve::RandomDissolve()
    : columns(std::max(displayWidth, 0) / BlockSize),
      rows(std::max(displayHeight, 0) / BlockSize),
      grid(std::size_t(columns) * std::size_t(rows), 0) {}

RandomDissolve::~RandomDissolve() = default;

node* RandomDissolve::CreateObject() { return new RandomDissolve(); }

const char* RandomDissolve::ClassName() const { return "RandomDissolve"; }

// Cells are stored column after column, so cell (x, y) sits at x * rows + y; with 96 rows, cell
// (2, 5) is byte 197.
bool RandomDissolve::Marked(std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0 || x >= columns || y >= rows) return false;
    return grid[std::size_t(x) * std::size_t(rows) + std::size_t(y)] != 0;
}

// Only the running flag decides; a refused start leaves the running dissolve's colour, counts and
// grid as they are.
bool RandomDissolve::MayStart(const char* effect, const char* target) const {
    if (!running) return true;
    UserError::Report(target, "The effect %s can't be set because another RandomDissolve effect is running.", effect);
    return false;
}

// Counter and grid are left as they are, and Stop zeroes both. The per-frame count rounds down:
// 12288 blocks over 60 frames gives 204 a frame, 12240 in all. Marking goes on through the delay
// frames, which can cover the rest.
void RandomDissolve::Start(DissolveKind newKind, int frameCount, int delayFrames) {
    frames = frameCount;
    running = true;
    // No frames to spread over (zero or negative): every block at the first update.
    const std::int64_t blocks = std::int64_t(columns) * rows;
    blocksPerFrame = std::int32_t(frameCount > 0 ? blocks / frameCount : blocks);
    delay = delayFrames;
    kind = newKind;
}

void RandomDissolve::OneColor(unsigned long c, int frameCount, int delayFrames) {
    if (!MayStart("OneColor", "void RandomDissolve::OneColor(COLORREF,int,int)")) return;
    colour = COLORREF(c);
    Start(OneColorKind, frameCount, delayFrames);
}

void RandomDissolve::MultiColor(int frameCount, int delayFrames) {
    if (!MayStart("MultiColor", "void RandomDissolve::MultiColor(int,int)")) return;
    Start(MultiColorKind, frameCount, delayFrames);
}

void RandomDissolve::BlackAndWhite(int frameCount, int delayFrames) {
    if (!MayStart("BlackAndWhite", "void RandomDissolve::BlackAndWhite(int,int)")) return;
    Start(BlackAndWhiteKind, frameCount, delayFrames);
}

// The end test comes before the running test, so a loaded record whose counter is already past its
// end is reset, running or not. With frames 60 and delay 10, calls pass while counter is 0 to 70,
// so 71 frames are marked and painted, and the 72nd call stops the dissolve.
void RandomDissolve::Update() {
    // 64-bit sum, and a counter at its limit ends the dissolve instead of wrapping.
    if (counter > std::int64_t(frames) + delay || counter == std::numeric_limits<std::int32_t>::max()) {
        Stop();
        return;
    }
    if (!running) return;
    ++counter;
    // Without pScreen no lock is taken, but blocks are still marked, so the grid advances the same
    // way.
    if (pScreen != nullptr) pScreen->Start();
    MarkBlocks();
    Paint();
    if (pScreen != nullptr) pScreen->Stop();
}

void RandomDissolve::MarkBlocks() {
    // Draws range two past each side. A draw past the grid or on a marked cell counts as a failed
    // try, and after MarkingTries failures that block is skipped for this frame. Near the end,
    // fewer than blocksPerFrame new blocks may therefore be marked.
    const unsigned int xRange = unsigned(columns) + 2, yRange = unsigned(rows) + 2;
    for (std::int32_t block = 0; block < blocksPerFrame; ++block) {
        for (int attempt = 0; attempt < MarkingTries; ++attempt) {
            const std::int32_t x = std::int32_t(generator.Int(xRange));
            const std::int32_t y = std::int32_t(generator.Int(yRange));
            if (x >= columns || y >= rows || Cell(x, y) != 0) continue;
            Cell(x, y) = 1;
            break;
        }
    }
}

// Every marked block is repainted each frame, not only the new ones, so in the random kinds
// earlier blocks take new colours every frame.
void RandomDissolve::Paint() {
    // At 8 bits the random kinds pick palette indexes rather than RGB colours.
    const bool indexed = displayDepth == 8;
    for (std::int32_t x = 0; x < columns; ++x) {
        for (std::int32_t y = 0; y < rows; ++y) {
            if (Cell(x, y) == 0) continue;
            const int px = x * BlockSize, py = y * BlockSize;
            // The random draws happen with or without a screen, so the
            // generator's sequence does not depend on the display.
            if (kind == OneColorKind) {
                if (pScreen != nullptr) pScreen->Rect(px, py, BlockSize, BlockSize, colour);
            } else if (kind == MultiColorKind) {
                if (indexed) {
                    const auto index = static_cast<unsigned char>(generator.Int(256));
                    if (pScreen != nullptr) pScreen->PaletteRect(px, py, BlockSize, BlockSize, index);
                } else {
                    // Packed as a COLORREF, with red in the low byte.
                    const COLORREF r = generator.Int(256), g = generator.Int(256), b = generator.Int(256);
                    if (pScreen != nullptr) pScreen->Rect(px, py, BlockSize, BlockSize, r | g << 8 | b << 16);
                }
            } else if (indexed) {
                // Only index 0 or 255: at 8 bits this kind paints two palette entries and no
                // greys.
                const auto index = static_cast<unsigned char>(generator.Int(2) * 255);
                if (pScreen != nullptr) pScreen->PaletteRect(px, py, BlockSize, BlockSize, index);
            } else {
                // One random level for all three channels gives a grey; 0x80 becomes 0x808080.
                const COLORREF v = generator.Int(256);
                if (pScreen != nullptr) pScreen->Rect(px, py, BlockSize, BlockSize, v | v << 8 | v << 16);
            }
        }
    }
}

void RandomDissolve::Stop() {
    counter = 0;
    frames = 0;
    running = false;
    // The grid keeps its size; only its marks are cleared.
    std::fill(grid.begin(), grid.end(), 0);
    blocksPerFrame = 0;
    delay = 0;
    kind = Idle;
}

// Load reads the fields in this same order, so a change to one needs the same change to the other.
// The grid's byte count is not written; Load works it out as columns x rows.
void RandomDissolve::Save(File& file) {
    file.Write(columns);
    file.Write(rows);
    file.Write(blocksPerFrame);
    // One byte a cell, as the cells hold them: written in one go.
    if (!grid.empty()) file.Write(grid.data(), int(grid.size()));
    file.Write(std::uint32_t(colour));
    file.Write(counter);
    file.Write(delay);
    file.Write(frames);
    file.Write(running);
    file.Write(std::int32_t(kind));
    generator.Save(file);
}

// Everything is read into locals and taken over only when the whole record has read without error,
// so a bad or short record leaves the dissolve as it was.
void RandomDissolve::Load(File& file) {
    std::int32_t readColumns = 0, readRows = 0, readBlocks = 0;
    file.Read(readColumns);
    file.Read(readRows);
    file.Read(readBlocks);
    // The grid's size comes from the file: it must be one a display could
    // give and one the file can hold, or nothing is taken from the record.
    const bool sizeOk = readColumns >= 0 && readRows >= 0 && readColumns <= kMaxGridSide && readRows <= kMaxGridSide &&
                        std::int64_t(readColumns) * readRows <= file.BytesLeft();
    // Each side may be at most 16384 blocks, and the BytesLeft test stops a corrupt size from
    // allocating more than the file could supply. blocksPerFrame may not exceed the cell count.
    if (!sizeOk || readBlocks < 0 || readBlocks > std::int64_t(readColumns) * readRows) file.SetError();
    if (file.HasError()) return;
    std::vector<std::uint8_t> readGrid(std::size_t(readColumns) * std::size_t(readRows));
    if (!readGrid.empty()) file.Read(readGrid.data(), int(readGrid.size()));
    // Any nonzero byte becomes 1, so cells hold only 0 and 1.
    for (std::uint8_t& cell : readGrid) cell = cell != 0;
    std::uint32_t readColour = 0;
    std::int32_t readCounter = 0, readDelay = 0, readFrames = 0, readKind = 0;
    bool readRunning = false;
    file.Read(readColour);
    file.Read(readCounter);
    file.Read(readDelay);
    file.Read(readFrames);
    file.Read(readRunning);
    file.Read(readKind);
    Random readGenerator;
    readGenerator.Load(file);
    if (file.HasError()) return;
    // Columns and rows come from the record and can differ from the current display.
    columns = readColumns;
    rows = readRows;
    blocksPerFrame = readBlocks;
    grid = std::move(readGrid);
    colour = readColour;
    counter = readCounter;
    delay = readDelay;
    frames = readFrames;
    running = readRunning;
    kind = DissolveKind(readKind);
    generator = readGenerator;
}
