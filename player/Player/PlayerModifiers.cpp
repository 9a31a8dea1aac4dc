// The weapon modifiers the player has acquired (eight slots in the order acquired,
// kept through checkpoints and fitted again after a restore), the scope upgrade that
// fits or removes the scope modifier on its rifle, and the player's reset after a
// checkpoint restore.
#include <algorithm>

#include "objects/CWeapon.h"
#include "objects/WeaponProperties.h"
#include "player/Player/Player.h"
#include "player/body/PlayerArms.h"
#include "player/interfaces/PlayerEvents.h"
#include "player/interfaces/PlayerSteps.h"
#include "render/CCamera.h"

bool Player::AddAcquiredModifierCRC(uint32_t modifierCrc) {
  for (uint32_t& slot : m_acquiredModifiers) {
    if (slot == 0) {
      slot = modifierCrc;
      return true;
    }
  }
  return false;
}

int Player::GetNumAcquiredModifiers() const {
  return static_cast<int>(std::count_if(std::begin(m_acquiredModifiers), std::end(m_acquiredModifiers),
                                        [](uint32_t slot) { return slot != 0; }));
}

uint32_t Player::GetAcquiredModifierCRCByIndex(int index) const {
  return index >= 0 && index < kMaxAcquiredModifiers ? m_acquiredModifiers[index] : 0u;
}

bool Player::HasAcquiredModifier(uint32_t modifierCrc) const {
  return std::find(std::begin(m_acquiredModifiers), std::end(m_acquiredModifiers), modifierCrc) !=
         std::end(m_acquiredModifiers);
}

void Player::RestoreWeaponModifiers() {
  for (const uint32_t crc : m_acquiredModifiers) {
    WeaponModifier* modifier = CWeapon::FindModifier(crc);
    if (modifier == nullptr) continue;
    const PlayerWeaponObject* model = m_inventory.GetByCRC(modifier->m_targetWeapon);
    if (CWeapon* weapon = model != nullptr ? model->GetWeapon() : nullptr) weapon->AddModifier(*modifier);
  }
}

// The scope modifier's weapon (added to the inventory when the player lacks it); null
// when there is no scope modifier or its weapon cannot be had.
CWeapon* Player::ScopeWeapon(WeaponModifier*& modifier) {
  modifier = CWeapon::FindModifier(PlayerView::kScopeModifier);
  if (modifier == nullptr) return nullptr;
  PlayerWeaponObject* model = m_inventory.Add(modifier->m_targetWeapon, 0);
  return model != nullptr ? model->GetWeapon() : nullptr;
}

void Player::SetScopeEnabled() {
  m_view.SetScopeEnabled(true);
  WeaponModifier* modifier = nullptr;
  CWeapon* weapon = ScopeWeapon(modifier);
  if (weapon != nullptr && !weapon->HasModifier(*modifier)) weapon->AddModifier(*modifier);
}

void Player::SetScopeDisabled() {
  m_view.SetScopeEnabled(false);
  WeaponModifier* modifier = nullptr;
  CWeapon* weapon = ScopeWeapon(modifier);
  if (weapon != nullptr && weapon->HasModifier(*modifier)) weapon->RemoveModifier(*modifier);
}

void Player::ResetOnRestore() {
  TriggerScriptEvent(static_cast<int>(PlayerEvents::kEventInitialize), this);
  if (PlayerArms* arms = GetArms()) arms->SetWeaponsLowered(false);
  if (m_inventory.GetCurrent() != nullptr) m_inventory.GetCurrent()->ClearStateFlags(PlayerWeaponObject::kLoweredFlag);
  CCamera* camera = GetCamera();
  const auto setAimMode = kestrel::player::g_steps.setAimMode;
  if (camera != nullptr && setAimMode != nullptr) setAimMode(*camera, false);
  ChangeStance(kStanceStanding, kStanceNoTest);
  PostRespawn();
  if (camera != nullptr) AttachCamera(*camera);
  m_rigController.Reset();
  m_rigController.Start(*this);
}

// What a weapon upgrade station asks besides: whether the weapon in hand is ready, the
// upgrade its model is told, and the weapon brought into the player's hands.

bool Player::IsWeaponReady() const {
  const PlayerWeaponObject* model = m_inventory.GetCurrent();
  return model == nullptr || model->HasStateFlag(PlayerWeaponObject::kReadyFlag);
}

void Player::SetUpgradeBeingAttached(uint32_t modifierCrc) {
  if (PlayerWeaponObject* model = m_inventory.GetCurrent()) model->SetUpgradeBeingAttached(modifierCrc);
}

bool Player::BringWeaponForUpgrade(uint32_t weaponId) { return m_inventory.BringForUpgrade(weaponId); }
