#pragma once
// One analysed locomotion clip. At level start the bank (anim/LocomotionBank.h)
// plays each clip of the locomotion package on the first soldier's skeleton at 30
// samples a second and keeps only what the planners fit clips with: duration, the
// length of the root's ground path, start and end headings, the turn, leg lengths and
// a map into the clip's normalised space, in which the clip's characteristic points
// (corner O, ends A and B) sit on the origin and the unit axes. Positions are in world
// units: the analysis multiplies the clip's root motion by the skeleton's scale, once.
// The record also lists the clip's aim-direction variants. Immutable once analysed.
// Main thread only.

#include <cstdint>
#include <vector>

#include "anim/LocomotionTypes.h"
#include "core/CMatrix.h"
#include "core/CVector3.h"
#include "core/ClassAllocation.h"

namespace ORVO::Character {
class Skeleton;
}

// One aim-direction variant of a clip: the clip (substate) to play for that aim.
struct GroupAnim {
  LOCOMOTION::AIM_DIRECTION aim = LOCOMOTION::AD_NONE;
  uint32_t controlId = 0;
};

class LocomotionData {
  CORE_CLASS_ALLOCATION(0)

 public:
  // The variants mode that always plays the first variant of an aim direction; any
  // other value lets a later variant be drawn now and then.
  static constexpr int kFirstVariant = 1;
  static constexpr float kSamplesPerSecond = 30.0f;
  // The longest clip the analysis accepts, in seconds.
  static constexpr float kMaxDuration = 120.0f;

  using Classification = LOCOMOTION::Classification;

  // What the analysis reads of a clip: its first and last root samples (world units,
  // z 0; headings in [0, 2 pi)) and the ground length of the root's path.
  struct RootMotion {
    CVector3 first{0.0f, 0.0f, 0.0f};
    CVector3 last{0.0f, 0.0f, 0.0f};
    float firstHeading = 0.0f;
    float lastHeading = 0.0f;
    float distance = 0.0f;
  };

  LocomotionData() = default;
  virtual ~LocomotionData() = default;

  // Plays the clip (locomotion package, substate = id) on the skeleton and analyses
  // it. A clip whose duration is not a positive number of at most kMaxDuration seconds
  // is refused with a message: false. A clip the package lacks is refused without one
  // (the caller counts them): false, with *missing set when given.
  bool Init(uint32_t id, ORVO::Character::Skeleton& skeleton, const Classification& classification,
            bool* missing = nullptr);
  // The analysis of a root motion of the given duration, without playing anything.
  void Analyse(uint32_t id, const Classification& classification, float duration, const RootMotion& motion);

  uint32_t GetId() const { return m_id; }
  LOCOMOTION::LOCOMOTION_TYPE GetMotionType() const { return m_class.type; }
  LOCOMOTION::MOTION_SPEED GetSpeedType() const { return m_class.speed; }
  LOCOMOTION::TURN_DIRECTION GetTurnDirection() const { return m_class.direction; }
  LOCOMOTION::TURN_ANGLE GetTurnAngle() const { return m_class.angle; }
  LOCOMOTION::CORE_POSE GetCorePose() const { return m_class.pose; }
  LOCOMOTION::STEP_TYPE GetStepType() const { return m_class.step; }
  float GetDuration() const { return m_duration; }
  float GetDistance() const { return m_distance; }
  float GetTurn() const { return m_turn; }
  // The first leg for true, the second for false.
  float GetLegLength(bool first) const { return first ? m_firstLeg : m_secondLeg; }
  float GetStartOrientation() const { return m_startHeading; }
  float GetEndOrientation() const { return m_endHeading; }
  const CMatrix& GetNormalizedSpace() const { return m_normalized; }
  const std::vector<GroupAnim>& GetVariants() const { return m_variants; }

  void AddVariant(LOCOMOTION::AIM_DIRECTION aim, uint32_t controlId) { m_variants.push_back({aim, controlId}); }
  void SetStartAimDirectionRequirement(LOCOMOTION::AIM_DIRECTION aim) {
    m_startAim = aim;
    m_hasStartAim = true;
  }
  void SetEndAimDirectionRequirement(LOCOMOTION::AIM_DIRECTION aim) {
    m_endAim = aim;
    m_hasEndAim = true;
  }
  // Whether the clip must start (end) in an aim direction, and which.
  bool GetStartAimDirectionRequirement(LOCOMOTION::AIM_DIRECTION& aim) const;
  bool GetEndAimDirectionRequirement(LOCOMOTION::AIM_DIRECTION& aim) const;

  // The control id to play for the aim direction: with kFirstVariant the first variant
  // of that aim; otherwise, of k >= 2 such variants, the first nine times in ten and the
  // others sharing the tenth. No variant of that aim: the clip's own.
  uint32_t GetControlCRC(LOCOMOTION::AIM_DIRECTION aim, int variantsMode) const;

  static float IndexToTime(int index) { return static_cast<float>(index) / kSamplesPerSecond; }
  static int TimeToIndex(float seconds);

  // A clip-space ground point into normalised space (z unchanged).
  void RemapPositionToNormalizedSpace(CVector3& p) const;
  // A clip-space ground point onto the destination whose corner is o and whose ends
  // are a and b: the clip's A, O and B land on a, o and b (z unchanged).
  void RemapPositionToDestinationSpace(const CVector3& a, const CVector3& o, const CVector3& b, CVector3& p) const;
  // A clip heading carried proportionally onto the destination's turn from its start
  // heading to its end heading.
  void RemapOrientationToDestinationSpace(float destinationStart, float destinationEnd, float& heading) const;

 private:
  void AnalyseTurn(const RootMotion& motion);
  void AnalyseTurnStep(const RootMotion& motion);
  void AnalyseStraight(const RootMotion& motion);
  // The normalised-space map: the inverse of the frame with right axis r, front axis f
  // (ground vectors), up +Z and position o.
  void SetNormalizedSpace(const CVector3& r, const CVector3& f, const CVector3& o);

  uint32_t m_id = 0;
  Classification m_class;
  float m_duration = -1.0f;
  float m_distance = 0.0f;
  float m_turn = 0.0f;
  float m_firstLeg = 0.0f;
  float m_secondLeg = 0.0f;
  CMatrix m_normalized{true};
  float m_startHeading = 0.0f;
  float m_endHeading = 0.0f;
  std::vector<GroupAnim> m_variants;
  LOCOMOTION::AIM_DIRECTION m_startAim = LOCOMOTION::AD_NONE;
  LOCOMOTION::AIM_DIRECTION m_endAim = LOCOMOTION::AD_NONE;
  bool m_hasStartAim = false;
  bool m_hasEndAim = false;
};
