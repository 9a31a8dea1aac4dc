/*
 * Runs three kinds of placed trigger that change level-wide sound settings: the mix bus, the
 * occlusion volume and the sound zone. A create message builds a trigger in its working state.
 * Script messages and player enter or leave events are then looked up in that state's table and
 * run a static action, which reads the property record anew and writes straight into the audio
 * system. One-shot bus and occlusion triggers leave the working state by handing themselves an
 * event from inside the action. InitClass has to run for a class before its checkpoints can be
 * restored.
 */
#include "script/presentation/SoundMixTriggers.h"

#include <cmath>

#include "audio/AudioBus.h"
#include "audio/SoundEmitter.h"
#include "audio/SoundMan.h"
#include "core/CMatrix.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "script/presentation/SoundTriggerFields.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/ScriptMessages.h"

namespace SoundField = SoundTriggerField;

namespace {

// The occlusion volume's shapes as the record numbers them.
constexpr int32_t kOcclusionSphere = 0;
constexpr int32_t kOcclusionCylinder = 1;
constexpr int32_t kOcclusionBox = 2;

// Shared life-cycle handler: create starts a T in the given initial state, destroy deletes it, and
// the second argument tells the two apart. Other messages change nothing and are still answered
// with true.
template <class T>
bool SoundMixLifeManager(BSObject* object, BSObjectCallbackMsg message, const LeanStateMachine::State& initial) {
  if (message == BSOBJECT_CALLBACK_CREATE || message == BSOBJECT_CALLBACK_DESTROY) {
    LSMContextBase<LeanStateMachine>::CreateOrDelete<T>(object, message == BSOBJECT_CALLBACK_CREATE, initial,
                                                        T::kClassId);
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------- mix bus

const LeanStateMachine::Transition SoundBusTrigger::s_allStatesTransitions[] = {
    {ScriptMessage::kDisablePermanently, nullptr, &s_state_Complete, nullptr},
    {},
};

// "Deactivate" is heard and does nothing.
const LeanStateMachine::Transition SoundBusTrigger::s_activeTransitions[] = {
    {ScriptMessage::kActivate, nullptr, &s_state_Active, &Action_ActivateBus},
    {ScriptMessage::kDeactivate, nullptr, &s_state_Active, nullptr},
    {ScriptEvent::kPlayerEnter, nullptr, &s_state_Active, &Action_ActivateBus},
    {ScriptEvent::kPlayerLeave, nullptr, &s_state_Active, &Action_DeActivateBus},
    {kFinishedEvent, nullptr, &s_state_Done, nullptr},
    {},
};

const LeanStateMachine::State SoundBusTrigger::s_state_AllStates{"AllStates", nullptr, nullptr, s_allStatesTransitions};
const LeanStateMachine::State SoundBusTrigger::s_state_Active{"Active", &s_state_AllStates, nullptr, s_activeTransitions};
// Done has no transitions of its own, so a fired one-shot trigger ignores later entries, leavings
// and "Activate"; the permanent-disable message inherited from AllStates still moves it. The exit
// bus is therefore not applied when the player leaves after a one-shot firing.
const LeanStateMachine::State SoundBusTrigger::s_state_Done{"Done", &s_state_AllStates, nullptr, nullptr};
// Complete has neither parent nor transitions, so no event in the tables leads out of it; a
// checkpoint restore still can, because it sets the state directly.
const LeanStateMachine::State SoundBusTrigger::s_state_Complete{"Complete", nullptr, nullptr, nullptr};

namespace {
// A checkpoint stores the state as its place in this array, so reordering or inserting entries
// would make existing checkpoints restore a different state.
const LeanStateMachine::State* const kSoundBusTriggerStates[] = {
    &SoundBusTrigger::s_state_AllStates, &SoundBusTrigger::s_state_Active, &SoundBusTrigger::s_state_Done,
    &SoundBusTrigger::s_state_Complete};
}  // namespace

// The static class info is built on the first call and outlives it. The restore handler is
// registered under the same class id that SaveState writes into the checkpoint command.
void SoundBusTrigger::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &SoundBusTriggerLifeManager, BSObject::kScriptObject);
  CheckpointMgr::RegisterRestoreHandler(kClassId, &FindByTriggerIndex);
}

bool SoundBusTrigger::SoundBusTriggerLifeManager(BSObject* object, uint32_t, BSObjectCallbackMsg message, void*) {
  return SoundMixLifeManager<SoundBusTrigger>(object, message, s_state_Active);
}

std::span<const LeanStateMachine::State* const> SoundBusTrigger::States() const { return kSoundBusTriggerStates; }

// A fired one-shot trigger's bus is back in force.
void SoundBusTrigger::OnRestored() {
  // ReadCheckpoint sets the state before it calls OnRestored, so this already sees the restored
  // one. A trigger restored in Active leaves the slot alone.
  if (GetState() == &s_state_Done) {
    ActivateBus(static_cast<uint32_t>(GetProperty().GetInt(SoundField::kSoundBus)), kSoundBusTriggerSlot);
  }
}

// Applies the bus first, then finishes a one-shot trigger. The handed event is handled before this
// action returns, and its entry in Active's table leads to Done.
void SoundBusTrigger::Action_ActivateBus(IContext& context, const IEvent&, const Transition&) {
  auto& self = static_cast<SoundBusTrigger&>(context);
  const FlexProp& record = self.GetProperty();
  ActivateBus(static_cast<uint32_t>(record.GetInt(SoundField::kSoundBus)), kSoundBusTriggerSlot);
  if (record.GetBool(PlacedTriggerField::kOneShot)) self.HandToSelf(kFinishedEvent);
}

// The record holds the CRC-32 of the bus name as a signed int, and the cast gives back the
// unsigned value that kNoExitBus is compared with: a stored -2 becomes 0xFFFFFFFE. The exit bus
// goes into the same slot as the entry bus, so it replaces that bus.
void SoundBusTrigger::Action_DeActivateBus(IContext& context, const IEvent&, const Transition&) {
  const uint32_t exitBus = static_cast<uint32_t>(static_cast<SoundBusTrigger&>(context).GetProperty().GetInt(SoundField::kExitSoundBus));
  if (exitBus != SoundField::kNoExitBus) ActivateBus(exitBus, kSoundBusTriggerSlot);
}

// ---------------------------------------------------------------- occlusion

const LeanStateMachine::Transition SoundOcclusionTrigger::s_allStatesTransitions[] = {
    {ScriptMessage::kDisablePermanently, nullptr, &s_state_Complete, nullptr},
    {},
};

// Unlike in the bus trigger, "Deactivate" does the same here as the player leaving. Both pairs of
// events lead back to Active, so a repeating trigger can switch on and off again and again.
const LeanStateMachine::Transition SoundOcclusionTrigger::s_activeTransitions[] = {
    {ScriptMessage::kActivate, nullptr, &s_state_Active, &Action_ActivateOcclusion},
    {ScriptMessage::kDeactivate, nullptr, &s_state_Active, &Action_DeActivateOcclusion},
    {ScriptEvent::kPlayerEnter, nullptr, &s_state_Active, &Action_ActivateOcclusion},
    {ScriptEvent::kPlayerLeave, nullptr, &s_state_Active, &Action_DeActivateOcclusion},
    {kFinishedEvent, nullptr, &s_state_Done, nullptr},
    {},
};

const LeanStateMachine::State SoundOcclusionTrigger::s_state_AllStates{"AllStates", nullptr, nullptr,
                                                                       s_allStatesTransitions};
const LeanStateMachine::State SoundOcclusionTrigger::s_state_Active{"Active", &s_state_AllStates, nullptr,
                                                                    s_activeTransitions};
const LeanStateMachine::State SoundOcclusionTrigger::s_state_Done{"Done", &s_state_AllStates, nullptr, nullptr};
const LeanStateMachine::State SoundOcclusionTrigger::s_state_Complete{"Complete", nullptr, nullptr, nullptr};

namespace {
const LeanStateMachine::State* const kSoundOcclusionTriggerStates[] = {
    &SoundOcclusionTrigger::s_state_AllStates, &SoundOcclusionTrigger::s_state_Active,
    &SoundOcclusionTrigger::s_state_Done, &SoundOcclusionTrigger::s_state_Complete};
}  // namespace

void SoundOcclusionTrigger::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &SoundOcclusionTriggerTriggerLifeManager, BSObject::kScriptObject);
  CheckpointMgr::RegisterRestoreHandler(kClassId, &FindByTriggerIndex);
}

bool SoundOcclusionTrigger::SoundOcclusionTriggerTriggerLifeManager(BSObject* object, uint32_t,
                                                                    BSObjectCallbackMsg message, void*) {
  return SoundMixLifeManager<SoundOcclusionTrigger>(object, message, s_state_Active);
}

std::span<const LeanStateMachine::State* const> SoundOcclusionTrigger::States() const {
  return kSoundOcclusionTriggerStates;
}

// The fields of the other shapes keep what an earlier trigger left.
void SoundOcclusionTrigger::Action_ActivateOcclusion(IContext& context, const IEvent&, const Transition&) {
  auto& self = static_cast<SoundOcclusionTrigger&>(context);
  const FlexProp& record = self.GetProperty();
  // The percentage becomes a factor: 40 gives 0.4, and 100 gives 1.0, which means no occlusion.
  // The fade length stays in frames.
  Vantor::SoundMan::Instance()->SetOcclusionVol(static_cast<float>(record.GetInt(SoundField::kOcclusionPercent)) / 100.0f,
                                                static_cast<float>(record.GetInt(SoundField::kOcclusionFadeTicks)));
  Vantor::SoundOcclusionVolume& volume = Vantor::GetSoundOcclusionVol();
  volume.active = true;
  if (self.GetTrigger() != nullptr) self.GetTrigger()->GetPosition(volume.centre);
  volume.kind = record.GetInt(SoundField::kOcclusionShape);
  // A sphere needs only the radius, a cylinder the radius, top and bottom. A kind outside the
  // three known shapes sets no dimensions.
  if (volume.kind == kOcclusionSphere || volume.kind == kOcclusionCylinder) {
    volume.radius = record.GetFloat(SoundField::kOcclusionRadius);
  }
  if (volume.kind == kOcclusionCylinder) {
    volume.top = record.GetFloat(SoundField::kOcclusionTop);
    volume.bottom = record.GetFloat(SoundField::kOcclusionBottom);
  }
  if (volume.kind == kOcclusionBox) {
    if (self.GetTrigger() != nullptr) self.GetTrigger()->GetMatrix(volume.boxFrame);
    // Half extents are lengths, so a sign in the record is dropped: -3.5 is taken as 3.5.
    volume.halfExtents[0] = std::fabs(record.GetFloat(SoundField::kOcclusionHalfRight));
    volume.halfExtents[1] = std::fabs(record.GetFloat(SoundField::kOcclusionHalfFront));
    volume.halfExtents[2] = std::fabs(record.GetFloat(SoundField::kOcclusionHalfUp));
  }
}

// Ends occlusion for every sound, whichever trigger set the volume.
void SoundOcclusionTrigger::Action_DeActivateOcclusion(IContext& context, const IEvent&, const Transition&) {
  auto& self = static_cast<SoundOcclusionTrigger&>(context);
  const FlexProp& record = self.GetProperty();
  Vantor::SoundMan::Instance()->SetOcclusionVol(1.0f, static_cast<float>(record.GetInt(SoundField::kOcclusionFadeTicks)));
  Vantor::GetSoundOcclusionVol().active = false;
  // A one-shot trigger finishes here and not on entry, because Done ignores the leaving event and
  // the occlusion would stay in force. "Deactivate" runs this action too, so it uses up a one-shot
  // trigger even if the player never entered.
  if (record.GetBool(PlacedTriggerField::kOneShot)) self.HandToSelf(kFinishedEvent);
}

// ---------------------------------------------------------------- sound zone

const LeanStateMachine::Transition SoundZoneTrigger::s_allStatesTransitions[] = {
    {ScriptMessage::kDisablePermanently, nullptr, &s_state_Complete, nullptr},
    {},
};

// The player entry leads back to the same state, so despite its name the state also holds after
// the trigger has fired, and each entry sets the zone again. Leaving has no entry, which is why
// the zone stays.
const LeanStateMachine::Transition SoundZoneTrigger::s_notYetTriggeredTransitions[] = {
    {ScriptEvent::kPlayerEnter, nullptr, &s_state_NotYetTriggered, &Action_OnPlayerEnter},
    {},
};

const LeanStateMachine::State SoundZoneTrigger::s_state_AllStates{"AllStates", nullptr, nullptr, s_allStatesTransitions};
const LeanStateMachine::State SoundZoneTrigger::s_state_NotYetTriggered{"NotYetTriggered", &s_state_AllStates, nullptr,
                                                                        s_notYetTriggeredTransitions};
const LeanStateMachine::State SoundZoneTrigger::s_state_Complete{"Complete", nullptr, nullptr, nullptr};

namespace {
const LeanStateMachine::State* const kSoundZoneTriggerStates[] = {
    &SoundZoneTrigger::s_state_AllStates, &SoundZoneTrigger::s_state_NotYetTriggered,
    &SoundZoneTrigger::s_state_Complete};
}  // namespace

void SoundZoneTrigger::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &SoundZoneTriggerCreateObject, BSObject::kScriptObject);
  CheckpointMgr::RegisterRestoreHandler(kClassId, &FindByTriggerIndex);
}

bool SoundZoneTrigger::SoundZoneTriggerCreateObject(BSObject* object, uint32_t, BSObjectCallbackMsg message, void*) {
  return SoundMixLifeManager<SoundZoneTrigger>(object, message, s_state_NotYetTriggered);
}

std::span<const LeanStateMachine::State* const> SoundZoneTrigger::States() const { return kSoundZoneTriggerStates; }

// The restored zone is the trigger's own; the sound manager's zone stays.
void SoundZoneTrigger::SerializeOwnValues() { g_GameSettings.SerializeValue(m_zoneNumber, 32); }

// Keeps the zone in the trigger as well as in the sound manager, since the checkpoint saves the
// trigger's copy.
void SoundZoneTrigger::Action_OnPlayerEnter(IContext& context, const IEvent&, const Transition&) {
  auto& self = static_cast<SoundZoneTrigger&>(context);
  self.m_zoneNumber = self.GetProperty().GetInt(SoundField::kSoundZone);
  Vantor::SoundMan::Instance()->SetCurrentSoundZone(self.m_zoneNumber);
}
