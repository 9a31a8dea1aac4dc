/*
 * Runs a tree of state objects on top of a sorted id map. Init links the tree; the active chain
 * follows m_current from the root down and ends at the state whose m_current is itself. Events and
 * transitions both start at that leaf and climb through m_parent until a state's map holds the id.
 * Handlers are filed on entry and dropped on exit, so a state that was left answers nothing. Setup
 * on the root has to come before events and transitions.
 */
#include "game/CState.h"

#include <cstdint>

#include "core/Print.h"
#include "core/VOP.h"

namespace ESM {

// ---------------------------------------------------------------------------------
// IdMap

IdMap::~IdMap() { Clear(); }

void IdMap::Clear() {
  if (m_entries != nullptr) VOP_free(m_entries);
  m_entries = nullptr;
  m_size = 0;
  m_capacity = 0;
}

// Binary search that returns m_size when all ids are smaller, so callers must check the index
// before reading. With ids 10, 20, 30 a search for 25 gives 2, which is also where Set inserts it.
uint32_t IdMap::LowerBound(uint32_t id) const {
  uint32_t low = 0;
  uint32_t high = m_size;
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    if (m_entries[middle].id < id) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

void* IdMap::Find(uint32_t id) const {
  const uint32_t i = LowerBound(id);
  return i < m_size && m_entries[i].id == id ? m_entries[i].value : nullptr;
}

bool IdMap::Set(uint32_t id, void* value) {
  const uint32_t at = LowerBound(id);
  if (at < m_size && m_entries[at].id == id) {
    m_entries[at].value = value;
    return true;
  }
  if (m_size == m_capacity) {
    const uint32_t capacity = m_capacity == 0 ? 4 : m_capacity * 2;
    // Computed in 64 bits so that the product cannot wrap before it is compared with the int32_t
    // limit of VOP_alloc.
    const uint64_t bytes = uint64_t{capacity} * sizeof(Entry);
    auto* entries = bytes <= INT32_MAX
                        ? static_cast<Entry*>(VOP_alloc("ESM::CState map",
                                                        static_cast<int32_t>(bytes),
                                                        MEMFLAG_CLASS_ALIGN))
                        : nullptr;
    if (entries == nullptr) {
      PRINT_string(PRINT_CHANNEL_ALERT, "ESM: no memory to file id %08X\n", id);
      return false;
    }
    // The old array is freed only after the new one is filled, so a failed allocation leaves the
    // existing entries usable.
    for (uint32_t i = 0; i < m_size; ++i) entries[i] = m_entries[i];
    if (m_entries != nullptr) VOP_free(m_entries);
    m_entries = entries;
    m_capacity = capacity;
  }
  // Shifts from the end downward; going upward would overwrite entries before they were moved.
  for (uint32_t i = m_size; i > at; --i) m_entries[i] = m_entries[i - 1];
  m_entries[at] = Entry{id, value};
  ++m_size;
  return true;
}

// ---------------------------------------------------------------------------------
// CState

CState::~CState() {
  m_subStates.Clear();
  // Only roots are in the event registry, since Init files a state with a parent in that parent
  // instead.
  if (m_parent == nullptr) EventReceivers::Remove(*this);
  m_eventHandlers.Clear();
}

void CState::Setup(const char* name) {
  m_name = name;
  // Init runs first so that the sub-states created in OnInit exist by the time OnEnter may ask for
  // a transition.
  Init(nullptr);
  Enter();
}

void CState::Init(CState* parent) {
  m_parent = parent;
  if (parent != nullptr) {
    parent->RegisterSubState(this);
  } else {
    EventReceivers::Add(*this);
  }
  OnInit();
}

void CState::RegisterSubState(CState* sub) {
  if (sub == nullptr) return;
  m_subStates.Set(sub->GetCRC(), sub);
}

void CState::RegisterEventHandler(IEventHandler& handler) {
  m_eventHandlers.Set(handler.GetEventID(), &handler);
}

void CState::Enter() {
  // Set before OnEnter, so a transition requested there finds this state as the active leaf.
  m_current = this;
  RegisterEventHandlers();
  OnEnter();
}

void CState::Exit() {
  // OnExit still sees the state active with its handlers filed; both are dropped afterwards.
  OnExit();
  m_current = nullptr;
  m_eventHandlers.Clear();
}

CState* CState::GetRootState() {
  CState* s = this;
  while (s->m_parent != nullptr) s = s->m_parent;
  return s;
}

CState* CState::GetMostSpecificCurrentState() {
  // An inactive state starts from the root instead. With an inactive root the loop steps to null,
  // which is the result.
  CState* s = m_current != nullptr ? this : GetRootState();
  while (s != nullptr && s->m_current != s) s = s->m_current;
  return s;
}

CState* CState::FindSubState(uint32_t id) const {
  return static_cast<CState*>(m_subStates.Find(id));
}

IEventHandler* CState::FindEventHandler(uint32_t eventId) const {
  return static_cast<IEventHandler*>(m_eventHandlers.Find(eventId));
}

bool CState::StateTransition(unsigned id) {
  CState* owner = nullptr;
  CState* target = nullptr;
  CState* const leaf = GetMostSpecificCurrentState();
  if (leaf != nullptr) {
    // Find the owner of the id before leaving anything: an id that no state of the
    // active chain owns must not leave states and then enter none.
    for (CState* s = leaf; s != nullptr && target == nullptr; s = s->m_parent) {
      target = s->FindSubState(id);
      if (target != nullptr) owner = s;
    }
  } else {
    // Nothing active: the root's own sub-state becomes the root's current.
    owner = GetRootState();
    target = owner->FindSubState(id);
  }
  if (target == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "ESM: no state %08X to go to from \"%s\"\n", id,
                 GetRootState()->m_name ? GetRootState()->m_name : "?");
    return false;
  }
  // Leaf upward, stopping below the owner, which stays entered with its handlers.
  for (CState* s = leaf; s != nullptr && s != owner; s = s->m_parent) s->Exit();
  // Set before Enter so the chain from the root already reaches the target when its OnEnter runs.
  // If the owner was the leaf, this replaces its pointer to itself and nothing was left.
  owner->m_current = target;
  // The target is entered alone; its sub-states only by later transitions.
  target->Enter();
  return true;
}

bool CState::HandleEventOrMessage(IEvent& event) {
  const uint32_t id = event.GetUID();
  for (CState* s = GetMostSpecificCurrentState(); s != nullptr; s = s->m_parent) {
    IEventHandler* handler = s->FindEventHandler(id);
    // The handler's result is final: false does not pass the event on to the ancestors. The method
    // receives s, the state that filed the handler, as the cast in EventHandlerTemplate requires.
    if (handler != nullptr) return handler->Call(&event, s);
  }
  return false;
}

}  // namespace ESM
