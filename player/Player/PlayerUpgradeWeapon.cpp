// What a weapon upgrade station asks of the player (IUpgradingPlayer) besides his
// acquired upgrades: whether the weapon in his hands is ready, the upgrade its model is
// told, and bringing the weapon an upgrade belongs to into his hands.
#include <algorithm>
#include <cstdint>

#include "core/CMatrix.h"
#include "core/CVector3.h"
#include "objects/CWeapon.h"
#include "objects/DumpObjects.h"
#include "player/Player/Player.h"
#include "player/weapon/PlayerWeaponObject.h"

namespace {

// A gun the player is given for an upgrade comes with this many rounds.
constexpr int kGivenWeaponRounds = 100;
// The gun it replaces is thrown down from this height above the player's position,
// along his front at this speed.
constexpr float kDropHeight = 1.0f;
constexpr float kDropThrow = 7.0f;

// A count of rounds as the weapon's 16-bit counters hold it.
int16_t AsRoundCount(int rounds) { return static_cast<int16_t>(std::clamp(rounds, 0, 0x7FFF)); }

}  // namespace

bool Player::IsWeaponReady() const {
  return m_currentModel == nullptr || m_currentModel->HasStateFlag(PlayerWeaponObject::kReadyFlag);
}

void Player::SetUpgradeBeingAttached(uint32_t modifierCrc) {
  if (m_currentModel != nullptr) m_currentModel->SetUpgradeBeingAttached(modifierCrc);
}

// The gun is thrown down with what it holds and left empty; the rounds it held.
int Player::DropGunForUpgrade(PlayerWeaponObject* gun) {
  CWeapon* weapon = gun != nullptr ? gun->GetWeapon() : nullptr;
  if (weapon == nullptr) return 0;
  const int rounds = weapon->GetClip() + weapon->GetReserve();
  if (rounds <= 0) return 0;
  CMatrix at(true);
  CVector3 position = GetPosition();
  position.z += kDropHeight;
  at.SetPos(position);
  const CVector3 throwVelocity = GetTMLocalToWorld().GetFront() * kDropThrow;
  CreateDumpObject(at, gun->GetDefinitionCrc(), false, true, nullptr, rounds, 0, false, &throwVelocity, true, -1);
  weapon->Empty();
  return rounds;
}

bool Player::BringWeaponForUpgrade(uint32_t weaponId) {
  PlayerWeaponObject* held = m_currentModel;
  const bool grenadeInHand = held != nullptr && held == m_grenadeModel;
  Enable(kLockedFlag | kTurningLockedFlag);
  // A gun he carries in a slot of its own is switched to (the way back from the grenade
  // leads to it).
  if (held != nullptr) {
    for (PlayerWeaponObject* slot : {m_primaryModel, m_secondaryModel}) {
      if (slot == nullptr || slot->GetDefinitionCrc() != weaponId) continue;
      if (grenadeInHand) m_returnModel = slot;
      m_requestedWeapon = weaponId;
      SwitchWeapon();
      return false;
    }
  }
  PlayerWeaponObject* given = AddWeapon(weaponId, kGivenWeaponRounds);
  if (given == nullptr) return false;
  // Empty hands take it at once: nothing is put away or dropped.
  if (held == nullptr) {
    EquipInitialWeapon(*given);
    given->DoneReloading();
    return true;
  }
  int rounds = 0;
  if (!grenadeInHand) {
    rounds = DropGunForUpgrade(held);
    m_requestedWeapon = weaponId;
    m_forcedEquip = true;
    SwitchWeapon();
  } else {
    // From the grenade, the gun he would go back to is dropped and the given one takes
    // its slot and becomes the way back.
    PlayerWeaponObject** slot = m_returnModel == nullptr            ? nullptr
                                : m_returnModel == m_primaryModel   ? &m_primaryModel
                                : m_returnModel == m_secondaryModel ? &m_secondaryModel
                                                                    : nullptr;
    if (slot != nullptr) {
      rounds = DropGunForUpgrade(*slot);
      *slot = given;
      m_returnModel = given;
    }
    SwitchGrenade(0);
  }
  if (CWeapon* weapon = given->GetWeapon()) weapon->AddAmo(AsRoundCount(rounds), false);
  given->DoneReloading();
  return false;
}
