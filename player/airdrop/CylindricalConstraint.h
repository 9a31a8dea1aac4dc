#pragma once
// The invisible cylinder of a parachute drop: a player who strays farther than the
// drop zone's radius less the threshold from the line between the drop start and the
// drop zone is pushed back towards it for two seconds at a time, the push ramping up
// to the drop zone's acceleration factor in g with a third of a second's smoothing;
// the test repeats after each window. Below the drop zone's height plus the cylinder's
// end height the cylinder finishes.

#include "core/CVector3.h"
#include "player/airdrop/IConstraint.h"

namespace AirDrop {

class CylindricalConstraint : public IConstraint {
 public:
  static constexpr float kPushTime = 2.0f;
  static constexpr float kSmoothingTime = 0.33333334f;

  explicit CylindricalConstraint(float threshold);
  void Enforce(float dt) override;
  bool Evaluate(float dt) override;
  void Setup() override;

  float GetPushMagnitude() const { return m_pushMagnitude; }

 private:
  // Whether the player is outside the cylinder's inner wall (finishing the cylinder
  // below its end height).
  bool CheckPlayerConstraintThreshold();

  float m_thresholdDistance = 0.0f;
  CVector3 m_start{0.0f, 0.0f, 0.0f};
  CVector3 m_axis{0.0f, 0.0f, 0.0f};
  float m_pushMagnitude = 0.0f;
  float m_pushTarget = 0.0f;
  float m_smoothingTime = 0.0f;
  float m_smoothingVelocity = 0.0f;
};

}  // namespace AirDrop
