/*
 * Turns a placed trigger into a vehicle. The property callbacks hand the trigger and their kind's
 * pool to CreateVehicle, which finds the level's record for it; CreateOfKind then checks the
 * behaviour, the smart object's starting state and the room for the type's shared data before it
 * takes a slot. Behaviours come from the tuning document and outlast a level, while records and
 * shared data are cleared and the pools reset at Shutdown. The pools, callbacks and script classes
 * are built and destroyed by separate steps, and asking for a pool runs the class start-up first.
 */
#include "vehicles/VehicleFactory.h"

#include <cmath>

#include "anim/AnimServices.h"
#include "core/Print.h"
#include "core/ProgramObject.h"
#include "core/XmlReader.h"
#include "scene/CScene.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/PropertyCreationCallbackObject.h"
#include "scriptobjects/TriggerObject.h"
#include "vehicles/CVehicle.h"
#include "vehicles/CTreadedVehicle.h"
#include "vehicles/CWheeledVehicle.h"
#include "vehicles/FindById.h"
#include "vehicles/SmartObjectDefinition.h"
#include "vehicles/SmartObjectManager.h"
#include "vehicles/VehicleDataHandler.h"
#include "vehicles/VehicleClassRegistrations.h"
#include "vehicles/XmlVehicleHandler.h"

namespace {

// constinit rules out run-time initialisation of these holders, so they do not depend on the order
// in which source files are initialised. The objects inside exist only between the Construct and
// Destroy calls below.
constinit ProgramObject<GameObjectFactory> g_wheeledVehicleFactory;
constinit ProgramObject<GameObjectFactory> g_treadedVehicleFactory;
constinit ProgramObject<PropertyCreationCallbackObject> s_wheeledVehicleProperty;
constinit ProgramObject<PropertyCreationCallbackObject> s_treadedVehicleProperty;
constinit ProgramObject<BSObjectClassInfo> g_WheeledVehicleConstructor;
constinit ProgramObject<BSObjectClassInfo> g_TreadedVehicleConstructor;

// The kinds' behaviours, read from the tuning document once and kept across levels.
VehicleFactory::WheeledBehaviours s_wheeledBehaviours;
VehicleFactory::TreadedBehaviours s_treadedBehaviours;
bool s_tuningRead = false;
// The types' shared data, kept until the level ends.
VehicleFactory::WheeledRuntimeData s_wheeledRuntimeData;
VehicleFactory::TreadedRuntimeData s_treadedRuntimeData;

// Gives the messages an empty text for a nameless trigger, since printing a null pointer with %s
// is undefined.
const char* NameOf(const TriggerObject& trigger) { return trigger.GetName() != nullptr ? trigger.GetName() : ""; }

void FillRuntimeData(SWheeledVehicleRuntimeData& entry, const CVehicle& vehicle, const SWheeledVehicleBehaviour& b) {
  entry.coaxJoint = vehicle.FindJoint("JO_COAX_01");
  for (int32_t wheel = 0; wheel < SWheeledVehicleBehaviour::kMaxWheels; ++wheel) {
    // Each place of the array is written: with a wheelCount of 4, places from 4 on get -1, as does
    // a wheel marked jointAtContact.
    const bool posed = wheel < b.wheelCount && !b.wheels[wheel].jointAtContact;
    entry.wheelJoints[wheel] = posed ? vehicle.FindJoint(b.wheels[wheel].jointId) : -1;
  }
}

// The behaviour is not used; the parameter is there so that CreateOfKind can call either overload
// in the same way.
void FillRuntimeData(STreadedVehicleRuntimeData& entry, const CVehicle& vehicle, const STreadedVehicleBehaviour&) {
  entry.turretJoint = vehicle.FindJoint("JO_TURRET_01");
  entry.gunJoint = vehicle.FindJoint("JO_TURRET_02");
  entry.barrelJoint = vehicle.FindJoint("JO_TURRET_03");
  entry.coaxJoint = vehicle.FindJoint("JO_COAX_01");
}

// A size that is no positive finite number gives the box no extent on that axis.
float HalfOf(float size) { return std::isfinite(size) && size > 0.0f ? 0.5f * size : 0.0f; }

// The record holds whole sizes: a size of 4 gives a half extent of 2, and a negative or NaN size
// gives 0 on its axis alone.
CVector3 BoxHalfExtents(const ResourceManager::SVehicleData& data) {
  return CVector3(HalfOf(data.collisionBoxSize[0]), HalfOf(data.collisionBoxSize[1]), HalfOf(data.collisionBoxSize[2]));
}

// Unlike the sizes, one component that is not finite discards the whole offset, leaving the box
// centred.
CVector3 BoxOffset(const ResourceManager::SVehicleData& data) {
  CVector3 offset(data.collisionBoxOffset[0], data.collisionBoxOffset[1], data.collisionBoxOffset[2]);
  return std::isfinite(offset.x) && std::isfinite(offset.y) && std::isfinite(offset.z) ? offset : CVector3(0, 0, 0);
}

// Makes the vehicle of one kind: its behaviour and a place for its type's shared data
// come first, so that a vehicle that cannot have them takes no slot.
template <class Vehicle, class Behaviour, std::size_t kBehaviours, class RuntimeEntry, std::size_t kTypes>
CVehicle* CreateOfKind(GameObjectFactory& pool, TriggerObject& trigger, const ResourceManager::SVehicleData& data,
                       const FixedList<Behaviour, kBehaviours>& behaviours,
                       FixedList<RuntimeEntry, kTypes>& runtimeData, const char* kind) {
  const Behaviour* behaviour = FindById(behaviours, &Behaviour::id, data.behaviourId);
  if (behaviour == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "VehicleFactory: placed vehicle %s: its vehicle type %08X names behaviour %08X, which the vehicle "
                 "tuning gives no %s record of; no vehicle is made\n",
                 NameOf(trigger), data.key, data.behaviourId, kind);
    return nullptr;
  }
  // The vehicle moves as the physics moves its smart object's body: a type whose smart
  // object starts without one would stand where it is placed whatever its crew does.
  // (A smart object the level does not define is the instance's own to report.)
  const SmartObject::DefinitionHandler* definitions = SmartObject::Manager::GetDefinitionHandler();
  const SmartObject::Definition* sob = definitions != nullptr ? definitions->GetDefinition(data.sobId) : nullptr;
  // The starting state is the definition's initial state, else its state 0, else none. With no
  // state to look at, the body check below is passed over.
  const SmartObject::State* start = sob == nullptr                ? nullptr
                                    : sob->initialState != nullptr ? sob->initialState
                                    : sob->GetNumberOfStates() > 0 ? sob->GetState(0)
                                                                   : nullptr;
  // Both conditions must hold: a state with a body that the physics does not drive is refused as
  // well.
  if (start != nullptr && ((start->properties.flags & SmartObject::Properties::kHasBody) == 0 ||
                           !start->properties.IsControlledByHavok())) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "VehicleFactory: placed vehicle %s: its vehicle type %08X names smart object %08X, which starts "
                 "without a body the physics drives (havok solid); no vehicle is made\n",
                 NameOf(trigger), data.key, data.sobId);
    return nullptr;
  }
  // Only a type new to the level needs a place, so a full list still lets further vehicles of the
  // known types through.
  const bool typeKnown = FindById(runtimeData, &RuntimeEntry::key, data.key) != nullptr;
  if (!typeKnown && runtimeData.full()) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "VehicleFactory: placed vehicle %s: vehicle type %08X would be type %d of the %s vehicles, more than "
                 "the %d a level holds; no vehicle is made\n",
                 NameOf(trigger), data.key, static_cast<int>(runtimeData.size() + 1), kind, static_cast<int>(kTypes));
    return nullptr;
  }
  Vehicle* vehicle = nullptr;
  AllocGameObject(pool, vehicle);
  if (vehicle == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "VehicleFactory: the %s pool has no room for placed vehicle %s\n",
                 pool.GetName(), NameOf(trigger));
    return nullptr;
  }
  vehicle->SetAssociatedTrigger(&trigger);
  CScene::g_scene.Add(*vehicle, nullptr);
  CMatrix placement(true);
  trigger.GetMatrix(placement);
  vehicle->SetTMLocalToWorld(placement);
  vehicle->Initialize(data.sobId, &trigger, -1);
  vehicle->InitVehicle(data);
  vehicle->InitVehicleBehaviour(*behaviour);
  // Walkers steer round the vehicle's box (its record gives the box's whole size).
  AvoidVehicleBox(vehicle, BoxHalfExtents(data), BoxOffset(data));
  // The first vehicle of a type looks up the joints and later ones share the result, so the
  // vehicles of a type must have the same joints. Room for the entry was checked before the slot
  // was taken.
  if (!typeKnown) {
    RuntimeEntry entry;
    entry.key = data.key;
    FillRuntimeData(entry, *vehicle, *behaviour);
    runtimeData.push_back(entry);
  }
  return vehicle;
}

}  // namespace

// The two getters run the class start-up, so the pools exist before Init is called on them. Asking
// for the record handler's instance here registers it, which must happen before a level stream's
// vehicle records can reach it.
void VehicleFactory::InitClass() {
  GetWheeledPool().Init("WheeledVehicles", static_cast<int32_t>(sizeof(CWheeledVehicle)), kWheeledSlots, 0.0f);
  GetTreadedPool().Init("TreadedVehicles", static_cast<int32_t>(sizeof(CTreadedVehicle)), kTreadedSlots, 0.0f);
  ResourceManager::VehicleDataHandler::Instance();
  CVehicle::RegisterCheckpoints();
  Xml::VehicleHandler::Reset();
  Xml::VehicleHandler::Install();
}

void VehicleFactory::Startup() {
  if (s_tuningRead) return;
  // Set before the read, so the document is not read again whatever the read brought;
  // ForgetBehaviours is what allows another.
  s_tuningRead = true;
  Xml::FileReader(kTuningPath);
}

void VehicleFactory::Reset() {
  GetWheeledPool().Reset();
  GetTreadedPool().Reset();
}

// The behaviours and s_tuningRead are left alone, so the next level does not read the tuning
// again. The shared data starts empty there, and each type's joints are looked up afresh.
void VehicleFactory::Shutdown() {
  ResourceManager::VehicleDataHandler::Instance().Shutdown();
  s_wheeledRuntimeData.clear();
  s_treadedRuntimeData.clear();
  Reset();
}

void VehicleFactory::ForgetBehaviours() {
  s_wheeledBehaviours.clear();
  s_treadedBehaviours.clear();
  // The flag has to go with the lists: left set, it would make Startup return at once, and with no
  // behaviours CreateOfKind would refuse each vehicle.
  s_tuningRead = false;
}

// A full list refuses the record and keeps the earlier ones; a vehicle type that names the refused
// behaviour then gets no vehicle unless an earlier record has the same id.
void VehicleFactory::AddVehicleBehaviour(const SWheeledVehicleBehaviour& behaviour) {
  if (!s_wheeledBehaviours.push_back(behaviour)) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "VehicleFactory: the vehicle tuning gives more than %d wheeled vehicle records; record %08X is "
                 "ignored\n",
                 kWheeledBehaviours, behaviour.id);
  }
}

void VehicleFactory::AddVehicleBehaviour(const STreadedVehicleBehaviour& behaviour) {
  if (!s_treadedBehaviours.push_back(behaviour)) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "VehicleFactory: the vehicle tuning gives more than %d tracked vehicle records; record %08X is "
                 "ignored\n",
                 kTreadedBehaviours, behaviour.id);
  }
}

const VehicleFactory::WheeledBehaviours& VehicleFactory::GetWheeledBehaviours() { return s_wheeledBehaviours; }
const VehicleFactory::TreadedBehaviours& VehicleFactory::GetTreadedBehaviours() { return s_treadedBehaviours; }
const VehicleFactory::WheeledRuntimeData& VehicleFactory::GetWheeledRuntimeData() { return s_wheeledRuntimeData; }
const VehicleFactory::TreadedRuntimeData& VehicleFactory::GetTreadedRuntimeData() { return s_treadedRuntimeData; }

GameObjectFactory& VehicleFactory::GetWheeledPool() {
  // This has to precede Get, because the start-up is what constructs the pool; once it has run,
  // the call does nothing.
  VehicleClassRegistrations::StartUp();
  return *g_wheeledVehicleFactory.Get();
}

GameObjectFactory& VehicleFactory::GetTreadedPool() {
  VehicleClassRegistrations::StartUp();
  return *g_treadedVehicleFactory.Get();
}

// Works on the holders directly and not through the getters, which would call back into the
// start-up that runs this step.
void VehicleFactory::ConstructPools() {
  g_wheeledVehicleFactory.Construct();
  g_treadedVehicleFactory.Construct();
}

// Destroys in the reverse order of construction, as the other undo steps below do.
void VehicleFactory::DestroyPools() {
  g_treadedVehicleFactory.Destroy();
  g_wheeledVehicleFactory.Destroy();
}

void VehicleFactory::RegisterPropertyCallbacks() {
  s_wheeledVehicleProperty.Construct(kWheeledVehicleClassName, &WheeledVehicleCreationCallback);
  s_treadedVehicleProperty.Construct(kTreadedVehicleClassName, &TreadedVehicleCreationCallback);
}

void VehicleFactory::UnregisterPropertyCallbacks() {
  s_treadedVehicleProperty.Destroy();
  s_wheeledVehicleProperty.Destroy();
}

// The two classes differ in their class id only; both are registered with the same object type.
void VehicleFactory::RegisterScriptClasses() {
  g_WheeledVehicleConstructor.Construct(kWheeledVehicleClassId, nullptr, kVehicleObjectType);
  g_TreadedVehicleConstructor.Construct(kTreadedVehicleClassId, nullptr, kVehicleObjectType);
}

void VehicleFactory::UnregisterScriptClasses() {
  g_TreadedVehicleConstructor.Destroy();
  g_WheeledVehicleConstructor.Destroy();
}

void VehicleFactory::WheeledVehicleCreationCallback(TriggerObject* trigger) { CreateVehicle(GetWheeledPool(), trigger); }

void VehicleFactory::TreadedVehicleCreationCallback(TriggerObject* trigger) { CreateVehicle(GetTreadedPool(), trigger); }

CVehicle* VehicleFactory::CreateVehicle(GameObjectFactory& pool, TriggerObject* trigger) {
  if (trigger == nullptr) return nullptr;
  // The trigger names its vehicle type by CRC, which is matched against the records' resource ids.
  const uint32_t key = trigger->GetCRC(kVehicleTypeField);
  const ResourceManager::SVehicleData* data = ResourceManager::VehicleDataHandler::Instance().GetVehicleData(key);
  if (data == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "VehicleFactory: placed vehicle %s names vehicle type %08X, which the level has no record of; "
                 "no vehicle is made\n",
                 NameOf(*trigger), key);
    return nullptr;
  }
  // The pool's address alone decides the kind: any pool other than the wheeled one is filled with
  // tracked vehicles, so callers must pass one of the two pools of this class.
  if (&pool == &GetWheeledPool()) {
    return CreateOfKind<CWheeledVehicle>(pool, *trigger, *data, s_wheeledBehaviours, s_wheeledRuntimeData, "wheeled");
  }
  return CreateOfKind<CTreadedVehicle>(pool, *trigger, *data, s_treadedBehaviours, s_treadedRuntimeData, "tracked");
}
