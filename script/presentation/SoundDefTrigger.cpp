/*
 * Plays one sound alias at a placed trigger, started and stopped by messages and by the player
 * entering or leaving. A sound starts when the trigger is enabled, the player counts as inside and
 * m_soundHandle is kNoSound; the handle, not the state, tells whether a sound is held. PlaySound
 * sets the handle, while StopSound and the end callback clear it. The sound carries a raw pointer
 * to the trigger for its callback, so the destructor has to detach it.
 */
#include "script/presentation/SoundDefTrigger.h"

#include <vector>

#include "audio/AudioHooks.h"
#include "audio/GameSoundEvents.h"
#include "audio/SoundEmitter.h"
#include "audio/SoundMan.h"
#include "core/GameTicks.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/EventReceivers.h"
#include "script/presentation/SoundTriggerFields.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/ScriptMessages.h"

namespace SoundField = SoundTriggerField;

// Idle and Done have AllStates as their parent, so this row serves both. It has no action, so a
// sound that is playing is not stopped by it.
const LeanStateMachine::Transition SoundDefTrigger::s_allStatesTransitions[] = {
    {ScriptMessage::kDisablePermanently, nullptr, &s_state_Complete, nullptr},
    {},
};

// All rows but the last lead back to Idle, and their actions work on the flags and the handle.
// Once kFinishedEvent has led to Done, none of these messages has a row any more.
const LeanStateMachine::Transition SoundDefTrigger::s_idleTransitions[] = {
    {ScriptMessage::kEnable, nullptr, &s_state_Idle, &Action_EnableSound},
    {ScriptMessage::kDisable, nullptr, &s_state_Idle, &Action_DisableSound},
    {ScriptMessage::kActivate, nullptr, &s_state_Idle, &Action_EnableSound},
    {ScriptMessage::kDeactivate, nullptr, &s_state_Idle, &Action_DisableSound},
    {ScriptEvent::kPlayerEnter, nullptr, &s_state_Idle, &Action_PlayerEnter},
    {ScriptMessage::kRestartSound, nullptr, &s_state_Idle, &Action_ChangeAlias},
    {ScriptEvent::kTimer, nullptr, &s_state_Idle, &Action_RepeatTime},
    {ScriptEvent::kPlayerLeave, nullptr, &s_state_Idle, &Action_PlayerExit},
    {kFinishedEvent, nullptr, &s_state_Done, nullptr},
    {},
};

const LeanStateMachine::State SoundDefTrigger::s_state_AllStates{"AllStates", nullptr, nullptr, s_allStatesTransitions};
const LeanStateMachine::State SoundDefTrigger::s_state_Idle{"Idle", &s_state_AllStates, nullptr, s_idleTransitions};
const LeanStateMachine::State SoundDefTrigger::s_state_Done{"Done", &s_state_AllStates, nullptr, nullptr};
const LeanStateMachine::State SoundDefTrigger::s_state_Complete{"Complete", nullptr, nullptr, nullptr};

namespace {

// A checkpoint names a state by its place here.
const LeanStateMachine::State* const kSoundDefTriggerStates[] = {
    &SoundDefTrigger::s_state_AllStates, &SoundDefTrigger::s_state_Idle, &SoundDefTrigger::s_state_Done,
    &SoundDefTrigger::s_state_Complete};

// The callback data word that carries the trigger.
constexpr int kSoundTriggerDataWord = 1;

}  // namespace

void SoundDefTrigger::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &SoundDefTriggerLifeManager, BSObject::kScriptObject);
  // A checkpoint restore finds the trigger through this handler, under the same class id.
  CheckpointMgr::RegisterRestoreHandler(kClassId, &FindByTriggerIndex);
}

bool SoundDefTrigger::SoundDefTriggerLifeManager(BSObject* object, uint32_t, BSObjectCallbackMsg message, void*) {
  if (message == BSOBJECT_CALLBACK_CREATE || message == BSOBJECT_CALLBACK_DESTROY) {
    CreateOrDelete<SoundDefTrigger>(object, message == BSOBJECT_CALLBACK_CREATE, s_state_Idle, kClassId);
  }
  return true;
}

SoundDefTrigger::SoundDefTrigger(BSObject* object) : SoundTriggerBase(object) {
  const FlexProp& record = GetProperty();
  m_enabled = record.GetBool(SoundField::kStartEnabled);
  m_restartOnAliasMessage = record.GetBool(SoundField::kRestartOnAlias);
  m_ignoreProximity = record.GetBool(SoundField::kIgnoreProximity);
  m_oneShot = record.GetBool(PlacedTriggerField::kOneShot);
  m_aliasId = static_cast<uint32_t>(record.GetInt(SoundField::kSoundAlias));
  m_repeatSound = record.GetBool(SoundField::kRepeatSound);
  m_repeatSeconds = record.GetFloat(SoundField::kRepeatSeconds);
  m_playToEnd = record.GetBool(SoundField::kPlayToEnd);
  m_soundHandle = kNoSound;
  // With proximity ignored the player counts as inside from the start, and Action_PlayerExit
  // leaves it so. The constructor itself plays nothing, even when the trigger starts enabled.
  m_playerInside = m_ignoreProximity;
}

// The sound may outlive the trigger (a level's end or restart): its entries stop
// telling this trigger about it.
SoundDefTrigger::~SoundDefTrigger() {
  Vantor::SoundMan* manager = Vantor::SoundMan::Instance();
  if (m_soundHandle == kNoSound || !manager->IsSchedulerInitialized()) return;
  std::vector<Vantor::SoundEntry*> entries;
  manager->GetSoundEntries(static_cast<uint32_t>(m_soundHandle), entries);
  for (Vantor::SoundEntry* entry : entries) {
    // Entries under the handle whose data word does not hold this trigger keep their callback.
    if (entry->GetCallbackData(kSoundTriggerDataWord) == reinterpret_cast<intptr_t>(this)) entry->ClearNotifyCallback();
  }
}

std::span<const LeanStateMachine::State* const> SoundDefTrigger::States() const { return kSoundDefTriggerStates; }

void SoundDefTrigger::SerializeOwnValues() {
  // Only these two flags are written here; the sound handle and the repeat timer are not.
  g_GameSettings.SerializeValue(m_enabled);
  g_GameSettings.SerializeValue(m_playerInside);
}

void SoundDefTrigger::PlaySound() {
  CVector3 position{0.0f, 0.0f, 0.0f};
  if (GetTrigger() != nullptr) GetTrigger()->GetPosition(position);
  SoundAliasEvent sound(m_aliasId, PositionSoundEmitter{position});
  // The callback and its data word are set before SendEvent, so a notification can find the
  // trigger from the first one on.
  sound.SetNotifyCallback(&SoundEventCallback, Vantor::kSoundCBStart | Vantor::kSoundCBEnd);
  sound.SetCallbackData(kSoundTriggerDataWord, reinterpret_cast<intptr_t>(this));
  sound.SetPitchScale(1.0f);
  sound.SetVocal(false);
  m_soundHandle = static_cast<int32_t>(sound.SendEvent());
  // A repeat interval that is no time at all would restart the sound within the
  // restart itself, without end: such a trigger does not repeat.
  const float repeatTicks = m_repeatSeconds * kTicksPerSecond;
  // Each start arms the timer for one repeat only. With 5 seconds, kTimer arrives after that time,
  // Action_RepeatTime plays again, and that call arms the next one.
  if (m_repeatSound && repeatTicks > 0.0f) m_repeatTimer.Reset(repeatTicks, ScriptEvent::kTimer, this);
  // In Done, leaving the area or a late kTimer has no effect, so a one-shot sound is neither cut
  // off nor repeated from there.
  if (m_oneShot) HandToSelf(kFinishedEvent);
}

// The sound manager refuses a handle it does not hold (a stale one, kNoSound).
void SoundDefTrigger::StopSound() {
  Vantor::SoundMan::Instance()->RemoveSound(static_cast<uint32_t>(m_soundHandle));
  m_soundHandle = kNoSound;
}

void SoundDefTrigger::SoundEventCallback(Vantor::SoundEntry* entry, Vantor::SoundCBEventCode code) {
  if (entry == nullptr) return;
  // The data word is turned back into the pointer PlaySound stored; the subtitle below does not
  // need it, but the release of the handle does.
  auto* trigger = reinterpret_cast<SoundDefTrigger*>(entry->GetCallbackData(kSoundTriggerDataWord));
  if ((code & Vantor::kSoundCBStart) != 0) DisplayAliasSubtitle(entry->GetAliasCRC());
  // Only the end of the sound it holds frees the trigger: an older sound's end
  // leaves a newer one in place.
  if ((code & Vantor::kSoundCBEnd) != 0 && trigger != nullptr && trigger->m_playToEnd &&
      static_cast<uint32_t>(trigger->m_soundHandle) == entry->GetSoundHandle()) {
    trigger->m_soundHandle = kNoSound;
  }
}

void SoundDefTrigger::Action_EnableSound(IContext& context, const IEvent&, const Transition&) {
  SoundDefTrigger& self = Self(context);
  self.m_enabled = true;
  // The handle test keeps a second message from laying another sound over the first. Without
  // m_playToEnd the handle stays set after the sound has ended by itself, so a new start then
  // needs a StopSound first.
  if (self.m_playerInside && self.m_soundHandle == kNoSound) self.PlaySound();
}

void SoundDefTrigger::Action_DisableSound(IContext& context, const IEvent&, const Transition&) {
  SoundDefTrigger& self = Self(context);
  self.m_enabled = false;
  // Disabling stops the sound even when m_playToEnd is set; that flag only matters when the player
  // leaves.
  if (self.m_soundHandle != kNoSound) self.StopSound();
}

void SoundDefTrigger::Action_PlayerEnter(IContext& context, const IEvent&, const Transition&) {
  SoundDefTrigger& self = Self(context);
  self.m_playerInside = true;
  if (self.m_enabled && self.m_soundHandle == kNoSound) self.PlaySound();
}

void SoundDefTrigger::Action_PlayerExit(IContext& context, const IEvent&, const Transition&) {
  SoundDefTrigger& self = Self(context);
  if (self.m_ignoreProximity) return;
  self.m_playerInside = false;
  // With m_playToEnd the handle is kept, so a player who returns during the sound does not start a
  // second one; the end callback frees it.
  if (self.m_soundHandle != kNoSound && !self.m_playToEnd) self.StopSound();
}

// The alias stays; the sound starts again.
void SoundDefTrigger::Action_ChangeAlias(IContext& context, const IEvent&, const Transition&) {
  SoundDefTrigger& self = Self(context);
  // The message is ignored unless the trigger allows restarts and could play at this moment.
  if (!self.m_restartOnAliasMessage || !self.m_enabled || !self.m_playerInside) return;
  self.StopSound();
  self.PlaySound();
}

void SoundDefTrigger::Action_RepeatTime(IContext& context, const IEvent&, const Transition&) {
  SoundDefTrigger& self = Self(context);
  // Returning here arms no new timer, so the repeats end until another action calls PlaySound.
  if (!self.m_enabled || !self.m_playerInside) return;
  // The old sound is removed first, because PlaySound overwrites the handle and the old one could
  // no longer be stopped.
  self.StopSound();
  self.PlaySound();
}
