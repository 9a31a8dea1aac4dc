/*
 * Keeps a list of the script objects that entered a placed volume and hands group messages on to
 * them. Enter, leave, death and destruction events go to handlers that edit m_members; a message
 * no handler took is tested by FromZoneGroups and, if it passes, handed out by RebroadcastMessage.
 * An entry pairs the object pointer with the unique id it had on entry, and the two are compared
 * before serving, so a reused object is not mistaken for the one that entered.
 */
#include "script/triggers/BroadcastZone.h"

#include <algorithm>

#include "scriptobjects/BSObject.h"
#include "scriptobjects/PlacedTriggerFields.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"

void BroadcastZone::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &CreateBroadcastZone, BSObject::kScriptObject);
}

bool BroadcastZone::CreateBroadcastZone(BSObject* object, uint32_t, BSObjectCallbackMsg message, void*) {
  if (object == nullptr) return true;
  if (message == BSOBJECT_CALLBACK_CREATE) {
    TriggerObject* trigger = object->GetTrigger();
    auto* zone = new BroadcastZone(trigger);
    zone->Setup(trigger != nullptr ? trigger->GetName() : "");
    // The object holds the zone only if it accepts it as a state machine; a refused zone has no
    // other holder and is deleted here.
    if (!object->AddStateMachine(zone)) delete zone;
    return true;
  }
  if (message == BSOBJECT_CALLBACK_DESTROY) {
    BroadcastZone* zone = Of(object);
    if (zone == nullptr) return true;
    // Detached before the delete, so the object is not left with a pointer to a freed state
    // machine.
    object->RemoveStateMachine(zone);
    delete zone;
  }
  return true;
}

BroadcastZone* BroadcastZone::Of(BSObject* object) {
  // The class is checked before the cast because state machine 0 of another class's object may be
  // a different type.
  if (object == nullptr || object->GetClassId() != kClassId) return nullptr;
  return static_cast<BroadcastZone*>(object->GetStateMachine(0));
}

void BroadcastZone::RegisterEventHandlers() {
  using Handler = ESM::EventHandlerTemplate<BroadcastZone>;
  static Handler s_playerEnter(ScriptEvent::kPlayerEnter, &BroadcastZone::OnEnter);
  static Handler s_playerExit(ScriptEvent::kPlayerLeave, &BroadcastZone::OnExit);
  static Handler s_npcEnter(ScriptEvent::kNpcEnter, &BroadcastZone::OnEnter);
  static Handler s_npcExit(ScriptEvent::kNpcLeave, &BroadcastZone::OnExit);
  static Handler s_died(ScriptMessage::kIDied, &BroadcastZone::OnGone);
  static Handler s_suicided(ScriptMessage::kISuicided, &BroadcastZone::OnGone);
  static Handler s_destroyed(ScriptMessage::kObjectDestroyed, &BroadcastZone::OnGone);
  // The handlers are function statics, built once and shared by all zones; each zone still has to
  // register them for itself.
  for (Handler* handler : {&s_playerEnter, &s_playerExit, &s_npcEnter, &s_npcExit, &s_died, &s_suicided, &s_destroyed}) {
    RegisterEventHandler(*handler);
  }
}

namespace {

// The object a proximity event or a group message names as its sender; none for
// another event.
BSObject* SenderOf(const IEvent& event) {
  if (const BSScriptEvent* scriptEvent = event.AsBSScriptEvent()) return scriptEvent->GetSender();
  if (const BSMessageEvent* message = event.AsBSMessageEvent()) return message->GetSender();
  return nullptr;
}

}  // namespace

bool BroadcastZone::OnEnter(IEvent& event) {
  RememberObject(SenderOf(event));
  return true;
}

bool BroadcastZone::OnExit(IEvent& event) {
  ForgetObject(SenderOf(event));
  return true;
}

bool BroadcastZone::OnGone(IEvent& event) {
  // Only a group message can name the object that is gone; for another kind of event ForgetObject
  // gets null and does nothing.
  ForgetObject(event.AsBSMessageEvent() != nullptr ? SenderOf(event) : nullptr);
  return true;
}

void BroadcastZone::RememberObject(BSObject* object) {
  if (object == nullptr) return;
  m_members.push_back({object, object->GetUniqueId()});
}

void BroadcastZone::ForgetObject(BSObject* object) {
  if (object == nullptr) return;
  // Drops duplicates too: an object that entered twice and leaves once has no entry left.
  std::erase_if(m_members, [object](const Member& member) { return member.object == object; });
}

// A message with a sender must come from an object that shares a group with the zone;
// one without a sender must be addressed to a group the zone lists.
bool BroadcastZone::FromZoneGroups(const BSMessageEvent& message) const {
  if (m_trigger == nullptr) return false;
  const BSObject* sender = message.GetSender();
  if (sender == nullptr) {
    const FlexPropList zoneGroups = m_trigger->GetProperty().GetList(PlacedTriggerField::kGroups);
    // Only the first target group is compared with the zone's list.
    return BSMessageAreInSameGroup(message.GetTargetBroadcastGroup(0), zoneGroups);
  }
  return BSMessageAreInSameGroup(sender, m_trigger->GetBSObject());
}

bool BroadcastZone::HandleEventOrMessage(IEvent& event) {
  if (ESM::CState::HandleEventOrMessage(event)) return true;
  const BSMessageEvent* message = event.AsBSMessageEvent();
  if (message == nullptr || !FromZoneGroups(*message)) return false;
  RebroadcastMessage(*message);
  return true;
}

// An entry whose object has gone (its number is no longer the one it entered with)
// is dropped unserved. A receiver may make objects enter or leave: the list is
// copied first.
void BroadcastZone::RebroadcastMessage(const BSMessageEvent& message) {
  std::erase_if(m_members, [](const Member& member) { return member.object->GetUniqueId() != member.uniqueId; });
  const std::vector<Member> members = m_members;
  for (const Member& member : members) {
    BSObject* object = member.object;
    // Checked again although the list was just purged, because an earlier receiver in this loop
    // may have caused this object to go.
    if (object->GetUniqueId() != member.uniqueId || object->GetNumStateMachines() == 0) continue;
    const int groups = object->GetNumBroadcastGroups();
    BSMessageEvent copy(message.GetUID(), groups, nullptr, nullptr, nullptr, message.GetPayload());
    // All the groups go into one copy, so an object in three groups handles the message once, with
    // three targets.
    for (int i = 0; i < groups; ++i) copy.AddTargetBroadcastGroup(object->GetBroadcastGroup(i));
    object->HandleEvent(copy);
  }
}
