#pragma once
// The multiplayer characters (skins) the game singles out, by id: the one a reset
// player slot wears, the four local players' in team games and the one a class 4
// avatar wears whatever its slot says. Header only.

#include <cstdint>

namespace SkinId {
inline constexpr uint32_t kDefault = 0x61829B73;
inline constexpr uint32_t kTeamGamePlayers[4] = {0x256BF40B, 0xA3F7A0CD, 0xD3B29318, 0x28B2770A};
inline constexpr uint32_t kClass4 = 0x234643ED;
}  // namespace SkinId
