#include "anim/LocomotionData.h"

#include <cmath>

#include "anim/LocomotionBank.h"
#include "anim/LocomotionHeadings.h"
#include "anim/Skeleton.h"
#include "anim/TaskFactory.h"
#include "anim/data/PoseBuffer.h"
#include "core/CLine2.h"
#include "core/MathRandom.h"
#include "core/Print.h"

namespace {

using Partition = ORVO::Character::Skeleton::Partition;

// The joints the analysis evaluates: the root and what the feet hang from.
constexpr const char* kAnalysedJoints[] = {"character_root", "JO_pelvis", "JO_ball_L", "JO_ball_R"};
// How far either way along its start and end headings a pivot turn's corner is
// looked for, and the crossing test's tolerance.
constexpr float kPivotReach = 10.0f;
constexpr float kPivotTolerance = 0.001f;
// The share of draws that play the first variant of an aim direction.
constexpr float kOtherVariantShare = 0.1f;

CVector3 Ground(const CVector2& v) { return CVector3(v.x, v.y, 0.0f); }
CVector2 Flat(const CVector3& v) { return CVector2(v.x, v.y); }
float GroundLength(const CVector3& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// Installs a partition of the analysed joints as the skeleton's restricting and
// current partition, and puts back what was there when it goes.
class AnalysisPartition {
 public:
  explicit AnalysisPartition(ORVO::Character::Skeleton& skeleton) : m_skeleton(skeleton) {
    if (skeleton.GetActivePartition() != nullptr) {
      m_saved = *skeleton.GetActivePartition();
      m_hadPartition = true;
    }
    m_partition.Initialize(skeleton, 1, true);
    for (const char* joint : kAnalysedJoints) m_partition.AddJoint(joint);
    skeleton.SetActivePartition(&m_partition);
    Partition::SetCurrent(&m_partition);
  }
  ~AnalysisPartition() {
    m_skeleton.SetActivePartition(m_hadPartition ? &m_saved : nullptr);
    Partition::SetCurrent(nullptr);
  }
  AnalysisPartition(const AnalysisPartition&) = delete;
  AnalysisPartition& operator=(const AnalysisPartition&) = delete;

 private:
  ORVO::Character::Skeleton& m_skeleton;
  Partition m_partition;
  Partition m_saved;
  bool m_hadPartition = false;
};

// Plays the task from its start at 30 samples a second up to the sample nearest its
// duration, storing each pose into the skeleton; the root's samples reduced to what
// the analysis reads.
LocomotionData::RootMotion SampleRootMotion(ORVO::Anim::Pose::Task& task, ORVO::Character::Skeleton& skeleton,
                                            float duration) {
  AnalysisPartition partition(skeleton);
  ORVO::Character::PoseBuffer pose;
  const int samples = LocomotionData::TimeToIndex(duration) + 1;
  const float scale = skeleton.GetScale();
  LocomotionData::RootMotion motion;
  CVector3 previous(0.0f, 0.0f, 0.0f);
  float previousTime = 0.0f;
  for (int i = 0; i < samples; ++i) {
    const float time = LocomotionData::IndexToTime(i);
    CVector3 root(0.0f, 0.0f, 0.0f);
    float heading = 0.0f;
    task.EvalSpecificPose(previousTime, time, pose.data, &root, &heading);
    skeleton.StorePose(pose.data);
    const CVector3 sample(root.x * scale, root.y * scale, 0.0f);
    heading = UTIL::ForceOrientationWithinRangeRadians(heading);
    if (i == 0) {
      motion.first = sample;
      motion.firstHeading = heading;
    } else {
      motion.distance += GroundLength(sample - previous);
    }
    motion.last = sample;
    motion.lastHeading = heading;
    previous = sample;
    previousTime = time;
  }
  return motion;
}

}  // namespace

int LocomotionData::TimeToIndex(float seconds) { return static_cast<int>(seconds * kSamplesPerSecond + 0.5f); }

bool LocomotionData::Init(uint32_t id, ORVO::Character::Skeleton& skeleton, const Classification& classification,
                          bool* missing) {
  ORVO::Anim::Pose::TaskPointer task =
      ORVO::Anim::Pose::TaskFactory::CreateTask(LocomotionBank::GetPackageCRC(), id);
  if (missing != nullptr) *missing = !task;
  if (!task) return false;  // the bank's load tells of the clips the package lacks
  const float duration = task->GetAnimDuration();
  if (!(duration > 0.0f && duration <= kMaxDuration)) {
    // A clip of no length or of an endless one is damaged data: say so where it is seen.
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "Locomotion: the locomotion package 0x%08X: the clip 0x%08X lasts %g seconds (a clip lasts more "
                 "than 0 and at most %g); refused\n",
                 static_cast<unsigned>(LocomotionBank::GetPackageCRC()), static_cast<unsigned>(id),
                 static_cast<double>(duration), static_cast<double>(kMaxDuration));
    return false;
  }
  Analyse(id, classification, duration, SampleRootMotion(*task, skeleton, duration));
  return true;
}

void LocomotionData::Analyse(uint32_t id, const Classification& classification, float duration,
                             const RootMotion& motion) {
  m_id = id;
  m_class = classification;
  m_duration = duration;
  m_distance = motion.distance;
  switch (classification.type) {
    case LOCOMOTION::LT_NONE:
    case LOCOMOTION::LT_TURN:
    case LOCOMOTION::LT_LINEAR_START:
    case LOCOMOTION::LT_LINEAR_END:
      AnalyseTurn(motion);
      break;
    default:
      if (classification.type == LOCOMOTION::LT_STEP &&
          (classification.step == LOCOMOTION::ST_TURN_LEFT || classification.step == LOCOMOTION::ST_TURN_RIGHT)) {
        AnalyseTurnStep(motion);
      } else {
        AnalyseStraight(motion);
      }
      break;
  }
}

void LocomotionData::AnalyseTurn(const RootMotion& motion) {
  const CVector3& p0 = motion.first;
  const CVector3& pN = motion.last;
  const float travel = UTIL::HeadingOf(Flat(pN - p0));
  CVector3 a = p0;
  CVector3 o = p0;
  CVector3 b = pN;
  if (m_class.type == LOCOMOTION::LT_LINEAR_START) {
    const float side = travel + UTIL::kPi / 2.0f + (m_class.direction == LOCOMOTION::TD_LEFT ? UTIL::kPi : 0.0f);
    a = p0 + Ground(UTIL::DirectionOf(side));
  } else if (m_class.type == LOCOMOTION::LT_LINEAR_END) {
    const float side = travel + UTIL::kPi / 2.0f + (m_class.direction == LOCOMOTION::TD_RIGHT ? UTIL::kPi : 0.0f);
    o = pN;
    b = pN + Ground(UTIL::DirectionOf(side));
  } else {
    // A pivot turn's corner is where the lines of its start and end headings cross.
    // Parallel headings never cross: the corner is then the middle of the two ends.
    const CVector2 u0 = UTIL::DirectionOf(motion.firstHeading) * kPivotReach;
    const CVector2 uN = UTIL::DirectionOf(motion.lastHeading) * kPivotReach;
    const CLine2 startLine(Flat(p0) + u0, Flat(p0) - u0);
    const CLine2 endLine(Flat(pN) + uN, Flat(pN) - uN);
    CVector2 corner(0.0f, 0.0f);
    o = startLine.Intersect(endLine, kPivotTolerance, &corner) ? Ground(corner) : (p0 + pN) * 0.5f;
  }
  m_firstLeg = GroundLength(a - o);
  m_secondLeg = GroundLength(b - o);
  m_startHeading = motion.firstHeading;
  m_endHeading = motion.lastHeading;
  if (m_class.angle == LOCOMOTION::TA_HALF) {
    m_turn = m_class.direction == LOCOMOTION::TD_LEFT ? UTIL::kPi : -UTIL::kPi;
  } else {
    m_turn = UTIL::ChangeBetween(motion.firstHeading, motion.lastHeading);
  }
  SetNormalizedSpace(a - o, b - o, o);
}

void LocomotionData::AnalyseTurnStep(const RootMotion& motion) {
  m_startHeading = motion.firstHeading;
  m_endHeading = motion.lastHeading;
  const CVector2 d = UTIL::DirectionOf(motion.firstHeading);
  SetNormalizedSpace(CVector3(-d.x, -d.y, 0.0f), CVector3(d.y, -d.x, 0.0f), motion.first);
}

void LocomotionData::AnalyseStraight(const RootMotion& motion) {
  CVector3 v = motion.last - motion.first;
  v.z = 0.0f;
  const float length = GroundLength(v);
  if (length != 0.0f) v *= 1.0f / length;
  m_startHeading = UTIL::HeadingOf(Flat(v));
  m_endHeading = UTIL::ForceOrientationWithinRangeRadians(m_startHeading - UTIL::kPi / 2.0f);
  if (m_class.type == LOCOMOTION::LT_ENTRY) {
    m_secondLeg = length;
  } else if (m_class.type == LOCOMOTION::LT_EXIT || m_class.type == LOCOMOTION::LT_STEP) {
    m_firstLeg = length;
  }
  SetNormalizedSpace(motion.first - motion.last, CVector3(v.y, -v.x, 0.0f), motion.last);
}

void LocomotionData::SetNormalizedSpace(const CVector3& r, const CVector3& f, const CVector3& o) {
  CMatrix frame(true);
  frame.SetRight(CVector3(r.x, r.y, 0.0f));
  frame.SetFront(CVector3(f.x, f.y, 0.0f));
  frame.SetUp(CVector3(0.0f, 0.0f, 1.0f));
  frame.SetPos(CVector3(o.x, o.y, 0.0f));
  // A clip whose characteristic points coincide has no normalised space: its map
  // stays the identity.
  m_normalized = CMatrix(true);
  if (!m_normalized.Inverse(frame)) {
    SysPrintMsg("Locomotion: the clip 0x%08X has no normalised space (its corner and ends coincide)\n",
                static_cast<unsigned>(m_id));
  }
}

bool LocomotionData::GetStartAimDirectionRequirement(LOCOMOTION::AIM_DIRECTION& aim) const {
  if (m_hasStartAim) aim = m_startAim;
  return m_hasStartAim;
}

bool LocomotionData::GetEndAimDirectionRequirement(LOCOMOTION::AIM_DIRECTION& aim) const {
  if (m_hasEndAim) aim = m_endAim;
  return m_hasEndAim;
}

uint32_t LocomotionData::GetControlCRC(LOCOMOTION::AIM_DIRECTION aim, int variantsMode) const {
  const GroupAnim* matches[16] = {};
  int count = 0;
  for (const GroupAnim& variant : m_variants) {
    if (variant.aim != aim) continue;
    if (variantsMode == kFirstVariant) return variant.controlId;
    if (count < static_cast<int>(sizeof(matches) / sizeof(matches[0]))) matches[count++] = &variant;
  }
  if (count == 0) return m_variants.empty() ? m_id : m_variants.front().controlId;
  if (count == 1) return matches[0]->controlId;
  const float r = MathFunRandomReal(0.0f, 1.0f);
  if (r >= kOtherVariantShare) return matches[0]->controlId;
  int pick = 1 + static_cast<int>(r / kOtherVariantShare * static_cast<float>(count - 1));
  if (pick > count - 1) pick = count - 1;
  return matches[pick]->controlId;
}

void LocomotionData::RemapPositionToNormalizedSpace(CVector3& p) const {
  const CVector3 mapped = m_normalized.TransformPoint(CVector3(p.x, p.y, 0.0f));
  p.x = mapped.x;
  p.y = mapped.y;
}

void LocomotionData::RemapPositionToDestinationSpace(const CVector3& a, const CVector3& o, const CVector3& b,
                                                     CVector3& p) const {
  CMatrix destination(true);
  destination.SetRight(CVector3(a.x - o.x, a.y - o.y, 0.0f));
  destination.SetFront(CVector3(b.x - o.x, b.y - o.y, 0.0f));
  destination.SetUp(CVector3(0.0f, 0.0f, 1.0f));
  destination.SetPos(o);
  const CVector3 normalized = m_normalized.TransformPoint(CVector3(p.x, p.y, 0.0f));
  const CVector3 mapped = destination.TransformPoint(normalized);
  p.x = mapped.x;
  p.y = mapped.y;
}

void LocomotionData::RemapOrientationToDestinationSpace(float destinationStart, float destinationEnd,
                                                        float& heading) const {
  float progress = UTIL::ChangeBetween(m_startHeading, heading);
  float turn = UTIL::ChangeBetween(m_startHeading, m_endHeading);
  if (m_class.angle == LOCOMOTION::TA_HALF) {
    // A half turn is carried the way the clip turns, whatever side the samples show.
    if (m_class.direction == LOCOMOTION::TD_LEFT) {
      if (progress < 0.0f) progress += UTIL::kTwoPi;
      if (turn < 0.0f) turn += UTIL::kTwoPi;
    } else {
      if (progress > 0.0f) progress -= UTIL::kTwoPi;
      if (turn > 0.0f) turn -= UTIL::kTwoPi;
    }
  }
  // A clip that does not turn carries no progress: the destination's start heading.
  const float share = turn != 0.0f ? progress / turn : 0.0f;
  heading = UTIL::ForceOrientationWithinRangeRadians(
      destinationStart + share * UTIL::ChangeBetween(destinationStart, destinationEnd));
}
