/*
 * Implements an aim point whose on/off switch is simply the state machine's current state:
 * IsActive compares that pointer with s_state_Active, and neither state has actions of its own.
 * Creator attaches the machine in Inactive and then moves it on if the start field says so; later
 * switching goes through the one-row tables.
 */
#include "script/ordnance/ProjectileTarget.h"

#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/ScriptMessages.h"

const LeanStateMachine::Transition ProjectileTarget::s_inactiveTransitions[] = {
    {ScriptMessage::kActivate, nullptr, &s_state_Active, nullptr},
    {},
};

const LeanStateMachine::Transition ProjectileTarget::s_activeTransitions[] = {
    {ScriptMessage::kDeactivate, nullptr, &s_state_Inactive, nullptr},
    {},
};

const LeanStateMachine::State ProjectileTarget::s_state_Inactive{"Inactive", nullptr, nullptr, s_inactiveTransitions};
const LeanStateMachine::State ProjectileTarget::s_state_Active{"Active", nullptr, nullptr, s_activeTransitions};

void ProjectileTarget::InitClass() { static BSObjectClassInfo s_info(kClassId, &Creator, BSObject::kScriptObject); }

void ProjectileTarget::Creator(BSObject* object, bool create) {
  CreateOrDelete<ProjectileTarget>(object, create, s_state_Inactive, kClassId);
  // A destroy call ends here, because the target is gone and must not be looked up or read.
  if (!create) return;
  ProjectileTarget* target = Of(object);
  if (target == nullptr || !target->GetProperty().GetBool(kStartActiveField)) return;
  target->SetState(&s_state_Active);
}

ProjectileTarget* ProjectileTarget::Of(BSObject* object) {
  return LSMContextBase::Of<ProjectileTarget>(object, kClassId);
}

bool ProjectileTarget::IsActiveTarget(BSObject* object) {
  const ProjectileTarget* target = Of(object);
  return target != nullptr && target->IsActive();
}

ProjectileTarget::ProjectileTarget(BSObject* object) : LSMContextBase(object) {}

// Unregisters first, so no event is delivered to a freed target.
ProjectileTarget::~ProjectileTarget() { EventReceivers::Remove(*this); }
