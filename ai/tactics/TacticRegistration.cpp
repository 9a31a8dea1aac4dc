/*
 * Connects the tactics to the code that runs them, in two ways. Those that tactics lists name go
 * to the tactic manager as pairs of key and getter, while hit reaction, patrol and squad move are
 * installed as function pointers in the shared g_agentSteps and have no key here. The creative
 * manager sets up its own part in between.
 */
#include "ai/tactics/TacticRegistration.h"

#include <cstdint>

#include "ai/agent/AgentSteps.h"
#include "ai/agent/TacticManager.h"
#include "ai/tactics/AmbientICSTactic.h"
#include "ai/tactics/CloseCombatTactic.h"
#include "ai/tactics/CoverPointTactic.h"
#include "ai/tactics/CreativeManager.h"
#include "ai/tactics/FixedFireTactic.h"
#include "ai/tactics/GrenadeReactionsTactic.h"
#include "ai/tactics/HotSpotTactic.h"
#include "ai/tactics/MMGTactic.h"
#include "ai/tactics/TacticHitReaction.h"
#include "ai/tactics/TacticPathFinder.h"
#include "ai/tactics/TacticPatrol.h"
#include "ai/tactics/TacticSquadMove.h"

namespace AI {

namespace {

// A list key and the function that hands out its tactic. Holding a getter instead of a pointer
// lets the table be a compile-time constant that builds no tactic itself. The lambdas capture
// nothing, which is what lets them convert to a plain function pointer, and they spell out
// ITactic* because GetInstance may return the derived type.
struct RegisteredTactic {
  uint32_t key;
  TacticManager::TacticGetter getter;
};

// Every tactic of this room under the key lists name it by; a variant key gives the
// variant with its flag.
constexpr RegisteredTactic kTactics[] = {
    {FixedFireTactic::kRegistryKey, []() -> ITactic* { return FixedFireTactic::GetInstance(); }},
    {FixedFireTactic::kNoGrenadesKey,
     []() -> ITactic* { return FixedFireTactic::GetVariantInstance(FixedFireTactic::kNoGrenadesBit); }},
    {FixedFireTactic::kRecentTargetKey,
     []() -> ITactic* { return FixedFireTactic::GetVariantInstance(FixedFireTactic::kRecentTargetBit); }},
    {TacticPathFinder::kRegistryKey, []() -> ITactic* { return TacticPathFinder::GetInstance(); }},
    {CloseCombatTactic::kRegistryKey, []() -> ITactic* { return CloseCombatTactic::GetInstance(); }},
    {AmbientICSTactic::kRegistryKey, []() -> ITactic* { return AmbientICSTactic::GetInstance(); }},
    {AmbientICSTactic::kVariantKey, []() -> ITactic* { return AmbientICSTactic::GetVariantInstance(); }},
    {HotSpotTactic::kRegistryKey, []() -> ITactic* { return HotSpotTactic::GetInstance(); }},
    {Creative::GrenadeReactionsTactic::kRegistryKey,
     []() -> ITactic* { return Creative::GrenadeReactionsTactic::GetInstance(); }},
    {MMGTactic::kRegistryKey, []() -> ITactic* { return MMGTactic::GetInstance(); }},
    {CoverPointTactic::kRegistryKey, []() -> ITactic* { return CoverPointTactic::GetInstance(); }},
    {CoverPointTactic::kNoThrowKey,
     []() -> ITactic* { return CoverPointTactic::GetVariantInstance(CoverPointTactic::kNoThrowBit); }},
};

}  // namespace

void RegisterTactics() {
  // Several keys may lead to one class: FixedFireTactic stands in the table three times, once
  // plain and twice with a variant bit, so a new variant needs its own row and key.
  for (const RegisteredTactic& tactic : kTactics) TacticManager::RegisterTactic(tactic.key, tactic.getter);
  Creative::Manager::InitClass();
  // Plain assignments, so a second call stores the same three pointers again.
  g_agentSteps.reactToHit = &TacticHitReaction::Eval;
  g_agentSteps.walkPatrolRoute = &TacticPatrol::Eval;
  g_agentSteps.keepSquadPlace = &TacticSquadMove::Eval;
}

}  // namespace AI
