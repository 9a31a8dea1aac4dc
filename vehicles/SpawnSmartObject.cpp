/*
 * Runs a three-state machine that turns a placed trigger into a smart-object instance. Level start
 * takes it from Inactive to Ready, and a spawn event or the activate message takes it on to Empty
 * while SpawnHelper builds the instance. The re-spawn event calls SpawnHelper directly, outside
 * the state tables. Checkpoints go through the shared g_GameSettings stream, where SaveState and
 * ReadCheckpoint must agree on order and width.
 */
#include "vehicles/SpawnSmartObject.h"

#include "core/CMatrix.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "scene/CScene.h"
#include "scene/CSimNodeFactory.h"
#include "scriptobjects/FlexPropDatabase.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/TriggerObject.h"
#include "vehicles/SmartObjectInstance.h"
#include "vehicles/SmartObjectManager.h"

namespace {

// The cast is unchecked; it holds because the actions using it are named only in this class's own
// transition tables.
SpawnSmartObject& SpawnSmartObjectOf(LeanStateMachine::IContext& context) { return static_cast<SpawnSmartObject&>(context); }

// The spawner's states in checkpoint order.
const LeanStateMachine::State* const kSpawnSmartObjectStates[] = {&SpawnSmartObject::s_state_Inactive, &SpawnSmartObject::s_state_Ready,
                                                  &SpawnSmartObject::s_state_Empty};

}  // namespace

const LeanStateMachine::Transition SpawnSmartObject::s_inactiveTransitions[] = {
    {ScriptEvent::kLevelStart, nullptr, &s_state_Ready, &Action_TestStartActiveFlag},
    {},
};

// Both rows lead to Empty, which has no transitions, so a second activate message spawns nothing.
// The state moves on even if SpawnHelper returns null.
const LeanStateMachine::Transition SpawnSmartObject::s_readyTransitions[] = {
    {kSpawnEvent, nullptr, &s_state_Empty, &Action_Spawn},
    {ScriptMessage::kActivate, nullptr, &s_state_Empty, &Action_Spawn},
    {},
};

const LeanStateMachine::State SpawnSmartObject::s_state_Inactive{"Inactive", nullptr, nullptr, s_inactiveTransitions};
const LeanStateMachine::State SpawnSmartObject::s_state_Ready{"Ready", nullptr, nullptr, s_readyTransitions};
const LeanStateMachine::State SpawnSmartObject::s_state_Empty{"Empty"};

void SpawnSmartObject::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &SpawnSmartObjectLifeManager, 1);
  CheckpointMgr::RegisterRestoreHandler(kRestoreHandlerId, &FindByTriggerIndex);
}

void SpawnSmartObject::SpawnSmartObjectLifeManager(BSObject* object, bool create) {
  CreateOrDelete<SpawnSmartObject>(object, create, s_state_Inactive, kClassId);
}

SpawnSmartObject* SpawnSmartObject::Of(BSObject* object) {
  return LSMContextBase::Of<SpawnSmartObject>(object, kClassId);
}

SpawnSmartObject::SpawnSmartObject(BSObject* object) : LSMContextBase(object) {}

// Takes the object off the event receivers before it is gone, so that none of them is left
// pointing at it.
SpawnSmartObject::~SpawnSmartObject() { EventReceivers::Remove(*this); }

// With the start-active flag the spawner spawns at once; otherwise it waits for the
// activate message.
void SpawnSmartObject::Action_TestStartActiveFlag(IContext& context, const IEvent&, const Transition&) {
  SpawnSmartObject& self = SpawnSmartObjectOf(context);
  if (!self.GetProperty().GetBool(kStartActiveField)) return;
  // Sent through the machine instead of calling SpawnHelper, so that the state moves to Empty
  // along with the spawn. Only the Ready table lists this event.
  SimpleEvent spawn(kSpawnEvent);
  self.HandleEventOrMessage(spawn);
}

void SpawnSmartObject::Action_Spawn(IContext& context, const IEvent&, const Transition&) { SpawnSmartObjectOf(context).SpawnHelper(); }

SmartObject::Instance* SpawnSmartObject::SpawnHelper() {
  const char* name = GetProperty().GetString(kDefinitionNameField);
  if (name == nullptr || name[0] == '\0') return nullptr;
  const uint32_t id = propertydata::GetBaseNameCRC(name);
  SmartObject::Instance* instance =
      SmartObject::Manager::FindInstance(CSimNodeFactory::CreateSimNode(SmartObject::Factory::kTypeId, id));
  if (instance == nullptr) return nullptr;
  CScene::g_scene.Add(*instance, nullptr);
  // The spawner and the placement are set before Initialize, since the instance reads its
  // trigger's properties through the spawner. Without a trigger the placement stays as
  // constructed.
  instance->SetSpawner(this);
  CMatrix placement(true);
  if (TriggerObject* trigger = GetTrigger()) trigger->GetMatrix(placement);
  instance->SetTMLocalToWorld(placement);
  instance->Initialize(id, nullptr, -1);
  return instance;
}

bool SpawnSmartObject::HandleEventOrMessage(IEvent& event) {
  const uint32_t id = event.GetUID();
  // The saved state is read before the machine sees the event, so the machine handles it in the
  // restored state.
  if (id == ScriptEvent::kRestore) ReadCheckpoint();
  // No table lists this event, so it makes an instance in whatever state the spawner is, including
  // Empty, and leaves that state unchanged.
  if (id == kRespawnEvent) {
    const BSScriptEvent* script = event.AsBSScriptEvent();
    SmartObject::Instance* instance = SpawnHelper();
    // The slot is written even when spawning failed, so the sender finds null there and not an old
    // value.
    if (script != nullptr && script->GetPayload() != nullptr) {
      *static_cast<SmartObject::Instance**>(script->GetPayload()) = instance;
    }
  }
  return LeanStateMachine::HandleEventOrMessage(event);
}

// ---------------------------------------------------------------- checkpoints

int SpawnSmartObject::GetStateIndex() const {
  // The index is what a checkpoint stores: 0 for Inactive, 1 for Ready, 2 for Empty. Reordering
  // the table would change the meaning of existing saves.
  return LeanStateMachine::IndexInTable(GetState(), kSpawnSmartObjectStates);
}

void SpawnSmartObject::SaveState() {
  Command command{kRestoreHandlerId, GetTriggerIndex(GetTrigger())};
  command.SerializeValue(g_GameSettings);
  int state = GetStateIndex();
  g_GameSettings.SerializeValue(state, 32);
}

void SpawnSmartObject::RestoreState(const Command& command) { SendRestore(command); }

void SpawnSmartObject::SendRestore(const Command& command) {
  TriggerObject* trigger = ::GetTrigger(command.index);
  BSObject* object = trigger != nullptr ? trigger->GetBSObject() : nullptr;
  if (object == nullptr) return;
  // The event takes a pointer to modifiable data, so it gets a local copy, which lives only until
  // this call returns.
  Command copy = command;
  BSObjectTriggerEvent(object, static_cast<int>(ScriptEvent::kRestore), &copy, nullptr);
}

void SpawnSmartObject::ReadCheckpoint() {
  int state = 0;
  // Reads only the state, with the same 32 as SaveState; the command written ahead of it must
  // already have been consumed.
  g_GameSettings.SerializeValue(state, 32);
  if (const LeanStateMachine::State* saved = LeanStateMachine::StateInTable(state, kSpawnSmartObjectStates)) SetState(saved);
}

ICheckpointable* SpawnSmartObject::FindByTriggerIndex(int32_t index) {
  TriggerObject* trigger = ::GetTrigger(index);
  return Of(trigger != nullptr ? trigger->GetBSObject() : nullptr);
}
