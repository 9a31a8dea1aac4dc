#pragma once
// A vehicle crew's hull machine-gun action: it turns the gun onto the target and fires a
// shot every shot interval while both aim errors are small, for one burst. The target
// is a weak reference: the action ends with the gun held once it goes. Main thread
// only.

#include <cstdint>

#include "ai/agent/AIActionList.h"
#include "ai/agent/TargetableObject.h"
#include "scene/ISubject.h"

class CVehicleAI;

class CVehicleMachineGunFireAction : public AIAction {
 public:
  static constexpr uint32_t kType = ActionTypeCode("VMFR");
  // Both aim errors within this (radians) let the gun fire.
  static constexpr float kFireError = 0.08f;
  // The hull gun's attach point the crew names for a shot.
  static constexpr uint32_t kHullShotAttach = 0xF1C68EE3;

  CVehicleMachineGunFireAction(CVehicleAI& crew, const TargetableObject* target);
  uint32_t GetType() const override { return kType; }
  bool Run(float dt, SoldierAI* agent) override;

 private:
  CVehicleAI& m_crew;
  WeakPtr<TargetableObject, SUBJECT_EVENT_DESTROYED> m_target;
};
