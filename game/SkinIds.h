#pragma once
// The multiplayer characters (skins) the game singles out, by id: the one a reset
// player slot wears, the four local players' in team games and the one a class 4
// avatar wears whatever its slot says. Header only.

#include <cstdint>

namespace SkinId {
inline constexpr uint32_t kDefault = 0x61829B73;
inline constexpr uint32_t kTeamGamePlayers[4] = {0x256BF40B, 0xA3F7A0CD, 0xD3B29318, 0x28B2770A};
inline constexpr uint32_t kClass4 = 0x234643ED;
// The skins the multiplayer menus offer: by team (0 Allies, 1 Axis), then skin number
// 1 to 4.
inline constexpr uint32_t kAxisFirst = 0xF06CBFD9;
inline constexpr uint32_t kAxisThird = 0x34D37203;
inline constexpr uint32_t kAlliesFourth = 0xEFFD269E;
inline constexpr uint32_t kMenuSkins[2][4] = {
    {kDefault, kTeamGamePlayers[0], kTeamGamePlayers[2], kAlliesFourth},
    {kAxisFirst, kTeamGamePlayers[1], kAxisThird, kTeamGamePlayers[3]},
};
}  // namespace SkinId
