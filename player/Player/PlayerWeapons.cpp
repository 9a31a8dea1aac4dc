// The weapon models the player holds and the state its event machine keeps of it:
// the inventory and its slots, the switch request, the arms, health, fitted
// upgrades and carried items.
#include <algorithm>

#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/Services.h"
#include "objects/EncounterManager.h"
#include "objects/CWeapon.h"
#include "scene/WeaponClass.h"
#include "player/Player/Player.h"
#include "player/Player/PlayerSP.h"
#include "player/interfaces/PlayerEvents.h"
#include "player/tuning/PlayerTuning.h"
#include "scene/DamageEvent.h"

namespace {

// The levels that start with the parachute drop sequence.
constexpr uint32_t kJumpLevels[] = {0xEEB71E4B, 0xC67FE39B, 0xB6151714, 0x5F76B221};

}  // namespace

uint32_t Player::GetCurrentPlayerWeaponNameCrc() const {
  // Zero stands for an empty hand.
  return m_inventory.GetCurrent() != nullptr ? m_inventory.GetCurrent()->GetDefinitionCrc() : 0;
}

void Player::ReloadWeapon() {
  PlayerWeaponObject* model = m_inventory.GetCurrent();
  if (model == nullptr) return;
  // A model ready to reload raises the event and makes a noise that the encounter manager hears at
  // the eye position. The grenade raises the same event even when it is not ready to reload, but
  // without the noise.
  if (model->IsOkToReload()) {
    TriggerScriptEvent(static_cast<int>(PlayerEvents::kEventReload), nullptr);
    AI::EncounterManager::AISoundEventNotify(this, GetEyePosition(), g_playerTuning.reloadLoudness, true);
  } else if (model == m_inventory.GetGrenade()) {
    TriggerScriptEvent(static_cast<int>(PlayerEvents::kEventReload), nullptr);
  }
}

bool PlayerView::CanToggleScope() const {
  // ToggleScope makes none of these checks itself, so callers have to ask here first. After a
  // toggle the answer stays false until ClearScopeTogglePending or Reset is called.
  if (m_scopeTogglePending) return false;
  if (m_owner.IsEnabled(Player::kMountedGunFlag | Player::kSprintingFlag | Player::kAimingFlag)) return false;
  const PlayerWeaponObject* model = m_owner.GetCurrentPlayerWeapon();
  if (model == nullptr || model->GetWeaponTypeCrc() != PlayerWeaponObject::kScopedRifle) return false;
  if (!model->HasStateFlag(PlayerWeaponObject::kReadyFlag) || !m_owner.HasAcquiredModifier(kScopeModifier)) return false;
  return m_owner.GetHealth() > 0.0f;
}


void Player::AddCarriedItem() {
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires. With a limit of 3, a count of 3 goes to 4 and back to 3, and the caller is not told.
  m_medkitCount = std::clamp(m_medkitCount + 1, 0, std::max(0, static_cast<int>(g_playerTuning.maximumCarriedItems)));
}

bool Player::IsJumpLevel() {
  kestrel::game::CurrentLevelInfo level;
  // If the level cannot be learned, it counts as one without the drop.
  if (kestrel::game::g_services.currentLevel == nullptr || !kestrel::game::g_services.currentLevel(&level)) return false;
  return std::find(std::begin(kJumpLevels), std::end(kJumpLevels), level.id) != std::end(kJumpLevels);
}

float PlayerSP::GetHealthMax() const {
  const int32_t difficulty = g_GameSettings.GetDifficulty();
  // The range check guards the table index; any other difficulty gives a maximum of 1.
  return difficulty >= 0 && difficulty <= 3 ? g_playerTuning.maximumHealth[difficulty] : 1.0f;
}

void PlayerSP::ResetHealthRegenerateDelay() {
  // The settings' bonus raises the rate, not the delay. Both are read afresh at each call.
  Health().SetRegeneration(g_playerTuning.healthRegenerateDelay,
                           g_playerTuning.healthRegenerationRate + g_GameSettings.GetHealthRegenBonus());
}

bool Player::IsHoldingGrenade() const {
  // The null check matters: with no weapon and no grenade both pointers would be null and compare
  // equal.
  return GetCurrentPlayerWeapon() != nullptr && GetCurrentPlayerWeapon() == GetGrenadePlayerWeapon();
}

bool Player::CurrentWeaponHasModifier(uint32_t id) const {
  return m_inventory.GetCurrent() != nullptr && m_inventory.GetCurrent()->WeaponHasModifier(id);
}

bool Player::CurrentModelAttachingUpgrade(uint32_t id) const {
  // The null check makes an empty hand answer false for every id.
  return m_inventory.GetCurrent() != nullptr && m_inventory.GetCurrent()->GetUpgradeBeingAttached() == id;
}

int Player::CountCurrentModelSpecialReload() {
  return m_inventory.GetCurrent() != nullptr ? m_inventory.GetCurrent()->CountSpecialReload() : 0;
}

void Player::ShootWeapon() {
  PlayerWeaponObject* model = m_inventory.GetCurrent();
  if (model == nullptr || IsEnabled(kShootingBlockedFlag | Player::kWeaponSwitchFlag)) return;
  // Sprinting blocks the shot unless the grenade is in hand.
  if (IsEnabled(kSprintingFlag) && model != m_inventory.GetGrenade()) return;
  const CWeapon* weapon = model->GetWeapon();
  // A model may come without a weapon object; it then skips this check, and below its type stands
  // in for the weapon class and the eye for the position of the sound.
  if (weapon != nullptr && weapon->IsFireDisabled()) return;
  // The arms play the shot at their normal speed.
  m_handsMultiplier = 1.0f;
  TriggerScriptEvent(static_cast<int>(PlayerEvents::kEventFire), nullptr);
  Enable(kShotThisFrameFlag | kFiredThisFrameFlag);
  const uint32_t weaponClass = weapon != nullptr ? weapon->GetProperties().weaponClass : model->GetWeaponTypeCrc();
  // Thrown weapons send no shot noise from here.
  if (weaponClass != WeaponClass::kThrown) {
    CVector3 position = GetEyePosition();
    if (weapon != nullptr) weapon->GetPosition(position);
    AI::EncounterManager::AISoundEventNotify(this, position, g_playerTuning.shotLoudness, true);
  }
}
