#pragma once
// The demo level's vehicles as the factory's pools hold them once the level runs: its
// jeep and its Axis tank.

#include <cstdint>

#include "ai/CVehicleAI.h"
#include "ai/TargetableObject.h"
#include "vehicles/CTreadedVehicle.h"
#include "vehicles/CWheeledVehicle.h"
#include "vehicles/VehicleFactory.h"

namespace kestrel::test {

// The first live vehicle of the wheeled vehicles' pool; null for none.
inline CWheeledVehicle* DemoJeep() {
  GameObjectFactory& pool = VehicleFactory::GetWheeledPool();
  GameObjectFactory::Cursor cursor = pool.Begin();
  for (int32_t slot = 0; slot < pool.GetCapacity(); ++slot, cursor.Next()) {
    if (IGameObject* object = cursor.Header()->object) return dynamic_cast<CWheeledVehicle*>(object);
  }
  return nullptr;
}

// The tank of the tracked vehicles' pool whose crew is Axis; null for none.
inline CTreadedVehicle* DemoAxisTank() {
  GameObjectFactory& pool = VehicleFactory::GetTreadedPool();
  GameObjectFactory::Cursor cursor = pool.Begin();
  for (int32_t slot = 0; slot < pool.GetCapacity(); ++slot, cursor.Next()) {
    auto* tank = dynamic_cast<CTreadedVehicle*>(cursor.Header()->object);
    const auto* crew = tank != nullptr ? static_cast<const CVehicleAI*>(tank->GetAIObject()) : nullptr;
    if (crew != nullptr && crew->GetTeam() == TargetableObject::kAxis) return tank;
  }
  return nullptr;
}

}  // namespace kestrel::test
