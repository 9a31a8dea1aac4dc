#pragma once
// A rule the constraint planner applies to a parachute drop. Each physics step the
// planner runs Update: a running constraint evaluates the player's situation and, when
// it applies, enforces its effect on the step's velocity or as a push added to the
// planner's push velocity (the player's drift). A constraint over its threshold also
// bends the player's stick input (the stick filters). Setup lists the constraint with
// the planner, which deletes it once it has finished (state 2) or when the planner
// stops. Units: metres and seconds. Main thread.

#include <cstdint>

#include "core/ClassAllocation.h"
#include "core/CVector3.h"
#include "core/Gravity.h"

namespace AirDrop {

class IConstraint {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  enum State : int { kRunning = 0, kDelayed = 1, kFinished = 2 };
  // Flag word bits: 0x1 the cylinder and the free fall, 0x2 the fall-speed model and
  // the wind volumes; 0x4 means the player's steering along this push is eased out.
  static constexpr uint32_t kFlagKeepsToLine = 0x1;
  static constexpr uint32_t kFlagMovesPlayer = 0x2;
  static constexpr uint32_t kFlagEasesInputOut = 0x4;
  // The acceleration of gravity the constraints push with (m/s²).
  static constexpr float kGravity = kestrel::core::kGravity;

  IConstraint(uint32_t kindId, uint32_t flags) : m_kindId(kindId), m_flags(flags) {}
  IConstraint(const IConstraint&) = delete;
  IConstraint& operator=(const IConstraint&) = delete;
  virtual ~IConstraint() = default;

  virtual void Enforce(float dt) = 0;
  virtual bool Evaluate(float dt) = 0;
  // The stick filters: the value is multiplied by the planner's ease shares or
  // removed by what the steering direction does against the force direction F (the
  // planner's normalised sum of the constraints' vectors); `other` is the other axis.
  virtual void FilterParachuteXaxisControl(float& value, float other, const CVector3& force);
  virtual void FilterParachuteYaxisControl(float& value, float other, const CVector3& force);
  virtual void GetForwardForceVector(CVector3& out) const { out = m_forwardForce; }
  virtual void GetRightwardForceVector(CVector3& out) const { out = m_rightwardForce; }
  virtual bool IsActive() const { return m_elapsedTime < m_activeTime; }
  // Lists the constraint with the planner (once) and starts it running. A constraint
  // the planner's full list refuses is deleted: the caller lets go of it after Setup.
  virtual void Setup() = 0;
  // Running: Evaluate, then Enforce when it applies; delayed: counts the delay down;
  // finished: the planner deletes the constraint (which may be this call's last act).
  virtual void Update(float dt);

  void SetActiveTime(float seconds) { m_activeTime = seconds; }
  int GetState() const { return m_state; }
  bool IsOverThreshold() const { return m_threshold; }
  bool IsTriggered() const { return m_triggered; }
  bool IsXAgainst() const { return m_xAgainst; }
  bool IsYAgainst() const { return m_yAgainst; }
  uint32_t GetKindId() const { return m_kindId; }
  uint32_t GetFlags() const { return m_flags; }
  float GetElapsedTime() const { return m_elapsedTime; }
  float GetActiveTime() const { return m_activeTime; }

 protected:
  // Appends the constraint to the planner's list unless it is listed; state := running.
  // Refused by a full list, the constraint deletes itself.
  void Register();

  CVector3 m_forwardForce{0.0f, 0.0f, 0.0f};
  CVector3 m_rightwardForce{0.0f, 0.0f, 0.0f};
  float m_elapsedTime = 0.0f;
  float m_activeTime = 0.0f;
  float m_delayTimer = 0.0f;
  float m_delayDuration = 0.0f;
  int m_state = kFinished;
  bool m_threshold = false;
  bool m_triggered = false;
  bool m_xAgainst = false;
  bool m_yAgainst = false;
  uint32_t m_kindId = 0;
  uint32_t m_flags = 0;
};

}  // namespace AirDrop
