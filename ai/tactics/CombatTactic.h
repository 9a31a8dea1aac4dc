#pragma once
// The base of the tactics in which a soldier fights standing in the open, away from
// cover: the steps they share, each tried in turn by the tactic that derives from it
// (reload when the clip is empty, turn to face the enemy, throw a grenade, fire a
// burst) and the test whether he has a good shot. Each step returns true exactly when
// it queued actions (or, for a grenade, spent the evaluation), so a caller stops at the
// first true. Two flags a variant of a derived tactic sets: no grenades at all, and
// fight only an enemy seen within the last 4 seconds. The tactic keeps no per-soldier
// state. Main thread only.

#include <cstdint>

#include "ai/agent/ITactic.h"
#include "anim/SoldierAnimationController.h"
#include "core/NameCrc.h"

class TargetableObject;

namespace AI::RuntimeRig {
class IRigInstance;
}

class CombatTactic : public ITactic {
 public:
  // Whether the soldier has seen the target within the last seconds.
  static bool SeenWithin(SoldierAI* soldier, const TargetableObject* target, float seconds);
  // Weapon use contexts (ai/agent/WeaponController.h) of a soldier in the open.
  static constexpr int32_t kStandingInTheOpen = 0;
  static constexpr int32_t kCrouchingInTheOpen = 1;
  // Seconds since the enemy was last seen beyond which he is neither fired at nor
  // thrown at.
  static constexpr float kTargetSeenWithin = 5.0f;

  // Turns toward the enemy: the standing and crouching animation (state id) of each
  // row, tried in order, the first whose bound the turn passes (strictly) chosen.
  static constexpr uint32_t kStandTurnRight180 = NameCrc("NONCOVER-STAND-TURN-RIGHT-180-AIM");
  static constexpr uint32_t kStandTurnLeft180 = NameCrc("NONCOVER-STAND-TURN-LEFT-180-AIM");
  static constexpr uint32_t kStandTurnRight90 = NameCrc("NONCOVER-STAND-TURN-RIGHT-90-AIM");
  static constexpr uint32_t kStandTurnLeft90 = NameCrc("NONCOVER-STAND-TURN-LEFT-90-AIM");
  static constexpr uint32_t kStandTurnRight45 = NameCrc("NONCOVER-STAND-TURN-RIGHT-45-AIM");
  static constexpr uint32_t kStandTurnLeft45 = NameCrc("NONCOVER-STAND-TURN-LEFT-45-AIM");
  static constexpr uint32_t kCrouchTurnRight180 = 0x9F2A76E1;
  static constexpr uint32_t kCrouchTurnLeft180 = 0xFB28548A;
  static constexpr uint32_t kCrouchTurnRight90 = 0xFC92DABF;
  static constexpr uint32_t kCrouchTurnLeft90 = 0x951871A6;
  static constexpr uint32_t kCrouchTurnRight45 = 0x88EC4611;
  static constexpr uint32_t kCrouchTurnLeft45 = 0xE166ED08;
  // The pause with the weapon up after a burst, standing and crouching; the crouched
  // idle and the standing idle.
  static constexpr uint32_t kStandAimPause = 0x02AFEF1D;
  static constexpr uint32_t kCrouchAimPause = SoldierAnimationController::kCrouchingAim;
  static constexpr uint32_t kCrouchIdle = 0x671209F5;
  static constexpr uint32_t kStandIdle = SoldierAnimationController::kStandingIdle;
  // Seconds of the pause after a burst that leaves rounds in the clip.
  static constexpr float kBurstPauseMin = 0.15f;
  static constexpr float kBurstPauseMax = 0.6f;

  // The name text is kept, not copied; both flags start clear.
  explicit CombatTactic(const char* name) : ITactic(name) {}

  bool IsInterruptible(SoldierAI*) override { return true; }

  // The turn animation for a turn of delta degrees (wanted heading minus the current,
  // in (-180, 180], positive to the left); 0 within 30 degrees either way.
  static uint32_t TurnAnimation(float deltaDegrees, bool crouched);
  // The heading (radians, 0 along +y, positive to the left) of a horizontal direction.
  static float HeadingOf(float x, float y);

  // An empty clip is reloaded at the rig (crouched when the soldier may fire crouched),
  // unless a grenade will be ready within the reload time and grenades are allowed.
  bool HasReloadWeapon(SoldierAI* soldier, AI::RuntimeRig::IRigInstance* rig) const;
  // A burst at a target in sight, seen within 5 s, in front of the soldier, with a
  // round in the clip; a pause with the weapon up follows a burst that leaves rounds in
  // the clip.
  bool HasFiredWeapon(SoldierAI* soldier, const TargetableObject* target, AI::RuntimeRig::IRigInstance* rig) const;
  // A grenade thrown at the target when one is ready (or will be by the end of a
  // reload), grenades are allowed, the target was seen within 5 s and lies in front.
  // The first evaluation asks for a bounce throw; one whose arc is blocked spends the
  // evaluation and asks for a direct throw next; a direct throw that is blocked too
  // gives up and restarts the wait for the next grenade.
  bool HasThrowWeapon(SoldierAI* soldier, const TargetableObject* target, AI::RuntimeRig::IRigInstance* rig) const;
  // Turns the soldier toward the target's visual aim location (without a target, the
  // squad's threat direction) when it lies more than 30 degrees off his front.
  static bool HasChangedPosition(SoldierAI* soldier, const TargetableObject* target,
                                 AI::RuntimeRig::IRigInstance* rig);
  // The fire controller's aim is within tolerance, or the soldier should lead the
  // target.
  static bool HasGoodShot(SoldierAI* soldier, const TargetableObject* target);

  bool GetNoGrenades() const { return m_noGrenades != 0; }
  bool GetRequireRecentTarget() const { return m_requireRecentTarget != 0; }

 protected:
  // A stationary step at the rig playing the animation (aimed at the target when one
  // is given), timed for a uniform random number of seconds between the bounds when
  // they are positive; false when the queue is full.
  static bool QueueStationaryStep(SoldierAI* soldier, AI::RuntimeRig::IRigInstance* rig, uint32_t animation,
                                  const TargetableObject* target, float minSeconds, float maxSeconds);
  // The weapon use context of the soldier: crouched when he may fire crouched.
  static int32_t UseContext(SoldierAI* soldier);

  uint8_t m_noGrenades = 0;           // neither throw nor delay a reload for a throw
  uint8_t m_requireRecentTarget = 0;  // fight only an enemy seen within 4 s
};
