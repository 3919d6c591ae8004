// SPDX-License-Identifier: Zlib
#include "logic/PathStateMachineTraverser.h"

#include <cmath>
#include <new>

#include "foundation/Create.h"
#include "foundation/File.h"
#include "foundation/ClassPool.h"
#include "foundation/UserError.h"
#include "input/Keyboard.h"
#include "logic/LogicTables.h"
#include "logic/PathStateMachine.h"
#include "runtime/EngineGlobals.h"
#include "sprites/Sprite.h"

namespace {

// Marks an edge or state that has no key. The conditions then fall back to the edge's
// unconditional flag.
constexpr unsigned char NoKey = 0xFF;
// The distance a leg's end counts as when it is missing or cannot reach the target.
constexpr std::int32_t FarAway = 100000;

MemoryPool& pathPoolAtStart = ClassPool<PathStateMachineTraverser>::Pool();

// Save and Load refer to machines by their index in PSMArray. An index outside maxPSMIndex, or no
// array at all, gives null.
PathStateMachine* PathMachineOfNumber(std::int32_t number) {
    if (PSMArray == nullptr || !WithinBound(number, maxPSMIndex)) return nullptr;
    return &PSMArray[number];
}

// Searches the array by address. It returns -1 for a machine that is not in the array, which
// PathMachineOfNumber turns back into null when loading.
std::int32_t NumberOfPathMachine(const StateMachine* m) {
    if (m == nullptr || PSMArray == nullptr) return -1;
    for (std::int32_t i = 0; WithinBound(i, maxPSMIndex); ++i)
        if (static_cast<const StateMachine*>(&PSMArray[i]) == m) return i;
    return -1;
}

// A stored count fits when the file still holds that many entries.
bool CountFits(File& file, std::int32_t count, long entryBytes) {
    // Rejects a count from a damaged record before the read loop runs. Example: with 40 bytes left
    // and 4-byte entries, a count of 11 fails.
    return count >= 0 && static_cast<long>(count) <= file.BytesLeft() / entryBytes;
}

}  // namespace

// Registers a factory under the class name. CreateObject builds a traverser without a machine,
// which Load then fills in.
CREATE PathStateMachineTraverser::cr("PathStateMachineTraverser", &PathStateMachineTraverser::CreateObject);

// Traversers come from and return to the class pool. The sized delete passes back the same size.
void* PathStateMachineTraverser::operator new(std::size_t size) {
    return ClassPool<PathStateMachineTraverser>::Alloc(size);
}

void PathStateMachineTraverser::operator delete(void* block, std::size_t size) {
    ClassPool<PathStateMachineTraverser>::Free(block, size);
}

node* PathStateMachineTraverser::CreateObject() { return new PathStateMachineTraverser(nullptr); }

const char* PathStateMachineTraverser::ClassName() const { return "PathStateMachineTraverser"; }

// FitToMachine sizes route and hopBits to the station count.
PathStateMachineTraverser::PathStateMachineTraverser(PathStateMachine* m) : StateMachineTraverser(m), pathMachine(m) {
    FitToMachine();
}

// The copy shares the same machine, which it does not own, but gets its own route and hop flags.
PathStateMachineTraverser::PathStateMachineTraverser(const PathStateMachineTraverser& other)
    : StateMachineTraverser(other),
      routeActive(other.routeActive),
      routeLength(other.routeLength),
      route(other.route),
      pathMachine(other.pathMachine),
      pathEnabled(other.pathEnabled),
      hopBits(other.hopBits) {}

PathStateMachineTraverser& PathStateMachineTraverser::operator=(const PathStateMachineTraverser& other) {
    if (this == &other) return *this;
    StateMachineTraverser::operator=(other);
    routeActive = other.routeActive;
    routeLength = other.routeLength;
    route = other.route;
    pathMachine = other.pathMachine;
    pathEnabled = other.pathEnabled;
    hopBits = other.hopBits;
    return *this;
}

PathStateMachineTraverser::~PathStateMachineTraverser() = default;

// While Go is running (for example, when called from a condition or an action), deletion is
// deferred: the flag makes the outermost Go delete the traverser once it returns.
void PathStateMachineTraverser::Release(PathStateMachineTraverser* t) {
    if (t == nullptr) return;
    if (t->running > 0)
        t->released = true;
    else
        delete t;
}

int PathStateMachineTraverser::StationCount() const {
    return pathMachine != nullptr ? pathMachine->NumberOfStations() : 0;
}

const State* PathStateMachineTraverser::StateAt(int n) const {
    if (machine == nullptr || n < 0 || n >= machine->GetNumberOfStates()) return nullptr;
    return &machine->States()[static_cast<std::size_t>(n)];
}

// Resizing keeps the existing entries and fills new ones with -1 and false. Without a machine,
// both lists are left as they are.
void PathStateMachineTraverser::FitToMachine() {
    if (pathMachine == nullptr) return;
    const std::size_t n = static_cast<std::size_t>(StationCount());
    route.resize(n, -1);
    hopBits.resize(n, false);
}

// A true entry means the route allows stepping onto that station next. Numbers outside the list
// read as false.
bool PathStateMachineTraverser::HopAllowed(int station) const {
    return station >= 0 && static_cast<std::size_t>(station) < hopBits.size() &&
           hopBits[static_cast<std::size_t>(station)];
}

// --- routes ---

void PathStateMachineTraverser::StopShortestPath() {
    routeActive = false;
    hopBits.assign(hopBits.size(), false);
}

void PathStateMachineTraverser::ShortestPath(unsigned int target) {
    const int n = StationCount();
    if (n == 0) return;
    // The route is cleared first, so an out-of-range target or a missing start leaves no active
    // route.
    routeActive = false;
    hopBits.assign(hopBits.size(), false);
    route.assign(route.size(), -1);
    if (target >= static_cast<unsigned int>(n)) return;
    const int to = static_cast<int>(target);
    if (IsStation(currentState)) {
        ArrangeNodes(static_cast<unsigned int>(currentState), target);
        routeActive = !route.empty() && route[0] != -1;
        return;
    }
    // The sprite is on a leg. In this loop, a ends up as the last station a direct edge leads to,
    // and b as the first station of the last leg that reaches one. Whichever has the shorter route
    // to the target becomes the start; ties go to a.
    const State* current = StateAt(currentState);
    if (current == nullptr || current->Edges().empty()) return;
    int a = -1, b = -1;
    for (const Edge& e : current->Edges()) {
        if (IsStation(e.To())) {
            a = e.To();
            continue;
        }
        const State* leg = StateAt(e.To());
        if (leg == nullptr) continue;
        for (const Edge& f : leg->Edges())
            if (IsStation(f.To())) {
                b = f.To();
                break;
            }
    }
    auto reach = [&](int from) {
        const std::int32_t d = from == -1 ? -1 : pathMachine->PathDistance(from, to);
        return d == -1 ? FarAway : d;
    };
    const int start = reach(b) < reach(a) ? b : a;
    // Neither endpoint exists, so there is nothing to route from.
    if (start == -1) return;
    ArrangeNodes(static_cast<unsigned int>(start), target);
    routeActive = !route.empty() && route[0] != -1;
}

void PathStateMachineTraverser::ArrangeNodes(unsigned int from, unsigned int to) {
    routeLength = 0;
    if (pathMachine == nullptr || route.empty()) return;
    const int i = static_cast<int>(from), j = static_cast<int>(to);
    // With no route (via -2), routeLength stays 0 and route stays all -1, so routeActive is left
    // false.
    if (!IsStation(i) || !IsStation(j) || pathMachine->Via(i, j) == -2) return;
    route[0] = i;
    routeLength = 1;
    SetShortestPathNodes(from, to);
}

// Expands the via matrix: a pair (i, j) with via k splits into (i, k) and (k, j), and via -1
// appends j. Example: via(0, 2) = 1, with 0->1 and 1->2 direct; the pops go (0, 1), which appends
// 1, then (1, 2), which appends 2, giving route 0, 1, 2.
void PathStateMachineTraverser::SetShortestPathNodes(unsigned int from, unsigned int to) {
    if (pathMachine == nullptr) return;
    // Walked with an explicit stack, its work bounded: a route lists at most
    // N stations, and via links damaged into a loop must not hang the frame.
    struct Pair {
        int i, j;
    };
    const int n = StationCount();
    if (!IsStation(static_cast<int>(from)) || !IsStation(static_cast<int>(to))) return;
    std::vector<Pair> pending{{static_cast<int>(from), static_cast<int>(to)}};
    // Allows at most 4n + 8 pops in total.
    long budget = 4L * n + 8;
    while (!pending.empty() && budget-- > 0) {
        const Pair p = pending.back();
        pending.pop_back();
        const std::int32_t v = pathMachine->Via(p.i, p.j);
        if (v == -2) continue;
        if (v == -1) {
            // routeLength < n keeps the writes inside route, which has one entry per station. A
            // pair with i equal to j appends nothing.
            if (p.j != p.i && routeLength < n) route[static_cast<std::size_t>(routeLength++)] = p.j;
            continue;
        }
        if (!IsStation(v)) continue;
        // Left half first: the right half waits below it.
        pending.push_back({v, p.j});
        pending.push_back({p.i, v});
    }
}

// The route ends at the entry before the first -1. An empty route gives false.
bool PathStateMachineTraverser::EndOfShortestPath() const {
    std::size_t m = 0;
    while (m < route.size() && route[m] != -1) ++m;
    return m > 0 && currentState == route[m - 1];
}

// Runs on station states while a route is active. It clears all hops, finds this station's
// position in the route, and allows only the next route station, and only if one of this station's
// legs leads to it.
void PathStateMachineTraverser::StationAction() {
    hopBits.assign(hopBits.size(), false);
    const int n = static_cast<int>(route.size());
    int k = 0;
    while (k < n && route[static_cast<std::size_t>(k)] != currentState) ++k;
    // If the current station is not in the route, all hops stay cleared.
    if (k == n) return;
    // This is the route's last station, so the route is complete and the hops are switched off.
    if (k + 1 == n || route[static_cast<std::size_t>(k + 1)] == -1) {
        StopShortestPath();
        return;
    }
    const int next = route[static_cast<std::size_t>(k + 1)];
    const State* here = StateAt(currentState);
    if (here == nullptr || !IsStation(next) || static_cast<std::size_t>(next) >= hopBits.size()) return;
    for (const Edge& e : here->Edges()) {
        const State* leg = StateAt(e.To());
        if (leg == nullptr) continue;
        for (const Edge& f : leg->Edges())
            if (f.To() == next) {
                hopBits[static_cast<std::size_t>(next)] = true;
                break;
            }
    }
}

// On a leg state, the result is true only when some neighbouring leg ends at the route's first
// station and no direct edge from here goes to the route's second station.
bool PathStateMachineTraverser::IntermediateCondition() const {
    const State* here = StateAt(currentState);
    if (here == nullptr) return false;
    const int first = route.empty() ? -1 : route[0];
    const int second = route.size() > 1 ? route[1] : -1;
    bool behind = false, clear = true;
    for (const Edge& e : here->Edges()) {
        if (IsStation(e.To())) {
            if (e.To() == second) clear = false;
            continue;
        }
        const State* leg = StateAt(e.To());
        if (leg == nullptr) continue;
        for (const Edge& f : leg->Edges())
            if (IsStation(f.To())) {
                if (f.To() == first) behind = true;
                break;
            }
    }
    return behind && clear;
}

// On a station, returns that station. On a leg, returns the station nearest the sprite's hot spot
// among those reached directly or through one more leg. It gives 0 with no sprite, no candidates,
// or none closer than 200000 pixels.
unsigned int PathStateMachineTraverser::NearestStationNumber(void* owner) const {
    if (StationCount() == 0) return 0;
    if (IsStation(currentState)) return static_cast<unsigned int>(currentState);
    Sprite* sprite = static_cast<Sprite*>(owner);
    const State* here = StateAt(currentState);
    if (sprite == nullptr || here == nullptr) return 0;
    const float px = sprite->LeftPosition() + sprite->HotSpotX(0);
    const float py = sprite->TopPosition() + sprite->HotSpotY(0);
    float best = 200000.0f;
    unsigned int result = 0;
    auto consider = [&](int s) {
        const Position p = pathMachine->GetStation(s);
        const float dx = p.x - px, dy = p.y - py;
        const float d = std::sqrt(dx * dx + dy * dy);
        // Strictly less, so on a tie the first station found is kept.
        if (d < best) {
            best = d;
            result = static_cast<unsigned int>(s);
        }
    };
    for (const Edge& e : here->Edges()) {
        if (IsStation(e.To())) {
            consider(e.To());
            continue;
        }
        const State* leg = StateAt(e.To());
        if (leg == nullptr) continue;
        for (const Edge& f : leg->Edges())
            if (IsStation(f.To())) consider(f.To());
    }
    return result;
}

// --- one step ---

PathStateMachineTraverser* PathStateMachineTraverser::OwnTraverser(Sprite* sprite) {
    // Edge and state helpers act on the sprite's own traverser, not on the one that called them.
    return sprite != nullptr ? sprite->traverser : nullptr;
}

bool PathStateMachineTraverser::KeyHeld(Sprite* sprite, unsigned char key) {
    // A network player's keys come from the sprite's own key states. Otherwise the global keyboard
    // is read, and the result is false when there is none.
    if (sprite->networkPlayer) return sprite->keys[key].pressed != 0;
    return pKeyboard != nullptr && pKeyboard->IsPressed(key);
}

bool PathStateMachineTraverser::EdgeReachedStation(Sprite* sprite, int station, unsigned int tolerance) {
    PathStateMachineTraverser* own = OwnTraverser(sprite);
    if (own == nullptr || own->pathMachine == nullptr || !own->pathMachine->HasStation(station)) return false;
    const Position p = own->pathMachine->GetStation(station);
    const float dx = p.x - (sprite->MapPositionX() + sprite->HotSpotX(0));
    const float dy = p.y - (sprite->MapPositionY() + sprite->HotSpotY(0));
    // Adding half the speed to the tolerance makes the window at least one frame's step wide.
    // Example: tolerance 2 at speed 6 fires within 5 pixels.
    return std::sqrt(dx * dx + dy * dy) < float(tolerance) + sprite->Speed() * 0.5f;
}

bool PathStateMachineTraverser::EdgeKeyOrRouteCondition(Sprite* sprite, int station, unsigned char key,
                                                        bool unconditional) {
    PathStateMachineTraverser* own = OwnTraverser(sprite);
    // An active route overrides keys: only an edge toward the allowed hop station fires.
    if (own != nullptr && own->routeActive) return own->HopAllowed(station);
    if (key == NoKey) return unconditional;
    return KeyHeld(sprite, key);
}

bool PathStateMachineTraverser::EdgeIntermediateCondition(Sprite* sprite, unsigned char key, bool unconditional) {
    PathStateMachineTraverser* own = OwnTraverser(sprite);
    if (own != nullptr && own->routeActive) return own->IntermediateCondition();
    if (key == NoKey) return unconditional;
    return KeyHeld(sprite, key);
}

void PathStateMachineTraverser::StationStateAction(int entering, Sprite* sprite, bool stop) {
    PathStateMachineTraverser* own = OwnTraverser(sprite);
    if (own != nullptr && own->routeActive) own->StationAction();
    // Only the first frame of a normal entry stops the sprite. An entering value of 2 does not.
    if (entering == 1 && stop) sprite->VectorDirection(0, 0, 0);
}

void PathStateMachineTraverser::IntermediateStateAction(Sprite* sprite, int station, unsigned char key,
                                                        unsigned int smooth, bool stop) {
    PathStateMachineTraverser* own = OwnTraverser(sprite);
    if (own != nullptr && own->pathMachine != nullptr && own->pathMachine->HasStation(station)) {
        const Position p = own->pathMachine->GetStation(station);
        // Steers toward the target station every frame, with the state's smoothing value.
        sprite->VectorDirection(p.x - (sprite->MapPositionX() + sprite->HotSpotX(0)),
                                p.y - (sprite->MapPositionY() + sprite->HotSpotY(0)), smooth);
    }
    const bool routed = own != nullptr && own->routeActive;
    // Without a route, releasing the state's key stops the sprite when the state asks for it.
    if (stop && !routed && key != NoKey && !KeyHeld(sprite, key)) sprite->VectorDirection(0, 0, 0);
}

bool PathStateMachineTraverser::EdgeFires(int state, std::size_t edge, Sprite* sprite) {
    // Reached by index every time: a condition may change this traverser.
    const State* s = StateAt(state);
    if (s == nullptr || edge >= s->Edges().size()) return false;
    // The edge is copied before its condition runs, so nothing read below goes through a reference
    // into the state's edge list.
    const Edge e = s->Edges()[edge];
    bool fires = false;
    // -1 is a plain edge, using its own condition or else its unconditional flag. 0 fires on
    // reaching the target station, 1 on a key or route hop toward Station(), and 2 on the
    // intermediate test.
    switch (e.PathKind()) {
        case -1: fires = e.Condition() != nullptr ? e.Condition()(sprite) : e.Unconditional(); break;
        case 0: fires = sprite != nullptr && EdgeReachedStation(sprite, e.To(), e.Tolerance()); break;
        case 1:
            fires = sprite != nullptr && EdgeKeyOrRouteCondition(sprite, e.Station(), e.Key(), e.Unconditional());
            break;
        case 2: fires = sprite != nullptr && EdgeIntermediateCondition(sprite, e.Key(), e.Unconditional()); break;
        default: break;
    }
    if (!fires) return false;
    if (StateAt(e.To()) != nullptr) return true;
    // A firing edge whose target state does not exist is reported and does not fire. The report
    // names Go, which is where the step began.
    UserError::Report("void PathStateMachineTraverser::Go(void *)", "State number %d not found.", e.To());
    return false;
}

void PathStateMachineTraverser::RunAction(Sprite* sprite) {
    const State* s = StateAt(currentState);
    if (s == nullptr) return;
    switch (s->PathKind()) {
        case -1:
            if (s->Action() != nullptr) s->Action()(entering, sprite);
            break;
        case 0:
            if (sprite != nullptr) StationStateAction(entering, sprite, s->Stop());
            break;
        case 1:
            if (sprite != nullptr) IntermediateStateAction(sprite, s->TargetStation(), s->Key(), s->Speed(), s->Stop());
            break;
        default: break;
    }
}

// One step per call: the first firing edge in list order moves the traverser, then the current
// state's action runs. While reset is pending, the edge scan is skipped once and the state's
// action runs with the entering value already set.
void PathStateMachineTraverser::Go(void* owner) {
    if (StateAt(currentState) == nullptr) return;
    Sprite* sprite = static_cast<Sprite*>(owner);
    ++running;
    if (!reset) {
        const int scanned = currentState;
        const State* s = StateAt(scanned);
        const std::size_t edgeCount = s != nullptr ? s->Edges().size() : 0;
        for (std::size_t i = 0; i < edgeCount && !released; ++i) {
            if (!EdgeFires(scanned, i, sprite)) continue;
            // The state is read again after the condition runs. If the edge is gone, the step ends
            // without moving.
            const State* again = StateAt(scanned);
            if (again == nullptr || i >= again->Edges().size()) break;
            const Edge& fired = again->Edges()[i];
            currentState = fired.To();
            entering = fired.EnteringTwo() ? 2 : 1;
            break;
        }
    } else {
        reset = false;
    }
    // A traverser released during a condition skips its action.
    if (!released) RunAction(sprite);
    // The entering value lasts only for the frame in which a state is entered. A pending reset
    // keeps it for the next call.
    if (!reset) entering = 0;
    if (--running == 0 && released) delete this;
}

// --- the saved record ---

void PathStateMachineTraverser::Save(File& file) {
    // The field order here must match Load exactly. Machines are written as array numbers, or -1
    // for none.
    file.Write(NumberOfPathMachine(machine));
    file.Write(currentState);
    file.Write(entering);
    file.Write(reset);
    file.Write(routeActive);
    file.Write(routeLength);
    file.Write(static_cast<std::int32_t>(route.size()));
    for (std::int32_t r : route) file.Write(r);
    file.Write(static_cast<std::int32_t>(hopBits.size()));
    for (bool b : hopBits) file.Write(b);
    file.Write(NumberOfPathMachine(pathMachine));
    file.Write(pathEnabled);
}

// Damaged counts set the file error and leave the lists empty. The machine is resolved from its
// array number, the lists are fitted to its station count, and out-of-range stations, route
// lengths and states are pulled back into range.
void PathStateMachineTraverser::Load(File& file) {
    route.clear();
    hopBits.clear();
    std::int32_t number = -1, pathNumber = -1, count = 0;
    file.Read(number);
    file.Read(currentState);
    file.Read(entering);
    file.Read(reset);
    file.Read(routeActive);
    file.Read(routeLength);
    file.Read(count);
    if (!CountFits(file, count, 4)) {
        file.SetError();
        count = 0;
    }
    for (std::int32_t i = 0; i < count && !file.HasError(); ++i) {
        std::int32_t r = -1;
        file.Read(r);
        route.push_back(r);
    }
    count = 0;
    file.Read(count);
    if (!CountFits(file, count, 1)) {
        file.SetError();
        count = 0;
    }
    for (std::int32_t i = 0; i < count && !file.HasError(); ++i) {
        bool b = false;
        file.Read(b);
        hopBits.push_back(b);
    }
    file.Read(pathNumber);
    file.Read(pathEnabled);
    // The state steps and the route must read one machine.
    if (number != pathNumber) file.SetError();
    pathMachine = PathMachineOfNumber(pathNumber);
    machine = pathMachine;
    // With no machine, currentState and entering stay as read; Go returns at once because StateAt
    // then finds nothing.
    if (pathMachine == nullptr) return;  // Go leaves a traverser without machine alone
    FitToMachine();
    // A station number outside the machine ends the route there.
    for (std::int32_t& r : route)
        if (!IsStation(r)) r = -1;
    if (routeLength < 0 || routeLength > StationCount()) routeLength = 0;
    // An unknown state restarts at the machine's starting state. The reset makes the next Go skip
    // the edges and run that state's action with entering set to 1.
    if (StateAt(currentState) == nullptr) {
        currentState = machine->GetStartingState();
        entering = 1;
        reset = true;
    }
}
