// The multiplayer player's class, team, loadout, spawn invincibility, jump cooldown
// and the steps of its death and respawn.
#include "player/PlayerMP/PlayerMP.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "core/GameTicks.h"
#include "core/Print.h"
#include "effects/CFader.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "input/ControllerTuning.h"
#include "objects/AvatarGearPack.h"
#include "objects/CAvatarBody.h"
#include "objects/CWeapon.h"
#include "player/interfaces/PlayerSteps.h"
#include "player/tuning/PlayerTuning.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "render/CCamera.h"
#include "scene/DamageEvent.h"
#include "world/PlayerCharacterProxy.h"

namespace {

// Frames to seconds, as the jump cooldown counts.
constexpr int kTeamNeutral = 0;
// Values of GetTeamEnum, one above the side byte that GetTeam returns.
constexpr int kTeamAllied = 1;
constexpr int kTeamAxis = 2;

}  // namespace

PlayerMP::PlayerMP() {
  // Scales the tuning's speeds once, at construction: a tuned speed of 2.0 becomes 2.6.
  SetAimingSpeeds(kAimingSpeedScale * g_controllerTuning.leftRightAimingSpeed,
                  kAimingSpeedScale * g_controllerTuning.upDownAimingSpeed);
  SetAimingSpeedFactor(kStanceProne, kProneAimingFactor);
}

PlayerMP::~PlayerMP() = default;

// ---------------------------------------------------------------- teams and names

int PlayerMP::GetTeam() const {
  const SCoreGameSettings* core = g_GameSettings.GetCoreSettings();
  const int index = GetPlayerIndex();
  // Without settings or a valid index the answer is 0, which GetTeamEnum turns into 1, Allied.
  if (core == nullptr || index < 0 || index >= SCoreGameSettings::kLocalPlayers) return 0;
  return core->mpPlayers[index].team;
}

int PlayerMP::GetTeamEnum() const { return GetTeam() + 1; }

const char* PlayerMP::GetTeamName() {
  const int team = GetTeamEnum();
  const char* name = team == kTeamNeutral ? "Neutral"
                     : team == kTeamAllied ? "Allied"
                     : team == kTeamAxis   ? "Axis"
                                           : "Unknown team!";
  // The returned pointer is to this player's own buffer, which the next call writes again.
  std::snprintf(m_sideName, sizeof m_sideName, "%s", name);
  return m_sideName;
}

const char* PlayerMP::GetName() const { return g_GameSettings.GetMPPlayerName(GetPlayerIndex()); }

void PlayerMP::SetTerritory(int32_t side) {
  // Sides are stored relative to the player's team: side 0 is kTerritoryOwn for an Allied player
  // and kTerritoryEnemy for an Axis one.
  if (side == kTerritoryNeutral) {
    m_territory = kTerritoryNeutral;
  } else if (GetTeamEnum() == kTeamAllied) {
    m_territory = side == 0 ? kTerritoryOwn : kTerritoryEnemy;
  } else {
    m_territory = side == 0 ? kTerritoryEnemy : kTerritoryOwn;
  }
}

// ---------------------------------------------------------------- the class

const PlayerClassTuning* PlayerMP::ClassBlock() const {
  // Null covers a player with no class yet; callers then fall back to no health, a speed factor of
  // 1 or no weapons.
  if (m_class < 0 || m_class >= PlayerTuning::kNumClasses) return nullptr;
  return &g_playerTuning.classes[m_class];
}

int PlayerMP::LoadoutSide() const { return GetTeamEnum() == kTeamAxis ? 1 : 0; }

void PlayerMP::ChangeClass(int32_t mpClass) {
  SysPrintMsg("Switching player 0x%08lX from %d to %d\n",
              static_cast<unsigned long>(reinterpret_cast<uintptr_t>(this)), static_cast<int>(m_class),
              static_cast<int>(mpClass));
  // Set before the steps below, because ResetHealthRegenerateDelay looks up its class block
  // through m_class.
  m_class = mpClass;
  if (m_avatarBodiesLoaded) m_avatarBodies.SetMPClass(mpClass);
  Health().Set(Health().GetMaximum());
  ResetHealthRegenerateDelay();
  Health().RemoveLowHealthEffects();
  ResetSprintRegenRate();
}

void PlayerMP::SetCurrentMPClass(int32_t mpClass, bool rebuild) {
  ChangeClass(mpClass);
  // Without a rebuild the class and health have changed, but the arms, camera and inventory stay
  // as they were.
  if (!rebuild) return;
  CreateArms();
  if (CCamera* camera = GetCamera()) {
    camera->Reset();
    AttachCamera(*camera);
  }
  // Comes after ChangeClass, since the inventory is refilled with the new class's weapons.
  Inventory().Reset();
}

float PlayerMP::GetHealthMax() const {
  const PlayerClassTuning* block = ClassBlock();
  return block != nullptr ? block->healthTotal : 0.0f;
}

void PlayerMP::ResetHealthRegenerateDelay() {
  const PlayerClassTuning* block = ClassBlock();
  if (block == nullptr) return;
  Health().SetRegeneration(block->healthRegenerateDelay, block->healthRegenerationRate);
}

float PlayerMP::GetMoveSpeedFactor() const {
  const PlayerClassTuning* block = ClassBlock();
  if (block == nullptr) return 1.0f;
  return m_carriesFlag ? block->moveSpeedFactorCarryingFlag : block->moveSpeedFactor;
}

void PlayerMP::ResetInitialWeapons() {
  const PlayerClassTuning* block = ClassBlock();
  if (block == nullptr) return;
  const int side = LoadoutSide();
  // Gives null, adding nothing, for an empty slot (0) or a type with no definition, so a class may
  // lack either weapon.
  const auto give = [this](uint32_t crc, int ammo) -> PlayerWeaponObject* {
    return crc != 0 && PlayerWeaponObject::FindDefinition(crc) != nullptr ? Inventory().Add(crc, ammo) : nullptr;
  };
  if (PlayerWeaponObject* first = give(block->weapons[side][PlayerClassTuning::kWeapon1], block->ammunition[side][PlayerClassTuning::kStartAmmoWeapon1])) {
    Inventory().EquipInitial(*first);
  }
  if (PlayerWeaponObject* second = give(block->weapons[side][PlayerClassTuning::kWeapon2], block->ammunition[side][PlayerClassTuning::kStartAmmoWeapon2])) {
    Inventory().SetSecondary(second);
    // The second weapon starts lowered, as the first is the one in hand.
    second->SetStateFlags(PlayerWeaponObject::kLoweredFlag);
  }
  Inventory().SetInitialGrenades(block->weapons[side][PlayerClassTuning::kGrenade], block->ammunition[side][PlayerClassTuning::kStartGrenades]);
  if (CWeapon* grenades = GetGrenadeWeapon()) grenades->SetMaxAmmoMP(kMaxGrenades);
  const auto bazookaWeaponId = kestrel::player::g_steps.bazookaWeaponId;
  // With no step installed the type is 0, which SetInitialBazooka ignores.
  SetInitialBazooka(bazookaWeaponId != nullptr ? bazookaWeaponId() : 0);
}

void PlayerMP::SetInitialBazooka(uint32_t type) {
  if (type == 0 || PlayerWeaponObject::FindDefinition(type) == nullptr) return;
  PlayerWeaponObject* model = Inventory().Add(type, 1);
  if (model == nullptr) return;
  model->SetStateFlags(PlayerWeaponObject::kLoweredFlag);
  Inventory().SetBazooka(model);
}

bool PlayerMP::HasBazooka() const {
  const PlayerWeaponObject* held = GetCurrentPlayerWeapon();
  // The null test matters: an empty hand and an empty bazooka slot are both null and would compare
  // equal.
  return held != nullptr && held == Inventory().GetBazooka();
}

// ---------------------------------------------------------------- update, movement and actions

void PlayerMP::BeginUpdate(float frames) {
  Player::BeginUpdate(frames);
  // The cooldown is in seconds while updates count frames, hence the conversion; it stops at 0.
  m_jumpCooldown = std::max(0.0f, m_jumpCooldown - frames * kSecondsPerTick);
  // Past this test the bazooka slot is not null, so it can be used without another check.
  if (!HasBazooka()) return;
  const PlayerWeaponObject* bazooka = Inventory().GetBazooka();
  const CWeapon* weapon = bazooka->GetWeapon();
  // Both the clip and the reserve must be empty and the weapon ready; a bazooka with a rocket left
  // to load stays in hand.
  if (!bazooka->HasStateFlag(PlayerWeaponObject::kReadyFlag) || weapon == nullptr || weapon->GetClip() != 0 ||
      weapon->GetReserve() != 0) {
    return;
  }
  // Only the general gives the title up: the bazooka stays in hand until the switch
  // is made, and a second request must not place a second bazooka.
  const kestrel::player::Steps& steps = kestrel::player::g_steps;
  // Both steps are tested before use, as either may be unset. The title goes before the switch
  // below, while the bazooka is still in hand.
  if (g_GameSettings.GetMPLevelObjectiveType() == CGameSettings::kObjectiveElimination && steps.eliminationGeneral != nullptr &&
      steps.assignGeneral != nullptr && steps.eliminationGeneral() == static_cast<IAvatarContext*>(this)) {
    steps.assignGeneral(this, false);
  }
  Inventory().Switch();
}

void PlayerMP::EndSpawnInvincibility() {
  if (IsEnabled(kInvincibleFlag)) SetInvincibility(false, 0.0f, 0.0f);
}

void PlayerMP::ObjectMove(float forward, float side, float up) {
  if (forward > 0.0f || side > 0.0f || up > 0.0f) EndSpawnInvincibility();
  // Comes after the invincibility test, so a push cancelled here can still have ended the
  // invincibility.
  if (IsProne() && (m_weaponFiring || m_weaponReloading)) forward = side = up = 0.0f;
  Player::ObjectMove(forward, side, up);
}

void PlayerMP::ShootWeapon() {
  EndSpawnInvincibility();
  Player::ShootWeapon();
}

void PlayerMP::MeleeAttack() {
  // A strike refused here or for the bazooka leaves spawn invincibility running, because it ends
  // only further down.
  if (IsProne() || IsEnabled(kAimingFlag)) return;
  if (HasBazooka()) return;
  // A weapon that strikes (it has melee damage) shows the strike on his body.
  const CWeapon* weapon = GetCurrentWeapon();
  if (weapon != nullptr && weapon->GetProperties().meleeDamage > 0.0f) SendAvatarEvent(CAvatarBody::EVENT_MELEE);
  EndSpawnInvincibility();
  Player::MeleeAttack();
}

void PlayerMP::HavokUpdate(float frames) {
  Player::HavokUpdate(frames);
  // Counted in frames, unlike the jump cooldown, so no conversion is made.
  m_commIntentTimer = std::max(0.0f, m_commIntentTimer - frames);
}

bool PlayerMP::CanJump() const { return m_jumpCooldown <= 0.0f && Player::CanJump(); }

void PlayerMP::HasJumped() { m_jumpCooldown = g_playerTuning.jumpCooldown; }

// ModifyHealth takes a signed change: a fall of 30 is passed as -30.
void PlayerMP::ApplyFalling(const DamageEvent& event) { ModifyHealth(-event.GetAmount()); }

void PlayerMP::ReactToExplosion(const CVector3&, const CVector3& direction, float, float) {
  if (m_avatarBodiesLoaded) m_avatarBodies.AvatarEjectHelmet(direction);
}

// ---------------------------------------------------------------- death and respawn

void PlayerMP::StartDeathSequence() {
  Player::StartDeathSequence();
  PlayDeathSound();
  StartDeathCamera();
  DropGearPack(*this);
  TellModesOfDeath();
  if (Physics::Character::PlayerCharacterProxy* proxy = Movement().GetProxy()) {
    // With the environment-only id the fallen body still meets the world but no longer blocks
    // other players.
    proxy->SetCollisionId(CLSN_ID_ENVIRONMENT_ONLY);
  }
  m_classUpgraded = false;
}

void PlayerMP::PreRespawn() {
  if (m_avatarBodiesLoaded) m_avatarBodies.Respawn();
  // Each life starts as a soldier again, whatever class the last one ended with; the inventory
  // reset below relies on this class.
  ChangeClass(kClassSoldier);
  CreateArms();
  Inventory().Reset();
  EndDeathCamera();
  m_classUpgraded = false;
  m_upgradePending = false;
  m_weaponFiring = false;
  m_weaponReloading = false;
  m_territory = kTerritoryNeutral;
}

void PlayerMP::PostRespawn() {
  Player::PostRespawn();
  // The floor keeps the player's full health while the invincibility lasts: a floor
  // of 0 would let a respawned player be killed at once.
  SetInvincibility(true, kSpawnInvincibilityTicks, 1.0f);
  GetRallyModeManager().Reset();
  SetCommunicateIntentEnableFlag(false);
  // Cleared separately because closing the menu leaves the pause alone; a message sent just before
  // death would otherwise delay the menu in the new life.
  m_commIntentTimer = 0.0f;
  // Lets HandleHitBy count the next death; left set, later deaths would be ignored.
  m_deathCounted = false;
  View().Update(0.0f);
  CFader::FadeIn(CFader::BLACK, kRespawnFadeTicks, false, GetPlayerIndex(), 0);
}

void PlayerMP::HandleHitBy(const DamageEvent& event) {
  // Health above zero means the hit was survived, so only the sound follows.
  if (GetHealth() > 0.0f) {
    PlayHitSound();
    return;
  }
  if (m_deathCounted) return;
  // Set even when no killer is found, so a later hit on the same body cannot be credited with the
  // death.
  m_deathCounted = true;
  SceneNode* killer = event.GetAttacker();
  // An explosion without an attacker counts as the player's own doing. Any other death without one
  // leaves the killer null, and no kill is recorded.
  if (killer == nullptr && event.GetDamageType() == DamageEvent::kExplosion) killer = static_cast<SceneNode*>(this);
  if (killer != nullptr) {
    g_GameSettings.AddMPPlayerKilled(killer, static_cast<SceneNode*>(this), event.GetDamageType());
    Player* killerPlayer = SceneNodeCast<Player>(killer);
    // A killer that is no player still gets the kill recorded above, but nothing is told on the
    // views.
    if (killerPlayer != nullptr && kestrel::player::g_steps.tellKill != nullptr) {
      kestrel::player::g_steps.tellKill(this, killerPlayer);
    }
  }
  if (killer != nullptr && g_GameSettings.GetMPLevelObjectiveType() == CGameSettings::kObjectiveElimination) {
    if (const auto eliminationKill = kestrel::player::g_steps.eliminationKill) {
      eliminationKill(SceneNodeCast<PlayerMP>(killer), this);
    }
  }
  // Reached only by the first fatal hit of a life, and with or without a killer.
  GetRallyModeManager().SetState(RallyModeManager::kInactive);
}
