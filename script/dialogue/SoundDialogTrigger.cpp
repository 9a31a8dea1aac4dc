/*
 * Plays one spoken line from a matching soldier once he and a player are both inside the trigger.
 * Events keep m_playerCount and the soldier slots, and while m_armed is set an entry calls
 * PlaySoundAliasWithDelay, which plays the line at once or through the delay timer and kPlayNow.
 * kLineStarted moves the trigger from Active to Inactive; the sound's end callback, or the
 * failsafe timer when sending failed, brings kLineEnded, which leads to Active or, for a one-shot,
 * to Disabled. m_activated says that the trigger is switched on, m_armed that it may start a line
 * now.
 */
#include "script/dialogue/SoundDialogTrigger.h"

#include <cmath>

#include "audio/AudioBus.h"
#include "audio/AudioHooks.h"
#include "audio/GameSoundEvents.h"
#include "audio/NPCVocalMan.h"
#include "audio/SoundEmitter.h"
#include "core/GameTicks.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/EventReceivers.h"
#include "script/sequences/DialogueSpeaker.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"

namespace Sound {

namespace {

// The alias-table category of speech.
constexpr int kSpeechCategory = 2;

}  // namespace

// ---- State table ------------------------------------------------------------------------

const LeanStateMachine::Transition SoundDialogTrigger::s_inactiveTransitions[] = {
    {ScriptEvent::kLevelStart, nullptr, &s_state_Inactive, &Action_OnInit},
    {ScriptMessage::kActivate, nullptr, &s_state_Active, &Action_OnActivate},
    {ScriptMessage::kDisable, nullptr, &s_state_Disabled, &Action_OnDeactivate},
    {ScriptEvent::kPlayerEnter, nullptr, &s_state_Inactive, &Action_OnPlayerEnter},
    {ScriptEvent::kPlayerLeave, nullptr, &s_state_Inactive, &Action_OnPlayerExit},
    {ScriptEvent::kNpcEnter, nullptr, &s_state_Inactive, &Action_OnNpcOrSobEnter},
    {ScriptEvent::kNpcLeave, nullptr, &s_state_Inactive, &Action_OnNpcOrSobExit},
    {ScriptMessage::kIDied, nullptr, &s_state_Inactive, &Action_OnNpcDie},
    {ScriptMessage::kDisablePermanently, nullptr, &s_state_Disabled, nullptr},
    {kLineEnded, &Guard_IsOneShot, &s_state_Disabled, &Action_OnSoundEnd},
    {kLineEnded, &Guard_IsNotOneShot, &s_state_Active, &Action_OnSoundEnd},
    {kPlayNow, nullptr, &s_state_Inactive, &Action_PlayImmediately},
    {},
};

// Entries run the same actions as in the Inactive table, because m_armed and not the state decides
// whether they may start a line. kLineStarted has its only row here, so a line begun in another
// state sends no start messages.
const LeanStateMachine::Transition SoundDialogTrigger::s_activeTransitions[] = {
    {ScriptMessage::kDeactivate, nullptr, &s_state_Inactive, &Action_OnDeactivate},
    {ScriptMessage::kDisable, nullptr, &s_state_Disabled, &Action_OnDeactivate},
    {ScriptEvent::kPlayerEnter, nullptr, &s_state_Active, &Action_OnPlayerEnter},
    {ScriptEvent::kPlayerLeave, nullptr, &s_state_Active, &Action_OnPlayerExit},
    {ScriptEvent::kNpcEnter, nullptr, &s_state_Active, &Action_OnNpcOrSobEnter},
    {ScriptEvent::kNpcLeave, nullptr, &s_state_Active, &Action_OnNpcOrSobExit},
    {ScriptMessage::kIDied, nullptr, &s_state_Active, &Action_OnNpcDie},
    {kLineStarted, nullptr, &s_state_Inactive, &Action_OnSoundStart},
    {ScriptMessage::kDisablePermanently, nullptr, &s_state_Disabled, nullptr},
    {kPlayNow, nullptr, &s_state_Active, &Action_PlayImmediately},
    {},
};

// Players and soldiers are not counted in this state, and no row leads out of it. Only a delay
// that has run out is still answered.
const LeanStateMachine::Transition SoundDialogTrigger::s_disabledTransitions[] = {
    {kPlayNow, nullptr, &s_state_Disabled, &Action_PlayImmediately},
    {},
};

const LeanStateMachine::State SoundDialogTrigger::s_state_AllStates{"AllStates", nullptr, nullptr, nullptr};
const LeanStateMachine::State SoundDialogTrigger::s_state_Inactive{"Inactive", &s_state_AllStates, nullptr,
                                                                   s_inactiveTransitions};
const LeanStateMachine::State SoundDialogTrigger::s_state_Active{"Active", &s_state_AllStates, nullptr,
                                                                 s_activeTransitions};
const LeanStateMachine::State SoundDialogTrigger::s_state_Disabled{"Disabled", &s_state_AllStates, nullptr,
                                                                   s_disabledTransitions};

namespace {

// A checkpoint names a state by its place here.
const LeanStateMachine::State* const kSoundDialogTriggerStates[] = {
    &SoundDialogTrigger::s_state_Inactive, &SoundDialogTrigger::s_state_Active, &SoundDialogTrigger::s_state_Disabled};

}  // namespace

// ---- Class --------------------------------------------------------------------------------

void SoundDialogTrigger::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &SoundDialogTriggerCreator, BSObject::kScriptObject);
  CheckpointMgr::RegisterRestoreHandler(kRestoreHandlerId, &FindByTriggerIndex);
}

bool SoundDialogTrigger::SoundDialogTriggerCreator(BSObject* object, uint32_t, BSObjectCallbackMsg message, void*) {
  if (object == nullptr) return true;
  if (message == BSOBJECT_CALLBACK_CREATE) {
    auto* trigger = new SoundDialogTrigger(object);
    if (trigger != nullptr && !object->AddStateMachine(trigger)) delete trigger;
  } else if (message == BSOBJECT_CALLBACK_DESTROY) {
    if (SoundDialogTrigger* trigger = Of(object)) {
      object->RemoveStateMachine(trigger);
      delete trigger;
    }
  }
  return true;
}

SoundDialogTrigger* SoundDialogTrigger::Of(BSObject* object) {
  return LSMContextBase::Of<SoundDialogTrigger>(object, kClassId);
}

ICheckpointable* SoundDialogTrigger::FindByTriggerIndex(int32_t index) {
  return OfTrigger<SoundDialogTrigger>(index, kClassId);
}

SoundDialogTrigger::SoundDialogTrigger(BSObject* object) : LSMContextBase(object) {
  SetState(&s_state_Inactive);
  EventReceivers::Add(*this);
}

SoundDialogTrigger::~SoundDialogTrigger() {
  ReleaseSpeaker();
  // Both timers were given this trigger as their target, so they are cancelled before it goes.
  m_delayTimer.Cancel();
  m_failsafeTimer.Cancel();
  EventReceivers::Remove(*this);
}

// ---- Soldiers -----------------------------------------------------------------------------

bool SoundDialogTrigger::DoesNpcMatchTrigger(const CSoldierObject& soldier) const {
  // The value kTeamByTags replaces the team test with the tag test; with another value the tags
  // are not looked at. Entrants pass this test before AddSoldier, so the slots hold possible
  // speakers only.
  if (m_team == kTeamByTags) return DialogueSpeaker::HasAnyTag(soldier, GetProperty().GetList(DialogueField::kTags));
  return DialogueSpeaker::IsOnTeam(soldier, m_team);
}

// The first empty slot; none free: not counted. The same soldier may take two slots.
void SoundDialogTrigger::AddSoldier(CSoldierObject& soldier) {
  for (auto& slot : m_soldiers) {
    if (slot.Get() != nullptr) continue;
    slot.Set(&soldier);
    ++m_soldierCount;
    return;
  }
}

void SoundDialogTrigger::RemoveSoldier(const CSoldierObject& soldier) {
  for (auto& slot : m_soldiers) {
    if (slot.Get() != &soldier) continue;
    slot.Set(nullptr);
    --m_soldierCount;
    return;
  }
}

// ---- Lines --------------------------------------------------------------------------------

void SoundDialogTrigger::PlaySoundAliasWithDelay() {
  if (m_soldierCount <= 0 || m_playerCount <= 0) return;
  CSoldierObject* soldier = nullptr;
  for (const auto& slot : m_soldiers) {
    if ((soldier = slot.Get()) != nullptr) break;
  }
  if (soldier == nullptr) {  // those counted are gone without leaving
    // Cleared so that the next call stops at the first test. m_armed is not touched, so a later
    // entry can try again.
    m_soldierCount = 0;
    return;
  }
  // Disarmed before the wait, so entries during it neither choose another speaker nor restart the
  // timer.
  m_armed = false;
  const float delay = kTicksPerSecond * GetProperty().GetFloat(DialogueField::kDelay);
  // A property of 2.0 becomes twice kTicksPerSecond and starts the timer. Zero, negative values
  // and NaN fail the first test and infinity the second, and the line is then played at once.
  if (delay > 0.0f && std::isfinite(delay)) {
    m_pendingSpeaker.Set(soldier);
    m_delayTimer.Reset(delay, kPlayNow, this);
    return;
  }
  TestAndPlaySoundAlias(*soldier);
}

void SoundDialogTrigger::TestAndPlaySoundAlias(CSoldierObject& soldier) {
  // Emptied first, so that a later kPlayNow does not repeat the line for this soldier.
  m_pendingSpeaker.Set(nullptr);
  if (CSoldierObject* previous = m_speaker.Get(); previous != nullptr && previous != &soldier) {
    DialogueSpeaker::ReleaseHead(*previous);
  }
  m_speaker.Set(&soldier);
  soldier.SetTrackingProvider(this, CSoldierObject::kTrackProvider);

  SoundAliasEvent line(static_cast<uint32_t>(GetProperty().GetInt(DialogueField::kAlias)), SceneNodeSoundEmitter(&soldier),
                       1.0f);
  line.SetNotifyCallback(SoundDialogEventCallback, Vantor::kSoundCBStart | Vantor::kSoundCBEnd);
  // The callback gets the trigger's index instead of a pointer and looks the trigger up when the
  // line ends. If none is found by then, no event is sent.
  line.SetCallbackData(1, static_cast<intptr_t>(GetTriggerIndex(GetTrigger())));
  if (m_jaw) {
    soldier.SetJawValue(0.0f);
    line.SetVocal(true);
  }
  // After a result of 0 the failsafe timer supplies kLineEnded in place of the end callback.
  // Without it the trigger would stay in Inactive, where kLineStarted below puts an Active
  // trigger.
  if (line.SendEvent() == 0) {
    m_armed = m_activated;
    m_failsafeTimer.Reset(kFailsafeFrames, kLineEnded, this);
  }
  FireAtSelf(kLineStarted, nullptr);
  // The speaker is compared again because kLineStarted can send group messages, whose effects may
  // have changed him by now.
  if (m_lookAtPlayer != 0 && m_speaker.Get() == &soldier) {
    m_lookAtPlayer = 1;
    DialogueSpeaker::LookAtPlayer(soldier);
  }
}

void SoundDialogTrigger::PlayImmediately() {
  // The counts are not tested again, so a chosen soldier says his line even if the player left
  // during the delay.
  if (CSoldierObject* pending = m_pendingSpeaker.Get()) {
    TestAndPlaySoundAlias(*pending);
    return;
  }
  // Reached when the chosen soldier died during the delay. If the trigger is still activated,
  // another one is picked, and a delay that is set runs again in full.
  m_armed = m_activated;
  if (m_armed) PlaySoundAliasWithDelay();
}

void SoundDialogTrigger::ReleaseSpeaker() {
  if (CSoldierObject* speaker = m_speaker.Get()) {
    // Another provider may have taken over the soldier's tracking since. His head is then left
    // alone, and only m_speaker is emptied.
    if (speaker->GetTrackingProvider() == this) DialogueSpeaker::ReleaseHead(*speaker);
  }
  m_speaker.Set(nullptr);
}

void SoundDialogTrigger::OnSoundEnd() {
  ReleaseSpeaker();
  // Armed again only if still activated. When a trigger is deactivated during its delay, the line
  // is said but m_activated is false, so later entries just count. No new line starts here either;
  // that takes another entry.
  m_armed = m_activated;
  if (m_object != nullptr) {
    BSSendMessagesToGroups(*m_object, GetProperty().GetList(DialogueField::kEndMessages), GetProperty().GetList(DialogueField::kEndGroups),
                           nullptr, nullptr);
  }
}

void SoundDialogTrigger::GetTrackingTargetPosition(CVector3& out) {
  m_lookAtPlayer = 1;
  DialogueSpeaker::PlayerAimPoint(out);
}

void SoundDialogEventCallback(Vantor::SoundEntry* entry, Vantor::SoundCBEventCode code) {
  // Only speech switches the dialogue bus, and one test serves both ends so that on and off stay
  // paired. The subtitle is asked for whatever the category.
  const bool speech = entry->GetCategory() == kSpeechCategory;
  if ((code & Vantor::kSoundCBStart) != 0) {
    if (speech) ActivateBus(kDialogueBusCrc, kDialogueBusSlot);
    DisplayAliasSubtitle(entry->GetAliasCRC());
  }
  if ((code & Vantor::kSoundCBEnd) != 0) {
    if (speech) DeactivateBus(kDialogueBusCrc, kDialogueBusSlot);
    const auto index = static_cast<int32_t>(entry->GetCallbackData(1));
    if (SoundDialogTrigger* trigger = LSMContextBase<LeanStateMachine>::OfTrigger<SoundDialogTrigger>(
            index, SoundDialogTrigger::kClassId)) {
      SimpleEvent ended(SoundDialogTrigger::kLineEnded);
      trigger->HandleEventOrMessage(ended);
    }
  }
}

// ---- Actions ------------------------------------------------------------------------------

void SoundDialogTrigger::OnInit() {
  const FlexProp& property = GetProperty();
  m_oneShot = property.GetBool(kOneShotField);
  m_armed = m_activated = property.GetBool(kStartActiveField);
  m_team = property.GetInt(DialogueField::kTeam);
  m_lookAtPlayer = property.GetInt(DialogueField::kLookAtPlayer);
  m_jaw = property.GetBool(DialogueField::kLipSync);
  // Fired after the fields are set, because activation may play the line at once, and that reads
  // m_jaw and m_lookAtPlayer.
  if (m_armed) FireAtSelf(ScriptMessage::kActivate, nullptr);
}

void SoundDialogTrigger::Action_OnInit(IContext& context, const IEvent&, const Transition&) { Self(context).OnInit(); }

void SoundDialogTrigger::Action_OnActivate(IContext& context, const IEvent&, const Transition&) {
  SoundDialogTrigger& self = Self(context);
  self.m_armed = self.m_activated = true;
  self.PlaySoundAliasWithDelay();
}

void SoundDialogTrigger::Action_OnDeactivate(IContext& context, const IEvent&, const Transition&) {
  SoundDialogTrigger& self = Self(context);
  // The delay timer is left running, and kPlayNow has a row in all three tables, so a line already
  // waiting is still said if its soldier is alive.
  self.m_armed = self.m_activated = false;
}

void SoundDialogTrigger::Action_OnPlayerEnter(IContext& context, const IEvent&, const Transition&) {
  SoundDialogTrigger& self = Self(context);
  ++self.m_playerCount;
  if (self.m_armed) self.PlaySoundAliasWithDelay();
}

void SoundDialogTrigger::Action_OnPlayerExit(IContext& context, const IEvent&, const Transition&) {
  --Self(context).m_playerCount;
}

void SoundDialogTrigger::Action_OnNpcOrSobEnter(IContext& context, const IEvent& event, const Transition&) {
  SoundDialogTrigger& self = Self(context);
  CSoldierObject* soldier = DialogueSpeaker::SoldierOfEvent(event);
  if (soldier != nullptr && self.DoesNpcMatchTrigger(*soldier)) self.AddSoldier(*soldier);
  // Tried whether or not the entrant matches. After a repeatable line has ended, a soldier who
  // cannot speak it may thus set off the line of one still inside.
  if (self.m_armed) self.PlaySoundAliasWithDelay();
}

void SoundDialogTrigger::Action_OnNpcOrSobExit(IContext& context, const IEvent& event, const Transition&) {
  SoundDialogTrigger& self = Self(context);
  CSoldierObject* soldier = DialogueSpeaker::SoldierOfEvent(event);
  if (soldier != nullptr && self.DoesNpcMatchTrigger(*soldier)) self.RemoveSoldier(*soldier);
}

void SoundDialogTrigger::Action_OnNpcDie(IContext& context, const IEvent& event, const Transition&) {
  SoundDialogTrigger& self = Self(context);
  CSoldierObject* soldier = DialogueSpeaker::SoldierOfEvent(event);
  if (soldier == nullptr || !self.DoesNpcMatchTrigger(*soldier)) return;
  self.RemoveSoldier(*soldier);
  // Emptied so that PlayImmediately looks for another soldier when the delay runs out.
  if (self.m_pendingSpeaker.Get() == soldier) self.m_pendingSpeaker.Set(nullptr);
}

void SoundDialogTrigger::Action_OnSoundStart(IContext& context, const IEvent&, const Transition&) {
  SoundDialogTrigger& self = Self(context);
  if (self.m_object == nullptr) return;
  const FlexProp& property = self.GetProperty();
  BSSendMessagesToGroups(*self.m_object, property.GetList(DialogueField::kStartMessages), property.GetList(DialogueField::kStartGroups),
                         nullptr, nullptr);
}

void SoundDialogTrigger::Action_OnSoundEnd(IContext& context, const IEvent&, const Transition&) {
  Self(context).OnSoundEnd();
}

void SoundDialogTrigger::Action_PlayImmediately(IContext& context, const IEvent&, const Transition&) {
  Self(context).PlayImmediately();
}

// This guard and the next are opposites, so exactly one of the two kLineEnded rows applies.
bool SoundDialogTrigger::Guard_IsOneShot(IContext& context, const IEvent&, const Transition&) {
  return Self(context).m_oneShot;
}

bool SoundDialogTrigger::Guard_IsNotOneShot(IContext& context, const IEvent&, const Transition&) {
  return !Self(context).m_oneShot;
}

// ---- Checkpoints --------------------------------------------------------------------------

bool SoundDialogTrigger::HandleEventOrMessage(IEvent& event) {
  if (event.GetUID() == ScriptEvent::kRestore) ReadCheckpoint();
  return LeanStateMachine::HandleEventOrMessage(event);
}

void SoundDialogTrigger::SaveState() {
  Command command{kRestoreHandlerId, GetTriggerIndex(GetTrigger())};
  command.SerializeValue(g_GameSettings);
  int state = LeanStateMachine::IndexInTable(GetState(), kSoundDialogTriggerStates);
  g_GameSettings.SerializeValue(state, 32);
  // The flags are saved because the state alone is ambiguous: Inactive with m_activated set is a
  // line under way, and without it a trigger that is not switched on. ReadCheckpoint must read the
  // three values in this order.
  bool armed = m_armed;
  g_GameSettings.SerializeValue(armed);
  bool activated = m_activated;
  g_GameSettings.SerializeValue(activated);
}

void SoundDialogTrigger::RestoreState(const Command& command) {
  Command copy = command;
  FireAtSelf(ScriptEvent::kRestore, &copy);
}

// A state word that names none of the states leaves the current one. Neither the line
// nor the delay outlives a restore: a line under way (Inactive while activated) ends
// as a line that could not play does, through the failsafe timer, and a delay under
// way (Active, disarmed) arms the trigger again for the next entry.
void SoundDialogTrigger::ReadCheckpoint() {
  int state = 0;
  g_GameSettings.SerializeValue(state, 32);
  bool armed = false;
  g_GameSettings.SerializeValue(armed);
  bool activated = false;
  g_GameSettings.SerializeValue(activated);
  // Tested only after all three values are read, so an unknown state word does not leave the flags
  // unread in the checkpoint.
  if (const LeanStateMachine::State* saved = LeanStateMachine::StateInTable(state, kSoundDialogTriggerStates)) {
    SetState(saved);
  }
  m_armed = armed;
  m_activated = activated;
  m_pendingSpeaker.Set(nullptr);
  // Cancelled so that a timer set before the restore cannot fire into the restored state.
  m_delayTimer.Cancel();
  m_failsafeTimer.Cancel();
  if (!m_activated) return;
  // Saved during a line, the values are 0, false and true. When the timer runs out, kLineEnded
  // arms the trigger again and moves it to Active, or to Disabled if one-shot.
  if (GetState() == &s_state_Inactive) m_failsafeTimer.Reset(kFailsafeFrames, kLineEnded, this);
  // Saved during a delay, the values are 1, false and true. Without this the trigger would stay
  // disarmed, since the cancelled timer no longer brings kPlayNow.
  if (GetState() == &s_state_Active) m_armed = true;
}

}  // namespace Sound
