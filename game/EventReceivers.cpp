/*
 * Files receivers in one sorted array and runs messages and group walks over them. Add inserts an
 * entry per group, Remove or the destructor takes them out, and binary searches turn a group id
 * into a range of neighbours. Callbacks may change the registry during a pass: Iterate works on
 * the live array and links a Walk whose bounds each insertion and removal corrects, while
 * PostMessage calls from a copied pointer list, in which ForgetReceiver nulls the slots of
 * destroyed receivers. Both kinds of pass are chained through their below pointers, so they must
 * end in the reverse order of starting.
 */
#include "game/EventReceivers.h"

#include <cstring>

#include "core/Print.h"
#include "core/VOP.h"
#include "game/IEvent.h"
#include "game/Services.h"
#include "game/Timer.h"

uint32_t EventReceivers::s_TimeStamp = 0;
EventReceivers::EventList* EventReceivers::s_pEventList = nullptr;

namespace {

// The registry: entries sorted by group id, equal ids in the order they were added.
// One flat array keeps the walks of a delivery a plain loop over neighbours.
struct Entry {
  uint32_t group;
  IEventReceiver* receiver;
};

// A walk over registry entries [next, end) in progress. Insertions and removals
// move the bounds of every walk so that it neither skips nor revisits an entry.
struct Walk {
  uint32_t group;  // 0: the whole registry
  // Index of the next entry to visit, already past the one being visited.
  uint32_t next;
  uint32_t end;
  // The walk that was in progress when this one began; a Walk lives on the stack of Iterate.
  Walk* below;
};

struct Registry {
  Entry* entries = nullptr;
  uint32_t count = 0;
  uint32_t capacity = 0;
  Walk* walks = nullptr;
};

Registry s_receivers;

constexpr uint32_t kFirstCapacity = 64;

// First entry whose group is not below `group`.
uint32_t LowerBound(uint32_t group) {
  // With groups 0, 5, 5, 9, LowerBound(5) is 1 and UpperBound(5) is 3, the range [1, 3). For the
  // absent group 7 both give 3, an empty range, so callers need no separate test for a missing
  // group.
  uint32_t low = 0, high = s_receivers.count;
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    if (s_receivers.entries[middle].group < group) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

// First entry whose group is above `group`.
uint32_t UpperBound(uint32_t group) {
  uint32_t low = 0, high = s_receivers.count;
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    if (s_receivers.entries[middle].group <= group) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

// Doubles from 64, so needing 65 entries gives 128 and repeated adds seldom move the array. On
// failure the registry's fields are unchanged. The byte size is checked in 64 bits because it is
// passed on as an int32_t.
bool Reserve(uint32_t needed) {
  if (needed <= s_receivers.capacity) return true;
  uint32_t capacity = s_receivers.capacity == 0 ? kFirstCapacity : s_receivers.capacity;
  while (capacity < needed) capacity *= 2;
  if (static_cast<uint64_t>(capacity) * sizeof(Entry) > INT32_MAX) return false;
  void* grown = VOP_realloc("EventReceivers", s_receivers.entries,
                            static_cast<int32_t>(capacity * sizeof(Entry)), MEMFLAG_CLASS_ALIGN);
  if (grown == nullptr) return false;
  s_receivers.entries = static_cast<Entry*>(grown);
  s_receivers.capacity = capacity;
  return true;
}

// Needs room reserved beforehand and a position that keeps the groups sorted. For a walk with next
// 2 and end 4, inserting at 1 gives 3 and 5, so the same entries remain to be visited; inserting
// at 2 or 3 moves only the end, so the new entry is visited too.
void InsertAt(uint32_t position, const Entry& entry) {
  Entry* entries = s_receivers.entries;
  std::memmove(entries + position + 1, entries + position,
               (s_receivers.count - position) * sizeof(Entry));
  entries[position] = entry;
  ++s_receivers.count;
  for (Walk* walk = s_receivers.walks; walk != nullptr; walk = walk->below) {
    if (position < walk->next) ++walk->next;
    // An entry added at the end of the walked range belongs to it when it is of the
    // walked group (or the walk covers everything).
    if (position < walk->end ||
        (position == walk->end && (walk->group == 0 || walk->group == entry.group))) {
      ++walk->end;
    }
  }
}

// The entry being visited lies just below next, so erasing it pulls next back onto its successor:
// with next 3, erasing entry 2 gives next 2, where the old entry 3 now lies.
void EraseAt(uint32_t position) {
  Entry* entries = s_receivers.entries;
  std::memmove(entries + position, entries + position + 1,
               (s_receivers.count - position - 1) * sizeof(Entry));
  --s_receivers.count;
  for (Walk* walk = s_receivers.walks; walk != nullptr; walk = walk->below) {
    if (position < walk->next) --walk->next;
    if (position < walk->end) --walk->end;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------
// IEventReceiver

IEventReceiver::~IEventReceiver() {
  // Needed even after the owner has called Remove, because a receiver out of the registry may
  // still be in the slots of a delivery.
  EventReceivers::ForgetReceiver(*this);
  ESM::Timer::ForgetReceiver(*this);
}

int IEventReceiver::GetNumBroadcastGroups() const {
  BSObject* object = GetBSObject();
  if (object == nullptr || kestrel::game::g_services.scriptObjectBroadcastGroupCount == nullptr) {
    return 0;
  }
  const int count = kestrel::game::g_services.scriptObjectBroadcastGroupCount(object);
  // A negative count is treated as no groups, so Add files such a receiver under group 0.
  return count > 0 ? count : 0;
}

uint32_t IEventReceiver::GetBroadcastGroup(int index) const {
  BSObject* object = GetBSObject();
  if (object == nullptr || kestrel::game::g_services.scriptObjectBroadcastGroup == nullptr) {
    return 0;
  }
  return kestrel::game::g_services.scriptObjectBroadcastGroup(object, index);
}

// ---------------------------------------------------------------------------------
// EventReceivers

bool EventReceivers::Add(IEventReceiver& receiver) {
  const int groupCount = receiver.GetNumBroadcastGroups();
  const uint32_t entriesNeeded = groupCount > 0 ? static_cast<uint32_t>(groupCount) : 1;
  // All the room is reserved before the first insertion, so a failure cannot leave the receiver
  // filed under only some of its groups. The first test keeps the sum from wrapping.
  if (entriesNeeded > UINT32_MAX - s_receivers.count ||
      !Reserve(s_receivers.count + entriesNeeded)) {
    PRINT_string(PRINT_CHANNEL_ALERT, "EventReceivers: no room to add receiver %s\n",
                 receiver.GetStateName());
    return false;
  }
  receiver.m_stamp = 0;  // a stamp from before a wrap of the serial number is stale
  for (uint32_t i = 0; i < entriesNeeded; ++i) {
    const uint32_t group = groupCount > 0 ? receiver.GetBroadcastGroup(static_cast<int>(i)) : 0;
    // UpperBound puts the entry behind those of the same group, which keeps them in the order of
    // adding.
    InsertAt(UpperBound(group), Entry{group, &receiver});
    ++receiver.m_registryEntries;
  }
  return true;
}

// Runs backwards because EraseAt shifts only entries behind the erased one, and those have been
// looked at. It matches by pointer and not by group, since during ~IEventReceiver the virtual
// GetBroadcastGroup no longer reaches an override.
void EventReceivers::Remove(IEventReceiver& receiver) {
  for (uint32_t i = s_receivers.count; i > 0 && receiver.m_registryEntries > 0; --i) {
    if (s_receivers.entries[i - 1].receiver == &receiver) {
      EraseAt(i - 1);
      --receiver.m_registryEntries;
    }
  }
}

uint32_t EventReceivers::GetCount() { return s_receivers.count; }

template <typename Visit>
void EventReceivers::Iterate(uint32_t group, Visit&& visit) {
  Walk walk{group, 0, s_receivers.count, s_receivers.walks};
  if (group != 0) {
    walk.next = LowerBound(group);
    walk.end = UpperBound(group);
  }
  s_receivers.walks = &walk;
  while (walk.next < walk.end) {
    // The index moves on before the call and the receiver is not touched after it, so the callback
    // may remove or destroy that receiver.
    IEventReceiver* receiver = s_receivers.entries[walk.next++].receiver;
    visit(receiver->GetBSObject());
  }
  // The walk is a local, so it must leave the chain before the return; otherwise later insertions
  // would write through a dangling pointer.
  s_receivers.walks = walk.below;
}

void EventReceivers::IterateOnGroupObjects(uint32_t group, void (*function)(BSObject*)) {
  if (function == nullptr) return;
  Iterate(group, [function](BSObject* object) { function(object); });
}

void EventReceivers::IterateOnGroupObjects(uint32_t group, IEventGroupVisitor& visitor) {
  Iterate(group, [&visitor](BSObject* object) { visitor.Visit(object); });
}

void EventReceivers::PushEventList(EventList& list) {
  list.below = s_pEventList;
  s_pEventList = &list;
}

void EventReceivers::PopEventList(EventList& list) {
  if (s_pEventList == &list) s_pEventList = list.below;
}

// Goes through every list and slot without stopping at the first match, because nested deliveries
// can each hold the receiver.
void EventReceivers::ForgetReceiver(IEventReceiver& receiver) {
  for (EventList* list = s_pEventList; list != nullptr; list = list->below) {
    for (uint32_t i = 0; i < list->count; ++i) {
      if (list->Slot(i) == &receiver) list->Slot(i) = nullptr;
    }
  }
  if (receiver.m_registryEntries > 0) Remove(receiver);
}

// Collects first and calls afterwards, so a receiver added by a handler does not get this message,
// while one removed but still alive does.
void EventReceivers::PostMessage(MessageEvent& message) {
  const int targetCount = message.GetNumTargetBroadcastGroups();
  if (targetCount <= 0 || s_receivers.count == 0) return;

  bool everybody = false;
  for (int i = 0; i < targetCount; ++i) {
    if (message.GetTargetBroadcastGroup(i) == 0) everybody = true;
  }

  // Stays null when there is no sender to leave out, and then matches no entry.
  IEventReceiver* excluded = nullptr;
  if (const BSMessageEvent* scriptMessage = message.AsBSMessageEvent();
      scriptMessage != nullptr && kestrel::game::g_services.scriptMessageSenderReceiver != nullptr) {
    excluded = kestrel::game::g_services.scriptMessageSenderReceiver(*scriptMessage);
  }

  // Room for every registry entry: a receiver is collected at most once.
  auto** receivers = static_cast<IEventReceiver**>(
      VOP_alloc("\\Event:328", static_cast<int32_t>(s_receivers.count * sizeof(IEventReceiver*)),
                MEMFLAG_CLASS_ALIGN));
  if (receivers == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "EventReceivers: message %08X not delivered\n",
                 message.GetUID());
    return;
  }

  // Stamps are compared for equality only; after a wrap every filed receiver starts
  // again from 0, which no message uses.
  if (++s_TimeStamp == 0) {
    for (uint32_t i = 0; i < s_receivers.count; ++i) s_receivers.entries[i].receiver->m_stamp = 0;
    s_TimeStamp = 1;
  }
  const uint32_t stamp = s_TimeStamp;
  uint32_t collected = 0;
  auto collect = [&](uint32_t from, uint32_t to) {
    for (uint32_t i = from; i < to; ++i) {
      IEventReceiver* receiver = s_receivers.entries[i].receiver;
      // The stamp marks a receiver as collected: one filed under groups 5 and 9, both targeted, is
      // taken for the first and skipped for the second. This also keeps the collected count within
      // the allocated block.
      if (receiver == excluded || receiver->m_stamp == stamp) continue;
      receiver->m_stamp = stamp;
      receivers[collected++] = receiver;
    }
  };
  if (everybody) {
    collect(0, s_receivers.count);
  } else {
    for (int i = 0; i < targetCount; ++i) {
      const uint32_t group = message.GetTargetBroadcastGroup(i);
      // Ranges are taken in the message's target order, so that order, not the group ids, decides
      // who is called first.
      collect(LowerBound(group), UpperBound(group));
    }
  }

  if (collected > 0) {
    EventList list;
    list.count = collected;
    list.first = reinterpret_cast<unsigned char*>(receivers);
    list.stride = sizeof(IEventReceiver*);
    PushEventList(list);
    for (uint32_t i = 0; i < collected; ++i) {
      // The slot is read only at its turn, as an earlier handler may have destroyed the receiver
      // and so nulled it. The handler's result is ignored: a handled message still goes to the
      // rest.
      IEventReceiver* receiver = receivers[i];
      if (receiver != nullptr) receiver->HandleEventOrMessage(message);
    }
    PopEventList(list);
  }
  // Freed only after the pop, since the pushed list points into this block.
  VOP_free(receivers);
}
