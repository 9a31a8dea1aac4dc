/*
 * Implements the script object's list of state machines and the sending of script messages to
 * broadcast groups. Events given to an object are passed to its machines in list order. The
 * senders build one message event, add each target group to it and send it; the group ids come
 * from the caller or from a list field of a trigger's record. The last part gives the game layer
 * hooks to read an object's groups and a message's sending machine, so it needs no call into this
 * class.
 */
#include "scriptobjects/BSObject.h"

#include "core/Print.h"
#include "game/EventReceivers.h"
#include "game/Services.h"
#include "scriptobjects/TriggerObject.h"

BSObject::BSObject(TriggerObject* trigger, uint32_t classId) : m_trigger(trigger), m_classId(classId) {}

bool BSObject::AddStateMachine(IEventReceiver* machine) {
  if (machine == nullptr) return false;
  if (m_numStateMachines >= kMaxStateMachines) {
    PRINT_string(PRINT_CHANNEL_ALERT, "BSObject: class %08X already holds %d state machines\n", m_classId,
                 kMaxStateMachines);
    return false;
  }
  m_stateMachines[m_numStateMachines++] = machine;
  return true;
}

void BSObject::RemoveStateMachine(IEventReceiver* machine) {
  for (int i = 0; i < m_numStateMachines; ++i) {
    if (m_stateMachines[i] != machine) continue;
    // Closes the gap so the order of the rest is kept: removing B from A, B, C, D moves C to slot
    // 1 and D to slot 2, then the count drops to 3 and slot 3 is cleared.
    for (int j = i + 1; j < m_numStateMachines; ++j) m_stateMachines[j - 1] = m_stateMachines[j];
    m_stateMachines[--m_numStateMachines] = nullptr;
    return;
  }
}

IEventReceiver* BSObject::GetStateMachine(int index) const {
  return index >= 0 && index < m_numStateMachines ? m_stateMachines[index] : nullptr;
}

bool BSObject::HandleEvent(IEvent& event) {
  // A handler may take its machine out of the list: the machines are read first.
  IEventReceiver* machines[kMaxStateMachines] = {};
  const int count = m_numStateMachines;
  // Working from this copy also means that a machine added by a handler does not hear the current
  // event.
  for (int i = 0; i < count; ++i) machines[i] = m_stateMachines[i];
  bool handled = false;
  for (int i = 0; i < count; ++i) {
    bool stillHere = false;
    // Looks the pointer up in the live list before using it, since an earlier handler may have
    // removed and deleted that machine. Only addresses are compared until it is found.
    for (int j = 0; j < m_numStateMachines; ++j) stillHere = stillHere || m_stateMachines[j] == machines[i];
    // One machine handling the event does not stop the others from getting it.
    if (stillHere && machines[i]->HandleEventOrMessage(event)) handled = true;
  }
  return handled;
}

int BSObject::GetNumBroadcastGroups() const {
  return m_trigger != nullptr ? m_trigger->GetNumBroadcastGroups() : 0;
}

uint32_t BSObject::GetBroadcastGroup(int index) const {
  return m_trigger != nullptr ? m_trigger->GetBroadcastGroup(index) : 0;
}

namespace {

void SendToGroups(const FlexPropList& messages, const FlexPropList& groups, BSObject* sender, BSObject* other,
                  void* data) {
  // Must come first: the message below is built with the id at index 0, which an empty list does
  // not have.
  if (groups.GetCount() == 0 || messages.GetCount() == 0) return;
  TriggerObject* trigger = sender != nullptr ? sender->GetTrigger() : nullptr;
  // The constructor is told how many groups will follow, and the loop below adds exactly that
  // many.
  BSMessageEvent message(messages.Get(0), static_cast<int>(groups.GetCount()), sender, trigger, other, data);
  for (uint32_t g = 0; g < groups.GetCount(); ++g) message.AddTargetBroadcastGroup(groups.Get(g));
  for (uint32_t m = 0; m < messages.GetCount(); ++m) {
    // The same event is reused with its targets kept: two ids and three groups give two sends,
    // each aimed at all three groups.
    message.SetUID(messages.Get(m));
    message.Send();
  }
}

// The object's broadcast groups; false for an object without a trigger.
bool GroupsOf(const BSObject* object, FlexPropList& groups) {
  const TriggerObject* trigger = object != nullptr ? object->GetTrigger() : nullptr;
  if (trigger == nullptr) return false;
  groups = trigger->GetList(BSObject::kBroadcastGroupsField);
  return true;
}

}  // namespace

void BSSendMessagesToGroups(BSObject& sender, const FlexPropList& messages, const FlexPropList& groups,
                            BSObject* other, void* data) {
  SendToGroups(messages, groups, &sender, other, data);
}

void BSSendMessagesToGroups(const FlexPropList& messages, const FlexPropList& groups, BSObject* sender) {
  SendToGroups(messages, groups, sender, nullptr, nullptr);
}

void BSSendMessageToList(uint32_t message, BSObject& sender, BSObject* other, void* data, uint32_t listField) {
  const TriggerObject* trigger = sender.GetTrigger();
  if (trigger == nullptr) return;
  // Wraps the single id in a one-element list so that the shared sender can be used.
  const FixedFlexPropList messages{message};
  SendToGroups(messages, trigger->GetList(listField), &sender, other, data);
}

void BSSendMessageToList(uint32_t message, TriggerObject& trigger, uint32_t listField) {
  const FlexPropList groups = trigger.GetList(listField);
  if (groups.GetCount() == 0) return;
  // Built here rather than through SendToGroups, which takes the trigger from the sending object
  // and would name none when the trigger has no script object.
  BSMessageEvent event(message, static_cast<int>(groups.GetCount()), trigger.GetBSObject(), &trigger, nullptr, nullptr);
  for (uint32_t g = 0; g < groups.GetCount(); ++g) event.AddTargetBroadcastGroup(groups.Get(g));
  event.Send();
}

bool BSMessageAreInSameGroup(const BSObject* first, const BSObject* second) {
  FlexPropList firstGroups;
  FlexPropList secondGroups;
  // An object without a trigger has no list to compare, so the answer is false even when both
  // arguments are the same object.
  if (!GroupsOf(first, firstGroups) || !GroupsOf(second, secondGroups)) return false;
  return BSMessageAreInSameGroup(&firstGroups, &secondGroups);
}

bool BSMessageAreInSameGroup(const FlexPropList* first, const FlexPropList* second) {
  if (first == nullptr || second == nullptr) return false;
  // Compares by value, whatever the order; an empty list shares nothing, not even with another
  // empty one.
  for (uint32_t i = 0; i < first->GetCount(); ++i) {
    if (second->Contains(first->Get(i))) return true;
  }
  return false;
}

bool BSMessageAreInSameGroup(uint32_t group, const FlexPropList& groups) { return groups.Contains(group); }

namespace {

// Plain functions, so their addresses can be stored as hooks; a null object counts as having no
// groups.
int ObjectGroupCount(BSObject* object) { return object != nullptr ? object->GetNumBroadcastGroups() : 0; }

uint32_t ObjectGroup(BSObject* object, int index) { return object != nullptr ? object->GetBroadcastGroup(index) : 0; }

IEventReceiver* MessageSender(const BSMessageEvent& message) {
  // Index 0 is the machine attached first; the result is null when there is no sender or it holds
  // no machines.
  return message.GetSender() != nullptr ? message.GetSender()->GetStateMachine(0) : nullptr;
}

}  // namespace

void FillScriptObjectServices() {
  auto& game = kestrel::game::g_services;
  game.scriptObjectBroadcastGroupCount = ObjectGroupCount;
  game.scriptObjectBroadcastGroup = ObjectGroup;
  game.scriptMessageSenderReceiver = MessageSender;
}
