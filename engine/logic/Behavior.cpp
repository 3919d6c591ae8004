// SPDX-License-Identifier: Zlib
#include "logic/Behavior.h"

#include <memory>
#include <utility>

#include "foundation/Create.h"
#include "foundation/File.h"
#include "foundation/UserError.h"
#include "logic/BnodeInternal.h"
#include "logic/LogicTables.h"
#include "logic/StateMachine.h"
#include "logic/StateMachineTraverser.h"
#include "logic/Timer.h"

// Registered together so that the entry class comes first, whatever the order
// in which the modules start.
CREATE Bnode::cr("Bnode", &Bnode::CreateObject);
CREATE Behavior::cr("Behavior", &Behavior::CreateObject);

namespace {

// The words of the reports, by kind (function, state machine, timer).
const char* const NotFound[] = {"The function %d cannot be found.", "The state machine %d cannot be found.",
                                "The timer %d cannot be found."};
// Indexed by kind like the other report tables, so the order must stay function, state machine,
// timer to match the kind values 0, 1 and 2.
const char* const AlreadyAdded[] = {"The function %d has already been added.",
                                    "The state machine %d has already been added.",
                                    "The timer %d has already been added."};
const char* const NotAdded[] = {"The function %d has not been added.", "The state machine %d has not been added.",
                                "The timer %d has not been added."};

// A table that is not there counts as empty, whatever its bound says.
std::int32_t BoundOf(int kind) {
    // A missing table answers -1, so WithinBound refuses every number even if a stale bound
    // remains: FArray null with maxFIndex 10 gives -1. Any kind other than 0 or 1 falls to the
    // timer table.
    switch (kind) {
        case Bnode::FunctionKind: return FArray ? maxFIndex : -1;
        case Bnode::StateMachineKind: return SMArray ? maxSMIndex : -1;
        default: return TMArray ? maxTMIndex : -1;
    }
}

// One slot per number 0..bound, each -1 for "not added": bound 4 gives 5 slots, and a bound of -1
// or below gives none.
std::vector<std::int32_t> EmptyMap(std::int32_t bound) {
    return std::vector<std::int32_t>(bound < 0 ? 0 : static_cast<std::size_t>(bound) + 1, -1);
}

// Every stored count is bounded by the bytes left, at 4 bytes per item at least.
bool CountFits(File& file, std::uint32_t count) {
    // Multiplied as long long so a count near 2^32 cannot wrap. A count of 1,000,000 needs
    // 4,000,000 bytes, so it fails with 3,000,000 left. An error already on the file also fails.
    return !file.HasError() && static_cast<long long>(count) * 4 <= static_cast<long long>(file.BytesLeft());
}

}  // namespace

node* Behavior::CreateObject() { return new Behavior; }

const char* Behavior::ClassName() const { return "Behavior"; }

// The maps are sized from the table bounds at this moment. If a table grows later, the extra
// numbers fall outside these maps and NumberFound refuses them.
Behavior::Behavior() { ResetToEmpty(); }

Behavior::Behavior(const Behavior& other)
    : node(), functionMap(other.functionMap), stateMachineMap(other.stateMachineMap), timerMap(other.timerMap) {
    // The maps are copied unchanged, since their positions refer to the copied entries, which keep
    // the same order. updating starts false in the copy from its member initializer.
    entries.reserve(other.entries.size());
    for (const auto& entry : other.entries) entries.push_back(std::make_unique<Bnode>(*entry));
}

Behavior::~Behavior() = default;

Behavior& Behavior::operator=(const Behavior& other) {
    // Checked first so that a callback running inside Update cannot replace the entries the loop
    // is walking.
    if (updating) {
        UserError::Report("Behavior & Behavior::operator=(const Behavior &)",
                          "Cannot assign a new value to a behavior while it is running.");
        return *this;
    }
    if (this == &other) return *this;
    // All new entries are built before the old ones are dropped, so an exception from a copy
    // leaves this list unchanged.
    std::vector<qel::Owned<Bnode>> copies;
    copies.reserve(other.entries.size());
    for (const auto& entry : other.entries) copies.push_back(std::make_unique<Bnode>(*entry));
    entries = std::move(copies);
    // The maps take other's sizes, which may differ from the current table bounds.
    functionMap = other.functionMap;
    stateMachineMap = other.stateMachineMap;
    timerMap = other.timerMap;
    return *this;
}

void Behavior::ResetToEmpty() {
    entries.clear();
    functionMap = EmptyMap(maxFIndex);
    stateMachineMap = EmptyMap(maxSMIndex);
    timerMap = EmptyMap(maxTMIndex);
}

std::vector<std::int32_t>& Behavior::MapOf(int kind) {
    switch (kind) {
        case Bnode::FunctionKind: return functionMap;
        case Bnode::StateMachineKind: return stateMachineMap;
        default: return timerMap;
    }
}

bool Behavior::NumberFound(int kind, unsigned int n, const char* target) {
    // Both tests are needed because the bound follows the current table, while the map was sized
    // earlier, by construction or by a load. With bound 9 and a map of 5 slots, 7 is refused.
    if (WithinBound(n, BoundOf(kind)) && n < MapOf(kind).size()) return true;
    UserError::Report(target, NotFound[kind], static_cast<int>(n));
    return false;
}

bool Behavior::CanAdd(int kind, unsigned int n, const char* target) {
    if (!NumberFound(kind, n, target)) return false;
    // -1 marks a free number; any other value is the position of the existing entry.
    if (MapOf(kind)[n] == -1) return true;
    UserError::Report(target, AlreadyAdded[kind], static_cast<int>(n));
    return false;
}

Bnode* Behavior::AddedEntry(int kind, unsigned int n, const char* target) {
    if (!NumberFound(kind, n, target)) return nullptr;
    const std::int32_t position = MapOf(kind)[n];
    // Relies on every slot other than -1 holding a position inside entries, which Append, Clear,
    // ResetToEmpty and DropInconsistentSlots maintain.
    if (position != -1) return entries[static_cast<std::size_t>(position)].get();
    UserError::Report(target, NotAdded[kind], static_cast<int>(n));
    return nullptr;
}

void Behavior::Append(qel::Owned<Bnode> entry, unsigned int n) {
    // The position is taken before push_back, so it is the new entry's place: with 3 entries, the
    // slot becomes 3. The entry's kind must already be set. Entries are never removed singly, so
    // positions stay valid.
    MapOf(entry->kind)[n] = static_cast<std::int32_t>(entries.size());
    entries.push_back(std::move(entry));
}

void Behavior::AddFunction(unsigned int n, bool active) {
    if (!CanAdd(Bnode::FunctionKind, n, "void Behavior::AddFunction(unsigned int,bool)")) return;
    auto entry = std::make_unique<Bnode>();
    entry->index = static_cast<std::int32_t>(n);
    entry->active = active;
    entry->kind = Bnode::FunctionKind;
    // FArray holds untyped pointers, cast back to the behaviour function type; a null slot is
    // stored and later skipped by Update.
    entry->function = reinterpret_cast<BehaviorFunction>(FArray[n]);
    Append(std::move(entry), n);
}

void Behavior::AddStateMachine(unsigned int n, bool active) {
    if (!CanAdd(Bnode::StateMachineKind, n, "void Behavior::AddStateMachine(unsigned int,bool)")) return;
    auto entry = std::make_unique<Bnode>();
    entry->index = static_cast<std::int32_t>(n);
    entry->active = active;
    entry->kind = Bnode::StateMachineKind;
    // The traverser is owned by this entry and deleted with it, while the machine it walks stays
    // in the shared table.
    entry->traverser = new StateMachineTraverser(&SMArray[n]);
    Append(std::move(entry), n);
}

void Behavior::AddTimer(unsigned int n, bool active) {
    if (!CanAdd(Bnode::TimerKind, n, "void Behavior::AddTimer(unsigned int,bool)")) return;
    auto entry = std::make_unique<Bnode>();
    entry->index = static_cast<std::int32_t>(n);
    entry->active = active;
    entry->kind = Bnode::TimerKind;
    // The table template is copied and only the copy is initialised, so TMArray[n] itself is left
    // as it was.
    entry->timer = TMArray[n];
    entry->timer.Init();
    Append(std::move(entry), n);
}

bool Behavior::IsFunctionAdded(unsigned int n) {
    // && short-circuits, so functionMap[n] is read only after n is known to lie inside the map.
    return NumberFound(Bnode::FunctionKind, n, "bool Behavior::IsFunctionAdded(unsigned int)") && functionMap[n] != -1;
}

bool Behavior::IsStateMachineAdded(unsigned int n) {
    return NumberFound(Bnode::StateMachineKind, n, "bool Behavior::IsStateMachineAdded(unsigned int)") &&
           stateMachineMap[n] != -1;
}

bool Behavior::IsTimerAdded(unsigned int n) {
    return NumberFound(Bnode::TimerKind, n, "bool Behavior::IsTimerAdded(unsigned int)") && timerMap[n] != -1;
}

void Behavior::FunctionActiveStatus(unsigned int n, bool active) {
    // After a report nothing changes; no entry is created.
    if (Bnode* e = AddedEntry(Bnode::FunctionKind, n, "void Behavior::FunctionActiveStatus(unsigned int,bool)"))
        e->active = active;
}

void Behavior::StateMachineActiveStatus(unsigned int n, bool active) {
    if (Bnode* e = AddedEntry(Bnode::StateMachineKind, n, "void Behavior::StateMachineActiveStatus(unsigned int,bool)"))
        e->active = active;
}

void Behavior::TimerActiveStatus(unsigned int n, bool active) {
    if (Bnode* e = AddedEntry(Bnode::TimerKind, n, "void Behavior::TimerActiveStatus(unsigned int,bool)"))
        e->active = active;
}

bool Behavior::FunctionActiveStatus(unsigned int n) {
    Bnode* e = AddedEntry(Bnode::FunctionKind, n, "bool Behavior::FunctionActiveStatus(unsigned int)");
    // False both for an entry switched off and for a refused number; only the report tells them
    // apart.
    return e != nullptr && e->active;
}

bool Behavior::StateMachineActiveStatus(unsigned int n) {
    Bnode* e = AddedEntry(Bnode::StateMachineKind, n, "bool Behavior::StateMachineActiveStatus(unsigned int)");
    return e != nullptr && e->active;
}

bool Behavior::TimerActiveStatus(unsigned int n) {
    Bnode* e = AddedEntry(Bnode::TimerKind, n, "bool Behavior::TimerActiveStatus(unsigned int)");
    return e != nullptr && e->active;
}

void Behavior::ResetTimer(unsigned int index, unsigned int delay, TimerMode mode) {
    if (Bnode* e = AddedEntry(Bnode::TimerKind, index,
                              "void Behavior::ResetTimer(unsigned int index, unsigned int delay, TimerMode mode)"))
        e->timer.Reset(delay, mode);
}

unsigned int Behavior::TimeRemaining(unsigned int index) {
    Bnode* e = AddedEntry(Bnode::TimerKind, index, "unsigned int Behavior::TimeRemaining(unsigned int index)");
    return e != nullptr ? e->timer.TimeRemaining() : 0;
}

void Behavior::ChangeState(unsigned int n, unsigned int state) {
    Bnode* e = AddedEntry(Bnode::StateMachineKind, n, "void Behavior::ChangeState(unsigned int,unsigned int)");
    // A state machine entry may hold a null traverser, and then the call does nothing. The state
    // number is passed on without a range check here.
    if (e != nullptr && e->traverser != nullptr) e->traverser->SetCurrentState(static_cast<int>(state));
}

int Behavior::GetCurrentState(unsigned int index) {
    Bnode* e = AddedEntry(Bnode::StateMachineKind, index, "int Behavior::GetCurrentState(unsigned int index)");
    // -1 both for a refused number and for an entry without a traverser.
    if (e == nullptr || e->traverser == nullptr) return -1;
    return e->traverser->GetCurrentState();
}

void Behavior::Clear() {
    // Refused while running, since Update walks the entries by position.
    if (updating) {
        UserError::Report("void Behavior::Clear()", "Cannot clear a behavior while it is running.");
        return;
    }
    // The maps keep their sizes and only their slots are freed, so the same numbers can be added
    // again.
    entries.clear();
    for (auto* map : {&functionMap, &stateMachineMap, &timerMap})
        for (auto& slot : *map) slot = -1;
}

void Behavior::Update(void* owner) {
    // Set for the whole pass so that operator= and Clear refuse to act during callbacks.
    updating = true;
    // The count is read afresh at every step, and each entry is reached through
    // its own stable address, so callbacks may append to this list.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Bnode* entry = entries[i].get();
        // An entry switched off during the pass is skipped if the loop has not reached it yet.
        if (!entry->active) continue;
        switch (entry->kind) {
            case Bnode::FunctionKind:
                if (entry->function != nullptr) entry->function(owner);
                break;
            case Bnode::StateMachineKind:
                if (entry->traverser != nullptr) entry->traverser->Go(owner);
                break;
            case Bnode::TimerKind: entry->timer.Tick(owner); break;
            // NoKind, or any other kind a load may produce, never runs.
            default: break;
        }
    }
    updating = false;
}

void Behavior::Save(File& file) {
    // The record is the entry count, each entry's record, then for each map in the order function,
    // state machine, timer, its size and its slots. Load reads the same order.
    file.Write(static_cast<std::uint32_t>(entries.size()));
    for (const auto& entry : entries) entry->Save(file);
    for (const auto* map : {&functionMap, &stateMachineMap, &timerMap}) {
        file.Write(static_cast<std::uint32_t>(map->size()));
        // Slots are written as raw positions, including -1. They stay correct after reloading only
        // because the entries are saved in list order.
        for (std::int32_t slot : *map) file.Write(slot);
    }
}

void Behavior::Load(File& file) {
    // Everything is emptied first, so a failure below never leaves old and new data mixed.
    // updating is cleared because a loaded list is not running.
    entries.clear();
    functionMap.clear();
    stateMachineMap.clear();
    timerMap.clear();
    updating = false;

    std::uint32_t count = 0;
    file.Read(count);
    // Checked before looping so that a damaged count cannot drive huge numbers of reads and
    // allocations. A count of 4,000,000,000 with 1,000 bytes left fails at once.
    if (!CountFits(file, count)) {
        file.SetError();
        ResetToEmpty();
        return;
    }
    // Stops at the first read error; the partial list is then discarded below.
    for (std::uint32_t i = 0; i < count && !file.HasError(); ++i) {
        auto entry = std::make_unique<Bnode>();
        entry->Load(file);
        entries.push_back(std::move(entry));
    }
    for (auto* map : {&functionMap, &stateMachineMap, &timerMap}) {
        std::uint32_t size = 0;
        file.Read(size);
        if (!CountFits(file, size)) {
            file.SetError();
            ResetToEmpty();
            return;
        }
        // Map sizes come from the file, not from the current table bounds; NumberFound checks
        // against both.
        map->resize(size);
        for (auto& slot : *map) file.Read(slot);
    }
    // Any read error discards everything and rebuilds empty maps from the current bounds.
    if (file.HasError()) {
        ResetToEmpty();
        return;
    }
    // Bad slots are cleared and the rest of the list is kept, while the file is still marked in
    // error.
    if (!DropInconsistentSlots()) file.SetError();
}

bool Behavior::DropInconsistentSlots() {
    bool consistent = true;
    // Relies on the function, state machine and timer kinds being 0, 1 and 2, in that order.
    for (int kind = Bnode::FunctionKind; kind <= Bnode::TimerKind; ++kind) {
        auto& map = MapOf(kind);
        for (std::size_t n = 0; n < map.size(); ++n) {
            const std::int32_t position = map[n];
            if (position == -1) continue;
            // A slot is kept only if its position lies inside entries and that entry has the same
            // kind and number. timerMap[3] = 5 survives only when entry 5 exists and is a timer
            // with index 3. Since number and kind must match, no two slots can lead to one entry.
            // An entry that no slot leads to stays in the list and still runs.
            const bool valid = position >= 0 && static_cast<std::size_t>(position) < entries.size() &&
                               entries[static_cast<std::size_t>(position)]->kind == kind &&
                               entries[static_cast<std::size_t>(position)]->index == static_cast<std::int64_t>(n);
            if (!valid) {
                map[n] = -1;
                consistent = false;
            }
        }
    }
    return consistent;
}
