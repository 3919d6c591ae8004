// SPDX-License-Identifier: Zlib
#include "logic/PathStateMachine.h"

#include <cmath>
#include <limits>
#include <new>

#include "display/GeometricsDrawn.h"
#include "runtime/EngineGlobals.h"
#include "sprites/Sprite.h"
#include "sprites/SpriteLevelInternal.h"
#include "world/CollisionSegment.h"
#include "world/GeometryInternal.h"

// All three matrices are n by n in row-major order, so At(i, j) is i*n + j. stationCount is set
// only once all three allocations have succeeded; until then Inside rejects every number and the
// accessors return their "none" values.
PathStateMachine::PathStateMachine(int n) {
    if (n <= 0) return;
    // The product is taken in size_t so that a large n does not overflow an int.
    const std::size_t cells = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    try {
        distance.assign(cells, -1);
        via.assign(cells, -2);
        linkWeight.assign(cells, -1.0f);
    } catch (const std::bad_alloc&) {
        // A station count no memory can hold leaves an empty machine.
        distance.clear();
        via.clear();
        linkWeight.clear();
        return;
    }
    stationCount = n;
    for (int i = 0; i < n; ++i) {
        distance[At(i, i)] = 0;
        via[At(i, i)] = -1;
        linkWeight[At(i, i)] = 0.0f;
    }
}

// Starts with no gates and a station count of 0, so the DeleteGates call inside operator= frees
// nothing.
PathStateMachine::PathStateMachine(const PathStateMachine& other) : StateMachine(), stationCount(0) { *this = other; }

PathStateMachine& PathStateMachine::operator=(const PathStateMachine& other) {
    if (this == &other) return *this;
    StateMachine::operator=(other);
    distance = other.distance;
    via = other.via;
    linkWeight = other.linkWeight;
    stations = other.stations;
    // Each machine owns its own copies of the gates. The old ones are deleted before copying, so
    // destroying one machine never frees another machine's segments.
    DeleteGates();
    gates.reserve(other.gates.size());
    for (CollisionSegment* g : other.gates) gates.push_back(new CollisionSegment(*g));
    stationCount = other.stationCount;
    return *this;
}

PathStateMachine::~PathStateMachine() { DeleteGates(); }

void PathStateMachine::DeleteGates() {
    for (CollisionSegment* g : gates) delete g;
    gates.clear();
}

float PathStateMachine::Distance(int i, int j) const {
    // A station with no position reads as (0, 0), which gives the distance to the origin.
    const Position a = GetStation(i), b = GetStation(j);
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

void PathStateMachine::AddStation(const Position& p) { stations.push_back(p); }

Position PathStateMachine::GetStation(int i) const {
    return HasStation(i) ? stations[static_cast<std::size_t>(i)] : Position{};
}

// The machine stores and owns a copy; the caller keeps its own segment.
void PathStateMachine::AddCollisionData(CollisionSegment& gate) { gates.push_back(new CollisionSegment(gate)); }

float PathStateMachine::LinkWeight(int i, int j) const { return Inside(i, j) ? linkWeight[At(i, j)] : -1.0f; }

bool PathStateMachine::LinkWeight(int i, int j, float length) {
    if (!Inside(i, j)) return false;
    linkWeight[At(i, j)] = length;
    return true;
}

std::int32_t PathStateMachine::PathDistance(int i, int j) const { return Inside(i, j) ? distance[At(i, j)] : -1; }

std::int32_t PathStateMachine::Via(int i, int j) const { return Inside(i, j) ? via[At(i, j)] : -2; }

// This is an all-pairs shortest-route pass in the Floyd-Warshall style. First, each distance is
// seeded from its link weight through TruncToInt32. A weight of exactly -1.0 marks via -2
// (unreachable); any other weight marks via -1 (direct link).
void PathStateMachine::ComputeShortestPath() {
    const int n = stationCount;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const float w = linkWeight[At(i, j)];
            distance[At(i, j)] = TruncToInt32(w);
            via[At(i, j)] = i == j ? -1 : (w == -1.0f ? -2 : -1);
        }
    constexpr std::int64_t longest = std::numeric_limits<std::int32_t>::max();
    // k is the station a route may pass through. Entries of -1 mean "no route" and are skipped.
    // Example: links 0->1 of 3 and 1->2 of 4, with no 0->2 link; at k = 1 the sum 7 fills
    // distance(0, 2), and via(0, 2) becomes 1.
    for (int k = 0; k < n; ++k)
        for (int i = 0; i < n; ++i) {
            const std::int32_t ik = distance[At(i, k)];
            if (ik == -1) continue;
            for (int j = 0; j < n; ++j) {
                const std::int32_t kj = distance[At(k, j)];
                if (kj == -1) continue;
                // Summed wide and capped, so that huge links cannot wrap round
                // to a short (or a "no path") length.
                std::int64_t sum = std::int64_t(ik) + std::int64_t(kj);
                if (sum > longest) sum = longest;
                // Negative link lengths can add up to exactly -1, for example -3 plus 2. That sum
                // is moved to -2 so it is not read as "no path".
                if (sum == -1) sum = -2;
                std::int32_t& ij = distance[At(i, j)];
                if (ij == -1 || sum < ij) {
                    ij = static_cast<std::int32_t>(sum);
                    via[At(i, j)] = k;
                }
            }
        }
}

void PathStateMachine::DisplayPath(unsigned long colour, Sprite* sprite) {
    // Without a drawing surface nothing is drawn. With no sprite, a null map is passed to the
    // world-offset helpers.
    if (pDraw == nullptr) return;
    Map* map = sprite != nullptr ? sprite->BelongToMapPtr() : nullptr;
    const float wx = sprites::MapWorldX(map), wy = sprites::MapWorldY(map);
    const int stateCount = GetNumberOfStates();
    // Each line goes from station s, through the leg state its edge leads to, to the station that
    // leg's edge reaches. Targets outside the states or the stations are skipped.
    for (int s = 0; s < stationCount && s < stateCount; ++s) {
        for (const Edge& e : States()[static_cast<std::size_t>(s)].Edges()) {
            if (e.To() < 0 || e.To() >= stateCount) continue;
            for (const Edge& f : States()[static_cast<std::size_t>(e.To())].Edges()) {
                if (f.To() < 0 || f.To() >= stationCount) continue;
                const Position a = GetStation(s), b = GetStation(f.To());
                pDraw->Line(a.x + wx, a.y + wy, b.x + wx, b.y + wy, colour);
            }
        }
    }
}
