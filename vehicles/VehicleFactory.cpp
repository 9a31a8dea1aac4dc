#include "vehicles/VehicleFactory.h"

#include "core/Print.h"
#include "core/ProgramObject.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/PropertyCreationCallbackObject.h"
#include "vehicles/VehicleClassRegistrations.h"

namespace {

constinit ProgramObject<GameObjectFactory> g_wheeledVehicleFactory;
constinit ProgramObject<GameObjectFactory> g_treadedVehicleFactory;
constinit ProgramObject<PropertyCreationCallbackObject> s_wheeledVehicleProperty;
constinit ProgramObject<PropertyCreationCallbackObject> s_treadedVehicleProperty;
constinit ProgramObject<BSObjectClassInfo> g_WheeledVehicleConstructor;
constinit ProgramObject<BSObjectClassInfo> g_TreadedVehicleConstructor;

}  // namespace

void VehicleFactory::InitClass() {}
void VehicleFactory::Startup() {}
void VehicleFactory::Reset() {}
void VehicleFactory::Shutdown() {}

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

void VehicleFactory::WheeledVehicleCreationCallback(TriggerObject*) {
  SysPrintMsg("VehicleFactory: a placed wheeled vehicle is not made: this program makes no vehicles\n");
}

void VehicleFactory::TreadedVehicleCreationCallback(TriggerObject*) {
  SysPrintMsg("VehicleFactory: a placed treaded vehicle is not made: this program makes no vehicles\n");
}
