// The weapon controller's grenade arcs: the launch angle, speed and direction that
// carry a grenade from the thrower to the target (or, for a bounce, short of it at
// its feet), and the check of the arc against the level.

#include <cmath>

#include "ai/agent/SoldierAI.h"
#include "ai/agent/WeaponController.h"
#include "scene/CollisionGroups.h"
#include "world/HavokBase.h"

namespace {

CVector3 Unit(const CVector3& v) {
  const float length = v.Length();
  return length > 0.0f ? v * (1.0f / length) : CVector3(0.0f, 0.0f, 0.0f);
}

}  // namespace

void WeaponController::CalcThrowInformation(AI::Weapon::THROW_DISTANCE kind, const CVector3& from, const CVector3& to,
                                            bool fromCoverRig, ThrowInfo& info) {
  const CVector3 d = to - from;
  float length = std::sqrt(d.x * d.x + d.y * d.y);
  info = ThrowInfo{};
  // Straight above or below (or at) the thrower no arc leads anywhere: the speed
  // would be 0 / 0.
  if (!(length > 0.0f)) return;
  const CVector3 h(d.x / length, d.y / length, 0.0f);
  float height = d.z;
  CVector3 u;
  if (kind == AI::Weapon::kBounceThrow) {
    length *= fBounceOffset;
    height = d.z - fTorsoToFeet;
    u = Unit(h * length + CVector3(0.0f, 0.0f, height));
  } else {
    u = Unit(d);
  }
  const float c = u.Dot(h);
  int k;
  if ((c > afCos[0] || d.z <= 0.0f) && !fromCoverRig) {
    k = 0;
  } else if (c > afCos[1]) {
    k = 1;
  } else if (c > afCos[2]) {
    k = 2;
  } else {
    return;
  }
  const float squared = fTrueGravity * length * length / (2.0f * afCosSquared[k] * (height - afTan[k] * length));
  if (!(squared > 0.0f) || !std::isfinite(squared)) return;
  info.angleIndex = k;
  info.speed = std::sqrt(squared);
  // h turned upward by the angle in the vertical plane through it.
  info.direction = Unit(h * std::cos(afAngleInRadians[k]) + CVector3(0.0f, 0.0f, std::sin(afAngleInRadians[k])));
  info.landing = from + h * length + CVector3(0.0f, 0.0f, height);
}

int WeaponController::CheckClearThrow2(AI::Weapon::THROW_DISTANCE kind, const CVector3& from, const CVector3& to,
                                       const ThrowInfo& info) const {
  if (info.angleIndex < 0 || info.angleIndex >= kNumThrowAngles) return kFlightBlocked;
  const float v = info.speed;
  const float apex = -v * afSin[info.angleIndex] / fTrueGravity;
  const auto along = [&](float t) {
    return from + info.direction * (v * t) + CVector3(0.0f, 0.0f, 0.5f * fTrueGravity * t * t);
  };
  const CVector3 p1 = along(apex * 0.5f);
  const CVector3 p2 = along(apex);
  CVector3 p3;
  CVector3 p4;
  if (kind == AI::Weapon::kBounceThrow) {
    p3 = info.landing;
    p4 = p3 + ((to - CVector3(0.0f, 0.0f, fTorsoToFeet)) - p3) * kBounceRollFraction;
  } else {
    p3 = info.landing + (p2 - info.landing) * kDirectDescentFraction;
  }
  const SceneNode* self = m_pAgent != nullptr ? m_pAgent->GetGameObject() : nullptr;
  const uint32_t collision =
      m_pAgent != nullptr && m_pAgent->GetTeam() == 2 ? CLSN_ID_AXIS_THROWN : CLSN_ID_ALLIED_THROWN;
  const auto blocked = [&](const CVector3& a, const CVector3& b) {
    return Physics::CheckVisionLineToEnvironment(a, b, self, nullptr, nullptr, collision);
  };
  int flags = 0;
  if (blocked(from, p1) || blocked(p1, p2) || blocked(p2, p3)) flags |= kFlightBlocked;
  if (kind == AI::Weapon::kBounceThrow && blocked(p3, p4)) flags |= kBounceBlocked;
  return flags;
}
