// The mounted machine gun script's actions: resting sighted, firing, and the timed
// raise and lower.
#include "audio/GameSoundEvents.h"
#include "objects/CWeapon.h"
#include "player/scripts/MMGScript.h"
#include "player/Player/Player.h"
#include "player/body/PlayerArms.h"
#include "player/state/PlayerState.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "render/CCamera.h"
#include "render/CCameraShaker.h"

using MMG = MMGScript;

void MMG::Action_Setup(IContext&, const IEvent&, const Transition&) {}

// ---------------------------------------------------------------- idle

// Ready and sighted: the gun and its belt rest, the arms hold it and the spine leans
// onto it; any firing stops and the view zooms to the gun's field of view.
void MMG::Action_IdleEnter(IContext& context, const IEvent&, const Transition&) {
  MMGScript& self = Self(context);
  PlayerWeaponObject* model = self.m_model;
  if (model == nullptr) return;
  self.SetReadyFlags(true);
  model->PlayAnimationOnPartition("Idle", kNoDoneEvent, PlayerWeaponObject::kPartitionMMG, 0.0f);
  if (self.HasArmAnim("Aim")) {
    self.m_arms->PlayAnimation("Aim", self.ModelFolder(), kArmsPartition, static_cast<int>(kEventAnimationDone), 0.0f);
  }
  model->PlayAnimationOnPartition("Idle", kNoDoneEvent, PlayerWeaponObject::kPartitionMMGBelt, 0.0f);
  if (self.m_arms != nullptr) self.m_arms->PlaySpineAnimation("Spine_MMG", kSpinePartition, kNoDoneEvent, kSpineBlend);
  if (CWeapon* weapon = self.GetWeapon()) weapon->StopFiring();
  model->SetIronSights(true);
  // A gun without a zoom field of view keeps the view's own: a field of view of 0 has
  // no projection.
  Player* player = self.GetPlayerOwner();
  if (player != nullptr && model->GetZoomFOV() > 0.0f) {
    player->View().TransitionFOV(model->GetZoomFOV(), Player::kAimFovRate);
  }
}

// ---------------------------------------------------------------- firing

// The first round of a press; an empty clip does nothing and Firing waits for the
// release, a swap or an animation's end.
void MMG::Action_StartFire(IContext& context, const IEvent&, const Transition&) {
  MMGScript& self = Self(context);
  if (self.GetClip() <= 0) return;
  self.SetReadyFlags(false);
  self.PlayFireAnimation();
  if (CWeapon* weapon = self.GetWeapon()) {
    weapon->SetTriggerReleased(false);
    weapon->SetCycled(false);
  }
  if (Player* player = self.GetPlayerOwner()) player->OnWeaponStartFiring();
  self.m_model->PlayAnimationOnPartition("BeltMovement", static_cast<int>(kEventBeltDone),
                                         PlayerWeaponObject::kPartitionMMGBelt, 0.0f);
}

// The gun's jolt and the arms' fire; arms without theirs fire the round at once.
void MMG::PlayFireAnimation() {
  if (m_model == nullptr) return;
  m_model->PlayAnimationOnPartition("Fire", kNoDoneEvent, PlayerWeaponObject::kPartitionMMG, 0.0f);
  if (HasArmAnim("FireBlend")) {
    m_arms->PlayAnimation("FireBlend", ModelFolder(), kArmsPartition, static_cast<int>(kEventAnimationDone), 0.0f);
    return;
  }
  FireAtSelf(kEventShoot, nullptr);
}

// Fire held: the next round once the refire delay has run out, or at once when the gun
// reports a completed cycle with the trigger let go. An empty clip plays nothing.
void MMG::Action_IsOkToFire(IContext& context, const IEvent&, const Transition&) {
  MMGScript& self = Self(context);
  CWeapon* weapon = self.GetWeapon();
  if (weapon == nullptr || self.GetClip() <= 0) return;
  if (weapon->GetFireTimer() > 0.0f && !(weapon->HasCycled() && weapon->IsTriggerReleased())) return;
  weapon->SetTriggerReleased(false);
  weapon->SetCycled(false);
  self.PlayFireAnimation();
}

// A round along the view, while the clip holds rounds: the owner's camera shakes and
// his view kicks by the gun's own values.
void MMG::Action_Shoot(IContext& context, const IEvent&, const Transition&) {
  MMGScript& self = Self(context);
  if (self.GetClip() <= 0) return;
  self.m_model->AimAlongView();
  self.m_model->Shoot(kShootType, kShotCount);
  Player* player = self.GetPlayerOwner();
  if (player == nullptr) return;
  if (CCamera* camera = player->GetCamera()) {
    camera->StartCameraShake(CCameraShaker::CameraShakeInitalizer{kShakeMagnitude, kShakeCycles, kShakeTicks}, nullptr);
  }
  if (const CWeapon* weapon = self.GetWeapon()) {
    player->Aiming().Kick(weapon->GetProperties().cameraKick, weapon->GetProperties().cameraKickRestore);
  }
}

void MMG::Action_EndFire(IContext& context, const IEvent&, const Transition&) {
  MMGScript& self = Self(context);
  if (CWeapon* weapon = self.GetWeapon()) weapon->SetTriggerReleased(true);
  if (Player* player = self.GetPlayerOwner()) player->OnWeaponStopFiring();
}

// ---------------------------------------------------------------- swapping

// Raising: the gun and its belt rest, the raise sound follows the owner, and the
// transition timer ends the raise.
void MMG::Action_RaiseWeapon(IContext& context, const IEvent&, const Transition&) {
  MMGScript& self = Self(context);
  PlayerWeaponObject* model = self.m_model;
  if (model != nullptr) {
    model->ClearStateFlags(PlayerWeaponObject::kReadyFlag);
    model->PlayAnimation("Idle", kNoDoneEvent, 0.0f);
    model->PlayAnimationOnPartition("Idle", kNoDoneEvent, PlayerWeaponObject::kPartitionMMGBelt, 0.0f);
    SceneNodeSoundEmitter emitter;
    emitter.SetSceneNode(model->GetOwner());
    SoundAliasEvent(kRaiseSoundAlias, emitter, 1.0f).SendEvent();
  }
  self.StartTransitionTimer();
}

// Lowering: the firing stops, the model goes out of view, and the transition timer
// ends the lowering.
void MMG::Action_LowerWeapon(IContext& context, const IEvent&, const Transition&) {
  MMGScript& self = Self(context);
  if (PlayerWeaponObject* model = self.m_model) {
    model->ClearStateFlags(PlayerWeaponObject::kReadyFlag);
    if (CWeapon* weapon = self.GetWeapon()) weapon->StopFiring();
    model->SetStateFlags(PlayerWeaponObject::kLoweredFlag);
  }
  self.StartTransitionTimer();
}

// Raised: the player hears it (the model shows a raised gun again) and looks through
// the gun from now on.
void MMG::Action_SendInEvent(IContext& context, const IEvent&, const Transition&) {
  MMGScript& self = Self(context);
  if (self.m_model != nullptr) self.m_model->AnswerLowerOrRaiseEnd(kEventSwapIn);
  if (Player* player = self.GetPlayerOwner()) player->Enable(IAvatarContext::kAimingFlag);
}

// Put away: the player hears it, stops aiming and is told his movement changed, so the
// weapon taken back in hand follows how he moves.
void MMG::Action_SendOutEvent(IContext& context, const IEvent&, const Transition&) {
  MMGScript& self = Self(context);
  Player* player = self.GetPlayerOwner();
  if (self.m_model != nullptr) self.m_model->AnswerLowerOrRaiseEnd(kEventSwapOut);
  if (player == nullptr) return;
  player->Aiming().Aim(0);
  player->TriggerScriptEvent(static_cast<int>(kEventMovementChange), nullptr);
}
