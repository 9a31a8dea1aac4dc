#include "player/WeaponScript.h"

#include "objects/CWeapon.h"
#include "player/Player/Player.h"
#include "player/PlayerArms.h"
#include "player/PlayerState.h"
#include "player/PlayerWeaponObject.h"
#include "scriptobjects/BSObjectClassInfo.h"

namespace {

WeaponScript& Script(LeanStateMachine::IContext& context) { return static_cast<WeaponScript&>(context); }

}  // namespace

const LeanStateMachine::Transition WeaponScript::s_readyTransitions[] = {
    {PlayerState::kEventFire, &Guard_CanFire, &s_state_Ready, &Action_Fire},
    {PlayerState::kEventReload, &Guard_CanReload, &s_state_Ready, &Action_Reload},
    {PlayerState::kEventAim, nullptr, &s_state_Ready, &Action_Aim},
    {PlayerState::kEventStopAim, nullptr, &s_state_Ready, &Action_StopAim},
    {PlayerState::kEventStopFire, nullptr, &s_state_Ready, &Action_StopFire},
    {PlayerState::kEventLowerEnd, nullptr, &s_state_Ready, &Action_Lowered},
    {PlayerState::kEventRaiseEnd, nullptr, &s_state_Ready, &Action_AnswerOwner},
    {PlayerState::kEventAttachUpgrade, nullptr, &s_state_Ready, &Action_AttachWeaponUpgrade},
    {},
};

const LeanStateMachine::State WeaponScript::s_state_Ready{"Ready", nullptr, nullptr, s_readyTransitions};

void WeaponScript::InitClass() { static BSObjectClassInfo s_info(kClassId, &Creator, 1); }

void WeaponScript::Creator(BSObject* object, bool create) {
  CreateOrDelete<WeaponScript>(object, create, s_state_Ready, kClassId);
}

WeaponScript* WeaponScript::Of(BSObject* object) { return LSMContextBase::Of<WeaponScript>(object, kClassId); }

WeaponScript::WeaponScript(BSObject* object) : LSMContextBase(object) {}

WeaponScript::~WeaponScript() { EventReceivers::Remove(*this); }

void WeaponScript::SetOwners(PlayerWeaponObject* model, PlayerArms* arms) {
  m_model = model;
  m_arms = arms;
  if (m_model != nullptr) m_model->SetReadyAndIdle();
}

// A shot needs a ready model whose weapon may fire again and is not reloading; an
// empty clip asks for a reload instead.
bool WeaponScript::Guard_CanFire(IContext& context, const IEvent&, const Transition&) {
  const PlayerWeaponObject* model = Script(context).m_model;
  const CWeapon* weapon = model != nullptr ? model->GetWeapon() : nullptr;
  if (weapon == nullptr || !model->HasStateFlag(PlayerWeaponObject::kReadyFlag)) return false;
  return weapon->GetFireTimer() <= 0.0f && (weapon->GetFlagsA() & CWeapon::kReloading) == 0;
}

void WeaponScript::Action_Fire(IContext& context, const IEvent&, const Transition&) {
  PlayerWeaponObject* model = Script(context).m_model;
  CWeapon* weapon = model->GetWeapon();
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
void WeaponScript::Action_StopFire(IContext& context, const IEvent&, const Transition&) {
  PlayerWeaponObject* model = Script(context).m_model;
  if (Player* player = model != nullptr ? model->GetOwningPlayer() : nullptr) player->OnWeaponStopFiring();
}

// A gun put away stops firing; the owner hears that it is away.
void WeaponScript::Action_Lowered(IContext& context, const IEvent& event, const Transition& transition) {
  Action_StopFire(context, event, transition);
  Action_AnswerOwner(context, event, transition);
}

// The reload runs at once: the owner hears it start and end.
void WeaponScript::Reload(PlayerWeaponObject& model) {
  Player* player = model.GetOwningPlayer();
  if (player != nullptr) player->OnWeaponStartReloading();
  model.DoneReloading();
  if (player != nullptr) player->OnWeaponStopReloading();
}

bool WeaponScript::Guard_CanReload(IContext& context, const IEvent&, const Transition&) {
  const PlayerWeaponObject* model = Script(context).m_model;
  return model != nullptr && model->IsOkToReload();
}

void WeaponScript::Action_Reload(IContext& context, const IEvent&, const Transition&) {
  Reload(*Script(context).m_model);
}

void WeaponScript::Action_Aim(IContext& context, const IEvent&, const Transition&) {
  if (PlayerWeaponObject* model = Script(context).m_model) model->SetStateFlags(PlayerWeaponObject::kZoomFlag);
}

void WeaponScript::Action_StopAim(IContext& context, const IEvent&, const Transition&) {
  if (PlayerWeaponObject* model = Script(context).m_model) model->ClearStateFlags(PlayerWeaponObject::kZoomFlag);
}

// The gun is lowered or raised at once (no animation is played): the model answers
// the end to its owner.
void WeaponScript::Action_AnswerOwner(IContext& context, const IEvent& event, const Transition&) {
  if (PlayerWeaponObject* model = Script(context).m_model) model->AnswerLowerOrRaiseEnd(event.GetUID());
}

// The upgrade being attached is fitted at once (no animation is played): the modifier
// the model names is marked attached, which shows its parts, and the owner hears that
// the attach is done.
void WeaponScript::Action_AttachWeaponUpgrade(IContext& context, const IEvent&, const Transition&) {
  PlayerWeaponObject* model = Script(context).m_model;
  if (model == nullptr) return;
  if (WeaponModifier* upgrade = CWeapon::FindModifier(model->GetUpgradeBeingAttached())) upgrade->m_attached = true;
  if (Player* player = model->GetOwningPlayer()) {
    player->TriggerScriptEvent(static_cast<int>(PlayerState::kEventAttachUpgradeDone), nullptr);
  }
}
