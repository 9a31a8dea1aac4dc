#pragma once
// Vehicles of a level. A placed "WheeledVehicle" or "TreadedVehicle" property names
// its vehicle type (its field 0xD43DDD1A); the level's record of that type
// (vehicles/VehicleDataHandler.h) names the smart-object definition the vehicle is an
// instance of. The callback of the property makes the vehicle in its kind's pool,
// stands it where the property is placed, puts it in the scene and binds its crew to
// the property. Both pools make the common vehicle (vehicles/CVehicle.h), which
// stands where its property places it. A level restart destroys every vehicle (the
// properties make them again), the level's end forgets the records too.
//
// What the vehicle classes' start-up (vehicles/VehicleClassRegistrations.h) builds:
// the "WheeledVehicles" and "TreadedVehicles" pools (empty), the callbacks of placed
// "WheeledVehicle" and "TreadedVehicle" properties, and the script-object classes of
// both kinds.

#include <cstdint>

#include "scene/GameObjectFactory.h"

class CVehicle;
class TriggerObject;

class VehicleFactory {
 public:
  // The pools' slots.
  static constexpr int32_t kWheeledSlots = 3;
  static constexpr int32_t kTreadedSlots = 8;
  // The placed property's field naming its vehicle type (a name's CRC).
  static constexpr uint32_t kVehicleTypeField = 0xD43DDD1A;

  // Sizes the pools and registers the vehicle records' reader.
  static void InitClass();
  static void Startup();
  static void Reset();
  static void Shutdown();

  static GameObjectFactory& GetWheeledPool();
  static GameObjectFactory& GetTreadedPool();
  // Wheeled first, then treaded.
  static void ConstructPools();
  static void DestroyPools();
  static void RegisterPropertyCallbacks();
  static void UnregisterPropertyCallbacks();
  static void RegisterScriptClasses();
  static void UnregisterScriptClasses();

  // A placed vehicle property: its vehicle, or none (said) when the level has no record
  // of its type or the pool is full.
  static void WheeledVehicleCreationCallback(TriggerObject* trigger);
  static void TreadedVehicleCreationCallback(TriggerObject* trigger);
  // The vehicle the property makes in the pool; null when none is made.
  static CVehicle* CreateVehicle(GameObjectFactory& pool, TriggerObject* trigger);

  // Script-object class ids (CRC-32 of "WheeledVehicle" and "TreadedVehicle") and
  // their object type.
  static constexpr uint32_t kWheeledVehicleClassId = 0x9620BCFB;
  static constexpr uint32_t kTreadedVehicleClassId = 0xC7176AAA;
  static constexpr int32_t kVehicleObjectType = 1;
};
