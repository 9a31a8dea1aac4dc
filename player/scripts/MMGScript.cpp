// The mounted machine gun script's states and transitions, its class registration and
// the helpers its actions share.
#include "player/scripts/MMGScript.h"

#include "objects/CWeapon.h"
#include "player/Player/Player.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "scriptobjects/BSObjectClassInfo.h"

// Each state's transitions in the order they are tried; "stay" targets the state itself.
const LeanStateMachine::Transition MMGScript::s_inactiveTransitions[] = {
    {kEventSetUpUnsent, nullptr, &s_state_Idle, &Action_Setup},
    {kEventSetUp, nullptr, &s_state_Idle, &Action_Setup},
    {kEventSwapIn, nullptr, &s_state_SwappingIn, nullptr},
    {},
};

// Neither row carries an action because the work is in the target's entry: Action_StartFire begins
// the first round and Action_LowerWeapon starts the swap.
const LeanStateMachine::Transition MMGScript::s_idleTransitions[] = {
    {kEventFire, nullptr, &s_state_Firing, nullptr},
    {kEventSwapOut, nullptr, &s_state_SwappingOut, nullptr},
    {},
};

// Rounds leave in this state alone: no other table has a row for kEventShoot. A release marks the
// trigger let go through Action_EndFire, while a finished arms animation returns to Idle without
// doing so, and a fire event still arriving there begins again with Action_StartFire. Swapping out
// skips Action_EndFire too; Action_LowerWeapon stops the weapon itself.
const LeanStateMachine::Transition MMGScript::s_firingTransitions[] = {
    {kEventFire, nullptr, &s_state_Firing, &Action_IsOkToFire},
    {kEventFireReleased, nullptr, &s_state_Idle, &Action_EndFire},
    {kEventAnimationDone, nullptr, &s_state_Idle, nullptr},
    {kEventSwapOut, nullptr, &s_state_SwappingOut, nullptr},
    {kEventShoot, nullptr, &s_state_Firing, &Action_Shoot},
    {},
};

// The timer alone ends the raise: fire and swap-out events have no row here, so the gun can
// neither shoot nor turn back halfway.
const LeanStateMachine::Transition MMGScript::s_swappingInTransitions[] = {
    {kEventTransitionDone, nullptr, &s_state_Idle, &Action_SendInEvent},
    {},
};

// Ends in Inactive, which has no row for fire, so the gun must be raised or set up again before it
// can shoot.
const LeanStateMachine::Transition MMGScript::s_swappingOutTransitions[] = {
    {kEventTransitionDone, nullptr, &s_state_Inactive, &Action_SendOutEvent},
    {},
};

// State records: name, parent, initial child, transitions, entry, exit.
const LeanStateMachine::State MMGScript::s_state_Inactive{"Inactive", nullptr, nullptr, s_inactiveTransitions};
const LeanStateMachine::State MMGScript::s_state_Idle{"Idle", nullptr, nullptr, s_idleTransitions, &Action_IdleEnter};
const LeanStateMachine::State MMGScript::s_state_Firing{"Firing", nullptr, nullptr, s_firingTransitions,
                                                        &Action_StartFire};
const LeanStateMachine::State MMGScript::s_state_SwappingIn{"SwappingIn", nullptr, nullptr, s_swappingInTransitions,
                                                            &Action_RaiseWeapon};
const LeanStateMachine::State MMGScript::s_state_SwappingOut{"SwappingOut", nullptr, nullptr, s_swappingOutTransitions,
                                                             &Action_LowerWeapon};

void MMGScript::InitClass() { static BSObjectClassInfo s_info(kClassId, &Creator, 1); }

void MMGScript::Creator(BSObject* object, bool create) {
  CreateOrDelete<MMGScript>(object, create, s_state_Inactive, kClassId);
}

MMGScript* MMGScript::Of(BSObject* object) { return LSMContextBase::Of<MMGScript>(object, kClassId); }

MMGScript::MMGScript(BSObject* object) : LSMContextBase(object) {}

// The timer holds this script as its receiver, so it is cancelled before the object goes;
// otherwise a swap cut short could raise its event on a destroyed script.
MMGScript::~MMGScript() {
  m_transitionTimer.Cancel();
  EventReceivers::Remove(*this);
}

// ---------------------------------------------------------------- helpers

void MMGScript::StartTransitionTimer() { m_transitionTimer.Reset(kTransitionTicks, kEventTransitionDone, this); }
