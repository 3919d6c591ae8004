// SPDX-License-Identifier: Zlib
#include "logic/StateMachineTraverser.h"

#include <cstring>
#include <new>

#include "foundation/Create.h"
#include "foundation/File.h"
#include "foundation/ClassPool.h"
#include "foundation/UserError.h"
#include "logic/LogicTables.h"
#include "logic/StateMachine.h"

namespace {

// Nesting deeper than this comes only from a machine nested in itself or from a
// damaged file; it is cut there instead of exhausting the stack.
constexpr int MaxNesting = 64;
// Nesting depth of the Go calls in progress, shared by all traversers because a child's Go runs
// inside its parent's. Load counts separately in loadDepth.
int goDepth = 0;
int loadDepth = 0;

// The pool exists before the class is registered, as the library's start-up has it.
MemoryPool& poolAtStart = ClassPool<StateMachineTraverser>::Pool();

// Turns a saved machine number back into a pointer into SMArray. A number outside the table gives
// null, and a traverser without a machine does nothing in Go.
StateMachine* MachineOfNumber(std::int32_t number) {
    if (SMArray == nullptr || !WithinBound(number, maxSMIndex)) return nullptr;
    return &SMArray[number];
}

// Linear search for the machine's index, so only machines held in SMArray keep their identity
// through Save. Any other machine is written as -1 and loads as null.
std::int32_t NumberOfMachine(const StateMachine* m) {
    if (m == nullptr || SMArray == nullptr) return -1;
    for (std::int32_t i = 0; WithinBound(i, maxSMIndex); ++i)
        if (&SMArray[i] == m) return i;
    return -1;
}

// A null machine counts as having no states.
bool IsState(const StateMachine* m, long long i) { return m != nullptr && i >= 0 && i < m->GetNumberOfStates(); }

// Counts up on construction and down on destruction, so every early return in Go or Load restores
// the count. TooDeep holds from the 65th nested call on.
struct DepthGuard {
    int& depth;
    explicit DepthGuard(int& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
    bool TooDeep() const { return depth > MaxNesting; }
};

}  // namespace

// Registers CreateObject under the class name, so the loader can make an empty traverser by name
// and then call its Load.
CREATE StateMachineTraverser::cr("StateMachineTraverser", &StateMachineTraverser::CreateObject);

void* StateMachineTraverser::operator new(std::size_t size) { return ClassPool<StateMachineTraverser>::Alloc(size); }

void StateMachineTraverser::operator delete(void* block, std::size_t size) {
    ClassPool<StateMachineTraverser>::Free(block, size);
}

// A traverser without a machine. Load sets the machine afterwards from the saved number.
node* StateMachineTraverser::CreateObject() { return new StateMachineTraverser(nullptr); }

const char* StateMachineTraverser::ClassName() const { return "StateMachineTraverser"; }

// Without a machine the state number 0 is never used, because Go returns at once.
StateMachineTraverser::StateMachineTraverser(StateMachine* m)
    : machine(m), currentState(m ? m->GetStartingState() : 0), entering(1), child(nullptr), reset(true) {}

// The members are set first, so operator= finds child null and has nothing old to delete.
StateMachineTraverser::StateMachineTraverser(const StateMachineTraverser& other)
    : node(), machine(nullptr), currentState(0), entering(1), child(nullptr), reset(true) {
    *this = other;
}

StateMachineTraverser& StateMachineTraverser::operator=(const StateMachineTraverser& other) {
    if (this == &other) return *this;
    machine = other.machine;
    currentState = other.currentState;
    entering = other.entering;
    reset = other.reset;
    // The copy is made before the old child is deleted, so assigning from an object inside this
    // traverser's own child chain still reads live data.
    StateMachineTraverser* copy = other.child ? new StateMachineTraverser(*other.child) : nullptr;
    delete child;
    child = copy;
    return *this;
}

StateMachineTraverser::~StateMachineTraverser() { delete child; }

// Setting reset makes the next Go skip the edge scan and re-enter state i, rebuilding its child.
void StateMachineTraverser::SetCurrentState(int i) {
    if (!IsState(machine, i)) {
        UserError::Report("void StateMachineTraverser::SetCurrentState(int i)", "State number %d not found.", i);
        return;
    }
    currentState = i;
    entering = 1;
    reset = true;
}

// Precondition: machine is non-null and currentState is one of its states, as Go checks before
// calling. The old child's whole chain is deleted.
void StateMachineTraverser::RestartChild() {
    delete child;
    child = nullptr;
    StateMachine* nested = machine->States()[static_cast<std::size_t>(currentState)].NestedMachine();
    if (nested != nullptr) child = new StateMachineTraverser(nested);
}

bool StateMachineTraverser::EdgeFires(int state, std::size_t edge, void* owner) {
    // Reached by index every time: a condition may change this traverser.
    const Edge& e = machine->States()[static_cast<std::size_t>(state)].Edges()[edge];
    // An edge without a condition fires on its unconditional flag alone.
    const bool fires = e.Condition() != nullptr ? e.Condition()(owner) : e.Unconditional();
    if (!fires) return false;
    const Edge& fired = machine->States()[static_cast<std::size_t>(state)].Edges()[edge];
    // An edge that leads to a missing state is reported and treated as not firing, so the scan
    // moves on to the next edge.
    if (IsState(machine, fired.To())) return true;
    UserError::Report("void StateMachineTraverser::Go(void *)", "State number %d not found.", fired.To());
    return false;
}

void StateMachineTraverser::Go(void* owner) {
    // Nothing runs for a missing machine, a machine with no states, or a current state outside the
    // machine.
    if (machine == nullptr || machine->GetNumberOfStates() == 0 || !IsState(machine, currentState)) return;
    DepthGuard depth(goDepth);
    if (depth.TooDeep()) return;

    // On a normal frame the edges are tried in the order they were added, and only the first that
    // fires is taken, so at most one edge is taken per frame.
    if (!reset) {
        const int scanned = currentState;
        const std::size_t edgeCount = machine->States()[static_cast<std::size_t>(scanned)].Edges().size();
        for (std::size_t i = 0; i < edgeCount; ++i) {
            if (!EdgeFires(scanned, i, owner)) continue;
            // A condition may have called SetCurrentState and set reset. Taking the edge overrides
            // that.
            reset = false;
            currentState = machine->States()[static_cast<std::size_t>(scanned)].Edges()[i].To();
            entering = 1;
            // The new state's nested machine starts over from its own starting state.
            RestartChild();
            break;
        }
    } else {
        // After construction or SetCurrentState, no edge is tried this frame. The state is entered
        // and its child is rebuilt.
        reset = false;
        RestartChild();
    }

    // The action sees entering 1 on its first frame in a state and 0 after that.
    StateAction action = machine->States()[static_cast<std::size_t>(currentState)].Action();
    if (action != nullptr) action(entering, owner);
    // If the action called SetCurrentState, reset is set and entering keeps the 1 for the re-entry
    // at the next Go.
    if (!reset) entering = 0;
    // The child runs after the parent's action and within the parent's depth count, so each
    // nesting level adds one.
    if (child != nullptr) child->Go(owner);
}

// Record order is machine number, state, entering, reset, child reference. Load reads the fields
// in the same order.
void StateMachineTraverser::Save(File& file) {
    file.Write(NumberOfMachine(machine));
    file.Write(currentState);
    file.Write(entering);
    file.Write(reset);
    file.Write(static_cast<node*>(child));
}

void StateMachineTraverser::Load(File& file) {
    DepthGuard depth(loadDepth);
    // The old chain is deleted first, so a load replaces it completely rather than merging with
    // it.
    delete child;
    child = nullptr;
    std::int32_t number = -1;
    file.Read(number);
    file.Read(currentState);
    file.Read(entering);
    file.Read(reset);
    machine = MachineOfNumber(number);
    // Beyond MaxNesting the child reference is not read and the file is marked in error, which
    // cuts the chain at this depth.
    if (depth.TooDeep()) {
        file.SetError();
    } else {
        child = ReadOwnedTraverser(file);
    }
    // Runs even after an error. For example, saved state 5 in a machine that now has 3 states
    // becomes the starting state.
    RepairAfterLoad();
}

StateMachineTraverser* StateMachineTraverser::ReadOwnedTraverser(File& file) {
    node* object = nullptr;
    file.Read(object);
    if (object == nullptr) return nullptr;
    // A traverser has one owner: a shared, cyclic or foreign reference is a
    // damaged file (Claim marks it so).
    if (!file.Claim(object)) return nullptr;
    // Only plain traversers are accepted as children. An object of any other class is deleted and
    // the file is marked in error.
    if (std::strcmp(object->ClassName(), "StateMachineTraverser") != 0) {
        delete object;
        file.SetError();
        return nullptr;
    }
    return static_cast<StateMachineTraverser*>(object);
}

void StateMachineTraverser::RepairAfterLoad() {
    // A null machine is left as it is. Go does nothing for it.
    if (machine == nullptr || IsState(machine, currentState)) return;
    currentState = machine->GetStartingState();
    entering = 1;
    reset = true;
}
