#pragma once
// The base of the actions an agent's animations drive: an optional target the
// animation aims at (a weak reference, empty once the target goes) and the two aim
// points taken from it, and a head-tracking request the stationary action passes on
// to the soldier when it starts. Main thread only.

#include <cstdint>

#include "ai/agent/AIActionList.h"
#include "ai/agent/TargetableObject.h"
#include "core/CVector3.h"
#include "scene/ISubject.h"

class AnimationAction : public AIAction {
 public:
  // Null for none (or once the target has gone).
  const TargetableObject* GetTarget() const { return m_target.Get(); }
  void SetTarget(const TargetableObject* target) {
    // Observing changes nothing of the target; the reference is read-only.
    m_target.Set(const_cast<TargetableObject*>(target));
  }
  // Asks the action to set the soldier's ready-action head tracking to the value when
  // it next runs.
  void RequestHeadTracking(bool value) {
    m_headTrackingRequest = 1;
    m_headTrackingValue = value ? 1 : 0;
  }
  // The aim points: with a target, where this agent sees it; without one, zero.
  void UpdateAimTargetApproach(float dt, SoldierAI* agent);
  const CVector3& GetAimPointA() const { return m_aimPointA; }
  const CVector3& GetAimPointB() const { return m_aimPointB; }

 protected:
  uint8_t m_headTrackingRequest = 0;
  uint8_t m_headTrackingValue = 0;
  WeakPtr<TargetableObject, SUBJECT_EVENT_DESTROYED> m_target;
  CVector3 m_aimPointA{0.0f, 0.0f, 0.0f};
  CVector3 m_aimPointB{0.0f, 0.0f, 0.0f};
};
