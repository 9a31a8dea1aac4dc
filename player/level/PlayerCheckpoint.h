#pragma once
// The local player's details in a checkpoint (game/CheckpointMgr.h): taken from the
// scene's first local player when a checkpoint is stored, put back on him after the
// level restarts from it, with whether each acquired weapon modifier shows its parts
// and the two sides' AI voice-call switches. Before anything is put back every value
// is checked (the weapon types against the level's weapon definitions, the current
// weapon against the stored ones, the weapon modifiers against the level's and their
// parts-shown marks, counts, finite numbers);
// details that fail are refused with a message naming what is wrong, and the player
// keeps the state the restart gave him. Main thread only.

#include <cstddef>
#include <cstdint>

#include "core/NameCrc.h"

class Player;
struct SCheckpointPlayerDetails;

namespace PlayerCheckpoint {

// The slots of the details' weapon array.
enum WeaponSlot : int { kPrimarySlot = 0, kSecondarySlot = 1, kGrenadeSlot = 2, kParachuteSlot = 3 };
// The weapon the fourth slot keeps: the parachute of a drop.
constexpr uint32_t kParachuteWeapon = NameCrc("PlayerParachute");
// A weapon's clip and reserve are stored as 16-bit counts.
constexpr int32_t kMaxAmmunition = 32767;

// The checkpoint manager's hooks (game/Services.h).
bool StorePlayerDetails(SCheckpointPlayerDetails* details);
void RestorePlayerDetails(const SCheckpointPlayerDetails& details);

// The player's details as a checkpoint keeps them.
void Fill(const Player& player, SCheckpointPlayerDetails& details);
// True when the details can be put back on the player; otherwise false with what is
// wrong written to `why`.
bool Check(const SCheckpointPlayerDetails& details, char* why, size_t size);
// Checks the details and, when they pass, puts them back on the player; false (with
// a message, nothing changed) when they do not.
bool Apply(Player& player, const SCheckpointPlayerDetails& details);

}  // namespace PlayerCheckpoint
