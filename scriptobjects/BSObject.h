#pragma once
// A script object: what a placed trigger of the level becomes once the scripting system
// has made it through the registration of its class (scriptobjects/BSObjectClassInfo.h). It
// holds its trigger and up to four state machines, the receivers its class attached;
// script events and messages given to the object go to those machines. The trigger
// table (scriptobjects/PlacedTriggers.h) owns the objects. Main thread only.

#include <cstdint>

#include "core/ClassAllocation.h"
#include "core/MemoryLibrary.h"
#include "game/IEvent.h"

class IEventReceiver;
class TriggerObject;
class FlexPropList;

class BSObject {
  CORE_CLASS_ALLOCATION(MEMFLAG_CLASS_ALIGN)

 public:
  static constexpr int kMaxStateMachines = 4;
  // The list property of a trigger record holding the broadcast groups its script
  // object listens to.
  static constexpr uint32_t kBroadcastGroupsField = 0xAC016BC1;

  BSObject(TriggerObject* trigger, uint32_t classId);
  ~BSObject() = default;
  BSObject(const BSObject&) = delete;
  BSObject& operator=(const BSObject&) = delete;

  TriggerObject* GetTrigger() const { return m_trigger; }
  uint32_t GetClassId() const { return m_classId; }

  // Appends a state machine; false (with a message) when the object has four.
  bool AddStateMachine(IEventReceiver* machine);
  // Takes the machine out of the object's list (nothing when it is not in it).
  void RemoveStateMachine(IEventReceiver* machine);
  int GetNumStateMachines() const { return m_numStateMachines; }
  // Machine `index`; null outside the list.
  IEventReceiver* GetStateMachine(int index) const;

  // Hands the event to every state machine, in the order they were added; true when
  // one of them took a transition.
  bool HandleEvent(IEvent& event);

  // The broadcast groups of the object's trigger record (its list 0xAC016BC1).
  int GetNumBroadcastGroups() const;
  uint32_t GetBroadcastGroup(int index) const;

 private:
  TriggerObject* m_trigger = nullptr;
  uint32_t m_classId = 0;
  IEventReceiver* m_stateMachines[kMaxStateMachines] = {};
  int m_numStateMachines = 0;
};

// A script event handed to one script object (BSObjectTriggerEvent): its id, a pointer
// of the sender's choosing and the sending object.
class BSScriptEvent : public SimpleEvent {
 public:
  BSScriptEvent(uint32_t id, void* data, BSObject* sender) : SimpleEvent(id), m_data(data), m_sender(sender) {}
  const BSScriptEvent* AsBSScriptEvent() const override { return this; }
  void* GetPayload() const { return m_data; }
  BSObject* GetSender() const { return m_sender; }

 private:
  void* m_data = nullptr;
  BSObject* m_sender = nullptr;
};

// A script message sent to broadcast groups (BSSendMessageToGroup): besides its id and
// target groups it names the sending script object (whose first state machine does
// not receive it), the trigger and the other object concerned, and a pointer of the
// sender's choosing.
class BSMessageEvent : public MessageEvent {
 public:
  BSMessageEvent(uint32_t id, int groupCount, BSObject* sender, TriggerObject* trigger, BSObject* other, void* data)
      : MessageEvent(id, groupCount), m_sender(sender), m_trigger(trigger), m_other(other), m_data(data) {}
  const BSMessageEvent* AsBSMessageEvent() const override { return this; }
  BSMessageEvent* AsBSMessageEvent() override { return this; }

  BSObject* GetSender() const { return m_sender; }
  TriggerObject* GetTrigger() const { return m_trigger; }
  BSObject* GetOther() const { return m_other; }
  void* GetPayload() const { return m_data; }

 private:
  BSObject* m_sender = nullptr;
  TriggerObject* m_trigger = nullptr;
  BSObject* m_other = nullptr;
  void* m_data = nullptr;
};

// Sends every message of the list to every group of the group list (one message each,
// aimed at all the groups) from the sender. An empty group list sends nothing.
void BSSendMessagesToGroups(const FlexPropList& messages, const FlexPropList& groups, BSObject* sender);

// The CRC-32 of a file name's base name: without its folders and its extension.
uint32_t BSBaseNameCrc(const char* fileName);

// Fills the hooks through which game/ reads a script object's broadcast groups and the
// sender of a script message. GameMain calls it before the first allocation.
void FillScriptObjectServices();
