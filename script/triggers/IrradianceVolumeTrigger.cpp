/*
 * Tells scene nodes which light volume they enter or leave. The proximity events are handled
 * directly in HandleEventOrMessage, without states or transitions, and the volume's id is taken
 * from the trigger's record each time.
 */
#include "script/triggers/IrradianceVolumeTrigger.h"

#include "scene/SceneNode.h"
#include "script/triggers/LogicTriggerFields.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"

void IrradianceVolumeTrigger::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &CreateIrradianceVolumeTrigger, BSObject::kScriptObject);
}

bool IrradianceVolumeTrigger::CreateIrradianceVolumeTrigger(BSObject* object, uint32_t, BSObjectCallbackMsg message,
                                                            void*) {
  if (object == nullptr) return true;
  if (message == BSOBJECT_CALLBACK_CREATE) {
    auto* trigger = new IrradianceVolumeTrigger(object);
    if (!object->AddStateMachine(trigger)) delete trigger;
    return true;
  }
  // The class is checked first because the machine at place 0 is then taken and deleted without a
  // test of its type.
  if (message == BSOBJECT_CALLBACK_DESTROY && object->GetClassId() == kClassId) {
    IEventReceiver* trigger = object->GetStateMachine(0);
    if (trigger == nullptr) return true;
    object->RemoveStateMachine(trigger);
    delete trigger;
  }
  return true;
}

uint16_t IrradianceVolumeTrigger::GetLightVolume() const {
  const TriggerObject* trigger = m_object != nullptr ? m_object->GetTrigger() : nullptr;
  if (trigger == nullptr) return 0;
  // The low 16 bits are kept: 65537 becomes 1 and -1 becomes 65535. The id is also 0 when there is
  // no trigger object.
  return static_cast<uint16_t>(static_cast<uint32_t>(trigger->GetProperty().GetInt(LogicTriggerField::kLightVolumeId)) &
                               0xFFFFu);
}

// Proximity events carry the tracked node; any other event is not for this trigger.
bool IrradianceVolumeTrigger::HandleEventOrMessage(IEvent& event) {
  const uint32_t id = event.GetUID();
  const bool enter = id == ScriptEvent::kPlayerEnter || id == ScriptEvent::kNpcEnter || id == ScriptEvent::kObjectEnter;
  const bool leave = id == ScriptEvent::kPlayerLeave || id == ScriptEvent::kNpcLeave || id == ScriptEvent::kObjectLeave;
  const BSScriptEvent* proximity = event.AsBSScriptEvent();
  if ((!enter && !leave) || proximity == nullptr) return false;
  auto* node = static_cast<SceneNode*>(proximity->GetPayload());
  if (node == nullptr) return false;
  // Both branches read the id afresh, so the record must not change while a node is inside, or its
  // exit would name another volume than its entry.
  if (enter) {
    node->EnterLightVolume(GetLightVolume());
  } else {
    node->ExitLightVolume(GetLightVolume());
  }
  return true;
}
