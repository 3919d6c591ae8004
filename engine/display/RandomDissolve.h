// SPDX-License-Identifier: Zlib
/// \file
/// The dissolve screen transition: every frame more 5 x 5-pixel blocks are
/// marked at random, and every marked block is painted (one colour, random
/// colours, or black, white and greys) straight into the back buffer.
#pragma once
#include <cstdint>
#include <vector>
#include "../QelExport.h"
#include "../foundation/Create.h"
#include "../foundation/Node.h"
#include "../foundation/Random.h"
#include "../foundation/Types.h"

/// The dissolve screen transition: blocks of the screen painted at random until it is covered. The engine makes the one
/// Effect_RandomDissolve and steps it every frame.
class QEL_API RandomDissolve : public node {
public:
    /// The transition running, if any.
    enum DissolveKind : std::int32_t { Idle = -1, OneColorKind = 0, MultiColorKind = 1, BlackAndWhiteKind = 2 };
    /// A block's side in pixels.
    static constexpr int BlockSize = 5;
    /// Random tries per block to find one not yet marked.
    static constexpr int MarkingTries = 50;

    /// The grid covers the display (displayWidth x displayHeight) as it is now.
    RandomDissolve();
    ~RandomDissolve() override;

    /// Makes an idle transition for the loader; the caller owns it.
    static node* CreateObject();
    /// Registers the class under "RandomDissolve".
    static CREATE cr;
    const char* ClassName() const override;
    void Load(File& file) override;
    void Save(File& file) override;

    /// Covers the screen in one COLORREF colour over frames, then holds for delay frames. Each start reports and does
    /// nothing while another dissolve runs.
    void OneColor(unsigned long colour, int frames, int delay);
    /// The same in random colours.
    void MultiColor(int frames, int delay);
    /// The same in black, white and greys.
    void BlackAndWhite(int frames, int delay);

    /// Marks and paints this frame's blocks; the engine calls it.
    void Update();
    /// True while a transition runs.
    bool IsRunning() const { return running; }
    /// Ends the transition at once.
    void Stop();

    /// The transition running.
    DissolveKind Kind() const { return kind; }
    /// Blocks across the screen.
    std::int32_t Columns() const { return columns; }
    /// Blocks down the screen.
    std::int32_t Rows() const { return rows; }
    /// Blocks marked each frame.
    std::int32_t BlocksPerFrame() const { return blocksPerFrame; }
    /// True when the block at column x, row y is painted; false outside the grid.
    bool Marked(std::int32_t x, std::int32_t y) const;
    /// The transition's own random generator.
    Random& Generator() { return generator; }

private:
    bool MayStart(const char* effect, const char* target) const;
    void Start(DissolveKind newKind, int frameCount, int delayFrames);
    void MarkBlocks();
    void Paint();
    std::uint8_t& Cell(std::int32_t x, std::int32_t y) {
        return grid[std::size_t(x) * std::size_t(rows) + std::size_t(y)];
    }

    std::int32_t columns = 0;
    std::int32_t rows = 0;
    std::int32_t blocksPerFrame = 0;
    /// Column after column, rows bytes each; 1 = marked.
    std::vector<std::uint8_t> grid;
    COLORREF colour = 0;
    std::int32_t counter = 0;
    std::int32_t delay = 0;
    std::int32_t frames = 0;
    bool running = false;
    DissolveKind kind = Idle;
    Random generator;
};
