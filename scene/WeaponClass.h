#pragma once
// The weapon classes the game tells apart: CRC-32 values of the class name a weapon
// definition carries, and with it every bullet it fires (CBullet::GetWeaponClass).
// Header only.

#include <cstdint>

namespace WeaponClass {
inline constexpr uint32_t kThrown = 0xED497BEAu;  // grenades and launched charges
// A second class of thrown weapons, whose first-person models run the grenade script too.
inline constexpr uint32_t kSecondThrown = 0xEFD23667u;
inline constexpr uint32_t kMountedMachineGun = 0x8EE65D66u;
// The tank's main gun: its shots fly as projectiles and it ejects no shells.
inline constexpr uint32_t kTankMainGun = 0xB290D783u;
// The first-person model of a tank's main gun that the player fires; it runs the tank
// main gun's script.
inline constexpr uint32_t kTankMainGunModel = 0xCBC2A7B8u;
inline constexpr uint32_t kRifle = 0x03EAA50Au;  // statistics weapon 0
// Hand-held guns that fire bursts, and one that fires single shots (its aim centre is
// finer).
inline constexpr uint32_t kBurstGun = 0x985ED31Cu;
inline constexpr uint32_t kSecondBurstGun = 0x8F243751u;
inline constexpr uint32_t kSingleShotGun = 0x51CE3554u;
// The avatars' gun held with the iron-sights animation set.
inline constexpr uint32_t kIronSightsGun = 0x902BB5DEu;
// A grenade's fragments.
inline constexpr uint32_t kFragment = 0x7E5A004Fu;
// The hand-held guns whose impacts are sized by the shooter's weapon and whose shots the
// fire-grenades cheat turns into grenades.
inline constexpr uint32_t kHandGuns[] = {kBurstGun, kRifle, kSingleShotGun, kSecondBurstGun};
}  // namespace WeaponClass
