#pragma once
// A vehicle crew's main-gun action: the vehicle stands while the turret traverses onto
// the target; once on target (or after the aim limit) it decides the shot: the main gun
// after the settle delay, or coaxial machine-gun bursts when the target is nearer than
// the main gun's least range or the barrel's line is blocked (never against a target in
// a rig). Without automatic fire an ordered shot fires once wherever the turret points.
// The target is a weak reference: the action ends with the turret held once it goes.
// Main thread only.

#include <cstdint>

#include "ai/agent/AIActionList.h"
#include "ai/agent/TargetableObject.h"
#include "scene/ISubject.h"

class CVehicleAI;

class CVehicleTankGunFireAction : public AIAction {
 public:
  static constexpr uint32_t kType = ActionTypeCode("VTFR");
  // Both aim errors within this (radians, a tenth of a degree) put the turret on target.
  static constexpr float kOnTargetError = 0.0017453293f;
  // The barrel's line checked for a clear shot, from the vision point (metres).
  static constexpr float kBarrelLineLength = 15.0f;
  // The coaxial gun's attach point the crew names for a shot.
  static constexpr uint32_t kCoaxShotAttach = 0x884D72E4;

  // No target: an ordered shot.
  CVehicleTankGunFireAction(CVehicleAI& crew, const TargetableObject* target);
  uint32_t GetType() const override { return kType; }
  bool Run(float dt, SoldierAI* agent) override;
  bool IsOnTarget() const { return m_onTarget != 0; }
  bool UsesCoax() const { return m_coax != 0; }

 private:
  // Sets on target and chooses the coaxial gun when the barrel's line is blocked or the
  // target is too near.
  void DecideShot(float range);

  CVehicleAI& m_crew;
  WeakPtr<TargetableObject, SUBJECT_EVENT_DESTROYED> m_target;
  uint8_t m_onTarget = 0;
  uint8_t m_coax = 0;
};
