#include "player/scripts/TankMainGunScript.h"

#include <algorithm>

#include "objects/CWeapon.h"
#include "player/Player/Player.h"
#include "player/body/PlayerArms.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/BSUtil.h"

using Tank = TankMainGunScript;

// Each state's transitions in the order they are tried; "stay" targets the state itself.
const LeanStateMachine::Transition Tank::s_inactiveTransitions[] = {
    {kEventSetUpUnsent, nullptr, &s_state_Idle, &Action_Setup},
    {kEventSetUp, nullptr, &s_state_Idle, &Action_Setup},
    {kEventSwapIn, nullptr, &s_state_SwappingIn, nullptr},
    {},
};

const LeanStateMachine::Transition Tank::s_idleTransitions[] = {
    {kEventFire, nullptr, &s_state_Firing, nullptr},
    {kEventSwapOut, nullptr, &s_state_SwappingOut, nullptr},
    {},
};

// A fire release is not in the table: the shot runs to its animation's end.
const LeanStateMachine::Transition Tank::s_firingTransitions[] = {
    {kEventAnimationDone, nullptr, &s_state_Idle, nullptr},
    {kEventFire, &Guard_IsOkToFire, &s_state_Firing, &Action_PlayFireAnim},
    {kEventSwapOut, nullptr, &s_state_SwappingOut, nullptr},
    {kEventShoot, nullptr, &s_state_Firing, &Action_Shoot},
    {kEventTransitionDone, nullptr, &s_state_Idle, nullptr},
    {},
};

const LeanStateMachine::Transition Tank::s_swappingInTransitions[] = {
    {kEventTransitionDone, nullptr, &s_state_Idle, &Action_SendInEvent},
    {},
};

const LeanStateMachine::Transition Tank::s_swappingOutTransitions[] = {
    {kEventTransitionDone, nullptr, &s_state_Inactive, &Action_SendOutEvent},
    {},
};

// State records: name, parent, initial child, transitions, entry, exit.
const LeanStateMachine::State Tank::s_state_Inactive{"Inactive", nullptr, nullptr, s_inactiveTransitions};
const LeanStateMachine::State Tank::s_state_Idle{"Idle", nullptr, nullptr, s_idleTransitions, &Action_IdleEnter};
const LeanStateMachine::State Tank::s_state_Firing{"Firing", nullptr, nullptr, s_firingTransitions, &Action_StartFire,
                                                   &Action_EndFire};
const LeanStateMachine::State Tank::s_state_SwappingIn{"SwappingIn", nullptr, nullptr, s_swappingInTransitions,
                                                       &Action_RaiseWeapon};
const LeanStateMachine::State Tank::s_state_SwappingOut{"SwappingOut", nullptr, nullptr, s_swappingOutTransitions,
                                                        &Action_LowerWeapon};

void Tank::InitClass() { static BSObjectClassInfo s_info(kClassId, &Manager, 1); }

// Create: a script in Inactive, filed with the event receivers and as the object's
// state machine (one the object has no room for is deleted at once). Destroy: the
// object's first state machine goes.
void Tank::Manager(BSObject* object, bool create) {
  if (object == nullptr) return;
  if (create) {
    auto* script = new TankMainGunScript(object);
    EventReceivers::Add(*script);
    if (!object->AddStateMachine(script)) delete script;
    return;
  }
  TankMainGunScript* script = Of(object);
  if (script == nullptr) return;
  object->RemoveStateMachine(script);
  delete script;
}

Tank* Tank::Of(BSObject* object) {
  if (object == nullptr || object->GetClassId() != kClassId) return nullptr;
  return static_cast<TankMainGunScript*>(object->GetStateMachine(0));
}

Tank::TankMainGunScript(BSObject* object) : m_object(object) {
  m_machine.SetContext(*this);
  m_machine.SetState(&s_state_Inactive);
}

Tank::~TankMainGunScript() {
  m_transitionTimer.Cancel();
  EventReceivers::Remove(*this);
}

// ---------------------------------------------------------------- helpers

// Events the script sends itself are handled at once against the state current then.
void Tank::SendToSelf(uint32_t event) {
  if (m_object != nullptr) {
    BSObjectTriggerEvent(m_object, static_cast<int>(event), nullptr, m_object);
    return;
  }
  BSScriptEvent self(event, nullptr, nullptr);
  HandleEventOrMessage(self);
}

void Tank::KickWeapon() {
  const CWeapon* weapon = GetWeapon();
  Player* player = GetPlayerOwner();
  if (weapon != nullptr && player != nullptr) {
    player->Aiming().Kick(weapon->GetProperties().cameraKick, weapon->GetProperties().cameraKickRestore);
  }
}

// "Fire" on the model and the arms. Arms without it fire the round at once and the
// refire interval stands in for the animation's length.
void Tank::PlayFireAnimation() {
  if (m_model == nullptr) return;
  m_model->PlayAnimation("Fire", kNoDoneEvent, 0.0f);
  if (HasArmAnim("Fire")) {
    m_arms->PlayAnimation("Fire", ModelFolder(), kArmsPartition, static_cast<int>(kEventAnimationDone), 0.0f);
    return;
  }
  SendToSelf(kEventShoot);
  const CWeapon* weapon = GetWeapon();
  const float interval = weapon != nullptr ? static_cast<float>(weapon->GetProperties().fireInterval) : 0.0f;
  m_transitionTimer.Reset(std::max(interval, kTransitionTicks), kEventTransitionDone, this);
}

// ---------------------------------------------------------------- actions

void Tank::Action_Setup(IContext&, const IEvent&, const Transition&) {}

void Tank::Action_IdleEnter(IContext& context, const IEvent&, const Transition&) {
  TankMainGunScript& self = Self(context);
  if (self.m_model == nullptr) return;
  self.SetReadyFlags(true);
  self.m_model->PlayAnimation("Idle", kNoDoneEvent, 0.0f);
  if (self.HasArmAnim("Idle")) {
    self.m_arms->PlayAnimation("Idle", self.ModelFolder(), kArmsPartition, static_cast<int>(kEventAnimationDone), 0.0f);
  }
  if (self.m_arms != nullptr) {
    self.m_arms->PlaySpineAnimation("Spine_Idle_Standing", kSpinePartition, kNoDoneEvent, kSpineBlend);
  }
}

void Tank::Action_StartFire(IContext& context, const IEvent&, const Transition&) {
  TankMainGunScript& self = Self(context);
  self.SetReadyFlags(false);
  self.PlayFireAnimation();
  self.KickWeapon();
}

void Tank::Action_EndFire(IContext&, const IEvent&, const Transition&) {}

bool Tank::Guard_IsOkToFire(IContext& context, const IEvent&, const Transition&) {
  const CWeapon* weapon = Self(context).GetWeapon();
  return weapon != nullptr && weapon->GetFireTimer() <= 0.0f;
}

void Tank::Action_PlayFireAnim(IContext& context, const IEvent&, const Transition&) {
  TankMainGunScript& self = Self(context);
  self.KickWeapon();
  self.PlayFireAnimation();
}

// The round leaves the muzzle along the view, while the clip holds one.
void Tank::Action_Shoot(IContext& context, const IEvent&, const Transition&) {
  TankMainGunScript& self = Self(context);
  if (self.m_model == nullptr || self.m_model->GetClip() <= 0) return;
  self.m_model->AimAlongView();
  self.m_model->Shoot(kShootType, kShotCount);
}

void Tank::Action_RaiseWeapon(IContext& context, const IEvent&, const Transition&) {
  TankMainGunScript& self = Self(context);
  if (self.m_model != nullptr) self.m_model->ClearStateFlags(PlayerWeaponObject::kReadyFlag);
  self.m_transitionTimer.Reset(kTransitionTicks, kEventTransitionDone, &self);
}

// Lowering does what raising does: swaps are timed, not animated.
void Tank::Action_LowerWeapon(IContext& context, const IEvent& event, const Transition& transition) {
  Action_RaiseWeapon(context, event, transition);
}

// Raised: the player hears it, the arms go out of view and the player aims through the
// gun.
void Tank::Action_SendInEvent(IContext& context, const IEvent&, const Transition&) {
  TankMainGunScript& self = Self(context);
  if (self.m_model != nullptr) self.m_model->AnswerLowerOrRaiseEnd(kEventSwapIn);
  if (self.m_arms != nullptr) self.m_arms->SetHidden(true);
  if (Player* player = self.GetPlayerOwner()) player->Enable(IAvatarContext::kAimingFlag);
}

// Lowered: the arms show again, for the weapon raised next holds them in view, and the
// player stops aiming.
void Tank::Action_SendOutEvent(IContext& context, const IEvent&, const Transition&) {
  TankMainGunScript& self = Self(context);
  Player* player = self.GetPlayerOwner();
  if (self.m_model != nullptr) self.m_model->AnswerLowerOrRaiseEnd(kEventSwapOut);
  if (self.m_arms != nullptr) self.m_arms->SetHidden(false);
  if (player != nullptr) player->Disable(IAvatarContext::kAimingFlag);
}
