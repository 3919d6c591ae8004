// SPDX-License-Identifier: Zlib
// The engine's lock order. A thread that holds ranked locks takes only a lock
// ranked above every one it holds (re-entering a recursive one it holds
// aside), so no two threads can each wait for a lock the other holds. Debug
// and sanitizer builds check every CriticalSection and RankedMutex that has a
// rank and stop on a lock taken out of order, naming both locks. What each
// lock guards: docs/ARCHITECTURE.md, "Threads and locks".
#pragma once

namespace qel::lockrank {

// Outermost first.
enum : int {
    None = 0,
    NetRequestSlot,       // NetworkRequest::slot: one worker's request at a time, held while the main thread serves it
    NetRequestRelease,    // NetworkRequest::releaseLock
    NetRequestPresenter,  // NetworkRequest::presenterLock
    SessionEnding,        // NetworkComponent's waitLock: the session's end against the end of a wait for players
    PlayerList,           // PlayerListLock (recursive): the network player data
    PeerHandle,           // NetworkComponent's peerMutex: which NetPeer is the session's
    Frames,               // NetworkComponent's frameMutex: the lockstep's frame packets and relay counts
    NetQueue,             // NetQueueLock (recursive): the current level, its sprites and their network input
    PacketQueue,          // NetworkComponent's queueMutex: the packet queue's work
    SessionLog,           // NetworkComponent's logMutex: the log's lines per second
    PeerState,            // NetPeer's mutex: its players, its own id, whether it is open
};

}  // namespace qel::lockrank
