#include "player/MMGScript.h"

#include "player/PlayerState.h"
#include "player/PlayerWeaponObject.h"
#include "scriptobjects/BSObjectClassInfo.h"

namespace {

// The done event of the belt's movement.
constexpr int kBeltMovementDone = 33;

}  // namespace

const LeanStateMachine::Transition MMGScript::s_readyTransitions[] = {
    {PlayerState::kEventFire, &Guard_CanFire, &s_state_Ready, &MMGScript::Action_Fire},
    {PlayerState::kEventReload, &Guard_CanReload, &s_state_Ready, &Action_Reload},
    {PlayerState::kEventAim, nullptr, &s_state_Ready, &Action_Aim},
    {PlayerState::kEventStopAim, nullptr, &s_state_Ready, &Action_StopAim},
    {PlayerState::kEventStopFire, nullptr, &s_state_Ready, &Action_StopFire},
    {PlayerState::kEventLowerEnd, nullptr, &s_state_Ready, &Action_Lowered},
    {PlayerState::kEventRaiseEnd, nullptr, &s_state_Ready, &MMGScript::Action_Raised},
    {},
};

const LeanStateMachine::State MMGScript::s_state_Ready{"Ready", nullptr, nullptr, s_readyTransitions};

void MMGScript::InitClass() { static BSObjectClassInfo s_info(kClassId, &Creator, 1); }

void MMGScript::Creator(BSObject* object, bool create) {
  CreateOrDelete<MMGScript>(object, create, s_state_Ready, kClassId);
}

MMGScript* MMGScript::Of(BSObject* object) { return LSMContextBase::Of<MMGScript>(object, kClassId); }

// The gun kicks back and its belt moves on, then the round is fired as an ordinary
// weapon fires it.
void MMGScript::Action_Fire(IContext& context, const IEvent& event, const Transition& transition) {
  if (PlayerWeaponObject* model = static_cast<MMGScript&>(context).GetModel()) {
    model->PlayAnimationOnPartition("Fire", -1, PlayerWeaponObject::kPartitionMMG, 0.0f);
    model->PlayAnimationOnPartition("BeltMovement", kBeltMovementDone, PlayerWeaponObject::kPartitionMMGBelt, 0.0f);
  }
  WeaponScript::Action_Fire(context, event, transition);
}

// Raised: the gun and its belt rest, and the owner hears that the raising has ended.
void MMGScript::Action_Raised(IContext& context, const IEvent& event, const Transition& transition) {
  if (PlayerWeaponObject* model = static_cast<MMGScript&>(context).GetModel()) {
    model->PlayAnimationOnPartition("Idle", -1, PlayerWeaponObject::kPartitionMMG, 0.0f);
    model->PlayAnimationOnPartition("Idle", -1, PlayerWeaponObject::kPartitionMMGBelt, 0.0f);
  }
  Action_AnswerOwner(context, event, transition);
}
