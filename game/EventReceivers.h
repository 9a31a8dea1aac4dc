#pragma once
// Event receivers and the registry that files them under their broadcast groups and
// delivers group messages to them. Delivery is synchronous, in registry order, each
// receiver at most once per message. Main thread only: deliveries may nest (a
// handler may post further messages, add or remove receivers, or destroy them).

#include <cstddef>
#include <cstdint>

#include "core/ClassAllocation.h"
#include "core/MemoryLibrary.h"

class BSObject;  // a script object (world scripting)
class IEvent;
class MessageEvent;

class IEventReceiver {
  CORE_CLASS_ALLOCATION(MEMFLAG_CLASS_ALIGN)

 public:
  IEventReceiver() = default;
  // A copy is a new receiver: it is in no registry and no delivery.
  IEventReceiver(const IEventReceiver&) {}
  IEventReceiver& operator=(const IEventReceiver&) { return *this; }
  // Clears this receiver from every delivery and timer pass in progress, disarms the
  // timers aimed at it and takes it out of the registry if its owner has not.
  virtual ~IEventReceiver();

  // True when the event was handled.
  virtual bool HandleEventOrMessage(IEvent& event) = 0;
  // A name for diagnostics.
  virtual const char* GetStateName() const { return "n/a"; }
  // The script object that owns the receiver, or null.
  virtual BSObject* GetBSObject() const { return nullptr; }
  // The broadcast groups of the owning script object's trigger record.
  virtual int GetNumBroadcastGroups() const;
  virtual uint32_t GetBroadcastGroup(int index) const;

 private:
  friend class EventReceivers;
  uint32_t m_stamp = 0;            // serial number of the last message collected for
  uint32_t m_registryEntries = 0;  // entries of this receiver in the registry
};

class IEventGroupVisitor {
 public:
  virtual ~IEventGroupVisitor() = default;
  virtual void Visit(BSObject* object) = 0;
};

class EventReceivers {
 public:
  EventReceivers() = delete;

  // Files the receiver under each of its broadcast groups, in the order
  // GetBroadcastGroup gives them; a receiver without groups under group 0. False
  // (with a message) when the registry cannot grow: the receiver is then not filed.
  static bool Add(IEventReceiver& receiver);
  // Takes every entry of the receiver out of the registry.
  static void Remove(IEventReceiver& receiver);

  // Group 0: every entry in group order; otherwise the group's entries in the order
  // they were added. Each entry's GetBSObject is handed over (once per group it is
  // filed under). The callee may add and remove receivers: removed entries are not
  // visited, entries added ahead of the walk are.
  static void IterateOnGroupObjects(uint32_t group, void (*function)(BSObject*));
  static void IterateOnGroupObjects(uint32_t group, IEventGroupVisitor& visitor);

  // Delivers the message to the receivers of its target groups (everybody when one
  // target is group 0), each once, leaving out a script message's sender.
  static void PostMessage(MessageEvent& message);

  // Registry entries in all.
  static uint32_t GetCount();
  // Serial number of the last message posted.
  static uint32_t GetTimeStamp() { return s_TimeStamp; }

  // A run of receiver slots that a pass in progress will still call, one slot every
  // `stride` bytes from `first`. While it is pushed, a receiver that is destroyed
  // has each of its slots set to null, and the pass skips null slots. Message
  // deliveries and the script timers' pass use it; pushes and pops nest.
  struct EventList {
    uint32_t count = 0;
    EventList* below = nullptr;
    unsigned char* first = nullptr;
    size_t stride = sizeof(IEventReceiver*);

    IEventReceiver*& Slot(uint32_t index) const {
      return *reinterpret_cast<IEventReceiver**>(first + index * stride);
    }
  };
  static void PushEventList(EventList& list);
  // Pops the top list, which must be `list`.
  static void PopEventList(EventList& list);

 private:
  friend class IEventReceiver;
  static void ForgetReceiver(IEventReceiver& receiver);
  template <typename Visit>
  static void Iterate(uint32_t group, Visit&& visit);

  static uint32_t s_TimeStamp;
  static EventList* s_pEventList;
};
