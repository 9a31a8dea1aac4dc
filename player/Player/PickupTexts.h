#pragma once
// String-table ids of the texts more than one of the player's pickup paths shows, with
// the text shown when the level's string table lacks one.

#include <cstdint>

namespace PickupText {

// The player cannot carry more grenades (a grenade pickup, a dropped weapon's
// grenades).
inline constexpr uint32_t kGrenadesFull = 0xC16248E6;
inline constexpr const char* kFallbackAmmunitionFull = "zzzAmmo Full!";
// A document: the title of a picked-up document, and the text a pickup announced by
// text shows.
inline constexpr uint32_t kDocumentTitle = 0x5D5F9E0D;

}  // namespace PickupText
