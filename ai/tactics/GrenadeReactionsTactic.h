#pragma once
// The tactic that decides what a soldier does about a grenade that lands near him. The
// agent's grenade detection (ai/agent/SoldierAI.h) starts it: it writes the soldier's
// scripted-tactic request (this tactic's id and a state) and interrupts him; the
// tactic then takes one step of the reaction per evaluation while the grenade's danger
// spot, the one his hot-spot controller found last, lives. Seen in the open, the
// grenade is run from (seven times in ten), or, when it lies on the path network
// within 3.5 m and its rig is free, walked to and kicked away or picked up and thrown
// back; an escape that finds no path is tried again on the other side. Behind cover
// the soldier crouches at his cover rig. After the reaction he turns to his enemy and
// fires, or crouches idle, until the spot is gone. The tactic keeps no per-soldier
// state beyond the request. Main thread only.

#include <cstdint>

#include "ai/agent/ITactic.h"
#include "ai/agent/SoldierAI.h"
#include "ai/tactics/CombatTactic.h"
#include "core/CVector3.h"
#include "core/MathFun.h"
#include "core/NameCrc.h"

class HotSpotPoint;

namespace AI::Creative {

class GrenadeReactionsTactic : public ITactic {
 public:
  static constexpr const char* kName = "Tactic:GrenadeReactionsTactic";
  static constexpr uint32_t kRegistryKey = SoldierAI::kGrenadeReactionTactic;

  // The reaction's states (the request's second word).
  static constexpr uint32_t kGrenadeSeen = SoldierAI::kGrenadeSeenState;
  static constexpr uint32_t kGrenadeBehindCover = SoldierAI::kGrenadeUnseenState;
  static constexpr uint32_t kRetryFirstSide = 0xBEAEB624;
  static constexpr uint32_t kRetryOtherSide = 0xC9A986B2;
  static constexpr uint32_t kAfterReaction = 0x50F48077;

  // Animations: the kick and its follow-through, the pick-up and the throw back, the
  // crouched idle after the reaction and the crouch behind cover.
  static constexpr uint32_t kKick = 0x35FBF460;
  static constexpr uint32_t kKickFollowThrough = 0x83047C27;
  static constexpr uint32_t kPickup = 0x490EDA03;
  static constexpr uint32_t kThrowBack = 0x3B9F1CDA;
  static constexpr uint32_t kIdleAfterReaction = CombatTactic::kCrouchIdle;
  static constexpr uint32_t kCrouch = NameCrc("CROUCH");

  // Above this draw the soldier always runs clear.
  static constexpr float kRunClearAbove = 0.3f;
  // Below this second draw a reachable grenade is kicked, else thrown back.
  static constexpr float kKickBelow = 0.5f;
  // A grenade farther than this (squared, metres) is never walked to.
  static constexpr float kReachSquared = 12.25f;
  // The escape runs this far beyond the spot's radius.
  static constexpr float kEscapeBeyondRadius = 0.5f;
  // Within this of the grenade (squared, ground plane) the soldier runs away from the
  // thrower, turned by up to kNearTurn either way; farther out he runs across the
  // throw line, turned by kFarTurnMin to kFarTurnMax to his own side (radians).
  static constexpr float kNearSquared = 4.0f;
  static constexpr float kNearTurn = 1.5f * kestrel::core::kQuarterPi;
  static constexpr float kFarTurnMin = kestrel::core::kQuarterPi;
  static constexpr float kFarTurnMax = 3.0f * kestrel::core::kQuarterPi;

  // The one tactic, made on first use and never freed.
  static GrenadeReactionsTactic* GetInstance();

  bool Eval(SoldierAI* soldier) override;
  bool IsInterruptible(SoldierAI*) override { return true; }

  // Places a fixed-fire rig at the escape point and walks the soldier to it; the state
  // becomes the after-reaction state when the walk is queued, else the next retry.
  static bool GetClear(SoldierAI* soldier, HotSpotPoint* spot);
  // The escape point at the distance from the grenade, refined by the soldier's path
  // finder; the grenade's place when the spot has no grenade.
  static CVector3 GetSafePosition(SoldierAI* soldier, HotSpotPoint* spot, float distance);

 private:
  GrenadeReactionsTactic() : ITactic(kName) {}
  // The grenade seen in the open: run clear, or walk to it and kick it or throw it back.
  static void ReactToSeenGrenade(SoldierAI* soldier, HotSpotPoint* spot, float distanceSquared);
  // After the reaction: turn to the enemy, fire, or crouch idle.
  static bool AfterReaction(SoldierAI* soldier);
};

}  // namespace AI::Creative
