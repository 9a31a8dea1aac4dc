#include "player/MMGScript.h"

#include "objects/CWeapon.h"
#include "player/Player/Player.h"
#include "player/PlayerState.h"
#include "player/PlayerWeaponObject.h"
#include "scriptobjects/BSObjectClassInfo.h"

namespace {

// The done event of the belt's movement.
constexpr int kBeltMovementDone = 33;

PlayerWeaponObject* ModelOf(LeanStateMachine::IContext& context) { return static_cast<MMGScript&>(context).GetModel(); }

}  // namespace

const LeanStateMachine::Transition MMGScript::s_readyTransitions[] = {
    {PlayerState::kEventFire, &Guard_CanFire, &s_state_Ready, &Action_Fire},
    {PlayerState::kEventReload, &Guard_CanReload, &s_state_Ready, &Action_Reload},
    {PlayerState::kEventAim, nullptr, &s_state_Ready, &Action_Aim},
    {PlayerState::kEventStopAim, nullptr, &s_state_Ready, &Action_StopAim},
    {PlayerState::kEventStopFire, nullptr, &s_state_Ready, &Action_StopFire},
    {PlayerState::kEventLowerEnd, nullptr, &s_state_Ready, &Action_Lowered},
    {PlayerState::kEventRaiseEnd, nullptr, &s_state_Ready, &Action_Raised},
    {},
};

const LeanStateMachine::State MMGScript::s_state_Ready{"Ready", nullptr, nullptr, s_readyTransitions};

void MMGScript::InitClass() { static BSObjectClassInfo s_info(kClassId, &Creator, 1); }

void MMGScript::Creator(BSObject* object, bool create) {
  CreateOrDelete<MMGScript>(object, create, s_state_Ready, kClassId);
}

MMGScript* MMGScript::Of(BSObject* object) { return LSMContextBase::Of<MMGScript>(object, kClassId); }

// A round needs a ready model whose gun may fire again and is not reloading.
bool MMGScript::Guard_CanFire(IContext& context, const IEvent&, const Transition&) {
  const PlayerWeaponObject* model = ModelOf(context);
  const CWeapon* weapon = model != nullptr ? model->GetWeapon() : nullptr;
  if (weapon == nullptr || !model->HasStateFlag(PlayerWeaponObject::kReadyFlag)) return false;
  return weapon->GetFireTimer() <= 0.0f && (weapon->GetFlagsA() & CWeapon::kReloading) == 0;
}

// The gun kicks back and its belt moves on, then the round goes along the view; an
// empty clip reloads instead.
void MMGScript::Action_Fire(IContext& context, const IEvent&, const Transition&) {
  PlayerWeaponObject* model = ModelOf(context);
  CWeapon* weapon = model->GetWeapon();
  model->PlayAnimationOnPartition("Fire", -1, PlayerWeaponObject::kPartitionMMG, 0.0f);
  model->PlayAnimationOnPartition("BeltMovement", kBeltMovementDone, PlayerWeaponObject::kPartitionMMGBelt, 0.0f);
  if (weapon->GetClip() <= 0) {
    if (model->IsOkToReload()) Reload(*model);
    return;
  }
  model->AimAlongView();
  model->Shoot(CWeapon::kSingleShot, 1);
  if (Player* player = model->GetOwningPlayer()) {
    player->KickWeapon(weapon->GetProperties().cameraKick, weapon->GetProperties().cameraKickRestore);
    player->OnWeaponStartFiring();
  }
}

// The fire button is up (the player sends this every frame without a shot).
void MMGScript::Action_StopFire(IContext& context, const IEvent&, const Transition&) {
  PlayerWeaponObject* model = ModelOf(context);
  if (Player* player = model != nullptr ? model->GetOwningPlayer() : nullptr) player->OnWeaponStopFiring();
}

// A gun put away stops firing; the owner hears that it is away.
void MMGScript::Action_Lowered(IContext& context, const IEvent& event, const Transition& transition) {
  Action_StopFire(context, event, transition);
  if (PlayerWeaponObject* model = ModelOf(context)) model->AnswerLowerOrRaiseEnd(event.GetUID());
}

// Raised: the gun and its belt rest, and the owner hears that the raising has ended.
void MMGScript::Action_Raised(IContext& context, const IEvent& event, const Transition&) {
  PlayerWeaponObject* model = ModelOf(context);
  if (model == nullptr) return;
  model->PlayAnimationOnPartition("Idle", -1, PlayerWeaponObject::kPartitionMMG, 0.0f);
  model->PlayAnimationOnPartition("Idle", -1, PlayerWeaponObject::kPartitionMMGBelt, 0.0f);
  model->AnswerLowerOrRaiseEnd(event.GetUID());
}

// The reload runs at once: the owner hears it start and end.
void MMGScript::Reload(PlayerWeaponObject& model) {
  Player* player = model.GetOwningPlayer();
  if (player != nullptr) player->OnWeaponStartReloading();
  model.DoneReloading();
  if (player != nullptr) player->OnWeaponStopReloading();
}

bool MMGScript::Guard_CanReload(IContext& context, const IEvent&, const Transition&) {
  const PlayerWeaponObject* model = ModelOf(context);
  return model != nullptr && model->IsOkToReload();
}

void MMGScript::Action_Reload(IContext& context, const IEvent&, const Transition&) { Reload(*ModelOf(context)); }

void MMGScript::Action_Aim(IContext& context, const IEvent&, const Transition&) {
  if (PlayerWeaponObject* model = ModelOf(context)) model->SetStateFlags(PlayerWeaponObject::kZoomFlag);
}

void MMGScript::Action_StopAim(IContext& context, const IEvent&, const Transition&) {
  if (PlayerWeaponObject* model = ModelOf(context)) model->ClearStateFlags(PlayerWeaponObject::kZoomFlag);
}
