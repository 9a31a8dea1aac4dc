#pragma once
// How game sounds are named: the fixed name tables gameplay numbers index (gun types,
// projectile types, surfaces, movement codes), the zone rule that tries a zone's own
// variant of an alias before the plain one, and the scratch pool every game sound
// event fills. Main thread; the pool makes sends non-reentrant.

#include <cstdint>

namespace Vantor {

class SoundEntryPool;

inline constexpr int kNumGunTypes = 93;            // 0-based
inline constexpr int kNumProjectileTypes = 9;      // 1-based
inline constexpr int kNumSurfaceSounds = 43;       // 1-based; some numbers are unnamed
inline constexpr int kNumMovementCodes = 21;       // 0-based
inline constexpr int kHighestSoundZone = 99;       // zones above it play no named sound
inline constexpr int kWithheldGunType = 51;        // a pistol whose name the level's tables give

// The name of each table's row; "" for a number outside the table or a row without a name.
const char* GunSoundName(int gunType);
const char* ProjectileSoundName(int projectileType);
const char* SurfaceSoundName(int surface);
const char* MovementSoundName(int movementCode);

// Gun row 51's name is not part of the game's tables: a level (or the game's set-up)
// names it; until then the row plays nothing. At most 31 characters are kept.
void SetWithheldGunSoundName(const char* name);

// The scratch pool of the game sound events, emptied at the start of every send.
SoundEntryPool& GameSoundScratchPool();

// Empties the pool and looks `name` up: with "_Zone<zone>" appended first when zone > 0,
// then without. True when entries were found (they are in the pool).
bool LookUpZonedAlias(const char* name, int zone);
// Empties the pool and looks one name up, no zone: true when entries were found.
bool LookUpAlias(const char* name);

}  // namespace Vantor
