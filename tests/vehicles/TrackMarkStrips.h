#pragma once
// The strip pool that a vehicle's track marks come from in the vehicle tests: one
// strip type, named by the vehicle record the test gives the vehicle.

#include <cstdint>
#include <memory>

#include "render/CStripManager.h"
#include "scene/CDestructorQueue.h"
#include "vehicles/VehicleDataHandler.h"

namespace vehicles_test {

constexpr uint32_t kTrackMarkStrip = 0x77u;

// Starts the pool with the one strip type of `width`; the record names it.
inline ResourceManager::SVehicleData StartTrackMarkStrips(float width) {
  CStripManager::InitClass();
  CStripManager::Init(300);
  StripType* type = CStripManager::GetSingleton()->AddType();
  type->identifier = kTrackMarkStrip;
  type->width = width;
  ResourceManager::SVehicleData data;
  data.stripId = kTrackMarkStrip;
  return data;
}

// The vehicle goes first: it gives its strip sets back to the destructor queue, and
// they go before the pool does (CStripManager::Shutdown, once the world is gone).
template <class Vehicle>
void EndTrackMarkVehicle(std::unique_ptr<Vehicle>& vehicle) {
  vehicle->GetCollisionInstance().Destroy();
  vehicle.reset();
  CDestructorQueue::Reset();
}

}  // namespace vehicles_test
