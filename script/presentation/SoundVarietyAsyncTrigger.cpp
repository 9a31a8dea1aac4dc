/*
 * Asks for a sound bank once two flags, enabled and player inside, are both true, whichever of
 * them is set last. Messages and volume events go through the Idle table to small actions; the two
 * that set a flag test the other one and call LoadAsyncBank when it is set too. A one-shot load
 * then hands the machine a finished event, which moves it to Complete. The two flags are also what
 * the checkpoint stores beside the state.
 */
#include "script/presentation/SoundVarietyAsyncTrigger.h"

#include "audio/AsyncSoundBankMan.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "script/presentation/SoundTriggerFields.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/ScriptMessages.h"

namespace SoundField = SoundTriggerField;

// Idle gets this row through its parent. The empty row ends the table, which is passed on as a
// bare pointer without a length.
const LeanStateMachine::Transition SoundVarietyAsyncTrigger::s_allStatesTransitions[] = {
    {ScriptMessage::kDisablePermanently, nullptr, &s_state_Complete, nullptr},
    {},
};

// The enable and disable rows lead back to Idle because the flags, not the state, record what the
// trigger is doing.
const LeanStateMachine::Transition SoundVarietyAsyncTrigger::s_idleTransitions[] = {
    {ScriptMessage::kEnable, nullptr, &s_state_Idle, &Action_EnableAsyncTrigger},
    {ScriptMessage::kDisable, nullptr, &s_state_Idle, &Action_DisableAsyncTrigger},
    {ScriptMessage::kActivate, nullptr, &s_state_Idle, &Action_EnableAsyncTrigger},
    {ScriptMessage::kDeactivate, nullptr, &s_state_Idle, &Action_DisableAsyncTrigger},
    {ScriptEvent::kPlayerEnter, nullptr, &s_state_Idle, &Action_PlayerEnter},
    {ScriptEvent::kPlayerLeave, nullptr, &s_state_Idle, &Action_PlayerExit},
    {kFinishedEvent, nullptr, &s_state_Complete, nullptr},
    {},
};

const LeanStateMachine::State SoundVarietyAsyncTrigger::s_state_AllStates{"AllStates", nullptr, nullptr,
                                                                          s_allStatesTransitions};
const LeanStateMachine::State SoundVarietyAsyncTrigger::s_state_Idle{"Idle", &s_state_AllStates, nullptr,
                                                                     s_idleTransitions};
// With no parent and no transitions, nothing leads out of this state, not even a later enable
// message.
const LeanStateMachine::State SoundVarietyAsyncTrigger::s_state_Complete{"Complete", nullptr, nullptr, nullptr};

namespace {
const LeanStateMachine::State* const kSoundVarietyAsyncTriggerStates[] = {
    &SoundVarietyAsyncTrigger::s_state_AllStates, &SoundVarietyAsyncTrigger::s_state_Idle,
    &SoundVarietyAsyncTrigger::s_state_Complete};
}  // namespace

void SoundVarietyAsyncTrigger::InitClass() {
  // The function-local static is built on the first call and lasts until the program ends, so the
  // class info outlives the objects made from it.
  static BSObjectClassInfo s_info(kClassId, &SoundVarietyAsyncTriggerLifeManager, BSObject::kScriptObject);
  CheckpointMgr::RegisterRestoreHandler(kClassId, &FindByTriggerIndex);
}

bool SoundVarietyAsyncTrigger::SoundVarietyAsyncTriggerLifeManager(BSObject* object, uint32_t,
                                                                   BSObjectCallbackMsg message, void*) {
  if (message == BSOBJECT_CALLBACK_CREATE || message == BSOBJECT_CALLBACK_DESTROY) {
    CreateOrDelete<SoundVarietyAsyncTrigger>(object, message == BSOBJECT_CALLBACK_CREATE, s_state_Idle, kClassId);
  }
  return true;
}

SoundVarietyAsyncTrigger::SoundVarietyAsyncTrigger(BSObject* object) : SoundTriggerBase(object) {
  // The inside flag starts false and waits for an enter event.
  m_enabled = GetProperty().GetBool(SoundField::kStartEnabled);
}

std::span<const LeanStateMachine::State* const> SoundVarietyAsyncTrigger::States() const {
  return kSoundVarietyAsyncTriggerStates;
}

void SoundVarietyAsyncTrigger::SerializeOwnValues() {
  g_GameSettings.SerializeValue(m_enabled);
  g_GameSettings.SerializeValue(m_playerInside);
}

void SoundVarietyAsyncTrigger::LoadAsyncBank() {
  LoadAsyncSoundBank(GetProperty().GetInt(SoundField::kVarietyBank));
  // A trigger that is not one-shot stays in Idle and asks for its bank again at the next entry or
  // enable.
  if (GetProperty().GetBool(PlacedTriggerField::kOneShot)) HandToSelf(kFinishedEvent);
}

void SoundVarietyAsyncTrigger::Action_EnableAsyncTrigger(IContext& context, const IEvent&, const Transition&) {
  SoundVarietyAsyncTrigger& self = Self(context);
  self.m_enabled = true;
  // Covers a player who came in while the trigger was disabled: the entry set the inside flag
  // without loading, so the load happens here.
  if (self.m_playerInside) self.LoadAsyncBank();
}

void SoundVarietyAsyncTrigger::Action_DisableAsyncTrigger(IContext& context, const IEvent&, const Transition&) {
  // The inside flag is left alone, so enabling again with the player still inside loads at once.
  Self(context).m_enabled = false;
}

void SoundVarietyAsyncTrigger::Action_PlayerEnter(IContext& context, const IEvent&, const Transition&) {
  SoundVarietyAsyncTrigger& self = Self(context);
  self.m_playerInside = true;
  if (self.m_enabled) self.LoadAsyncBank();
}

void SoundVarietyAsyncTrigger::Action_PlayerExit(IContext& context, const IEvent&, const Transition&) {
  // Without this, an enable message sent after the player had left would still load the bank.
  Self(context).m_playerInside = false;
}
