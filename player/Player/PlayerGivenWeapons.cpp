// Weapons a placed object hands the player through the avatar's interface: a weapon
// power-up that gives its item straight away, and a trigger that swaps its weapon for
// the one in hand.
#include "core/CMatrix.h"
#include "player/Player/Player.h"
#include "player/weapon/PlayerWeaponObject.h"

void Player::EquipGivenWeapon(uint32_t crc, int rounds) {
  const CMatrix at = GetTMLocalToWorld();
  m_inventory.ForceEquip(crc, rounds, &at);
}

bool Player::HasWeaponInHand(uint32_t crc) const {
  const PlayerWeaponObject* model = m_inventory.GetByCRC(crc);
  return model != nullptr && model->IsEquipped();
}

void Player::SwitchToWeapon(uint32_t crc, int rounds) {
  PlayerWeaponObject* model = m_inventory.GetByCRC(crc);
  if (model == nullptr) model = m_inventory.Add(crc, rounds);
  if (model == nullptr) return;
  m_inventory.SetRequested(model->GetDefinitionCrc());
  m_inventory.Switch();
}
