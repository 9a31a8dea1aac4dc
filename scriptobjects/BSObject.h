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
#include "scriptobjects/PlacedTriggerFields.h"

class IEventReceiver;
class TriggerObject;
namespace propertydata {
class FlexPropList;
}  // namespace propertydata

class BSObject {
  CORE_CLASS_ALLOCATION(MEMFLAG_CLASS_ALIGN)

 public:
  static constexpr int kMaxStateMachines = 4;
  // The list property of a trigger record holding the broadcast groups its script
  // object listens to.
  static constexpr uint32_t kBroadcastGroupsField = PlacedTriggerField::kGroups;

  BSObject(TriggerObject* trigger, uint32_t classId);
  ~BSObject() = default;
  BSObject(const BSObject&) = delete;
  BSObject& operator=(const BSObject&) = delete;

  // What an object is: a plain handle or a script object with state machines.
  enum eType : int16_t { kPlainHandle = 0, kScriptObject = 1 };
  // The id of an object not (or no longer) numbered.
  static constexpr int16_t kNoUniqueId = -1;

  TriggerObject* GetTrigger() const { return m_trigger; }
  uint32_t GetClassId() const { return m_classId; }
  int16_t GetUniqueId() const { return m_uniqueId; }
  void SetUniqueId(int16_t id) { m_uniqueId = id; }
  eType GetType() const { return m_type; }
  void SetType(eType type) { m_type = type; }
  // The next object of the script system's live list.
  BSObject* GetNext() const { return m_next; }
  void SetNext(BSObject* next) { m_next = next; }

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
  BSObject* m_next = nullptr;
  eType m_type = kScriptObject;
  int16_t m_uniqueId = kNoUniqueId;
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

// Sends every message of the list to every group of the group list from the sender:
// one message aimed at all the groups, sent once per message id in list order, naming
// the sender's trigger, the other object and the data. An empty group list sends
// nothing.
void BSSendMessagesToGroups(BSObject& sender, const propertydata::FlexPropList& messages, const propertydata::FlexPropList& groups,
                            BSObject* other, void* data);
// The same without other object or data; a null sender names no trigger.
void BSSendMessagesToGroups(const propertydata::FlexPropList& messages, const propertydata::FlexPropList& groups, BSObject* sender);
// Sends one message to every group of the sender's list field `listField` at once; an
// absent or empty list sends nothing.
void BSSendMessageToList(uint32_t message, BSObject& sender, BSObject* other, void* data, uint32_t listField);
// The same from a placed trigger, whether or not it has a script object (a property a
// creation callback took has none): the message names the trigger and its object.
void BSSendMessageToList(uint32_t message, TriggerObject& trigger, uint32_t listField);

// Whether the two objects' "Group" lists share a group; false when either is null.
bool BSMessageAreInSameGroup(const BSObject* first, const BSObject* second);
// Whether the two lists share a value; false when either is null.
bool BSMessageAreInSameGroup(const propertydata::FlexPropList* first, const propertydata::FlexPropList* second);
// Whether the list holds the group.
bool BSMessageAreInSameGroup(uint32_t group, const propertydata::FlexPropList& groups);

// Fills the hooks through which game/ reads a script object's broadcast groups and the
// sender of a script message. GameMain calls it before the first allocation.
void FillScriptObjectServices();
