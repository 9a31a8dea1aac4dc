/*
 * Runs a placed item source as a table-driven state machine: the level start arms a short timer
 * whose event picks Inactive or Active, and entering Active calls Spawn, which creates the item or
 * gives it to the local player. When the item is taken or lost, m_pickup is cleared and the
 * machine goes to WaitingToRespawn or Terminal; the respawn timer leads back to Active. One
 * m_timer serves the start, the retry and the respawn wait. Checkpoints set the state directly, so
 * reading one does by hand what the entry actions would have done.
 */
#include "script/pickups/WeaponPowerup.h"

#include <cmath>

#include "core/CMatrix.h"
#include "core/CRC32.h"
#include "core/GameTicks.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "objects/DumpObjects.h"
#include "scene/IAvatarContext.h"
#include "script/triggers/LocalPlayer.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/FlexPropDatabase.h"
#include "scriptobjects/ScriptMessages.h"

namespace {

// The start decision waits for the first timer update after the level start; a
// failed creation is tried again a quarter of a second later.
constexpr float kInitialSpawnTicks = 0.05994f;
// With 14.985 ticks to a quarter of a second, a second has 59.94, which makes kInitialSpawnTicks a
// thousandth of a second.
constexpr float kRetryTicks = 14.985f;

WeaponPowerup& WeaponPowerupOf(LeanStateMachine::IContext& context) { return static_cast<WeaponPowerup&>(context); }

}  // namespace

// The two kTimer rows have opposite guards on one property, so exactly one of them passes and
// their order does not matter.
const LeanStateMachine::Transition WeaponPowerup::s_uninitializedTransitions[] = {
    {ScriptEvent::kLevelStart, nullptr, &s_state_Uninitialized, &Action_StartInitialSpawnTimer},
    {ScriptEvent::kTimer, &Guard_ShouldStartInactive, &s_state_Inactive, nullptr},
    {ScriptEvent::kTimer, &Guard_ShouldStartActive, &s_state_Active, nullptr},
    {},
};

// There is no kTimer row, so a respawn timer still running when the power-up was switched off does
// nothing here.
const LeanStateMachine::Transition WeaponPowerup::s_inactiveTransitions[] = {
    {ScriptMessage::kActivate, nullptr, &s_state_Active, nullptr},
    {ScriptMessage::kDisablePermanently, nullptr, &s_state_Terminal, nullptr},
    {},
};

// kPickedUp splits on m_oneShot, but kItemGone and kRetryEvent lead to the respawn wait for a
// one-shot power-up too. Where the pickup is already gone only the pointer is dropped; the two
// switch-off rows must destroy a pickup that may still lie in the level.
const LeanStateMachine::Transition WeaponPowerup::s_activeTransitions[] = {
    {ScriptMessage::kPickedUp, &Guard_DoesRespawn, &s_state_WaitingToRespawn, &Action_ForgetChild},
    {ScriptMessage::kPickedUp, &Guard_OneShot, &s_state_Terminal, &Action_ForgetChild},
    {ScriptMessage::kItemGone, nullptr, &s_state_WaitingToRespawn, &Action_ForgetChild},
    {kRetryEvent, nullptr, &s_state_WaitingToRespawn, &Action_ForgetChild},
    {ScriptMessage::kDeactivate, nullptr, &s_state_Inactive, &Action_DestroyChild},
    {ScriptMessage::kDisablePermanently, nullptr, &s_state_Terminal, &Action_DestroyChild},
    {},
};

// kActivate cuts the wait short. It is also the way back to Active when the respawn delay is zero
// or less, as Action_StartTimer then arms nothing.
const LeanStateMachine::Transition WeaponPowerup::s_waitingTransitions[] = {
    {ScriptEvent::kTimer, nullptr, &s_state_Active, nullptr},
    {ScriptMessage::kActivate, nullptr, &s_state_Active, nullptr},
    {ScriptMessage::kDeactivate, nullptr, &s_state_Inactive, &Action_DestroyChild},
    {ScriptMessage::kDisablePermanently, nullptr, &s_state_Terminal, nullptr},
    {},
};

const LeanStateMachine::State WeaponPowerup::s_state_Uninitialized{"Uninitialized", nullptr, nullptr,
                                                                   s_uninitializedTransitions};
const LeanStateMachine::State WeaponPowerup::s_state_Inactive{"Inactive", nullptr, nullptr, s_inactiveTransitions};
// Spawning belongs to the state, not to the rows leading to it, so a start, an activation and the
// end of a wait all make the item in the same way.
const LeanStateMachine::State WeaponPowerup::s_state_Active{"Active", nullptr, nullptr, s_activeTransitions,
                                                            &Action_Spawn};
const LeanStateMachine::State WeaponPowerup::s_state_WaitingToRespawn{"WaitingToRespawn", nullptr, nullptr,
                                                                      s_waitingTransitions, &Action_StartTimer};
const LeanStateMachine::State WeaponPowerup::s_state_Terminal{"Terminal"};

namespace {

// A checkpoint names a state by its place here.
const LeanStateMachine::State* const kWeaponPowerupStates[] = {
    &WeaponPowerup::s_state_Uninitialized, &WeaponPowerup::s_state_Inactive, &WeaponPowerup::s_state_Active,
    &WeaponPowerup::s_state_WaitingToRespawn, &WeaponPowerup::s_state_Terminal};

}  // namespace

void WeaponPowerup::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &Creator, 1);
  CheckpointMgr::RegisterRestoreHandler(kRestoreHandlerId, &FindByTriggerIndex);
}

// At a difficulty whose property is not set the power-up does not exist.
void WeaponPowerup::Creator(BSObject* object, bool create) {
  // The checks apply to creation only: a delete request goes through whatever the difficulty is by
  // then.
  if (create && (object == nullptr || object->GetTrigger() == nullptr ||
                 !ExistsAtDifficulty(object->GetTrigger()->GetProperty()))) {
    return;
  }
  CreateOrDelete<WeaponPowerup>(object, create, s_state_Uninitialized, kClassId);
}

WeaponPowerup* WeaponPowerup::Of(BSObject* object) { return LSMContextBase::Of<WeaponPowerup>(object, kClassId); }

bool WeaponPowerup::ExistsAtDifficulty(const FlexProp& property) {
  static const char* const kDifficulties[] = {"Green", "Veteran", "Elite", "Hero"};
  const int32_t difficulty = g_GameSettings.GetDifficulty();
  // A difficulty outside 0 to 3 has no name in the table, so the power-up simply exists, and the
  // index below stays in range. Difficulty 2 reads the property named by the CRC of "Elite".
  if (difficulty < 0 || difficulty > 3) return true;
  return property.GetBool(ZQ::CRC32::CalcString(kDifficulties[difficulty]));
}

WeaponPowerup::WeaponPowerup(BSObject* object) : LSMContextBase(object) {
  m_respawnDelay = GetProperty().GetFloat(kRespawnDelayField);
  m_oneShot = GetProperty().GetBool(kOneShotField);
}

WeaponPowerup::~WeaponPowerup() {
  // The timer was armed with this object as its receiver, so it must not fire once the object is
  // gone.
  m_timer.Cancel();
  EventReceivers::Remove(*this);
}

void WeaponPowerup::Action_StartInitialSpawnTimer(IContext& context, const IEvent&, const Transition&) {
  WeaponPowerup& self = WeaponPowerupOf(context);
  self.m_timer.Reset(kInitialSpawnTicks, ScriptEvent::kTimer, &self);
}

bool WeaponPowerup::Guard_ShouldStartActive(IContext& context, const IEvent&, const Transition&) {
  return WeaponPowerupOf(context).GetProperty().GetBool(kStartActiveField);
}

bool WeaponPowerup::Guard_ShouldStartInactive(IContext& context, const IEvent&, const Transition&) {
  return !WeaponPowerupOf(context).GetProperty().GetBool(kStartActiveField);
}

void WeaponPowerup::Action_Spawn(IContext& context, const IEvent&, const Transition&) { WeaponPowerupOf(context).Spawn(); }

// An item given straight away leaves no pickup behind: the power-up stays active until
// it is switched off or ended.
void WeaponPowerup::Spawn() {
  // A pickup that still lies is kept, so entering Active again cannot put a second one in the
  // level.
  if (m_pickup != nullptr) return;
  const FlexProp& property = GetProperty();
  const uint32_t type = propertydata::GetBaseNameCRC(property.GetString(kItemField));
  const int32_t count = property.GetInt(kCountField);
  if (property.GetBool(kGiveDirectlyField)) {
    if (IAvatarContext* player = SceneLocalPlayer()) player->EquipGivenWeapon(type, count);
    return;
  }
  CMatrix placement(true);
  if (TriggerObject* trigger = GetTrigger()) trigger->GetMatrix(placement);
  m_pickup = CreateDumpObject(placement, type, property.GetBool(kKeepField), !property.GetBool(kNoPhysicsField),
                              GetBSObject(), count, 0, false, nullptr, true, -1);
  // The state stays Active with a null m_pickup. kRetryEvent then moves it to WaitingToRespawn,
  // and the next attempt comes when that state returns to Active.
  if (m_pickup == nullptr) m_timer.Reset(kRetryTicks, kRetryEvent, this);
}

bool WeaponPowerup::Guard_DoesRespawn(IContext& context, const IEvent&, const Transition&) {
  return !WeaponPowerupOf(context).m_oneShot;
}

bool WeaponPowerup::Guard_OneShot(IContext& context, const IEvent&, const Transition&) {
  return WeaponPowerupOf(context).m_oneShot;
}

void WeaponPowerup::Action_ForgetChild(IContext& context, const IEvent&, const Transition&) {
  WeaponPowerupOf(context).m_pickup = nullptr;
}

void WeaponPowerup::Action_DestroyChild(IContext& context, const IEvent&, const Transition&) {
  WeaponPowerup& self = WeaponPowerupOf(context);
  if (self.m_pickup != nullptr) {
    // The pickup is only marked here, by way of its container entry; clearing m_pickup afterwards
    // lets a later activation spawn again.
    MarkDumpObjectForDestruction(CDumpObjectContainer::GetSingleton().Find(self.m_pickup));
  }
  self.m_pickup = nullptr;
}

void WeaponPowerup::Action_StartTimer(IContext& context, const IEvent&, const Transition&) {
  WeaponPowerup& self = WeaponPowerupOf(context);
  // The delay is in seconds and the timer counts ticks: a delay of 10 arms 10 * kTicksPerSecond.
  if (self.m_respawnDelay > 0.0f) self.m_timer.Reset(self.m_respawnDelay * kTicksPerSecond, ScriptEvent::kTimer, &self);
}

// ---------------------------------------------------------------- checkpoints

bool WeaponPowerup::HandleEventOrMessage(IEvent& event) {
  // Reading first means that the state machine handles the event in the restored state.
  if (event.GetUID() == ScriptEvent::kRestore) ReadCheckpoint();
  return LeanStateMachine::HandleEventOrMessage(event);
}

void WeaponPowerup::SaveState() {
  // The command goes first: its handler id is the one registered with FindByTriggerIndex, and its
  // index names the trigger. The values after it must keep the order and widths that
  // ReadCheckpoint uses.
  Command command{kRestoreHandlerId, GetTriggerIndex(GetTrigger())};
  command.SerializeValue(g_GameSettings);
  // Reordering kWeaponPowerupStates would make existing checkpoints name other states.
  int state = LeanStateMachine::IndexInTable(GetState(), kWeaponPowerupStates);
  g_GameSettings.SerializeValue(state, 32);
  bool pickup = m_pickup != nullptr;
  g_GameSettings.SerializeValue(pickup);
  float remaining = m_timer.GetTimeLeft();
  g_GameSettings.SerializeValue(remaining);
}

void WeaponPowerup::RestoreState(const Command& command) {
  // The copy is a local passed by address, so the event has to be handled before this returns.
  Command copy = command;
  FireAtSelf(ScriptEvent::kRestore, &copy);
}

// The saved state is taken without its actions. An active power-up whose pickup was
// lost makes it again; a respawn wait goes on with the time it had left (a one-shot
// power-up waits only for a pickup that went untaken, which is owed all the same). A state the
// table does not hold keeps the current one; a non-finite time counts as none.
void WeaponPowerup::ReadCheckpoint() {
  // All three values are read even when the state number is unknown, so that reading ends where
  // SaveState stopped writing.
  int state = 0;
  g_GameSettings.SerializeValue(state, 32);
  const LeanStateMachine::State* saved = LeanStateMachine::StateInTable(state, kWeaponPowerupStates);
  if (saved != nullptr) SetState(saved);
  bool pickup = false;
  g_GameSettings.SerializeValue(pickup);
  float remaining = 0.0f;
  g_GameSettings.SerializeValue(remaining);
  if (!std::isfinite(remaining) || remaining < 0.0f) remaining = 0.0f;
  if (GetState() == &s_state_Active) {
    // SetState did not run Action_Spawn, so the pickup is made here. An item given directly is
    // left out, as a restore would hand it over again.
    if (m_pickup == nullptr && !GetProperty().GetBool(kGiveDirectlyField)) Spawn();
  } else if (GetState() == &s_state_WaitingToRespawn && !pickup) {
    if (m_respawnDelay <= 0.0f) {
      m_timer.Cancel();
    } else {
      // The time left goes back as the timer gave it, without the seconds-to-ticks factor: 300
      // saved arms 300, while -5 or a NaN has become 0 above.
      m_timer.Reset(remaining, ScriptEvent::kTimer, this);
    }
  }
}

ICheckpointable* WeaponPowerup::FindByTriggerIndex(int32_t index) {
  // The leading :: picks the global lookup by index, which the class's own GetTrigger would
  // otherwise hide.
  TriggerObject* trigger = ::GetTrigger(index);
  return Of(trigger != nullptr ? trigger->GetBSObject() : nullptr);
}
