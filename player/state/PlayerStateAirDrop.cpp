// The player's event state machine: the four phases of a parachute drop. The weapon
// in hand is swapped for the parachute model, the constraint planner steers the
// controlled fall from the opening of the chute to the landing, and the weapon held
// before the drop comes back.
#include <algorithm>
#include <iterator>

#include "core/CRC32.h"
#include "input/Tutorials.h"
#include "player/airdrop/AirDropEvents.h"
#include "player/airdrop/ConstraintPlanner.h"
#include "player/airdrop/CylindricalConstraint.h"
#include "player/airdrop/DropZoneFields.h"
#include "player/airdrop/FreeFallConstraint.h"
#include "player/Player/Player.h"
#include "player/state/PlayerState.h"
#include "player/interfaces/PlayerSteps.h"
#include "player/airdrop/WindVolumeConstraint.h"
#include "render/CCamera.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/TriggerObject.h"
#include "world/PlayerCharacterProxy.h"

namespace {

constexpr int kSoundOpenChute = 27;
constexpr float kFreeFallTime = 0.5f;      // seconds of pull towards the drop zone
constexpr float kCylinderThreshold = 10.0f;  // metres inside the cylinder's wall
// The character proxy's filter info on the ground and under the canopy.
constexpr uint32_t kProxyOnGround = 2;
constexpr uint32_t kProxyUnderCanopy = 19;

PlayerWeaponObject* CurrentModel(const Player* player) {
  return player != nullptr ? player->GetCurrentPlayerWeapon() : nullptr;
}

void SetWeaponsLowered(Player& player, bool lowered) {
  if (PlayerArms* arms = player.GetArms()) arms->SetWeaponsLowered(lowered);
}

// The first placed object of the class, or null.
const TriggerObject* FirstTriggerOfClass(uint32_t classId) {
  for (TriggerObject* const* entry = GetTriggersBegin(); entry != GetTriggersEnd(); ++entry) {
    if (ZQ::CRC32::CalcString((*entry)->GetTheClassName()) == classId) return *entry;
  }
  return nullptr;
}

// The drop zone the fall aims at, the drop's start and the free fall towards the zone;
// without a drop zone point there is no target and no free fall.
void AimAtDropZone(const Player& player) {
  using namespace AirDrop;
  const TriggerObject* zone = FirstTriggerOfClass(DropZoneField::kPointClassId);
  if (zone == nullptr) return;
  ConstraintPlanner& planner = *ConstraintPlanner::Instance();
  DropZoneData& data = planner.GetDropZone();
  const FlexProp& property = zone->GetProperty();
  zone->GetPosition(data.position);
  data.cylinderEndHeight = property.GetFloat(DropZoneField::kCylinderEndHeight);
  data.accelerationFactor = property.GetFloat(DropZoneField::kAccelerationFactor);
  data.cylinderRadius = property.GetFloat(DropZoneField::kCylinderRadius);
  data.target = data.position;
  data.start = player.GetPosition();
  data.startToTarget = data.target - data.start;
  auto* freeFall = new FreeFallConstraint;
  if (freeFall == nullptr) return;
  freeFall->SetActiveTime(kFreeFallTime);
  freeFall->Setup();
}

// Every placed wind volume becomes a constraint of the planner.
void AddWindVolumes() {
  using namespace AirDrop;
  for (TriggerObject* const* entry = GetTriggersBegin(); entry != GetTriggersEnd(); ++entry) {
    const TriggerObject& trigger = **entry;
    if (ZQ::CRC32::CalcString(trigger.GetTheClassName()) != DropZoneField::kWindVolumeClassId) continue;
    const FlexProp& property = trigger.GetProperty();
    WindVolumeProperties wind;
    trigger.GetMatrix(wind.matrix);
    wind.boxX = property.GetFloat(DropZoneField::kBoxX);
    wind.boxY = property.GetFloat(DropZoneField::kBoxY);
    wind.boxZ = property.GetFloat(DropZoneField::kBoxZ);
    wind.strength = property.GetFloat(DropZoneField::kStrength);
    wind.landingZone = property.GetBool(DropZoneField::kLandingZone);
    if (auto* constraint = new WindVolumeConstraint(wind)) constraint->Setup();
  }
}

// The player's HUD is hidden while a drop restored in mid-air falls, and drawn again
// once the weapon is back in hand.
void SetHudDrawn(Player& player, bool drawn) {
  CCamera* camera = player.GetCamera();
  if (camera == nullptr) return;
  if (const auto setDrawn = kestrel::player::g_steps.setHudDrawEnabled) setDrawn(*camera, drawn);
}

void SetProxyFilter(Player& player, uint32_t filterInfo) {
  if (Physics::Character::PlayerCharacterProxy* proxy = player.Movement().GetProxy()) proxy->SetCollisionId(filterInfo);
}

// The weapon a landing after a restore in mid-air brings back. The restore made the
// weapons anew and the parachute, taken in hand, holds the slot of the gun it
// replaced: that gun is the one held in no slot; failing one, the first slotted gun
// that is not the parachute.
PlayerWeaponObject* GunBeforeTheDrop(const Player& player) {
  const PlayerWeaponObject* const special[] = {player.Inventory().GetPrimary(), player.Inventory().GetSecondary(),
                                               player.GetGrenadePlayerWeapon(), player.GetMapPlayerWeapon(),
                                               player.Inventory().GetBazooka()};
  for (int i = 0; i < player.Inventory().GetCount(); ++i) {
    PlayerWeaponObject* model = player.Inventory().GetByIndex(i);
    if (model == nullptr || model->GetDefinitionCrc() == PlayerWeaponObject::kParachuteDefinition) continue;
    if (std::find(std::begin(special), std::end(special), model) == std::end(special)) return model;
  }
  for (PlayerWeaponObject* slot : {player.Inventory().GetPrimary(), player.Inventory().GetSecondary()}) {
    if (slot != nullptr && slot->GetDefinitionCrc() != PlayerWeaponObject::kParachuteDefinition) return slot;
  }
  return nullptr;
}

}  // namespace

// The parachute tutorial is asked for the first local player.
bool PlayerState::OnParachuteDrop(IEvent&) {
  if (m_player == nullptr) return true;
  m_weaponSwitchState = AirDropSwitchToParachuteId();
  StateTransition(AirDropSetupId());
  RequestTutorial(Tutorials::TUTORIAL_PARACHUTE, 0);
  return true;
}

// A checkpoint taken in mid-air: the fall goes on with the parachute in hand.
bool PlayerState::OnParachuteDropFromCheckPoint(IEvent&) {
  Player* player = m_player;
  if (player == nullptr) return true;
  m_outgoing = GunBeforeTheDrop(*player);
  m_incoming = player->GetCurrentPlayerWeapon();
  player->SetupPlayerLegs();
  StateTransition(AirDropControlledFallId());
  player->Enable(IAvatarContext::kParachutingFlag);
  PlayerWeaponObject* model = player->GetCurrentPlayerWeapon();
  if (model != nullptr) {
    if (PlayerArms* arms = player->GetArms()) arms->SetScript(model->GetScriptObject());
    model->SetEquipped(true);
  }
  SetHudDrawn(*player, false);
  if (model != nullptr) model->TriggerScriptEvent(static_cast<int>(kEventParachuteDropFromCheckpoint), nullptr);
  m_weaponSwitchState = SwitchWeaponId();
  SetWeaponsLowered(*player, false);
  player->Disable(Player::kWeaponSwitchFlag);
  RequestTutorial(Tutorials::TUTORIAL_PARACHUTE, player->GetPlayerIndex());
  return true;
}

// ---------------------------------------------------------------- set-up

// The parachute is asked for; its switch event brings the machine to the switch to
// the parachute.
void PlayerState::AirDropSetupState::OnEnter() {
  Player* player = GetPlayer();
  if (player == nullptr) return;
  PlayerWeaponObject* model = player->GetCurrentPlayerWeapon();
  if (model != nullptr) model->SetStateFlags(PlayerWeaponObject::kReadyFlag);
  if (model != nullptr && model->GetDefinitionCrc() == PlayerWeaponObject::kParachuteDefinition) return;
  player->Inventory().SetRequested(PlayerWeaponObject::kParachuteDefinition);
  player->Inventory().Switch();
}

// ---------------------------------------------------------------- switch to the parachute

void PlayerState::AirDropSwitchToParachuteState::RegisterEventHandlers() {
  using State = PlayerState::AirDropSwitchToParachuteState;
  static ESM::EventHandlerTemplate<State> handlers[] = {
      {kEventLowerEnd, &State::OnLowerAnimationEnd},
      {kEventRaiseEnd, &State::OnRaiseAnimationEnd},
  };
  for (ESM::EventHandlerTemplate<State>& handler : handlers) RegisterEventHandler(handler);
}

void PlayerState::AirDropSwitchToParachuteState::OnEnter() {
  Player* player = GetPlayer();
  if (player == nullptr) return;
  player->Enable(Player::kWeaponSwitchFlag | IAvatarContext::kParachutingFlag);
  player->SetViewMode(Player::kViewParachuteFall);
  SetWeaponsLowered(*player, true);
  if (PlayerWeaponObject* model = CurrentModel(player)) model->TriggerScriptEvent(kEventLowerEnd, nullptr);
}

void PlayerState::AirDropSwitchToParachuteState::OnExit() {
  Root().m_weaponSwitchState = SwitchWeaponId();
  Player* player = GetPlayer();
  if (player == nullptr) return;
  SetWeaponsLowered(*player, false);
  player->Disable(Player::kWeaponSwitchFlag);
}

bool PlayerState::AirDropSwitchToParachuteState::OnLowerAnimationEnd(IEvent&) {
  Root().HandOver(Root().m_outgoing, Root().m_incoming);
  return true;
}

bool PlayerState::AirDropSwitchToParachuteState::OnRaiseAnimationEnd(IEvent&) {
  Player* player = GetPlayer();
  if (PlayerWeaponObject* model = CurrentModel(player)) model->TriggerScriptEvent(static_cast<int>(kEventOpenChute), player);
  Root().StateTransition(AirDropControlledFallId());
  return true;
}

// ---------------------------------------------------------------- controlled fall

void PlayerState::AirDropControlledFallState::RegisterEventHandlers() {
  using State = PlayerState::AirDropControlledFallState;
  static ESM::EventHandlerTemplate<State> handlers[] = {
      {kEventDoneLanding, &State::OnDoneLanding},
      {kEventHavokUpdate, &State::OnHavokUpdate},
      {kEventHitGround, &State::OnHitGround},
      {kEventOpenChute, &State::OnOpenChute},
      {kEventFreeFallEnd, &State::OnFreeFallEnd},
      {kEventReset, &State::OnReset},
      {kEventQueryParachuteInput, &State::OnHandleQueryParachuteInput},
      {kEventFilterXAxis, &State::OnParachuteFilterXaxis},
      {kEventFilterYAxis, &State::OnParachuteFilterYaxis},
  };
  for (ESM::EventHandlerTemplate<State>& handler : handlers) RegisterEventHandler(handler);
}

void PlayerState::AirDropControlledFallState::OnEnter() {
  Player* player = GetPlayer();
  if (player == nullptr) return;
  SetWeaponsLowered(*player, false);
  AirDrop::ConstraintPlanner::Instance()->Start(this);
  AimAtDropZone(*player);
  PlayerWeaponObject* model = CurrentModel(player);
  if (model != nullptr) model->SetAmmo(1, 0);
  for (const uint32_t group : kAircraftSquadGroups) {
    BSSendMessageToGroup(group, kMessageSquadVanish, nullptr, nullptr, nullptr, nullptr);
  }
  // Under the canopy the weapon is not idle: nothing that waits for an idle weapon
  // (a vehicle's seat) takes the player.
  if (model != nullptr) model->ClearStateFlags(PlayerWeaponObject::kIdleFlag);
}

void PlayerState::AirDropControlledFallState::OnExit() { AirDrop::ConstraintPlanner::Instance()->Stop(); }

// The physics step's event: the planner keeps it and steps by its time.
bool PlayerState::AirDropControlledFallState::OnHavokUpdate(IEvent& event) {
  auto* step = dynamic_cast<AirDrop::HavokUpdateEvent*>(&event);
  if (step == nullptr) return true;
  AirDrop::ConstraintPlanner* planner = AirDrop::ConstraintPlanner::Instance();
  planner->StoreEvent(step);
  planner->Update(step->GetTimeStep());
  planner->StoreEvent(nullptr);
  return true;
}

bool PlayerState::AirDropControlledFallState::OnHandleQueryParachuteInput(IEvent& event) {
  if (auto* query = dynamic_cast<AirDrop::QueryParachuteInputEvent*>(&event)) {
    AirDrop::ConstraintPlanner::Instance()->HandleQueryParachuteInput(*query);
  }
  return true;
}

bool PlayerState::AirDropControlledFallState::OnParachuteFilterXaxis(IEvent& event) {
  if (auto* filter = dynamic_cast<AirDrop::ParachuteFilterXaxisEvent*>(&event)) {
    AirDrop::ConstraintPlanner::Instance()->FilterParachuteControl(*filter);
  }
  return true;
}

bool PlayerState::AirDropControlledFallState::OnParachuteFilterYaxis(IEvent& event) {
  if (auto* filter = dynamic_cast<AirDrop::ParachuteFilterYaxisEvent*>(&event)) {
    AirDrop::ConstraintPlanner::Instance()->FilterParachuteControl(*filter);
  }
  return true;
}

// Free fall is over: the cylinder round the descent line and the level's wind volumes
// take over.
bool PlayerState::AirDropControlledFallState::OnFreeFallEnd(IEvent&) {
  if (auto* cylinder = new AirDrop::CylindricalConstraint(kCylinderThreshold)) cylinder->Setup();
  AddWindVolumes();
  return true;
}

// The chute opens: the player leaves its carrier (the aircraft) and its rig, and the
// view becomes the parachute's.
bool PlayerState::AirDropControlledFallState::OnOpenChute(IEvent&) {
  Player* player = GetPlayer();
  if (player == nullptr) return true;
  if (player->GetParent() != nullptr) player->Detach();
  player->Disable(Player::kAttachedToCarrierFlag);
  player->PlayerTeleported();
  player->GetRigController().RestoreSpecialPlayerRig(*player);
  player->OpenParachute();
  player->SetViewMode(Player::kViewParachuteFall);
  player->PlaySound(kSoundOpenChute);
  SetProxyFilter(*player, kProxyUnderCanopy);
  return true;
}

bool PlayerState::AirDropControlledFallState::OnHitGround(IEvent&) {
  Player* player = GetPlayer();
  if (player == nullptr) return true;
  SetProxyFilter(*player, kProxyOnGround);
  player->Disable(IAvatarContext::kParachutingFlag | Player::kDropFlag);
  player->LandParachute();
  AirDrop::ConstraintPlanner::Instance()->Stop();
  if (PlayerWeaponObject* model = CurrentModel(player)) {
    model->TriggerScriptEvent(static_cast<int>(kEventHitGround), player);
  }
  if (const auto landed = kestrel::player::g_steps.landedFromDrop) landed();
  return true;
}

// Landed: the first-person view again, and the weapon held before the drop asked
// for (its switch event enters the switch back).
bool PlayerState::AirDropControlledFallState::OnDoneLanding(IEvent&) {
  Player* player = GetPlayer();
  if (player == nullptr) return true;
  player->SetViewMode(Player::kViewFirstPerson);
  PlayerWeaponObject* model = CurrentModel(player);
  if (model != nullptr) model->SetStateFlags(PlayerWeaponObject::kIdleFlag | PlayerWeaponObject::kReadyFlag);
  Root().m_weaponSwitchState = AirDropSwitchFromParachuteId();
  SetWeaponsLowered(*player, true);
  PlayerWeaponObject* before = Root().m_outgoing;
  player->Inventory().SetRequested(before != nullptr ? before->GetDefinitionCrc() : 0);
  player->Inventory().Switch();
  player->PlayerTeleported();
  return true;
}

bool PlayerState::AirDropControlledFallState::OnReset(IEvent&) {
  AirDrop::ConstraintPlanner::Instance()->Stop();
  if (Player* player = GetPlayer()) player->SetDropSequenceFlags(false, false);
  return true;
}

// ---------------------------------------------------------------- switch back

void PlayerState::AirDropSwitchFromParachuteState::RegisterEventHandlers() {
  using State = PlayerState::AirDropSwitchFromParachuteState;
  static ESM::EventHandlerTemplate<State> handlers[] = {
      {kEventLowerEnd, &State::OnLowerAnimationEnd},
      {kEventRaiseEnd, &State::OnRaiseAnimationEnd},
  };
  for (ESM::EventHandlerTemplate<State>& handler : handlers) RegisterEventHandler(handler);
}

void PlayerState::AirDropSwitchFromParachuteState::OnEnter() {
  Player* player = GetPlayer();
  if (player == nullptr) return;
  player->Enable(Player::kWeaponSwitchFlag);
  if (PlayerWeaponObject* model = CurrentModel(player)) model->TriggerScriptEvent(kEventLowerEnd, nullptr);
}

void PlayerState::AirDropSwitchFromParachuteState::OnExit() {
  Root().m_weaponSwitchState = SwitchWeaponId();
  if (Player* player = GetPlayer()) player->Disable(Player::kWeaponSwitchFlag);
}

bool PlayerState::AirDropSwitchFromParachuteState::OnLowerAnimationEnd(IEvent&) {
  Player* player = GetPlayer();
  if (player == nullptr) return true;
  SetWeaponsLowered(*player, false);
  PlayerWeaponObject* incoming = Root().m_incoming;
  if (incoming != nullptr) incoming->ClearStateFlags(PlayerWeaponObject::kLoweredFlag);
  Root().HandOver(Root().m_outgoing, incoming);
  return true;
}

// Back in hand: "Activate" goes out at once (the root's delay timer with no delay)
// and the drop sequence is done.
bool PlayerState::AirDropSwitchFromParachuteState::OnRaiseAnimationEnd(IEvent&) {
  Player* player = GetPlayer();
  if (player == nullptr) return true;
  Root().m_delayTimer.Reset(0.0f, kEventTimerDone, &Root());
  player->SetDropSequenceFlags(true, player->IsDropSequenceEnded());
  Root().StateTransition(IdleId());
  SetHudDrawn(*player, true);
  return true;
}
