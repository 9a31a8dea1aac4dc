#pragma once
// The tactic that mans a mounted machine gun: the soldier looks for a free mounted-gun
// rig of his groups near his squad place from which the enemy can be covered, walks to
// it, and then fires bursts of up to 2 seconds with short pauses between them in which
// the gun keeps tracking the target (CMMGTrackingAction). The gun, its mounting and its
// limits belong to the rig's mounted-gun point (ai/rigs/MMGPoint.h). The steps that decide
// whether the gun is useful and whether a burst is fired are virtual, so that a
// scripted tactic may replace them. The tactic keeps no per-soldier state: a gunner's
// state is his rig, timer 0 of the tactic's timers (the burst clock: below 0 when not
// firing, else the seconds the burst has lasted) and his action queue. Main thread
// only.

#include <cstdint>

#include "ai/agent/ITactic.h"
#include "ai/rigs/MMGPoint.h"
#include "core/CVector3.h"
#include "core/NameCrc.h"

namespace AI::RuntimeRig {
class IRigInstance;
}

class TargetableObject;

namespace AI {

class MMGTactic : public ITactic {
 public:
  static constexpr const char* kName = "Tactic:MMGTactic";
  static constexpr uint32_t kRegistryKey = NameCrc("MMGTactic");
  // The rig type the gunner looks for, and the flag of a held rig that is one.
  static constexpr uint32_t kMMGRigType = RuntimeRig::MMGPoint::kRigType;
  // The gunner's stance at the gun.
  static constexpr uint32_t kGunnerStance = 0xCAC38865;
  // The tactic's timers: one, the burst clock.
  static constexpr int kTimerTacticId = 8;
  static constexpr unsigned int kTimerCount = 1;
  static constexpr unsigned int kBurstClock = 0;
  static constexpr float kNotFiring = -1000.0f;
  // A burst ends after this many seconds.
  static constexpr float kBurstSeconds = 2.0f;
  // A target out of sight but seen at the last targeting pass is fired at while seen
  // within this (seconds).
  static constexpr float kTargetSeenWithin = 5.0f;
  // The tracking pause between bursts, seconds.
  static constexpr float kPauseMin = 0.25f;
  static constexpr float kPauseMax = 0.75f;
  // Rigs are looked for out to this many times the squad's threshold.
  static constexpr float kSearchPathCostFactor = 1.5f;

  // The one tactic, made on first use and never freed.
  static MMGTactic* GetInstance();

  bool Eval(SoldierAI* soldier) override;
  bool IsInterruptible(SoldierAI*) override { return true; }

  // Whether the gun of the rig covers the enemy seen last (else the squad's threat
  // direction) and lies within the squad's threshold of the squad place.
  virtual bool IsMMGUseful(SoldierAI* soldier, AI::RuntimeRig::IRigInstance* rig);
  // A burst at the target (after a reload when the gun's clip is empty); true when
  // actions were queued.
  virtual bool HasFiredWeapon(SoldierAI* soldier, const TargetableObject* target,
                              AI::RuntimeRig::IRigInstance* rig);
  // A reload when the gun's clip is empty; true when it was queued.
  virtual bool HasReloadedWeapon(SoldierAI* soldier, AI::RuntimeRig::IRigInstance* rig);

  // Finds a useful gun and walks the soldier to it.
  bool InitiateEntry(SoldierAI* soldier);
  // The free mounted-gun rig of the soldier's groups near his squad place, useful and
  // nearest him (the first found on equal distances); false for none.
  bool SelectRig(SoldierAI* soldier, AI::RuntimeRig::IRigInstance** out);
  // The gun's traverse seen from the rig's gun; false without a gun.
  static bool CanAttackPosition(SoldierAI* soldier, AI::RuntimeRig::IRigInstance* rig, const CVector3& point);
  static bool CanAttackHorizontalAngle(AI::RuntimeRig::IRigInstance* rig, float heading);
  static bool CanAttackVerticalAngle(AI::RuntimeRig::IRigInstance* rig, float elevation);

 protected:
  explicit MMGTactic(const char* name) : ITactic(name) {}
  // The soldier's squad place; where he stands in no squad.
  static CVector3 MicroObjectiveOf(SoldierAI* soldier);
  // A property of the soldier's squad (its default in no squad).
  static float SquadProperty(SoldierAI* soldier, int property);
};

}  // namespace AI
