#pragma once
// The level's mounted-gun definitions: "MMGDefinitionType" records of the level
// resource stream (field ids in ai/rigs/RigFields.h), each naming the rig definition of the
// gun's rig, the weapons a mounting player and a mounting soldier get, and the
// static-object types of the gun and mount models. The manager reads them as the
// stream is parsed and keeps them to its shutdown at level end. Main thread, and the
// level load's worker for the records.

#include <cstdint>

namespace AI::RuntimeRig {

struct MMGDefinition {
  uint32_t name = 0;
  int32_t rigType = 0;       // the rig definition's name id
  int32_t playerGun = 0;     // the weapon given to a mounting player
  int32_t enemyGun = 0;      // the weapon in a mounting soldier's mounted-gun slot
  int32_t weaponObject = 0;  // static-object type of the gun model (0: none)
  int32_t mountObject = 0;   // static-object type of the mount model (0: none)
};
static_assert(sizeof(MMGDefinition) == 6 * 4);

class MMGManager {
 public:
  virtual ~MMGManager() = default;

  // Makes the manager and registers it for the records (start-up; again is harmless).
  static void InitClass();
  static MMGManager* GetSingletonPtr();
  // Level start and restart: nothing to do.
  static void Startup() {}
  static void Reset() {}
  // Level end: the definitions are freed and both counts are zero.
  static void Shutdown();

  // The first definition with the name id; null when there is none.
  virtual const MMGDefinition* FindMMGDefinition(uint32_t name) const = 0;
  // Definitions the stream announced and those read.
  virtual int GetAnnouncedCount() const = 0;
  virtual int GetCount() const = 0;

 protected:
  MMGManager() = default;
};

}  // namespace AI::RuntimeRig
