#pragma once
// Vehicles of a level. A placed "WheeledVehicle" or "TreadedVehicle" property names
// its vehicle type (its field 0xD43DDD1A); the level's record of that type
// (vehicles/VehicleDataHandler.h) names the smart-object definition the vehicle is an
// instance of. The callback of the property makes the vehicle in its kind's pool,
// stands it where the property is placed, puts it in the scene and binds its crew to
// the property. The wheeled pool makes wheeled vehicles (vehicles/CWheeledVehicle.h),
// the tracked pool the common vehicle (vehicles/CVehicle.h), which stands where its
// property places it. A level restart destroys every vehicle (the
// properties make them again), the level's end forgets the records too.
//
// What the vehicle classes' start-up (vehicles/VehicleClassRegistrations.h) builds:
// the "WheeledVehicles" and "TreadedVehicles" pools (empty), the callbacks of placed
// "WheeledVehicle" and "TreadedVehicle" properties, and the script-object classes of
// both kinds.
//
// The factory also keeps the physical tuning of each vehicle kind (the behaviour
// records the vehicle tuning document gives, vehicles/XmlVehicleHandler.h), at most 2
// wheeled and 4 tracked, and what all vehicles of one type share (their skeleton's
// joints), for at most 2 wheeled and 4 tracked types a level. A vehicle whose type has
// no record, whose record names no behaviour of its kind, or whose type would be one
// more than the level holds, is not made, with a message naming the placed vehicle.
// The behaviours are read once, at the first level's load, and kept for every later
// level; the level's end forgets the shared data with the records.

#include <cstdint>

#include "core/FixedList.h"
#include "core/NameCrc.h"
#include "scene/GameObjectFactory.h"
#include "vehicles/STreadedVehicleBehaviour.h"
#include "vehicles/SWheeledVehicleBehaviour.h"
#include "vehicles/VehicleRuntimeData.h"

class CVehicle;
class TriggerObject;

class VehicleFactory {
 public:
  // The pools' slots.
  static constexpr int32_t kWheeledSlots = 3;
  static constexpr int32_t kTreadedSlots = 8;
  // The placed property's field naming its vehicle type (a name's CRC).
  static constexpr uint32_t kVehicleTypeField = 0xD43DDD1A;

  // The vehicle tuning document on the disc.
  static constexpr const char* kTuningPath = "data/vehicle_tuning.xml";

  // Sizes the pools, registers the vehicle records' reader and installs the tuning
  // document's reader.
  static void InitClass();
  // A level's load: reads the tuning document the first time only.
  static void Startup();
  static void Reset();
  // The level's end: forgets the records and the types' shared data, keeps the behaviours.
  static void Shutdown();
  // Forgets the behaviours, so the next Startup reads the tuning document again.
  static void ForgetBehaviours();

  static GameObjectFactory& GetWheeledPool();
  static GameObjectFactory& GetTreadedPool();
  // Wheeled first, then treaded.
  static void ConstructPools();
  static void DestroyPools();
  static void RegisterPropertyCallbacks();
  static void UnregisterPropertyCallbacks();
  static void RegisterScriptClasses();
  static void UnregisterScriptClasses();

  static constexpr int32_t kWheeledBehaviours = 2;
  static constexpr int32_t kTreadedBehaviours = 4;
  static constexpr int32_t kWheeledTypes = 2;
  static constexpr int32_t kTreadedTypes = 4;
  // In the order given; FindById (vehicles/FindById.h) looks one up by its id.
  using WheeledBehaviours = FixedList<SWheeledVehicleBehaviour, kWheeledBehaviours>;
  using TreadedBehaviours = FixedList<STreadedVehicleBehaviour, kTreadedBehaviours>;
  using WheeledRuntimeData = FixedList<SWheeledVehicleRuntimeData, kWheeledTypes>;
  using TreadedRuntimeData = FixedList<STreadedVehicleRuntimeData, kTreadedTypes>;

  // Appends a copy of the record to its kind's behaviours; a record past their
  // capacity is refused with a message.
  static void AddVehicleBehaviour(const SWheeledVehicleBehaviour& behaviour);
  static void AddVehicleBehaviour(const STreadedVehicleBehaviour& behaviour);
  static const WheeledBehaviours& GetWheeledBehaviours();
  static const TreadedBehaviours& GetTreadedBehaviours();
  static const WheeledRuntimeData& GetWheeledRuntimeData();
  static const TreadedRuntimeData& GetTreadedRuntimeData();

  // A placed vehicle property: its vehicle, or none (said) when the level has no record
  // of its type, no behaviour of its kind for the record, no room for one more type, or
  // the pool is full.
  static void WheeledVehicleCreationCallback(TriggerObject* trigger);
  static void TreadedVehicleCreationCallback(TriggerObject* trigger);
  // The vehicle the property makes in the pool (the wheeled pool makes wheeled
  // vehicles, any other tracked ones); null when none is made.
  static CVehicle* CreateVehicle(GameObjectFactory& pool, TriggerObject* trigger);

  // The placed property classes, which are also the vehicles' script-object classes;
  // the classes' ids (their CRC-32) and their object type.
  static constexpr const char* kWheeledVehicleClassName = "WheeledVehicle";
  static constexpr const char* kTreadedVehicleClassName = "TreadedVehicle";
  static constexpr uint32_t kWheeledVehicleClassId = NameCrc(kWheeledVehicleClassName);
  static constexpr uint32_t kTreadedVehicleClassId = NameCrc(kTreadedVehicleClassName);
  static constexpr int32_t kVehicleObjectType = 1;
};
