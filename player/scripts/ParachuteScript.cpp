/*
 * Runs a parachute drop from the opening canopy to the landing, and the raising and lowering of
 * the item. A drop goes from Inactive through OpeningChute and ControlledFall to Landed; a drop
 * from a checkpoint enters at ControlledFall. Entry actions play the model, arms, spine and legs
 * animations, and one shared timer raises the done event that moves the timed states on. The fall
 * sets no timer and ends when the player hits the ground. Swap answers go to the model's owner,
 * while the drop itself acts on the scene's first avatar.
 */
#include "player/scripts/ParachuteScript.h"

#include "player/Player/Player.h"
#include "player/body/PlayerArms.h"
#include "player/body/PlayerLegs.h"
#include "player/state/PlayerState.h"
#include "player/interfaces/PlayerSteps.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "world/PlayerCharacterProxy.h"

namespace {

ParachuteScript& ParachuteScriptOf(LeanStateMachine::IContext& context) { return static_cast<ParachuteScript&>(context); }

// The player the drop acts on: the scene's first avatar.
Player* LocalPlayer() {
  // An empty scene gives null, so the actions check the result before they touch the player.
  SceneNode* avatar = CScene::g_scene.GetNumAvatars() > 0 ? CScene::g_scene.GetAvatar(0) : nullptr;
  return avatar != nullptr ? SceneNodeCast<Player>(avatar) : nullptr;
}

// The player stands on ground no steeper than it can walk.
bool OnWalkableGround(const Player& player) {
  // For a unit normal, z is the cosine of the slope's angle, so a larger value means flatter
  // ground. With a limit of 0.7, a 30 degree slope (0.87) passes and a 60 degree one (0.5) does
  // not. A player without a proxy, or with no support found below, counts as standing on walkable
  // ground.
  const Physics::Character::PlayerCharacterProxy* proxy = player.Movement().GetProxy();
  CVector3 normal(0.0f, 0.0f, 1.0f);
  if (proxy == nullptr || !proxy->CheckSupportDown(normal)) return true;
  return normal.z >= proxy->GetWalkableSlopeCosine();
}

void SetHudDrawn(Player& player, bool drawn) {
  CCamera* camera = player.GetCamera();
  if (camera == nullptr) return;
  // The HUD switch is an optional function pointer; while it is unset, nothing happens.
  if (const auto setDrawn = kestrel::player::g_steps.setHudDrawEnabled) setDrawn(*camera, drawn);
}

// Action_OnLanded sets these and Action_DoneLanding clears them. Both use this one constant, so a
// flag added here is set and cleared alike.
constexpr uint32_t kLandingFlags = IAvatarContext::kLockedFlag | IAvatarContext::kTurningLockedFlag;
constexpr uint32_t kDone = ParachuteScript::kEventAnimationDone;

}  // namespace

// Inactive is also where a raised item waits: SwappingIn comes back here, and the open event then
// starts the drop.
const LeanStateMachine::Transition ParachuteScript::s_inactiveTransitions[] = {
    {PlayerEvents::kEventOpenChute, nullptr, &s_state_OpeningChute, nullptr},
    {PlayerEvents::kEventRaiseEnd, nullptr, &s_state_SwappingIn, nullptr},
    {PlayerEvents::kEventParachuteDropFromCheckpoint, nullptr, &s_state_ControlledFall, nullptr},
    {},
};
const LeanStateMachine::Transition ParachuteScript::s_openingTransitions[] = {
    {kDone, nullptr, &s_state_ControlledFall, nullptr},
    {},
};
// There is no row for the done event: the fall has no fixed length, and hitting the ground is its
// one way out.
const LeanStateMachine::Transition ParachuteScript::s_fallTransitions[] = {
    {PlayerEvents::kEventHitGround, nullptr, &s_state_Landed, nullptr},
    {},
};
// The done event finishes the landing but keeps the state, so the script stays in Landed until it
// is told to lower the item.
const LeanStateMachine::Transition ParachuteScript::s_landedTransitions[] = {
    {kDone, nullptr, &s_state_Landed, &Action_DoneLanding},
    {PlayerEvents::kEventLowerEnd, nullptr, &s_state_SwappingOut, nullptr},
    {},
};
const LeanStateMachine::Transition ParachuteScript::s_swappingInTransitions[] = {
    {kDone, nullptr, &s_state_Inactive, &Action_SendInEvent},
    {},
};
const LeanStateMachine::Transition ParachuteScript::s_swappingOutTransitions[] = {
    {kDone, nullptr, &s_state_Inactive, &Action_SendOutEvent},
    {},
};

const LeanStateMachine::State ParachuteScript::s_state_Inactive{"Inactive", nullptr, nullptr, s_inactiveTransitions};
const LeanStateMachine::State ParachuteScript::s_state_OpeningChute{"OpeningChute", nullptr, nullptr,
                                                                    s_openingTransitions, &Action_OnOpenChute};
const LeanStateMachine::State ParachuteScript::s_state_ControlledFall{"ControlledFall", nullptr, nullptr,
                                                                      s_fallTransitions, &Action_ControlledFallEnter};
const LeanStateMachine::State ParachuteScript::s_state_Landed{"Landed", nullptr, nullptr, s_landedTransitions,
                                                              &Action_OnLanded};
const LeanStateMachine::State ParachuteScript::s_state_SwappingIn{"SwappingIn", nullptr, nullptr,
                                                                  s_swappingInTransitions, &Action_RaiseItem};
const LeanStateMachine::State ParachuteScript::s_state_SwappingOut{"SwappingOut", nullptr, nullptr,
                                                                   s_swappingOutTransitions, &Action_LowerItem};

void ParachuteScript::InitClass() { static BSObjectClassInfo s_info(kClassId, &Creator, 1); }

void ParachuteScript::Creator(BSObject* object, bool create) {
  CreateOrDelete<ParachuteScript>(object, create, s_state_Inactive, kClassId);
}

ParachuteScript* ParachuteScript::Of(BSObject* object) {
  return LSMContextBase::Of<ParachuteScript>(object, kClassId);
}

ParachuteScript::ParachuteScript(BSObject* object) : LSMContextBase(object) {}

// The timer is armed with this script as its receiver, so it is cancelled and made to forget the
// script before the object goes.
ParachuteScript::~ParachuteScript() {
  m_timer.Cancel();
  ESM::Timer::ForgetReceiver(*this);
  EventReceivers::Remove(*this);
}

void ParachuteScript::SetOwners(PlayerWeaponObject* model, PlayerArms* arms) {
  m_model = model;
  m_arms = arms;
  if (m_model != nullptr) m_model->SetReadyAndIdle();
}

// The arms' own done events go to the arms' script object, not to this one; the
// script's timer raises the done event after the animation's length instead.
void ParachuteScript::PlayAnimation(const char* modelName, const char* armsName, int partition, float ticks) {
  if (m_model != nullptr) m_model->PlayAnimationOnPartition(modelName, -1, partition, 0.0f);
  if (m_arms != nullptr) {
    m_arms->PlayAnimation(armsName, PlayerWeaponObject::AnimFolderOf(m_model), partition, -1, 0.0f);
  }
  // A negative length, as Action_ControlledFallEnter passes, leaves the timer alone, so that
  // animation brings no done event. Zero or more arms the script's single timer, which serves one
  // wait at a time.
  if (ticks >= 0.0f) m_timer.Reset(ticks, kEventAnimationDone, this);
}

void ParachuteScript::PlaySpine(const char* name) {
  if (m_arms != nullptr) m_arms->PlaySpineAnimation(name, PlayerArms::kSpinePartition, -1, kSpineBlend);
}

// Finds the player through the model, unlike the drop's actions, which use LocalPlayer; without a
// model or an owning player nothing is sent.
void ParachuteScript::TellOwner(uint32_t event) {
  Player* player = m_model != nullptr ? m_model->GetOwningPlayer() : nullptr;
  if (player != nullptr) player->TriggerScriptEvent(static_cast<int>(event), player);
}

void ParachuteScript::Action_RaiseItem(IContext& context, const IEvent&, const Transition&) {
  ParachuteScript& script = ParachuteScriptOf(context);
  // The item is raised while still flagged as lowered and then left unequipped; Action_OnOpenChute
  // reverses both when the canopy is needed.
  if (script.m_model != nullptr) script.m_model->SetStateFlags(PlayerWeaponObject::kLoweredFlag);
  script.PlayAnimation("Raise", "Raise", 1, kRaiseTicks);
  script.PlaySpine("Spine_Parachute_Raise");
  if (script.m_model != nullptr) script.m_model->SetEquipped(false);
}

void ParachuteScript::Action_OnOpenChute(IContext& context, const IEvent&, const Transition&) {
  ParachuteScript& script = ParachuteScriptOf(context);
  if (script.m_model != nullptr) {
    script.m_model->ClearStateFlags(PlayerWeaponObject::kLoweredFlag);
    script.m_model->SetEquipped(true);
  }
  script.PlayAnimation("Open_Chute", "Open_Chute", 1, kOpeningTicks);
  Player* player = LocalPlayer();
  if (player == nullptr) return;
  // The legs serve the drop: set up here, animated during the fall, hidden on landing and
  // destroyed by Action_DoneLanding.
  player->SetupPlayerLegs();
  if (PlayerArms* arms = player->GetArms()) {
    arms->PlaySpineAnimation("Spine_Parachute_Open_Chute", PlayerArms::kSpinePartition, -1, kSpineBlend);
  }
  SetHudDrawn(*player, false);
}

void ParachuteScript::Action_ControlledFallEnter(IContext& context, const IEvent&, const Transition&) {
  ParachuteScript& script = ParachuteScriptOf(context);
  Player* player = LocalPlayer();
  // Sent from the fall's entry, so a checkpoint drop, which skips OpeningChute, raises the open
  // event on the player too.
  if (player != nullptr) player->TriggerScriptEvent(static_cast<int>(PlayerEvents::kEventOpenChute), player);
  script.PlayAnimation("Controlled_Fall", "Controlled_Fall", 0, -1.0f);
  if (player != nullptr) {
    if (PlayerLegs* legs = player->GetLegs()) legs->PlayAnimation("Legs_Parachute_Controlled_Fall", -1, 0.0f);
  }
  script.PlaySpine("Spine_Parachute_Idle_Fall");
}

void ParachuteScript::Action_OnLanded(IContext& context, const IEvent&, const Transition&) {
  ParachuteScript& script = ParachuteScriptOf(context);
  Player* player = LocalPlayer();
  // Without a player the good landing is chosen. The animation call below still arms the timer, so
  // the done event does not depend on finding a player.
  const bool walkable = player == nullptr || OnWalkableGround(*player);
  script.PlayAnimation(walkable ? "Land" : "Land_Bad", walkable ? "Land" : "Land_Bad", 1, kLandingTicks);
  script.PlaySpine(walkable ? "Spine_Parachute_Land" : "Spine_Parachute_Land_Bad");
  if (player == nullptr) return;
  if (PlayerLegs* legs = player->GetLegs()) legs->SetHidden(true);
  player->SetViewMode(Player::kViewParachuteLanding, false);
  player->StopSound(kSoundCanopy);
  player->Enable(kLandingFlags);
  player->ResetDefaultTurnLimitX();
  player->ResetDefaultTurnLimitZ();
}

void ParachuteScript::Action_DoneLanding(IContext&, const IEvent&, const Transition&) {
  Player* player = LocalPlayer();
  if (player == nullptr) return;
  player->DestroyPlayerLegs();
  player->Disable(kLandingFlags);
  player->TriggerScriptEvent(static_cast<int>(PlayerEvents::kEventDoneLanding), player);
}

void ParachuteScript::Action_LowerItem(IContext& context, const IEvent&, const Transition&) {
  ParachuteScript& script = ParachuteScriptOf(context);
  if (script.m_model != nullptr) {
    // Takes back the two flags that SetOwners gave the model, before the lowering animation
    // starts.
    script.m_model->ClearStateFlags(PlayerWeaponObject::kReadyFlag | PlayerWeaponObject::kIdleFlag);
  }
  script.PlayAnimation("Lower", "Lower", 1, kLowerTicks);
  script.PlaySpine("Spine_Parachute_Lower");
}

void ParachuteScript::Action_SendInEvent(IContext& context, const IEvent&, const Transition&) {
  // The owner gets back the same event that took the script out of Inactive, now as the answer
  // that the raise has ended.
  ParachuteScriptOf(context).TellOwner(PlayerEvents::kEventRaiseEnd);
}

void ParachuteScript::Action_SendOutEvent(IContext& context, const IEvent&, const Transition&) {
  ParachuteScriptOf(context).TellOwner(PlayerEvents::kEventLowerEnd);
}
