#pragma once
// The characters a level places from its "PlacedCharacter" property records
// (script/services/PlacedCharacterFields.h): soldiers, each made from his record's trigger in
// the level's trigger table through the soldier constructor (objects/SpawnNpc.h) when
// the level starts, one on a parachute beginning his drop at once; and the local
// players' third-person bodies, an avatar body pair per local player made when the
// level starts and fed by its avatar every frame. The records' triggers are taken when
// the trigger table creates its objects and kept to the level's end. Main thread, and
// the level load's fix-up worker.

#include <cstdint>

class CAvatarBodyPair;
class TriggerObject;

namespace PlacedCharacters {

// The records a level keeps; more are refused with a message.
constexpr int kMaxPlaced = 64;

// Makes the list of the level's placed characters (start-up).
void InitClass();
// Level start, and a restart: every local player's body pair and every placed soldier
// is made, and a soldier placed with a parachute begins his drop, unless a checkpoint
// is being restored: its records then give the soldiers their state, parachutes
// included.
void Spawn(bool restoringCheckpoint);
// One frame: each body pair takes its avatar's world matrix and aims where it looks.
void Update();
// A restart, before the scene and the factories are reset: the body pairs are given back.
void Reset();
// Level end: the body pairs are given back and the records forgotten.
void Shutdown();

// The records the trigger table handed over.
int GetNumPlaced();
// A soldier record's trigger by its name id (the CRC-32 of the record's name); null
// for none.
const TriggerObject* FindSoldierTrigger(uint32_t nameId);
// The body pair of a local player; null when the level gives none.
CAvatarBodyPair* GetPlayerBody(int playerIndex);

}  // namespace PlacedCharacters
