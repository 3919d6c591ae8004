// SPDX-License-Identifier: Zlib
// The C library's heap, tuned once at start-up for a game's order of work:
// a level's blocks are freed at each switch and the next level's are
// allocated at once, out of the memory the last level gave back.
#pragma once
#include <cstddef>

#include "../QelExport.h"

namespace qel {

// Blocks below 32 MB come from the heap, whose freed memory is kept for the
// next level instead of being unmapped and faulted in afresh, page by page.
// Safe to call more than once.
QEL_API void TuneHeap();

// Gives the heap's free pages and the kept large blocks (ByteBlock) back to
// the system. Called once the level a switch entered has run its first
// frames: the level left has freed its blocks, the new one has taken what it
// needs of them, and the rest (a large level's memory, back in a small one;
// the blocks a level's loading only needed for a while) would otherwise stay
// resident, scattered between blocks in use, until a level as large as the
// largest one played comes again. The heap's free pages stay when they are
// KeptFreeHeap or less: a saved game or a replay loaded over the running
// level is built beside it, out of them.
QEL_API void GiveBackFreeHeap();

// The free heap, in bytes, that GiveBackFreeHeap leaves resident: levels of
// up to 7,000 by 1,000 pixels and 400 sprites leave 2.8 MB or less free once
// they run.
constexpr std::size_t KeptFreeHeap = std::size_t(4) << 20;

}  // namespace qel
