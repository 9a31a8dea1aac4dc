#pragma once
// The table-driven hierarchical state machine of script objects, the player and
// other event-driven owners. States and transitions are plain records, usually
// static tables of the owning class; callbacks get the context object the owner
// chose. An event whose id matches a transition of the current state, or of one of
// its ancestors, moves the machine: exit callbacks innermost first, then enter
// callbacks outermost first, then the transition's action.
//
// Main thread only. Callbacks may send further events to the same machine; such an
// event is handled against the state current at that moment.
//
// DynamicLeanStateMachine builds its states and transitions at run time and names
// its states by their index.

#include <cstddef>
#include <cstdint>

#include "core/ClassAllocation.h"
#include "core/MemoryLibrary.h"
#include "game/IEvent.h"
#include "game/EventReceivers.h"

// Allocated through the front end like every event receiver.
class LeanStateMachine : public IEventReceiver {
 public:
  // What the owner hands to every callback. The machine never looks into it.
  class IContext {
   public:
    virtual ~IContext() = default;
  };

  struct Transition;

  // Enter, exit and action callbacks.
  using Callback = void (*)(IContext& context, const IEvent& event,
                            const Transition& transition);
  // Whether the transition may be taken for this event.
  using Guard = bool (*)(IContext& context, const IEvent& event,
                         const Transition& transition);

  struct State {
    const char* name = nullptr;
    const State* parent = nullptr;        // none for a top-level state
    const State* initialChild = nullptr;  // entered with this state; none for a leaf
    // Ended by a transition whose event id is 0; none when the state has none.
    const Transition* transitions = nullptr;
    Callback enter = nullptr;
    Callback exit = nullptr;
    void* user = nullptr;  // the owner's
  };

  struct Transition {
    uint32_t eventId = 0;          // 0 ends a transition array
    Guard guard = nullptr;         // none: always enabled
    const State* target = nullptr; // none: the transition is ignored
    Callback action = nullptr;
    void* user = nullptr;
  };

  // A state named by a 32-bit number. Here it is the state record's console
  // address (state tables live in the program image or in arena memory); the
  // dynamic machine uses the state's index in its array.
  using Handle = uint32_t;

  // A class's table of its states, in the order its checkpoints number them: a state
  // is stored as its place in the table (a record's address cannot be stored). The
  // place of a state, or -1 when the table does not hold it.
  template <size_t N>
  static int IndexInTable(const State* state, const State* const (&table)[N]) {
    for (size_t i = 0; i < N; ++i) {
      if (table[i] == state) return static_cast<int>(i);
    }
    return -1;
  }
  // The state at a stored place; null for a place outside the table (a damaged
  // checkpoint).
  template <size_t N>
  static const State* StateInTable(int index, const State* const (&table)[N]) {
    return index >= 0 && static_cast<size_t>(index) < N ? table[index] : nullptr;
  }

  LeanStateMachine() = default;
  ~LeanStateMachine() override;
  LeanStateMachine(const LeanStateMachine&) = delete;
  LeanStateMachine& operator=(const LeanStateMachine&) = delete;

  void SetContext(IContext& context) { m_context = &context; }
  const State* GetState() const { return m_current; }

  // None clears the state. Otherwise the state and then its initial children are
  // followed down to a leaf, which becomes current. No callback runs.
  void SetState(const State* state);

  // True when a transition was taken.
  bool HandleEventOrMessage(IEvent& event) override;
  // The current state's name; the receiver's default while there is no state.
  const char* GetStateName() const override;

  virtual const State* GetStateByHandle(const Handle& handle);
  virtual Handle GetHandle(const State* state);

  // True when `to` is top-level, or its parent is `from` or an ancestor of `from`.
  static bool IsTransitionLegal(const State* from, const State* to);
  bool IsTransitionEnabled(const Transition& transition, const IEvent& event,
                           IContext& context) const;

  // Moves from the current state to the transition's target, then runs its action.
  void DoTransition(const Transition& transition, const IEvent& event);
  // Makes the state current and enters it, then its initial children down to a leaf.
  void EnterState(const State* state, const IEvent& event, const Transition& transition);

 private:
  // The owner's context, or an empty one when the owner set none, so a callback
  // never receives a reference through a null pointer.
  IContext& Context() const;

  const State* m_current = nullptr;  // a leaf once set
  IContext* m_context = nullptr;
};

class DynamicLeanStateMachine : public LeanStateMachine {
 public:
  // A state built at run time. It owns its transition array and a copy of its name.
  class State : public LeanStateMachine::State {
   public:
    CORE_CLASS_ALLOCATION(MEMFLAG_CLASS_ALIGN)

   public:
    static constexpr int kNameCapacity = 32;  // 31 characters and the terminator

    // Copies the name (longer names are cut to 31 characters). No initial child,
    // no transitions.
    State(const char* name, const LeanStateMachine::State* parent, Callback enter,
          Callback exit, void* user);
    ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // Room for count transitions plus the terminating one, all empty (event id 0,
    // so the array ends at the first unfilled entry). Replaces an earlier array.
    // False, with a message, when the memory cannot be had; the state then has no
    // transitions.
    bool CreateTransitionArray(uint32_t count);
    // Fills transition `index` with no guard. False, with a message, for an index
    // outside the array.
    bool SetTransition(uint32_t index, uint32_t eventId, const LeanStateMachine::State* target,
                       Callback action, void* user);

    uint32_t GetTransitionCount() const { return m_transitionCount; }

   private:
    void FreeTransitions();

    uint32_t m_transitionCount = 0;
    char m_nameCopy[kNameCapacity] = {};
    Transition* m_transitionArray = nullptr;  // what `transitions` points at
  };

  // No handle names this: the result of GetHandle for a state outside the array.
  static constexpr Handle kNoHandle = 0xFFFFFFFFu;

  DynamicLeanStateMachine() = default;
  // Destroys every state of the array and the array.
  ~DynamicLeanStateMachine() override;

  // An array of count state pointers, all none. An earlier array and its states are
  // destroyed first (and the machine loses its state). False, with a message, when
  // the memory cannot be had; the machine then has no array.
  bool CreateStateArray(uint32_t count);
  // Stores a state made with new; the machine owns it from then on. A state already
  // at that index is destroyed. False, with a message, for an index outside the
  // array (the state is then still the caller's).
  bool AddState(uint32_t index, State* state);

  uint32_t GetStateCount() const { return m_stateCount; }

  // The state at that index; none for an index outside the array.
  const LeanStateMachine::State* GetStateByHandle(const Handle& handle) override;
  // The state's index; kNoHandle (-1) for a state not in the array.
  Handle GetHandle(const LeanStateMachine::State* state) override;

 private:
  void DestroyStates();

  State** m_states = nullptr;
  uint32_t m_stateCount = 0;
};
