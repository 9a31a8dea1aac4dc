#pragma once
// The player's weapons the game singles out, by the name id of their weapon record.
// The statistics count each of the first group's kills in a sub-category of its own
// (game/GameplayStatManager.cpp), and a weapon known by nothing else is named by that
// sub-category; the weapon script's reloads, the ammunition boxes, the triggers and
// the tanks' crews pick some of them out. Header only.

#include <cstdint>

#include "core/NameCrc.h"

namespace PlayerWeaponId {
// Counted by the statistics.
inline constexpr uint32_t kKills2 = 0x8D5FCA14;
inline constexpr uint32_t kKills5 = 0xFF16FBCE;
inline constexpr uint32_t kScopedRifle = 0x04FCDE02;  // kills 11
inline constexpr uint32_t kKills12 = 0x392805E6;
inline constexpr uint32_t kKills15 = 0xC662E91E;
inline constexpr uint32_t kKills19 = 0x33E47806;
inline constexpr uint32_t kKills20 = 0x7468B3BE;
inline constexpr uint32_t kMountedGun = NameCrc("PlayerMG42");  // kills 21
inline constexpr uint32_t kStick = NameCrc("PlayerStick");      // kills 27
inline constexpr uint32_t kKills28 = 0xD0F068B4;
// A gun the statistics do not count.
inline constexpr uint32_t kUncountedGun = 0x03157301;
// The weapons whose rounds blow up tanks: a tank's crew rates their bearer higher, and
// their rounds burst with a sound of their own.
inline constexpr uint32_t kAntiTank[2] = {0x6FE2B321, 0xBC07A894};
}  // namespace PlayerWeaponId

// The weapon modifiers the game singles out: the one that gives the scoped rifle its
// scope, which an upgrade station also counts as one of a pair.
namespace PlayerWeaponModifierId {
inline constexpr uint32_t kScope = 0x397E08E0;
}  // namespace PlayerWeaponModifierId
