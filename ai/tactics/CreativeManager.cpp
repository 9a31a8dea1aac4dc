/*
 * Maps the keys of the scripted tactics to getters for their instances, and offers that mapping by
 * two routes. One table feeds both: InitClass registers its rows with TacticManager, and GetTactic
 * searches the same rows directly. A tactic added to the table is therefore reachable either way.
 * InitClass has to run before GetSingleton returns anything but null.
 */
#include "ai/tactics/CreativeManager.h"

#include <new>

#include "ai/agent/TacticManager.h"
#include "ai/tactics/AirDropCharacterTactic.h"
#include "ai/tactics/AirDropTactic.h"
#include "ai/tactics/AnimationTactic.h"
#include "ai/tactics/DeathFromAboveTactic.h"
#include "ai/tactics/DistanceBasedLocomotionICSTactic.h"
#include "ai/tactics/FixedFireIdleTactic.h"
#include "ai/tactics/LocomotionICSTactic.h"
#include "ai/tactics/LowResolutionAmbientICS.h"
#include "ai/tactics/PlanelessAirDropTactic.h"
#include "ai/tactics/StandAndFireICSTactic.h"
#include "ai/tactics/StayOnMMGTactic.h"
#include "ai/tactics/VanishOnArrivalTactic.h"
#include "ai/tactics/VehicleSOBTactic.h"

namespace AI::Creative {

namespace {

struct ScriptedTactic {
  uint32_t key;
  // Called on lookup rather than when the table is built, so the table can be constexpr and
  // GetInstance runs only when a tactic is asked for.
  TacticManager::TacticGetter getter;
};

// Every scripted tactic under the key lists name it by.
constexpr ScriptedTactic kScriptedTactics[] = {
    {LocomotionICSTactic::kRegistryKey, []() -> ITactic* { return LocomotionICSTactic::GetInstance(); }},
    {DistanceBasedLocomotionICSTactic::kRegistryKey,
     []() -> ITactic* { return DistanceBasedLocomotionICSTactic::GetInstance(); }},
    {StandAndFireICSTactic::kRegistryKey, []() -> ITactic* { return StandAndFireICSTactic::GetInstance(); }},
    {FixedFireIdleTactic::kRegistryKey, []() -> ITactic* { return FixedFireIdleTactic::GetInstance(); }},
    {VanishOnArrivalTactic::kRegistryKey, []() -> ITactic* { return VanishOnArrivalTactic::GetInstance(); }},
    {VehicleSOBTactic::kRegistryKey, []() -> ITactic* { return VehicleSOBTactic::GetInstance(); }},
    {AirDropTactic::kRegistryKey, []() -> ITactic* { return AirDropTactic::GetInstance(); }},
    {PlanelessAirDropTactic::kRegistryKey, []() -> ITactic* { return PlanelessAirDropTactic::GetInstance(); }},
    {AirDropCharacterTactic::kRegistryKey, []() -> ITactic* { return AirDropCharacterTactic::GetInstance(); }},
    {DeathFromAboveTactic::kRegistryKey, []() -> ITactic* { return DeathFromAboveTactic::GetInstance(); }},
    {LowResolutionAmbientICS::kRegistryKey, []() -> ITactic* { return LowResolutionAmbientICS::GetInstance(); }},
    {StayOnMMGTactic::kRegistryKey, []() -> ITactic* { return StayOnMMGTactic::GetInstance(); }},
    {AnimationTactic::kRegistryKey, []() -> ITactic* { return AnimationTactic::GetInstance(); }},
};

class ManagerPrivate final : public Manager {
 public:
  // Scans the table from the top and calls the getter of the first row whose key equals crc, so of
  // two rows sharing a key the later would never be reached here. An unknown key gives null, which
  // callers must handle.
  ITactic* GetTactic(unsigned int crc) override {
    for (const ScriptedTactic& tactic : kScriptedTactics) {
      if (tactic.key == crc) return tactic.getter();
    }
    return nullptr;
  }
};

// Static storage: the manager outlives every level and every reset of the memory the
// levels use.
alignas(ManagerPrivate) unsigned char s_managerStorage[sizeof(ManagerPrivate)];
// Points into s_managerStorage once InitClass has run; it must never be passed to delete, since
// the object was not allocated from a heap.
Manager* s_manager = nullptr;

}  // namespace

bool Manager::InitClass() {
  // The null test keeps a repeated call from constructing a second manager over the first; the
  // registrations below run again on each call.
  if (s_manager == nullptr) s_manager = new (s_managerStorage) ManagerPrivate();
  for (const ScriptedTactic& tactic : kScriptedTactics) TacticManager::RegisterTactic(tactic.key, tactic.getter);
  return s_manager != nullptr;
}

Manager* Manager::GetSingleton() { return s_manager; }

}  // namespace AI::Creative
