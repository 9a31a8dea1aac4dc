/*
 * Runs nested state machines from tables of states and transitions. HandleEventOrMessage searches
 * the current state and then its ancestors for the first transition that is legal and enabled.
 * DoTransition runs the exit callbacks, EnterState the enter callbacks down to the innermost
 * initial child, and the action comes last. The dynamic version owns its states and their
 * transition arrays, which must be created with a size before entries are filled in. These steps
 * share m_current, which has to leave a state before that state is deleted.
 */
#include "game/LeanStateMachine.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "core/Print.h"
#include "core/VOP.h"
#include "platform/arena/ConsoleAddress.h"

namespace {

// Handed to callbacks of a machine whose owner set no context.
LeanStateMachine::IContext g_noContext;

}  // namespace

// ---------------------------------------------------------------------------------
// LeanStateMachine

LeanStateMachine::~LeanStateMachine() {
  m_current = nullptr;
  m_context = nullptr;
}

LeanStateMachine::IContext& LeanStateMachine::Context() const {
  return m_context ? *m_context : g_noContext;
}

// Jumps straight to a state and down its initial children without running any callback, unlike
// DoTransition. The chain of initial children has to end in null or the descent does not finish.
void LeanStateMachine::SetState(const State* state) {
  m_current = state;
  if (state == nullptr) return;
  while (m_current->initialChild != nullptr) m_current = m_current->initialChild;
}

const char* LeanStateMachine::GetStateName() const {
  return m_current ? m_current->name : IEventReceiver::GetStateName();
}

const LeanStateMachine::State* LeanStateMachine::GetStateByHandle(const Handle& handle) {
  // A handle that names no console memory cannot be a state of ours (a stale or
  // corrupt number): no state rather than a stop.
  const void* p = reinterpret_cast<const void*>(static_cast<uintptr_t>(handle));
  if (handle == 0 || !kestrel::IsConsoleAddressable(p)) return nullptr;
  return kestrel::ToHost<const State>(handle);
}

LeanStateMachine::Handle LeanStateMachine::GetHandle(const State* state) {
  // A state record outside console memory (on the host stack, say) has no 32-bit
  // name; it gets the handle of none.
  if (state == nullptr || !kestrel::IsConsoleAddressable(state)) return 0;
  return kestrel::ToConsole(state);
}

// A target must be top-level, or a child of the current state or of one of its ancestors. With
// Walk and Run inside Move, Walk to Run is legal, but Walk to a child of Run is not, since Run is
// not above Walk. Without a current state only top-level targets pass.
bool LeanStateMachine::IsTransitionLegal(const State* from, const State* to) {
  if (to == nullptr) return false;
  if (to->parent == nullptr) return true;
  for (const State* s = from; s != nullptr; s = s->parent) {
    if (s == to->parent) return true;
  }
  return false;
}

bool LeanStateMachine::IsTransitionEnabled(const Transition& transition, const IEvent& event,
                                           IContext& context) const {
  return transition.guard == nullptr || transition.guard(context, event, transition);
}

bool LeanStateMachine::HandleEventOrMessage(IEvent& event) {
  const uint32_t id = event.GetUID();
  const State* const current = m_current;
  // Innermost state first; within a state, table order.
  for (const State* s = current; s != nullptr; s = s->parent) {
    if (s->transitions == nullptr) continue;
    // An entry with event id 0 ends the table, so an event whose id is 0 never matches. A failed
    // check skips just that entry; the search goes on through the table and then the parents.
    for (const Transition* t = s->transitions; t->eventId != 0; ++t) {
      if (t->eventId != id || t->target == nullptr) continue;
      // Measured from the innermost state even when the transition sits in a parent's table,
      // because DoTransition starts leaving from there.
      if (!IsTransitionLegal(current, t->target)) continue;
      if (!IsTransitionEnabled(*t, event, Context())) continue;
      DoTransition(*t, event);
      return true;
    }
  }
  return false;
}

void LeanStateMachine::DoTransition(const Transition& transition, const IEvent& event) {
  const State* const target = transition.target;
  const State* current = m_current;
  // A transition to the current state itself runs no exit or enter, just the action below.
  if (target != nullptr && target != current) {
    if (current == nullptr || target->parent == current) {
      // A first transition of a machine without a state only enters.
      EnterState(target, event, transition);
    } else {
      // Leave states innermost first until current is a sibling of the target (or
      // the top-level state when the target is top-level), leave that too, then
      // enter the target. The legality check guarantees the walk meets the target's
      // parent.
      while (current->parent != target->parent && current->parent != nullptr) {
        if (current->exit) current->exit(Context(), event, transition);
        current = current->parent;
        // Moved up before the next exit, so each exit callback starts with m_current at the state
        // being left. From Walk inside Move to a top-level Swim, Walk exits, m_current becomes
        // Move, Move exits, and Swim is entered.
        m_current = current;
      }
      // When the target is an ancestor of the starting state, the walk stops at the target itself,
      // which is left here and then entered again.
      if (current->exit) current->exit(Context(), event, transition);
      EnterState(target, event, transition);
    }
  }
  if (transition.action) transition.action(Context(), event, transition);
}

void LeanStateMachine::EnterState(const State* state, const IEvent& event,
                                  const Transition& transition) {
  m_current = state;
  if (state == nullptr) return;
  if (state->enter) state->enter(Context(), event, transition);
  // m_current is read afresh after each callback. An enter callback that calls SetState ends the
  // descent, as SetState has already gone to the innermost initial child, or to null.
  while (m_current != nullptr && m_current->initialChild != nullptr) {
    m_current = m_current->initialChild;
    if (m_current->enter) m_current->enter(Context(), event, transition);
  }
}

// ---------------------------------------------------------------------------------
// DynamicLeanStateMachine::State

DynamicLeanStateMachine::State::State(const char* name, const LeanStateMachine::State* parent,
                                      Callback enter, Callback exit, void* user) {
  if (name != nullptr) {
    std::strncpy(m_nameCopy, name, kNameCapacity - 1);
    m_nameCopy[kNameCapacity - 1] = '\0';
  }
  // Points into this object, so the caller's string need not outlive the call.
  this->name = m_nameCopy;
  this->parent = parent;
  this->enter = enter;
  this->exit = exit;
  this->user = user;
}

DynamicLeanStateMachine::State::~State() { FreeTransitions(); }

void DynamicLeanStateMachine::State::FreeTransitions() {
  if (m_transitionArray != nullptr) VOP_free(m_transitionArray);
  m_transitionArray = nullptr;
  transitions = nullptr;
  m_transitionCount = 0;
}

bool DynamicLeanStateMachine::State::CreateTransitionArray(uint32_t count) {
  FreeTransitions();
  // One entry more than asked, for the terminator that HandleEventOrMessage stops at, so count 0
  // still allocates one. The 64-bit sum keeps a count of 0xFFFFFFFF from wrapping to 0.
  const uint64_t bytes = (uint64_t{count} + 1) * sizeof(Transition);
  void* block = bytes <= INT32_MAX ? VOP_alloc("LeanStateMachine transitions",
                                                static_cast<int32_t>(bytes), MEMFLAG_CLASS_ALIGN)
                                   : nullptr;
  if (block == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "LeanStateMachine: state \"%s\": no memory for %u transitions\n", m_nameCopy,
                 count);
    return false;
  }
  m_transitionArray = static_cast<Transition*>(block);
  // The terminator is constructed too, and relies on a default Transition having event id 0. An
  // entry left unset would then hide those after it, so fill from index 0 without gaps.
  for (uint32_t i = 0; i <= count; ++i) new (&m_transitionArray[i]) Transition();
  m_transitionCount = count;
  transitions = m_transitionArray;
  return true;
}

bool DynamicLeanStateMachine::State::SetTransition(uint32_t index, uint32_t eventId,
                                                   const LeanStateMachine::State* target,
                                                   Callback action, void* user) {
  if (index >= m_transitionCount) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "LeanStateMachine: state \"%s\": transition %u outside its %u transitions\n",
                 m_nameCopy, index, m_transitionCount);
    return false;
  }
  Transition& t = m_transitionArray[index];
  t.eventId = eventId;
  // Refilling an entry drops any guard it had.
  t.guard = nullptr;
  t.target = target;
  t.action = action;
  t.user = user;
  return true;
}

// ---------------------------------------------------------------------------------
// DynamicLeanStateMachine

DynamicLeanStateMachine::~DynamicLeanStateMachine() { DestroyStates(); }

void DynamicLeanStateMachine::DestroyStates() {
  if (m_states == nullptr) return;
  // Nothing of the old array may stay current.
  SetState(nullptr);
  for (uint32_t i = 0; i < m_stateCount; ++i) delete m_states[i];
  VOP_free(m_states);
  m_states = nullptr;
  m_stateCount = 0;
}

bool DynamicLeanStateMachine::CreateStateArray(uint32_t count) {
  // The old states go first, so a count of 0 or a failed allocation leaves the machine with no
  // states.
  DestroyStates();
  if (count == 0) return true;
  const uint64_t bytes = uint64_t{count} * sizeof(State*);
  void* block = bytes <= INT32_MAX ? VOP_alloc("LeanStateMachine states",
                                                static_cast<int32_t>(bytes), MEMFLAG_CLASS_ALIGN)
                                   : nullptr;
  if (block == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "LeanStateMachine: no memory for %u states\n", count);
    return false;
  }
  m_states = static_cast<State**>(block);
  for (uint32_t i = 0; i < count; ++i) m_states[i] = nullptr;
  m_stateCount = count;
  return true;
}

// On success the machine owns the state and deletes it later; on false the state is untouched and
// stays with the caller.
bool DynamicLeanStateMachine::AddState(uint32_t index, State* state) {
  if (index >= m_stateCount) {
    PRINT_string(PRINT_CHANNEL_ALERT, "LeanStateMachine: state %u outside its %u states\n",
                 index, m_stateCount);
    return false;
  }
  State* old = m_states[index];
  // Adding the state that is already in the slot must not delete it.
  if (old != nullptr && old != state) {
    // A destroyed state must not stay current, nor be an ancestor of the current one.
    for (const LeanStateMachine::State* s = GetState(); s != nullptr; s = s->parent) {
      if (s == old) {
        SetState(nullptr);
        break;
      }
    }
    delete old;
  }
  m_states[index] = state;
  return true;
}

const LeanStateMachine::State* DynamicLeanStateMachine::GetStateByHandle(const Handle& handle) {
  // Handles here are slot numbers, so 0 is the first state, whereas in the base class 0 means no
  // state. An unfilled slot gives null.
  return handle < m_stateCount ? m_states[handle] : nullptr;
}

LeanStateMachine::Handle DynamicLeanStateMachine::GetHandle(const LeanStateMachine::State* state) {
  if (state == nullptr) return kNoHandle;
  for (uint32_t i = 0; i < m_stateCount; ++i) {
    if (m_states[i] == state) return i;
  }
  return kNoHandle;
}
