#pragma once
// A vehicle crew's drive leg toward its squad's micro objective: each step it steers by
// the heading error to the move-to point (none within the dead zone), drives forward,
// or backs up when the point lies behind it within its turning circle, and with the
// hold switch brings the turret back to centre. The leg ends when the main-gun clock
// passes the main-gun interval, when the squad moves the micro objective or when the
// crew may no longer drive (standing the vehicle). An Allied crew stops for a player
// close ahead rather than run him down. Main thread only.

#include <cstdint>

#include "ai/agent/AIActionList.h"
#include "core/CVector3.h"

class CVehicleAI;

class CVehicleMotionAction : public AIAction {
 public:
  static constexpr uint32_t kType = ActionTypeCode("VMOT");
  // An Allied crew stands when a player is nearer than this and the direction to him
  // has at least this dot product with the vehicle's forward vector.
  static constexpr float kPlayerStopDistance = 10.0f;
  static constexpr float kPlayerStopDot = 0.76f;
  // Steering within this heading error (radians) is none: the vehicle holds straight.
  static constexpr float kSteeringDeadZone = 0.01f;
  // Forward steering is doubled and held within this; reverse drives at twice the drive.
  static constexpr float kSteeringGain = 2.0f;
  static constexpr float kSteeringLimit = 1.5f;
  static constexpr float kReverseGain = 2.0f;
  // With the hold switch the turret turns back at this share of its angle a step.
  static constexpr float kTurretReturn = 0.5f;

  CVehicleMotionAction(CVehicleAI& crew, bool hold) : m_crew(crew), m_hold(hold ? 1 : 0) {}
  uint32_t GetType() const override { return kType; }
  bool Run(float dt, SoldierAI* agent) override;
  virtual void SetVehicleMoveTo(const CVector3& point) { m_moveTo = point; }
  const CVector3& GetMoveTo() const { return m_moveTo; }

 private:
  // Whether an Allied crew stands for a player close ahead.
  bool StandsForPlayer() const;

  CVehicleAI& m_crew;
  CVector3 m_moveTo{0.0f, 0.0f, 0.0f};
  uint8_t m_hold = 0;
};
