/*
 * Bends a pose buffer in place by rewriting joint rotations; joint translations are read but not
 * changed. ChoreographerImpl's Initialize calls set up and register the modifiers, and Modify runs
 * them one after another on the same buffer, so a later modifier works on what the earlier ones
 * turned. AimModifier keeps an offset rotation for each turning joint from frame to frame and
 * multiplies it onto each incoming pose, whereas RotationModifier builds its turn afresh from an
 * angle. A modifier whose Init did not find its joints leaves the pose alone.
 */
#include "anim/PoseModifiers.h"

#include <algorithm>
#include <cmath>

#include "anim/PlaybackTask.h"
#include "anim/Skeleton.h"
#include "anim/data/PoseBuffer.h"
#include "anim/data/SkeletonData.h"
#include "core/Print.h"

namespace ORVO::Anim::Pose {

namespace {

using ORVO::Character::kPoseRotation;
using ORVO::Character::kPoseTranslation;
using ORVO::Character::PoseJoint;
using ZQGL::COORD4;

constexpr COORD4 kIdentityRotation{0.0f, 0.0f, 0.0f, 1.0f};
constexpr float kBlendOutRate = 4.0f;  // the fade takes 1/4 s

// The negated test also catches a NaN length, so a zero or NaN quaternion becomes the identity
// instead of being divided.
COORD4 Normalise(const COORD4& q) {
  const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  if (!(length > 0.0f)) return kIdentityRotation;
  return COORD4{q.x / length, q.y / length, q.z / length, q.w / length};
}

// With unit inputs and f from 0 to 1 the sum is at least 0.707 long before it is normalised,
// because b is taken in a's hemisphere. With dot <= 0 and f = 1 the result is -b, which is the
// same rotation as b.
COORD4 Nlerp(const COORD4& a, const COORD4& b, float f) {
  const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  if (dot > 0.0f) return Normalise(COORD4{a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.z + f * (b.z - a.z),
                                          a.w + f * (b.w - a.w)});
  return Normalise(COORD4{a.x - f * (b.x + a.x), a.y - f * (b.y + a.y), a.z - f * (b.z + a.z), a.w - f * (b.w + a.w)});
}

COORD4 RotationOf(const float* pose, int joint) {
  const float* q = PoseJoint(pose, joint) + kPoseRotation;
  return COORD4{q[0], q[1], q[2], q[3]};
}

void SetRotation(float* pose, int joint, const COORD4& q) {
  float* out = PoseJoint(pose, joint) + kPoseRotation;
  out[0] = q.x;
  out[1] = q.y;
  out[2] = q.z;
  out[3] = q.w;
}

CVector3 TranslationOf(const float* pose, int joint) {
  const float* t = PoseJoint(pose, joint) + kPoseTranslation;
  return CVector3(t[0], t[1], t[2]);
}

// R(q) v and its transpose R(q)^T v.
CVector3 Turn(const CVector3& v, const COORD4& q) { return Quaternion::Rotate(v, q); }
// Flipping x, y and z inverts the rotation only while q has unit length, so products are
// normalised before they go into a pose.
CVector3 TurnBack(const CVector3& v, const COORD4& q) { return Quaternion::Rotate(v, COORD4{-q.x, -q.y, -q.z, q.w}); }

CVector3 UnitOrSame(const CVector3& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return length > 0.0f ? CVector3(v.x / length, v.y / length, v.z / length) : v;
}

float Dot(const CVector3& a, const CVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
CVector3 Cross(const CVector3& a, const CVector3& b) {
  return CVector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

bool InPose(int joint) { return joint >= 0 && joint < ORVO::Character::kMaxPoseJoints; }

}  // namespace

// ---- Aiming

void AimModifier::Init(const ORVO::Character::Skeleton* skeleton, float turnRate, float limit, const char* chainStart,
                       const char* chainEnd, const char* aimJoint, uint32_t priority, bool enabled) {
  m_turnRate = turnRate;
  m_limit = limit;
  m_cosHalfLimit = std::cos(limit * 0.5f);
  m_sinHalfLimit = std::sin(limit * 0.5f);
  m_priority = priority;
  m_enabled = enabled;
  // Both counts are cleared before anything can fail and are set only after both walks succeed;
  // ModifyPose does nothing while m_offsetCount is 0. The limit must not be 0, as Aim divides by
  // it and by 1 - m_cosHalfLimit.
  m_chainCount = 0;
  m_offsetCount = 0;
  if (skeleton == nullptr) return;
  m_chainStart = skeleton->FindJoint(chainStart);
  m_chainEnd = skeleton->FindJoint(chainEnd);
  m_aimJoint = skeleton->FindJoint(aimJoint);
  const ORVO::Character::SkeletonData* data = skeleton->GetData();
  if (data == nullptr || !InPose(m_chainStart) || !InPose(m_chainEnd) || !InPose(m_aimJoint)) return;
  // The aim joint and its ancestors, root first.
  int32_t reversed[kMaxChain];
  int count = 0;
  for (int joint = m_aimJoint; joint >= 0; joint = data->GetParent(joint)) {
    if (count == kMaxChain || !InPose(joint)) {
      PRINT_string(PRINT_CHANNEL_ALERT, "AimModifier: the chain to %s is more than %d joints long\n", aimJoint,
                   kMaxChain);
      return;
    }
    reversed[count++] = joint;
  }
  // The turning joints: the chain end up through its parents to the chain start.
  OffsetEntry offsets[kMaxOffsets];
  int turning = 0;
  // Entry 0 is the chain end and the last entry the chain start, the order in which Aim hands out
  // its shares. Passing the root, or needing a ninth joint, before the chain start is reached
  // gives up.
  for (int joint = m_chainEnd;; joint = data->GetParent(joint)) {
    if (joint < 0 || turning == kMaxOffsets) {
      PRINT_string(PRINT_CHANNEL_ALERT, "AimModifier: %s is not within %d joints above %s\n", chainStart, kMaxOffsets,
                   chainEnd);
      return;
    }
    offsets[turning++].joint = joint;
    if (joint == m_chainStart) break;
  }
  for (int i = 0; i < count; ++i) m_chain[i] = reversed[count - 1 - i];
  m_chainCount = count;
  for (int i = 0; i < turning; ++i) m_offsets[i] = offsets[i];
  m_offsetCount = turning;
}

void AimModifier::SetEnabled(bool enabled) {
  // A second disable must not restart the fade at full weight. Enabling during a fade goes on from
  // the offsets as faded so far, since ModifyPose tests m_enabled first.
  if (!enabled && !m_enabled) return;
  m_enabled = enabled;
  if (!enabled) {
    m_blendingOut = true;
    m_blendOutWeight = 1.0f;
  }
}

void AimModifier::Reset() {
  for (OffsetEntry& offset : m_offsets) offset.rotation = kIdentityRotation;
}

void AimModifier::ModifyPose(float dt, float* pose) {
  if (m_offsetCount == 0 || pose == nullptr) return;
  if (m_enabled) {
    Aim(dt, pose);
  } else if (m_blendingOut) {
    BlendOut(dt, pose);
  }
}

void AimModifier::Aim(float dt, float* pose) {
  // 1, 2: the kept offsets decay, then turn their joints.
  const float decay = std::max(0.0f, 1.0f - m_turnRate * dt / m_limit);
  // With 4 rad/s, a limit of 0.436 and dt = 1/60 the decay is 1 - 0.0667 / 0.436 = 0.85, so an
  // offset loses about 15% a frame unless step 5 builds it up again.
  for (int i = 0; i < m_offsetCount; ++i) {
    OffsetEntry& offset = m_offsets[i];
    offset.rotation = Nlerp(kIdentityRotation, offset.rotation, decay);
    SetRotation(pose, offset.joint, Normalise(Quaternion::Multiply(offset.rotation, RotationOf(pose, offset.joint))));
  }
  // 3: the target in the chain end joint's frame.
  CVector3 target = m_target;
  for (int i = 0; i < m_chainCount; ++i) {
    const int joint = m_chain[i];
    const COORD4 q = RotationOf(pose, joint);
    target = TurnBack(target - TurnBack(TranslationOf(pose, joint), q), q);
    if (joint == m_chainEnd) break;
  }
  CVector3 direction = UnitOrSame(target);
  // 4: the aim axis in the same frame.
  CVector3 axis(0.0f, 1.0f, 0.0f);
  // Walks up from the aim joint and stops just below the chain end, which leaves the axis in the
  // chain end's own frame.
  for (int i = m_chainCount - 1; i >= 0 && m_chain[i] != m_chainEnd; --i) axis = Turn(axis, RotationOf(pose, m_chain[i]));
  axis = UnitOrSame(axis);
  // 5: each turning joint takes its share, chain end first.
  const float minimumCos = std::cos(m_turnRate * dt);
  float weight = 1.0f;
  for (int i = 0; i < m_offsetCount; ++i) {
    OffsetEntry& offset = m_offsets[i];
    // The lower bound caps one joint's step at the turn rate: 4 rad/s over 1/60 s is 0.067 rad, a
    // cosine of 0.9978. A dt of 0 pins c to 1 and nothing turns.
    const float c = std::clamp(Dot(direction, axis), minimumCos, 1.0f);
    // Nearly parallel vectors have a cross product too short to give a dependable axis, so X
    // stands in; the angle is then close to zero anyway.
    const CVector3 about = c > 0.99999f ? CVector3(1.0f, 0.0f, 0.0f) : UnitOrSame(Cross(axis, direction));
    // The half-angle formulas give h = cos(angle / 2) and s = sin(angle / 2) from c alone, without
    // an inverse cosine.
    const float h = std::sqrt(0.5f * (1.0f + c));
    const float s = h == 1.0f ? 0.0f : std::sqrt(std::max(0.0f, 1.0f - h * h));
    const COORD4 step = Normalise(COORD4{about.x * s, about.y * s, about.z * s, h});
    const COORD4 share = Nlerp(kIdentityRotation, step, weight);
    offset.rotation = Normalise(Quaternion::Multiply(share, offset.rotation));
    // The next joint gets at least half of this one's weight, and more as this one nears the
    // limit. With a limit of 25 degrees, an offset of 12.5 gives 0.0059 / 0.0237 = 0.25, so the
    // half wins; at 25 the ratio is 1 and the weight passes on whole.
    weight = std::max(weight * 0.5f, weight * (1.0f - offset.rotation.w) / (1.0f - m_cosHalfLimit));
    weight = std::clamp(weight, 0.0f, 1.0f);
    const COORD4 before = RotationOf(pose, offset.joint);
    // Both vectors move up into the parent's frame for the next joint, direction by the rotation
    // before the share and axis by the one after it, so the next joint sees only the angle still
    // missing.
    direction = Turn(direction, before);
    const COORD4 after = Normalise(Quaternion::Multiply(share, before));
    SetRotation(pose, offset.joint, after);
    axis = Turn(axis, after);
  }
}

void AimModifier::BlendOut(float dt, float* pose) {
  for (int i = 0; i < m_offsetCount; ++i) {
    OffsetEntry& offset = m_offsets[i];
    const COORD4 faded = Nlerp(kIdentityRotation, offset.rotation, m_blendOutWeight);
    SetRotation(pose, offset.joint, Normalise(Quaternion::Multiply(faded, RotationOf(pose, offset.joint))));
    // Keeping the faded offset makes the weights multiply: at dt = 1/60 about 1, then 0.93, then
    // 0.93 x 0.87 = 0.81 of the starting turn is left.
    offset.rotation = faded;
  }
  m_blendOutWeight -= kBlendOutRate * dt;
  if (m_blendOutWeight <= 0.0f) {
    m_blendOutWeight = 0.0f;
    m_blendingOut = false;
    Reset();
  }
}

// ---- Joint rotation

void RotationModifier::Init(const ORVO::Character::Skeleton* skeleton, uint32_t jointId, uint32_t priority) {
  m_joint = skeleton != nullptr ? skeleton->FindJoint(jointId) : -1;
  m_priority = priority;
}

void RotationModifier::ModifyPose(float, float* pose) {
  if (!InPose(m_joint) || pose == nullptr) return;
  const CVector3 axis = m_axis == 0 ? CVector3(1.0f, 0.0f, 0.0f)
                                    : (m_axis == 1 ? CVector3(0.0f, 1.0f, 0.0f) : CVector3(0.0f, 0.0f, 1.0f));
  const float half = m_angle * 0.5f;
  const float s = std::min(std::sin(half), 1.0f);
  const COORD4 turn = Normalise(COORD4{axis.x * s, axis.y * s, axis.z * s, std::min(std::cos(half), 1.0f)});
  // The turn multiplies on the right of the joint's rotation, whereas the aim offsets multiply on
  // the left.
  SetRotation(pose, m_joint, Normalise(Quaternion::Multiply(RotationOf(pose, m_joint), turn)));
}

// ---- The choreographer's set

void ChoreographerImpl::InitializeAiming(const ORVO::Character::Skeleton* skeleton) {
  // The limit 0.43633232 is 25 degrees in radians. Priority 100 runs before head tracking's 90,
  // which therefore starts from the spine as already turned.
  m_aim.Init(skeleton, 4.0f, 0.43633232f, "JO_lumbar1", "JO_thoracic", "JO_aim", 100, false);
  Register(&m_aim);
}

void ChoreographerImpl::InitializeHeadTracking(const ORVO::Character::Skeleton* skeleton) {
  m_headTracking.Init(skeleton, 4.0f, 0.43633232f, "JO_neck", "JO_head", "JO_bonehead", 90, false);
  Register(&m_headTracking);
}

void ChoreographerImpl::InitializeRotationModifier(const ORVO::Character::Skeleton* skeleton) {
  m_jointRotation.Init(skeleton, kRotationJoint, 75);
  m_jointRotation.SetEnabled(true);
  Register(&m_jointRotation);
}

void ChoreographerImpl::InitializeJawModifier(const ORVO::Character::Skeleton* skeleton) {
  m_jaw.Init(skeleton, kJawJoint, 75);
  m_jaw.SetAxis(0);
  m_jaw.SetEnabled(true);
  Register(&m_jaw);
}

void ChoreographerImpl::SetJawValue(float value) {
  // Squaring keeps small values nearly shut and ignores the sign: 0.5 gives 20 x 0.25 = 5 degrees,
  // set as -5.
  const float opening = kMaxJawAngle * value * value;
  m_jaw.SetAngle(-(opening < kMaxJawAngle ? opening : kMaxJawAngle));
}

void ChoreographerImpl::Modify(float dt, float* pose) {
  IKOperator* order[16];
  // The sort works on a copy, so m_registered keeps the order that stable_sort preserves among
  // equal priorities. The array bounds a call to the first 16 registrations.
  const int count = std::min(RegisteredCount(), 16);
  for (int i = 0; i < count; ++i) order[i] = m_registered[static_cast<size_t>(i)];
  std::stable_sort(order, order + count,
                   [](const IKOperator* a, const IKOperator* b) { return a->Priority() > b->Priority(); });
  for (int i = 0; i < count; ++i) order[i]->ModifyPose(dt, pose);
}

}  // namespace ORVO::Anim::Pose
