#pragma once
// Events handed to event receivers (game/EventReceivers.h): a plain event carries
// its 32-bit id; a message also names the broadcast groups it goes to. Group 0
// means every receiver. Events are built and sent on the main thread only.

#include <cstdint>

#include "core/ClassAllocation.h"
#include "core/MemoryLibrary.h"

class BSMessageEvent;  // the script system's message, a MessageEvent
class BSScriptEvent;   // the script system's event to one script object

class IEvent {
  CORE_CLASS_ALLOCATION(MEMFLAG_CLASS_ALIGN)

 public:
  IEvent() = default;
  IEvent(const IEvent&) = default;
  IEvent& operator=(const IEvent&) = default;
  virtual ~IEvent() = default;

  // The event id.
  virtual uint32_t GetUID() const = 0;
  // The script message this event is, or null for any other event.
  virtual const BSMessageEvent* AsBSMessageEvent() const { return nullptr; }
  virtual BSMessageEvent* AsBSMessageEvent() { return nullptr; }
  // The script event this event is, or null for any other event.
  virtual const BSScriptEvent* AsBSScriptEvent() const { return nullptr; }
  // The event's data word, 0 when it has none. A word that names an object holds
  // that object's console address (an arena object) or a registry index, never a
  // host pointer.
  virtual uint32_t GetData() const { return 0; }
};

class SimpleEvent : public IEvent {
 public:
  explicit SimpleEvent(uint32_t id = 0) : m_uid(id) {}

  uint32_t GetUID() const override { return m_uid; }
  virtual void SetUID(uint32_t id) { m_uid = id; }

 private:
  uint32_t m_uid = 0;
};

class MessageEvent : public SimpleEvent {
 public:
  // Targets kept inside the message; more than this many get an allocated array.
  static constexpr int kInlineTargets = 8;

  // groupCount 0: one target, group 0 (everybody). Otherwise room for groupCount
  // targets and none yet. A negative count, or an array that cannot be had, leaves
  // a message with no room (it delivers nothing; the failure is printed).
  MessageEvent(uint32_t id, int groupCount);
  ~MessageEvent() override;
  // The target array may point into the message itself: messages are not copied.
  MessageEvent(const MessageEvent&) = delete;
  MessageEvent& operator=(const MessageEvent&) = delete;

  virtual int GetNumTargetBroadcastGroups() const { return static_cast<int>(m_numTargets); }
  // Target `index` (0 .. count - 1); 0 for an index outside the targets.
  virtual uint32_t GetTargetBroadcastGroup(int index) const;

  // Appends the group unless it is already a target. Past the room given at
  // construction the group is refused with a message: true when the group is a
  // target afterwards.
  bool AddTargetBroadcastGroup(uint32_t group);
  uint32_t GetCapacity() const { return m_capacity; }

  // Delivers the message now (EventReceivers::PostMessage).
  void Send();

 private:
  uint32_t m_numTargets = 0;
  uint32_t m_capacity = 0;
  uint32_t* m_targets = m_inlineTargets;  // m_inlineTargets or an allocated array
  uint32_t m_inlineTargets[kInlineTargets] = {};
};
