#pragma once
// The player's context sounds: the small enumeration Player::PlaySound maps to a
// sound event, a foley movement built from the surface under the player's feet or a
// fixed alias at the player's node (player/PlayerSounds.cpp holds the table).

#include <cstdint>

namespace ContextSound {

// The heartbeat a wounded or rallying player hears (a sound alias).
inline constexpr uint32_t kHeartbeatAlias = 0xA19425D9;

enum Value : int {
  kStanceChange0 = 0,  // 0 to 5: stance changes (4 also a jump)
  kJump = 4,
  kStanceChange5 = 5,
  kDeath = 7,
  kDeathCryMP1 = 8,
  kDeathCryMP2 = 9,
  kHitCryMP1 = 10,
  kHitCryMP2 = 11,
  kMeleeImpact = 12,
  kLanding = 13,
  kLeavingGround = 14,
  kCartridgesTaken = 15,
  kCanteen = 16,
  kMedkit = 19,
  kDocument = 21,
  kHealthUpdate = 24,
  kZoomStep = 25,  // loops until stopped
  kGrenadeKicked = 26,
  kParachuteOpened = 27,  // loops until stopped
  kCount = 28,
};

}  // namespace ContextSound
