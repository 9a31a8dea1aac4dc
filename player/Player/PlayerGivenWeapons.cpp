// Weapons a placed object hands the player through the avatar's interface: a weapon
// power-up that gives its item straight away, and a trigger that swaps its weapon for
// the one in hand.
#include "core/CMatrix.h"
#include "player/Player/Player.h"
#include "player/weapon/PlayerWeaponObject.h"

void Player::EquipGivenWeapon(uint32_t crc, int rounds) {
  const CMatrix at = GetTMLocalToWorld();
  ForceEquipWeapon(crc, rounds, &at);
}

bool Player::HasWeaponInHand(uint32_t crc) const {
  const PlayerWeaponObject* model = GetPlayerWeaponByCRC(crc);
  return model != nullptr && model->IsEquipped();
}

void Player::SwitchToWeapon(uint32_t crc, int rounds) {
  PlayerWeaponObject* model = GetPlayerWeaponByCRC(crc);
  if (model == nullptr) model = AddWeapon(crc, rounds);
  if (model == nullptr) return;
  SetRequestedWeapon(model->GetDefinitionCrc());
  SwitchWeapon();
}
