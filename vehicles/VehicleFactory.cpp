#include "vehicles/VehicleFactory.h"

#include <cmath>

#include "anim/ObjectAvoidanceMovementStrategy.h"
#include "core/Print.h"
#include "core/ProgramObject.h"
#include "scene/CScene.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/PropertyCreationCallbackObject.h"
#include "scriptobjects/TriggerObject.h"
#include "vehicles/CVehicle.h"
#include "vehicles/VehicleDataHandler.h"
#include "vehicles/VehicleClassRegistrations.h"

namespace {

constinit ProgramObject<GameObjectFactory> g_wheeledVehicleFactory;
constinit ProgramObject<GameObjectFactory> g_treadedVehicleFactory;
constinit ProgramObject<PropertyCreationCallbackObject> s_wheeledVehicleProperty;
constinit ProgramObject<PropertyCreationCallbackObject> s_treadedVehicleProperty;
constinit ProgramObject<BSObjectClassInfo> g_WheeledVehicleConstructor;
constinit ProgramObject<BSObjectClassInfo> g_TreadedVehicleConstructor;

}  // namespace

void VehicleFactory::InitClass() {
  GetWheeledPool().Init("WheeledVehicles", static_cast<int32_t>(sizeof(CVehicle)), kWheeledSlots, 0.0f);
  GetTreadedPool().Init("TreadedVehicles", static_cast<int32_t>(sizeof(CVehicle)), kTreadedSlots, 0.0f);
  ResourceManager::VehicleDataHandler::Instance();
}

void VehicleFactory::Startup() {}

void VehicleFactory::Reset() {
  GetWheeledPool().Reset();
  GetTreadedPool().Reset();
}

void VehicleFactory::Shutdown() {
  ResourceManager::VehicleDataHandler::Instance().Shutdown();
  Reset();
}

GameObjectFactory& VehicleFactory::GetWheeledPool() {
  VehicleClassRegistrations::StartUp();
  return *g_wheeledVehicleFactory.Get();
}

GameObjectFactory& VehicleFactory::GetTreadedPool() {
  VehicleClassRegistrations::StartUp();
  return *g_treadedVehicleFactory.Get();
}

void VehicleFactory::ConstructPools() {
  g_wheeledVehicleFactory.Construct();
  g_treadedVehicleFactory.Construct();
}

void VehicleFactory::DestroyPools() {
  g_treadedVehicleFactory.Destroy();
  g_wheeledVehicleFactory.Destroy();
}

void VehicleFactory::RegisterPropertyCallbacks() {
  s_wheeledVehicleProperty.Construct("WheeledVehicle", &WheeledVehicleCreationCallback);
  s_treadedVehicleProperty.Construct("TreadedVehicle", &TreadedVehicleCreationCallback);
}

void VehicleFactory::UnregisterPropertyCallbacks() {
  s_treadedVehicleProperty.Destroy();
  s_wheeledVehicleProperty.Destroy();
}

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

namespace {

// A size that is no positive finite number gives the box no extent on that axis.
float HalfOf(float size) { return std::isfinite(size) && size > 0.0f ? 0.5f * size : 0.0f; }

CVector3 BoxHalfExtents(const ResourceManager::SVehicleData& data) {
  return CVector3(HalfOf(data.collisionBoxSize[0]), HalfOf(data.collisionBoxSize[1]), HalfOf(data.collisionBoxSize[2]));
}

CVector3 BoxOffset(const ResourceManager::SVehicleData& data) {
  CVector3 offset(data.collisionBoxOffset[0], data.collisionBoxOffset[1], data.collisionBoxOffset[2]);
  return std::isfinite(offset.x) && std::isfinite(offset.y) && std::isfinite(offset.z) ? offset : CVector3(0, 0, 0);
}

}  // namespace

CVehicle* VehicleFactory::CreateVehicle(GameObjectFactory& pool, TriggerObject* trigger) {
  if (trigger == nullptr) return nullptr;
  const uint32_t key = trigger->GetCRC(kVehicleTypeField);
  const ResourceManager::SVehicleData* data = ResourceManager::VehicleDataHandler::Instance().GetVehicleData(key);
  if (data == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "VehicleFactory: placed vehicle %s names vehicle type %08X, which the level has no record of; "
                 "no vehicle is made\n",
                 trigger->GetName() != nullptr ? trigger->GetName() : "", key);
    return nullptr;
  }
  CVehicle* vehicle = nullptr;
  AllocGameObject(pool, vehicle);
  if (vehicle == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "VehicleFactory: the %s pool has no room for placed vehicle %s\n",
                 pool.GetName(), trigger->GetName() != nullptr ? trigger->GetName() : "");
    return nullptr;
  }
  vehicle->SetAssociatedTrigger(trigger);
  CScene::g_scene.Add(*vehicle, nullptr);
  CMatrix placement(true);
  trigger->GetMatrix(placement);
  vehicle->SetTMLocalToWorld(placement);
  vehicle->Initialize(data->sobId, trigger, -1);
  vehicle->InitVehicle();
  // Walkers steer round the vehicle's box (its record gives the box's whole size).
  AI::ObjectAvoidance::ObjectAvoidanceMovementStrategy::RegisterVehicle(
      vehicle, BoxHalfExtents(*data), BoxOffset(*data));
  return vehicle;
}
