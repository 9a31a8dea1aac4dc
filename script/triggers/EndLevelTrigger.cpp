/*
 * Ends the level when its armed trigger is entered or told to. Creation leaves the trigger in
 * Inactive or sends it the arming event, which moves it to Wait; from there an entry or the end
 * message leads to EndLevel, whose enter action does the work. That action raises a static flag,
 * the blur and the hidden HUD, which outlive the trigger, so ClearEndOfLevelFlag has to undo them
 * before another level runs.
 */
#include "script/triggers/EndLevelTrigger.h"

#include "core/Print.h"
#include "effects/CScreenFilters.h"
#include "game/CGameSettings.h"
#include "game/EventReceivers.h"
#include "game/Services.h"
#include "scene/IAvatarContext.h"
#include "script/triggers/LocalPlayer.h"
#include "script/triggers/LogicTriggerFields.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"

bool EndLevelTrigger::sm_bEndOfLevelTransition = false;

const LeanStateMachine::Transition EndLevelTrigger::s_allStatesTransitions[] = {
    {ScriptMessage::kDisablePermanently, nullptr, &s_state_Complete, nullptr},
    {},
};

// Inactive has no row for the player's entry, so an entry before arming is dropped and not
// remembered.
const LeanStateMachine::Transition EndLevelTrigger::s_inactiveTransitions[] = {
    {ScriptMessage::kActivate, nullptr, &s_state_Wait, nullptr},
    {ScriptEvent::kArm, nullptr, &s_state_Wait, nullptr},
    {},
};

const LeanStateMachine::Transition EndLevelTrigger::s_waitTransitions[] = {
    {ScriptEvent::kPlayerEnter, nullptr, &s_state_EndLevel, nullptr},
    {ScriptMessage::kEndLevel, nullptr, &s_state_EndLevel, nullptr},
    {},
};

const LeanStateMachine::State EndLevelTrigger::s_state_AllStates{"AllStates", nullptr, nullptr,
                                                                 s_allStatesTransitions};
const LeanStateMachine::State EndLevelTrigger::s_state_Inactive{"Inactive", &s_state_AllStates, nullptr,
                                                                s_inactiveTransitions};
const LeanStateMachine::State EndLevelTrigger::s_state_Wait{"Wait", &s_state_AllStates, nullptr, s_waitTransitions};
// EndLevel has an enter action but no table of its own; through its parent it still hears the
// message that disables the trigger for good.
const LeanStateMachine::State EndLevelTrigger::s_state_EndLevel{"EndLevel", &s_state_AllStates, nullptr, nullptr,
                                                                &Action_OnEnterEndLevel};
const LeanStateMachine::State EndLevelTrigger::s_state_Complete{"Complete"};

void EndLevelTrigger::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &EndLevelTriggerCreateObject, BSObject::kScriptObject);
}

bool EndLevelTrigger::EndLevelTriggerCreateObject(BSObject* object, uint32_t, BSObjectCallbackMsg message, void*) {
  if (object == nullptr) return true;
  if (message == BSOBJECT_CALLBACK_CREATE) {
    EndLevelTrigger* trigger = new EndLevelTrigger(object);
    if (trigger == nullptr) return false;
    // The constructor has already set Inactive, so the arming event finds its row and the trigger
    // is in Wait before the object receives it.
    if (!trigger->GetProperty().GetBool(LogicTriggerField::kEndLevelStartInactive)) {
      SimpleEvent arm(ScriptEvent::kArm);
      trigger->HandleEventOrMessage(arm);
    }
    object->AddStateMachine(trigger);
    return true;
  }
  if (message == BSOBJECT_CALLBACK_DESTROY) {
    EndLevelTrigger* trigger = Of(object);
    if (trigger == nullptr) return true;
    // The machine is detached before it is deleted, so the object keeps no pointer to freed
    // memory.
    object->RemoveStateMachine(trigger);
    delete trigger;
  }
  return true;
}

EndLevelTrigger* EndLevelTrigger::Of(BSObject* object) { return LSMContextBase::Of<EndLevelTrigger>(object, kClassId); }

EndLevelTrigger::EndLevelTrigger(BSObject* object) : LSMContextBase(object) {
  SetState(&s_state_Inactive);
  EventReceivers::Add(*this);
}

EndLevelTrigger::~EndLevelTrigger() { EventReceivers::Remove(*this); }

// These three settings mirror the ones OnEnterEndLevel makes; a new effect added there needs its
// reset here.
void EndLevelTrigger::ClearEndOfLevelFlag() {
  sm_bEndOfLevelTransition = false;
  CEndOfLevelFilter::m_BlurLevel = 0.0f;
  const kestrel::game::Services& services = kestrel::game::g_services;
  if (services.hudSetDrawEnabled != nullptr) services.hudSetDrawEnabled(true);
}

// The shell level and the level quitting loads finish without the transition; so does
// a level without a local player, which has no pose to keep (the rest of the
// transition still runs).
void EndLevelTrigger::OnEnterEndLevel() {
  const FlexProp& property = GetProperty();
  if (property.GetBool(LogicTriggerField::kEndLevelDisplayPrompt)) {
    SysPrintMsg("*\n*\n*\n*\n");
    SysPrintMsg("* WARNING! EndLevelTrigger DiplayPrompt functionality Does not exist *\n");
    SysPrintMsg("*\n*\n*\n*\n");
  }
  // The success result is stored before the level is reported finished, so whoever reacts to the
  // finish finds it in place.
  g_GameSettings.SetLevelCompleted(property.GetBool(LogicTriggerField::kEndLevelSuccess));
  const kestrel::game::Services& services = kestrel::game::g_services;
  if (services.finishLevel != nullptr) services.finishLevel(true, false);
  kestrel::game::CurrentLevelInfo level;
  const bool haveLevel = services.currentLevel != nullptr && services.currentLevel(&level);
  // The order of the tests matters: level.id is read only after currentLevel has reported success.
  // When the service is absent or fails, the level still finishes, but without the transition.
  if (!haveLevel || level.id == kestrel::game::kShellLevelCrc || g_GameSettings.CurrentLevelIsShell()) return;
  sm_bEndOfLevelTransition = true;
  CEndOfLevelFilter::m_BlurLevel = 1.0f;
  if (services.hudSetDrawEnabled != nullptr) services.hudSetDrawEnabled(false);
  IAvatarContext* player = SceneLocalPlayer();
  // The pose is kept relative to this trigger, so both the player and the trigger object are
  // needed.
  if (player != nullptr && GetTrigger() != nullptr) player->OnActivateEndLevelTrigger(*GetTrigger());
}

void EndLevelTrigger::Action_OnEnterEndLevel(IContext& context, const IEvent&, const Transition&) {
  static_cast<EndLevelTrigger&>(context).OnEnterEndLevel();
}
