#pragma once
// The demo level's vehicles as the factory's pools hold them once the level runs: its
// jeep and its Axis tank.

#include <cstdint>

#include "ai/CVehicleAI.h"
#include "ai/TargetableObject.h"
#include "vehicles/CTreadedVehicle.h"
#include "vehicles/CWheeledVehicle.h"
#include "vehicles/VehicleFactory.h"
#include "tests/support/PoolObjects.h"

namespace kestrel::test {

// The first live vehicle of the wheeled vehicles' pool; null for none.
inline CWheeledVehicle* DemoJeep() {
  return dynamic_cast<CWheeledVehicle*>(testsupport::FirstLiveObject(VehicleFactory::GetWheeledPool()));
}

// The tank of the tracked vehicles' pool whose crew is Axis; null for none.
inline CTreadedVehicle* DemoAxisTank() {
  for (IGameObject* object : testsupport::LiveObjects(VehicleFactory::GetTreadedPool())) {
    auto* tank = dynamic_cast<CTreadedVehicle*>(object);
    const auto* crew = tank != nullptr ? static_cast<const CVehicleAI*>(tank->GetAIObject()) : nullptr;
    if (crew != nullptr && crew->GetTeam() == TargetableObject::kAxis) return tank;
  }
  return nullptr;
}

}  // namespace kestrel::test
