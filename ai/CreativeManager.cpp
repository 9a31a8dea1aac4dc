#include "ai/CreativeManager.h"

#include <new>

#include "ai/AirDropCharacterTactic.h"
#include "ai/AirDropTactic.h"
#include "ai/AnimationTactic.h"
#include "ai/DeathFromAboveTactic.h"
#include "ai/DistanceBasedLocomotionICSTactic.h"
#include "ai/FixedFireIdleTactic.h"
#include "ai/LocomotionICSTactic.h"
#include "ai/LowResolutionAmbientICS.h"
#include "ai/PlanelessAirDropTactic.h"
#include "ai/StandAndFireICSTactic.h"
#include "ai/StayOnMMGTactic.h"
#include "ai/VanishOnArrivalTactic.h"
#include "ai/VehicleSOBTactic.h"

namespace AI::Creative {
namespace {

class ManagerPrivate final : public Manager {
 public:
  ITactic* GetTactic(unsigned int crc) override {
    switch (crc) {
      case LocomotionICSTactic::kRegistryKey:
        return LocomotionICSTactic::GetInstance();
      case DistanceBasedLocomotionICSTactic::kRegistryKey:
        return DistanceBasedLocomotionICSTactic::GetInstance();
      case StandAndFireICSTactic::kRegistryKey:
        return StandAndFireICSTactic::GetInstance();
      case FixedFireIdleTactic::kRegistryKey:
        return FixedFireIdleTactic::GetInstance();
      case VanishOnArrivalTactic::kRegistryKey:
        return VanishOnArrivalTactic::GetInstance();
      case VehicleSOBTactic::kRegistryKey:
        return VehicleSOBTactic::GetInstance();
      case AirDropTactic::kRegistryKey:
        return AirDropTactic::GetInstance();
      case PlanelessAirDropTactic::kRegistryKey:
        return PlanelessAirDropTactic::GetInstance();
      case AirDropCharacterTactic::kRegistryKey:
        return AirDropCharacterTactic::GetInstance();
      case DeathFromAboveTactic::kRegistryKey:
        return DeathFromAboveTactic::GetInstance();
      case LowResolutionAmbientICS::kRegistryKey:
        return LowResolutionAmbientICS::GetInstance();
      case StayOnMMGTactic::kRegistryKey:
        return StayOnMMGTactic::GetInstance();
      case AnimationTactic::kRegistryKey:
        return AnimationTactic::GetInstance();
      default:
        return nullptr;
    }
  }
};

// Static storage: the manager outlives every level and every reset of the memory the
// levels use.
alignas(ManagerPrivate) unsigned char s_storage[sizeof(ManagerPrivate)];
Manager* s_manager = nullptr;

}  // namespace

bool Manager::InitClass() {
  if (s_manager == nullptr) s_manager = new (s_storage) ManagerPrivate();
  return s_manager != nullptr;
}

Manager* Manager::GetSingleton() { return s_manager; }

}  // namespace AI::Creative
