/*
 * Sets off a blast at the place of its trigger each time a script activates it. The machine has
 * the single state Active, whose one row leads back to itself, so the object can explode any
 * number of times. Radius and damage come from the placed object's properties at each blast. A
 * checkpoint record holds the command that finds the object again, followed by its state.
 */
#include "script/ordnance/ExplosionObject.h"

#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "script/sequences/GagWorldActions.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/ScriptMessages.h"

namespace {

// Unchecked cast: the action may be used only in this class's table.
ExplosionObject& ExplosionObjectOf(LeanStateMachine::IContext& context) { return static_cast<ExplosionObject&>(context); }

// Properties: the blast radius and the damage of the blast (absent: 0).
constexpr uint32_t kBlastRadiusField = GagWorldActionField::kBlastRadius;
constexpr uint32_t kDamageField = GagWorldActionField::kDamage;

}  // namespace

const LeanStateMachine::Transition ExplosionObject::s_activeTransitions[] = {
    {ScriptMessage::kActivate, nullptr, &s_state_Active, &Action_OnActivate},
    {},
};

const LeanStateMachine::State ExplosionObject::s_state_Active{"Active", nullptr, nullptr, s_activeTransitions};

namespace {

// A checkpoint names a state by its place here.
const LeanStateMachine::State* const kExplosionObjectStates[] = {&ExplosionObject::s_state_Active};

}  // namespace

void ExplosionObject::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &Creator, BSObject::kScriptObject);
  CheckpointMgr::RegisterRestoreHandler(kRestoreHandlerId, &FindByTriggerIndex);
}

void ExplosionObject::Creator(BSObject* object, bool create) {
  // The object starts in Active, so it can be set off without being enabled first.
  CreateOrDelete<ExplosionObject>(object, create, s_state_Active, kClassId);
}

ExplosionObject* ExplosionObject::Of(BSObject* object) { return LSMContextBase::Of<ExplosionObject>(object, kClassId); }

ExplosionObject::ExplosionObject(BSObject* object) : LSMContextBase(object) {}

ExplosionObject::~ExplosionObject() { EventReceivers::Remove(*this); }

void ExplosionObject::Action_OnActivate(IContext& context, const IEvent&, const Transition&) {
  ExplosionObject& self = ExplosionObjectOf(context);
  CVector3 position(0.0f, 0.0f, 0.0f);
  if (const TriggerObject* trigger = self.GetTrigger()) trigger->GetPosition(position);
  // Reset to a fresh explosion before each blast, so nothing from the one before carries over.
  self.m_explosion = CExplosion();
  self.m_explosion.m_position = position;
  self.m_explosion.m_blastRadius = self.GetProperty().GetFloat(kBlastRadiusField);
  self.m_explosion.m_damage = self.GetProperty().GetFloat(kDamageField);
  self.m_explosion.Activate();
}

bool ExplosionObject::HandleEventOrMessage(IEvent& event) {
  // Reads the record before the machine handles the event, so that it does so in the restored
  // state.
  if (event.GetUID() == ScriptEvent::kRestore) ReadCheckpoint();
  return LeanStateMachine::HandleEventOrMessage(event);
}

void ExplosionObject::SaveState() {
  Command command{kRestoreHandlerId, GetTriggerIndex(GetTrigger())};
  // ReadCheckpoint reads only the state, so the command must be written first and the state
  // straight after it, in 32 bits.
  command.SerializeValue(g_GameSettings);
  int state = LeanStateMachine::IndexInTable(GetState(), kExplosionObjectStates);
  g_GameSettings.SerializeValue(state, 32);
}

void ExplosionObject::RestoreState(const Command& command) {
  Command copy = command;
  FireAtSelf(ScriptEvent::kRestore, &copy);
}

void ExplosionObject::ReadCheckpoint() {
  int state = 0;
  g_GameSettings.SerializeValue(state, 32);
  // A number that matches no state leaves the current one.
  if (const LeanStateMachine::State* saved = LeanStateMachine::StateInTable(state, kExplosionObjectStates)) SetState(saved);
}

ICheckpointable* ExplosionObject::FindByTriggerIndex(int32_t index) {
  // The :: reaches the global lookup by index, which the member GetTrigger would hide.
  TriggerObject* trigger = ::GetTrigger(index);
  return Of(trigger != nullptr ? trigger->GetBSObject() : nullptr);
}
