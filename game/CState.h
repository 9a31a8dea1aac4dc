#pragma once
// The object-oriented hierarchical state machine: each state is an object of a
// class derived from ESM::CState; sub-states are filed in their parent under their
// 32-bit id (GetCRC); a state files its event handlers by event id when it is
// entered and drops them when it is left. The root of a hierarchy is the event
// receiver: an event goes to the most specific active state first, then to its
// ancestors, and the first state with a handler for its id handles it.
//
// Main thread only. Handlers may request transitions and send events.

#include <cstdint>

#include "core/ClassAllocation.h"
#include "core/MemoryLibrary.h"
#include "game/EventReceivers.h"
#include "game/IEvent.h"

namespace ESM {

class CState;

// Handles one event id for a state. Handler objects belong to their state (usually
// members of it); a state only files pointers to them.
class IEventHandler {
 public:
  // Handles the event for that state; true when it did.
  virtual bool Call(IEvent* event, CState* state) const = 0;
  // The event id it answers.
  virtual uint32_t GetEventID() const = 0;

 protected:
  ~IEventHandler() = default;
};

// A handler that calls a member function of the state class.
template <class TState>
class EventHandlerTemplate : public IEventHandler {
 public:
  using Method = bool (TState::*)(IEvent& event);

  EventHandlerTemplate(uint32_t eventId, Method method) : m_eventId(eventId), m_method(method) {}

  // `state` must be the TState the handler was filed in (CState::HandleEventOrMessage
  // passes the state whose handler map held it).
  bool Call(IEvent* event, CState* state) const override {
    if (event == nullptr || state == nullptr || m_method == nullptr) return false;
    return (static_cast<TState*>(state)->*m_method)(*event);
  }
  uint32_t GetEventID() const override { return m_eventId; }
  Method GetHandlerMethod() const { return m_method; }

 private:
  uint32_t m_eventId = 0;
  Method m_method = nullptr;
};

// A map from 32-bit id to object, sorted by id, its storage taken with VOP_alloc.
// The state machine's sub-state and handler maps.
class IdMap {
 public:
  IdMap() = default;
  ~IdMap();
  IdMap(const IdMap&) = delete;
  IdMap& operator=(const IdMap&) = delete;

  // Files value under id, replacing an existing entry. False, with a message, when
  // the map cannot grow (nothing is filed then).
  bool Set(uint32_t id, void* value);
  // The value filed under id, or null.
  void* Find(uint32_t id) const;
  // Empties the map and frees its storage.
  void Clear();
  uint32_t Size() const { return m_size; }

 private:
  struct Entry {
    uint32_t id;
    void* value;
  };
  // Index of the first entry whose id is not less than id.
  uint32_t LowerBound(uint32_t id) const;

  Entry* m_entries = nullptr;
  uint32_t m_size = 0;
  uint32_t m_capacity = 0;
};

class CState : public IEventReceiver {
 public:
  // No parent, not active, empty maps.
  CState() = default;
  // Empties the sub-state map (the sub-states are not destroyed), takes a root out of
  // the event registry and frees both maps.
  ~CState() override;
  CState(const CState&) = delete;
  CState& operator=(const CState&) = delete;

  // Names a root, initialises it (Init with no parent) and enters it.
  void Setup(const char* name);
  // Stores the parent. A state with a parent files itself in it; a root files
  // itself in the event registry. Then OnInit, where derived classes create and
  // Init their sub-states.
  void Init(CState* parent);
  // Files a sub-state under its GetCRC, replacing an existing entry.
  void RegisterSubState(CState* sub);
  // Files a handler under its GetEventID, replacing an existing entry.
  void RegisterEventHandler(IEventHandler& handler);
  // Makes this state the active leaf: files its handlers, then OnEnter.
  void Enter();

  CState* GetParent() const { return m_parent; }
  // None when the state is not active, the state itself when it is the active
  // leaf, or its active sub-state.
  CState* GetCurrent() const { return m_current; }
  const char* GetName() const { return m_name; }
  CState* GetRootState();
  // From this state when it is active, else from its root: the active leaf, or none
  // when nothing is active there.
  CState* GetMostSpecificCurrentState();
  // The sub-state filed under id, or none.
  CState* FindSubState(uint32_t id) const;
  // The handler this state has filed for the event id, or none.
  IEventHandler* FindEventHandler(uint32_t eventId) const;
  uint32_t GetNumSubStates() const { return m_subStates.Size(); }
  uint32_t GetNumEventHandlers() const { return m_eventHandlers.Size(); }

  // Moves the active leaf to the state filed under id in the nearest state of the
  // active chain that has one: the states below that owner are left, leaf first,
  // and the target is entered alone. An id that no state of the active chain owns
  // (nor the root, when nothing is active) changes nothing and is reported; the
  // result is then false.
  bool StateTransition(unsigned id);

  // Offers the event to the most specific active state, then to its ancestors; the
  // first state with a handler for the event's id handles it. False when none has.
  bool HandleEventOrMessage(IEvent& event) override;
  const char* GetStateName() const override { return nullptr; }

  virtual void OnInit() {}
  virtual void OnEnter() {}
  virtual void OnExit() {}
  // The state's id.
  virtual uint32_t GetCRC() = 0;
  // Files this state's handlers (RegisterEventHandler).
  virtual void RegisterEventHandlers() = 0;

 private:
  // Leaves this state on the way up a transition: OnExit, not active, no handlers.
  void Exit();

  CState* m_parent = nullptr;
  CState* m_current = nullptr;
  const char* m_name = nullptr;
  IdMap m_subStates;      // GetCRC -> CState*
  IdMap m_eventHandlers;  // GetEventID -> IEventHandler*
};

}  // namespace ESM
