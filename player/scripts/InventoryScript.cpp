#include "player/scripts/InventoryScript.h"

#include <algorithm>

#include "game/CGameSettings.h"
#include "objects/CSoldierObject.h"
#include "objects/CWeapon.h"
#include "player/Player/Player.h"
#include "player/state/PlayerState.h"
#include "player/tuning/PlayerTuning.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "render/CCamera.h"
#include "scene/CScene.h"
#include "scene/HealthEvent.h"
#include "scene/IVolume.h"
#include "scriptobjects/BSObjectClassInfo.h"

namespace {

InventoryScript& InventoryScriptOf(LeanStateMachine::IContext& context) { return static_cast<InventoryScript&>(context); }

// A living soldier below his maximum health: one a kit can help.
bool IsHurt(CSoldierObject& soldier) {
  if (!soldier.HasAgent()) return false;
  const ISoldierAgent& agent = soldier.GetSoldierAgent();
  return agent.GetHealth() > 0.0f && agent.GetHealth() < agent.GetMaxHealth();
}

}  // namespace

const LeanStateMachine::Transition InventoryScript::s_idleTransitions[] = {
    {PlayerEvents::kEventFire, nullptr, &s_state_UsingItem, &Action_UseItem},
    {PlayerEvents::kEventLowerEnd, nullptr, &s_state_Idle, &Action_AnswerOwner},
    {PlayerEvents::kEventRaiseEnd, nullptr, &s_state_Idle, &Action_AnswerOwner},
    {},
};

// The player sends fire every frame the button is held: one press uses one kit, and
// the next kit needs the button let go (back to Idle) and pressed again. Lowering from
// UsingItem ends at once too, so an item put away with fire held does not keep the
// player waiting.
const LeanStateMachine::Transition InventoryScript::s_usingTransitions[] = {
    {PlayerEvents::kEventFire, nullptr, &s_state_UsingItem, nullptr},
    {PlayerEvents::kEventStopFire, nullptr, &s_state_Idle, nullptr},
    {PlayerEvents::kEventLowerEnd, nullptr, &s_state_Idle, &Action_AnswerOwner},
    {},
};

const LeanStateMachine::State InventoryScript::s_state_Idle{"Idle", nullptr, nullptr, s_idleTransitions,
                                                            &Action_IdleEnter};
const LeanStateMachine::State InventoryScript::s_state_UsingItem{"UsingItem", nullptr, nullptr, s_usingTransitions};

void InventoryScript::InitClass() { static BSObjectClassInfo s_info(kClassId, &Creator, 1); }

void InventoryScript::Creator(BSObject* object, bool create) {
  CreateOrDelete<InventoryScript>(object, create, s_state_Idle, kClassId);
}

InventoryScript* InventoryScript::Of(BSObject* object) {
  return LSMContextBase::Of<InventoryScript>(object, kClassId);
}

InventoryScript::InventoryScript(BSObject* object) : LSMContextBase(object) {}

InventoryScript::~InventoryScript() { EventReceivers::Remove(*this); }

void InventoryScript::SetOwners(PlayerWeaponObject* model, PlayerArms* arms) {
  m_model = model;
  m_arms = arms;
  if (m_model != nullptr) m_model->SetReadyAndIdle();
}

void InventoryScript::Action_IdleEnter(IContext& context, const IEvent&, const Transition&) {
  if (PlayerWeaponObject* model = InventoryScriptOf(context).m_model) model->SetReadyAndIdle();
}

void InventoryScript::Action_UseItem(IContext& context, const IEvent&, const Transition&) {
  InventoryScript& script = InventoryScriptOf(context);
  PlayerWeaponObject* model = script.m_model;
  if (model == nullptr) return;
  model->ClearStateFlags(PlayerWeaponObject::kReadyFlag | PlayerWeaponObject::kIdleFlag);
  if (model->GetDefinitionCrc() == PlayerWeaponObject::kMedkitDefinition) script.UseMedkit();
}

bool InventoryScript::UseMedkit() {
  CWeapon* weapon = m_model != nullptr ? m_model->GetWeapon() : nullptr;
  if (g_GameSettings.IsMultiplayer() || weapon == nullptr || weapon->GetReserve() <= 0) return false;
  const float amount = weapon->GetProperties().healAmount;
  bool healed = false;
  if (Player* player = m_model->GetOwningPlayer()) {
    const float health = player->GetHealth();
    const float maximum = player->GetHealthMax();
    if (health < maximum) {
      player->Health().Set(std::min(health + amount, maximum));
      healed = true;
    }
  }
  healed = HealSoldiersInView(amount) || healed;
  if (healed) weapon->DecreaseAmmoCount();
  return healed;
}

// Every hurt soldier of the scene within reach of the player's eye, inside the view
// volume in front of it and in his line of sight, gets a heal event. Soldiers at full
// health, or dead, take none and use up no kit.
bool InventoryScript::HealSoldiersInView(float amount) {
  const Player* player = m_model->GetOwningPlayer();
  const CCamera* camera = player != nullptr ? player->GetCamera() : nullptr;
  if (camera == nullptr) return false;
  const float reach = g_playerTuning.medkitReach;
  const CVector3 eye = camera->GetPosition();
  CVolFrustum view;
  view.Set(g_playerTuning.medkitViewWidth, g_playerTuning.medkitViewHeight, kHealViewNear,
           reach + kHealViewBeyondReach);
  view.Transform(camera->GetTMLocalToWorld());
  bool healed = false;
  for (CSceneTreeNodeIter node(&CScene::g_scene.GetRoot()); node; ++node) {
    CSoldierObject* soldier = SceneNodeCast<CSoldierObject>(node.Get());
    if (soldier == nullptr || !IsHurt(*soldier) || eye.DistanceSquared(soldier->GetPosition()) > reach * reach) continue;
    IEventReceiver* receiver = soldier->GetEventReceiver();
    if (receiver == nullptr || !player->View().NodeIsInView(*soldier, view)) continue;
    AI::Life::HealEvent heal;
    heal.InitializeAsGenericHeal(amount);
    receiver->HandleEventOrMessage(heal);
    healed = true;
  }
  return healed;
}

// Lowering and raising end at once, as for the weapon script: the model answers the
// end to its owner.
void InventoryScript::Action_AnswerOwner(IContext& context, const IEvent& event, const Transition&) {
  if (PlayerWeaponObject* model = InventoryScriptOf(context).m_model) model->AnswerLowerOrRaiseEnd(event.GetUID());
}
