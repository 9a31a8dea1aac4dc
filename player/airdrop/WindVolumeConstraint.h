#pragma once
// A wind volume of a parachute drop: a placed box (class "DropZoneWindVolume") that
// pushes a player whose probe sphere (1.5 m) overlaps it along the box's front axis,
// ramping up to the strength in g; once caught, the probe grows to 4.5 m, so the
// player must leave the box by that much before the wind lets go. A landing-zone
// volume that catches the player below its centre height ends the drop. The player's
// steering along the push is eased out (flag 0x4).

#include "core/CMatrix.h"
#include "core/CVector3.h"
#include "player/airdrop/IConstraint.h"
#include "scene/IVolume.h"

namespace AirDrop {

// The placed wind volume's values.
struct WindVolumeProperties {
  CMatrix matrix{true};
  float boxX = 0.0f;  // half extents along the matrix's axes, metres
  float boxY = 0.0f;
  float boxZ = 0.0f;
  float strength = 0.0f;  // in g
  bool landingZone = false;
};

class WindVolumeConstraint : public IConstraint {
 public:
  static constexpr float kProbeRadius = 1.5f;
  static constexpr float kCaughtProbeRadius = 4.5f;

  explicit WindVolumeConstraint(const WindVolumeProperties& properties);
  void Enforce(float dt) override;
  bool Evaluate(float dt) override;
  void Setup() override { Register(); }

  float GetProbeRadius() const { return m_probeRadius; }
  float GetPushMagnitude() const { return m_pushMagnitude; }
  float GetSmoothingTime() const { return m_smoothingTime; }

 private:
  // Whether the probe sphere round the player overlaps the box; a landing zone that
  // holds the player below its centre marks the planner landed.
  bool CheckPlayerConstraintThreshold();

  CVolBox m_box;
  float m_strength = 0.0f;
  bool m_landingZone = false;
  float m_probeRadius = kProbeRadius;
  float m_pushMagnitude = 0.0f;
  float m_pushTarget = 0.0f;
  float m_smoothingTime = 0.0f;
  float m_smoothingVelocity = 0.0f;
};

}  // namespace AirDrop
