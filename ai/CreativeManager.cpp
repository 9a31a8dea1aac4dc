/*
 * Answers a key with the scripted tactic listed under it. One constant table pairs keys with
 * getters and serves two paths: InitClass hands each pair to TacticManager, and GetTactic searches
 * the same table directly. InitClass passes the getters on without calling them itself. It has to
 * run before GetSingleton gives anything but null.
 */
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
#include "ai/TacticManager.h"
#include "ai/VanishOnArrivalTactic.h"
#include "ai/VehicleSOBTactic.h"

namespace AI::Creative {

namespace {

// Holds the getter instead of the tactic, so the table can be constant and GetTactic asks for a
// tactic only once its key is looked up.
struct ScriptedTactic {
  uint32_t key;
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
  ITactic* GetTactic(unsigned int crc) override {
    for (const ScriptedTactic& tactic : kScriptedTactics) {
      // The scan stops at the first match, so a key entered twice would yield the earlier row; an
      // unknown key falls through to null.
      if (tactic.key == crc) return tactic.getter();
    }
    return nullptr;
  }
};

// Static storage: the manager outlives every level and every reset of the memory the
// levels use.
alignas(ManagerPrivate) unsigned char s_storage[sizeof(ManagerPrivate)];
Manager* s_manager = nullptr;

}  // namespace

bool Manager::InitClass() {
  // Built in place in s_storage, without a heap allocation; the null test keeps a second call from
  // constructing over the live instance.
  if (s_manager == nullptr) s_manager = new (s_storage) ManagerPrivate();
  // Not covered by the null test: a repeated InitClass registers the pairs again.
  for (const ScriptedTactic& tactic : kScriptedTactics) TacticManager::RegisterTactic(tactic.key, tactic.getter);
  return s_manager != nullptr;
}

Manager* Manager::GetSingleton() { return s_manager; }

}  // namespace AI::Creative
