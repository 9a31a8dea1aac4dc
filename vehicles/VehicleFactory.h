#pragma once
// Vehicles of a level. Class lifecycle steps of start-up, the level load, restart and
// shutdown. No vehicle is ever created, so each
// step has nothing to create, clear or free.
//
// What the vehicle classes' start-up (vehicles/VehicleClassRegistrations.h) builds:
// the "WheeledVehicles" and "TreadedVehicles" pools (empty), the callbacks of placed
// "WheeledVehicle" and "TreadedVehicle" properties, and the script-object classes of
// both kinds.

#include <cstdint>

#include "scene/GameObjectFactory.h"

class TriggerObject;

class VehicleFactory {
 public:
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

  // A placed vehicle property: reported, and no vehicle is made.
  static void WheeledVehicleCreationCallback(TriggerObject* trigger);
  static void TreadedVehicleCreationCallback(TriggerObject* trigger);

  // Script-object class ids (CRC-32 of "WheeledVehicle" and "TreadedVehicle") and
  // their object type.
  static constexpr uint32_t kWheeledVehicleClassId = 0x9620BCFB;
  static constexpr uint32_t kTreadedVehicleClassId = 0xC7176AAA;
  static constexpr int32_t kVehicleObjectType = 1;
};
