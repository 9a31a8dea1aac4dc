/*
 * Keeps a class-wide checklist of a level's weapons and awards a medal when every entry is ticked.
 * AddWeapon fills the list, ReportWeaponEquipped passes each equipped model as an event to the
 * current instance, and the action ticks the entry and tests the whole list. Because the list is
 * static it outlives the trigger, so RemoveAllWeapons must run before another level registers its
 * ids. Checkpoints hold the state and the list, and SaveState and ReadCheckpoint must go through
 * them in the same order.
 */
#include "script/medals/WeaponExpertTrigger.h"

#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "player/weapon/PlayerWeaponModels.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/TriggerObject.h"

// Initialised at compile time, so the table is usable before any start-up code runs. An id of 0
// marks a free entry.
constinit WeaponExpertTrigger::WeaponInfo WeaponExpertTrigger::sm_weaponInfo[kMaxWeapons] = {};
constinit WeaponExpertTrigger* WeaponExpertTrigger::sm_pInstance = nullptr;

// An equipped weapon keeps the trigger in ActiveState and only runs the action. Leaving after the
// award takes the separate kDisablePermanently message that the action fires.
const LeanStateMachine::Transition WeaponExpertTrigger::s_activeTransitions[] = {
    {ScriptMessage::kWeaponEquipped, nullptr, &s_state_ActiveState, &Action_OnWeaponPickedUp},
    {ScriptMessage::kDisable, nullptr, &s_state_InactiveState, nullptr},
    {ScriptMessage::kDisablePermanently, nullptr, &s_state_PermanentlyDeactivatedState, nullptr},
    {},
};

// Equipped weapons are not listed here, so one taken up while the trigger is inactive is not
// ticked and has to be equipped again after it is enabled.
const LeanStateMachine::Transition WeaponExpertTrigger::s_inactiveTransitions[] = {
    {ScriptMessage::kEnable, nullptr, &s_state_ActiveState, nullptr},
    {ScriptMessage::kDisablePermanently, nullptr, &s_state_PermanentlyDeactivatedState, nullptr},
    {},
};

const LeanStateMachine::State WeaponExpertTrigger::s_state_ActiveState{"ActiveState", nullptr, nullptr,
                                                                       s_activeTransitions};
const LeanStateMachine::State WeaponExpertTrigger::s_state_InactiveState{"InactiveState", nullptr, nullptr,
                                                                         s_inactiveTransitions};
// Without transitions no message leads out of this state. ReadCheckpoint can still replace it,
// since it sets the state directly.
const LeanStateMachine::State WeaponExpertTrigger::s_state_PermanentlyDeactivatedState{"PermanentlyDeactivatedState"};

namespace {

// A state's position here is the number written to checkpoints, so reordering the entries would
// change what saved numbers mean.
const LeanStateMachine::State* const kWeaponExpertTriggerStates[] = {&WeaponExpertTrigger::s_state_ActiveState,
                                                  &WeaponExpertTrigger::s_state_InactiveState,
                                                  &WeaponExpertTrigger::s_state_PermanentlyDeactivatedState};

WeaponExpertTrigger& WeaponExpertTriggerOf(LeanStateMachine::IContext& context) { return static_cast<WeaponExpertTrigger&>(context); }

// The weapon model a script event carries; null for any other event.
const PlayerWeaponObject* EquippedModel(const IEvent& event) {
  // The payload's type is not checked, so whoever sends kWeaponEquipped must pass a
  // PlayerWeaponObject, as ReportWeaponEquipped does.
  const BSScriptEvent* script = event.AsBSScriptEvent();
  return script != nullptr ? static_cast<const PlayerWeaponObject*>(script->GetPayload()) : nullptr;
}

}  // namespace

void WeaponExpertTrigger::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &CreateWeaponExpertTrigger, 1);
  // SaveState writes the same id at the head of its record, which ties a saved record to this
  // lookup.
  CheckpointMgr::RegisterRestoreHandler(kRestoreHandlerId, &FindByTriggerIndex);
}

void WeaponExpertTrigger::CreateWeaponExpertTrigger(BSObject* object, bool create) {
  CreateOrDelete<WeaponExpertTrigger>(object, create, s_state_ActiveState, kClassId);
}

WeaponExpertTrigger* WeaponExpertTrigger::Of(BSObject* object) {
  return LSMContextBase::Of<WeaponExpertTrigger>(object, kClassId);
}

// A newer trigger takes over from an earlier one, which then gets no more reports through
// ReportWeaponEquipped.
WeaponExpertTrigger::WeaponExpertTrigger(BSObject* object) : LSMContextBase(object) { sm_pInstance = this; }

WeaponExpertTrigger::~WeaponExpertTrigger() {
  // The comparison keeps the destruction of an older trigger from cutting off a newer one.
  if (sm_pInstance == this) sm_pInstance = nullptr;
  EventReceivers::Remove(*this);
}

// ---------------------------------------------------------------- the level's weapons

bool WeaponExpertTrigger::IsExcluded(uint32_t id) {
  // Zero marks a free entry in the table, so it must never be registered as a weapon.
  if (id == 0) return true;
  for (uint32_t excluded : kExcludedWeapons) {
    if (id == excluded) return true;
  }
  return false;
}

void WeaponExpertTrigger::AddWeapon(uint32_t id) {
  if (IsExcluded(id)) return;
  for (const WeaponInfo& info : sm_weaponInfo) {
    if (info.id == id) return;
  }
  for (WeaponInfo& info : sm_weaponInfo) {
    if (info.id == 0) {
      // The entry starts unticked, so a weapon registered late holds the medal back until it too
      // is equipped.
      info = WeaponInfo{id, false};
      return;
    }
  }
}

void WeaponExpertTrigger::RemoveAllWeapons() {
  for (WeaponInfo& info : sm_weaponInfo) info = WeaponInfo{};
}

// Only the flags change here; the trigger's own state is left alone.
void WeaponExpertTrigger::OnRestartLevel() {
  for (WeaponInfo& info : sm_weaponInfo) info.pickedUp = false;
}

void WeaponExpertTrigger::ReportWeaponEquipped(PlayerWeaponObject* model) {
  if (sm_pInstance == nullptr) return;
  BSScriptEvent event(ScriptMessage::kWeaponEquipped, model, nullptr);
  // Calls the instance directly, so the event on the stack is handled before this function
  // returns.
  sm_pInstance->HandleEventOrMessage(event);
}

// Marks the model's weapon equipped; once every registered weapon is (or none is
// registered) the listed groups hear of it, the medal is awarded and the trigger stops.
void WeaponExpertTrigger::Action_OnWeaponPickedUp(IContext& context, const IEvent& event, const Transition&) {
  const PlayerWeaponObject* model = EquippedModel(event);
  const uint32_t weapon = PlayerWeaponModels::DefinitionCrcOf(model);
  // Returns before the tally, so an excluded weapon cannot trigger the award even when the table
  // is empty.
  if (IsExcluded(weapon)) return;
  bool all = true;
  // Goes through the whole table without stopping at the first unticked entry, because the
  // equipped weapon may come later. With three weapons registered and two ticked, equipping the
  // third leaves all true; equipping a ticked one again changes nothing and returns below.
  for (WeaponInfo& info : sm_weaponInfo) {
    if (info.id == 0) continue;
    if (info.id == weapon) info.pickedUp = true;
    all = all && info.pickedUp;
  }
  if (!all) return;
  WeaponExpertTrigger& self = WeaponExpertTriggerOf(context);
  const FlexPropList& groups = self.GetProperty().GetList(kGroupsField);
  for (uint32_t i = 0; i < groups.GetCount(); ++i) {
    BSSendMessageToGroup(groups.Get(i), ScriptMessage::kAllWeaponsEquipped, nullptr, nullptr, nullptr, nullptr);
  }
  g_GameSettings.AwardMedal(kMedal);
  // The transition now running names ActiveState as its target, so the stop is sent as a message
  // of its own, which the active table turns into the final state.
  self.FireAtSelf(ScriptMessage::kDisablePermanently, nullptr);
}

// ---------------------------------------------------------------- events and checkpoints

bool WeaponExpertTrigger::HandleEventOrMessage(IEvent& event) {
  // The restore event appears in none of this class's tables, so the saved state takes effect
  // through this read.
  if (event.GetUID() == ScriptEvent::kRestore) ReadCheckpoint();
  return LeanStateMachine::HandleEventOrMessage(event);
}

int WeaponExpertTrigger::GetStateIndex() const {
  return LeanStateMachine::IndexInTable(GetState(), kWeaponExpertTriggerStates);
}

void WeaponExpertTrigger::SaveState() {
  // The command goes first with the handler id and trigger index, so that a restore can find the
  // trigger before the values that follow are read.
  Command command{kRestoreHandlerId, GetTriggerIndex(GetTrigger())};
  command.SerializeValue(g_GameSettings);
  int state = GetStateIndex();
  g_GameSettings.SerializeValue(state, 32);
  // Free entries are written too, so the record has the same layout however many weapons are
  // registered and the reader needs no count.
  for (WeaponInfo& info : sm_weaponInfo) {
    g_GameSettings.SerializeValue(info.id, 32);
    g_GameSettings.SerializeValue(info.pickedUp);
  }
}

void WeaponExpertTrigger::RestoreState(const Command& command) {
  Command copy = command;
  FireAtSelf(ScriptEvent::kRestore, &copy);
}

// A state word that names none of the states leaves the current one.
void WeaponExpertTrigger::ReadCheckpoint() {
  int state = 0;
  g_GameSettings.SerializeValue(state, 32);
  // Replaces ids as well as flags, so the restored list overrides whatever was registered before.
  // The widths and order must match SaveState, or each later value would be read from the wrong
  // place.
  for (WeaponInfo& info : sm_weaponInfo) {
    g_GameSettings.SerializeValue(info.id, 32);
    g_GameSettings.SerializeValue(info.pickedUp);
  }
  if (const LeanStateMachine::State* saved = LeanStateMachine::StateInTable(state, kWeaponExpertTriggerStates)) SetState(saved);
}

ICheckpointable* WeaponExpertTrigger::FindByTriggerIndex(int32_t index) {
  return OfTrigger<WeaponExpertTrigger>(index, kClassId);
}
