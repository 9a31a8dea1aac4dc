#pragma once
// Archetypes: level-stream records of tuning values shared by every soldier that names
// one ("ArchetypeType"; field ids in ai/agent/ArchetypeFields.h). The manager keeps the
// level's records from the stream's notification to the level's end; agents keep
// pointers into the table. Main thread only.

#include <cstdint>

#include "core/ResourceManager.h"

namespace AI::Archetype {

// One archetype, zero-filled before its fields are read (a missing field is 0).
struct Record {
  uint32_t archetypeId;  // name CRC: the key of lookups
  uint32_t type;
  int32_t maxHealth;
  uint8_t canGoProne;  // 1 when the field is non-zero
  uint8_t nemesis;
  uint8_t flag;
  float targetingRange;
  int32_t burstMin;
  int32_t burstMax;
  float throwIntervalMin;  // seconds
  float throwIntervalMax;
  float throwRange;
  float value1;
  float fieldOfViewCosine;  // cos of half the field's angle
  float accuracy[4];        // degrees, by difficulty 0 to 3
  float value2;
  float leadTime;    // seconds
  float memoryTime;  // seconds
  float parachuteMinDescentSpeed;   // units a second
  float parachuteMaxDescentSpeed;   // units a second
  float parachuteFadeTime;          // seconds
  float parachuteHorizontalSpeed;   // units a second
  float goodShotTolerance;  // degrees
  float aimLagAtRange;      // per second
  float aimLagAtZeroRange;  // per second
  uint32_t tacticsList;
};

class CArchetypeManager {
 public:
  virtual ~CArchetypeManager() = default;
  // The first record with the id; without one the first record; null when the level
  // has no archetype records. The name only labels the request.
  virtual const Record* GetArchetype(unsigned int id, const char* name) = 0;

  // Creates the manager and registers it for "ArchetypeType" records; true when it
  // exists.
  static bool InitClass();
  static void Startup() {}
  static void Reset() {}
  // Frees the level's records.
  static void Shutdown();
  // Null before InitClass.
  static CArchetypeManager* GetSingleton();
  // The number of records the level stream filled.
  virtual int GetNumArchetypes() const = 0;
};

}  // namespace AI::Archetype
