/*
 * Answers a held tool's lower and raise requests within the same event, with no timer or
 * animation, by handing the event's id back to the model given through SetOwners.
 */
#include "player/scripts/ToolsScript.h"

#include "player/state/PlayerState.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "scriptobjects/BSObjectClassInfo.h"

const LeanStateMachine::Transition ToolsScript::s_idleTransitions[] = {
    {PlayerEvents::kEventLowerEnd, nullptr, &s_state_Idle, &Action_AnswerOwner},
    {PlayerEvents::kEventRaiseEnd, nullptr, &s_state_Idle, &Action_AnswerOwner},
    {},
};

const LeanStateMachine::State ToolsScript::s_state_Idle{"Idle", nullptr, nullptr, s_idleTransitions};

void ToolsScript::InitClass() { static BSObjectClassInfo s_info(kClassId, &Creator, 1); }

void ToolsScript::Creator(BSObject* object, bool create) {
  CreateOrDelete<ToolsScript>(object, create, s_state_Idle, kClassId);
}

ToolsScript* ToolsScript::Of(BSObject* object) { return LSMContextBase::Of<ToolsScript>(object, kClassId); }

ToolsScript::ToolsScript(BSObject* object) : LSMContextBase(object) {}

// Leaves the receiver list here, so that no event reaches a deleted script.
ToolsScript::~ToolsScript() { EventReceivers::Remove(*this); }

// Null is accepted for the model; lower and raise requests then go unanswered.
void ToolsScript::SetOwners(PlayerWeaponObject* model, PlayerArms* arms) {
  m_model = model;
  m_arms = arms;
  if (m_model != nullptr) m_model->SetReadyAndIdle();
}

// Passing on the event's own id lets one action serve both rows: a kEventRaiseEnd request is
// answered with kEventRaiseEnd.
void ToolsScript::Action_AnswerOwner(IContext& context, const IEvent& event, const Transition&) {
  if (ToolsScript& script = static_cast<ToolsScript&>(context); script.m_model != nullptr) {
    script.m_model->AnswerLowerOrRaiseEnd(event.GetUID());
  }
}
