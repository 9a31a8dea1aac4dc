#pragma once
// Pose modifiers: what bends a character's evaluated pose after every partition's task
// has run and before the pose is stored into the skeleton. The choreographer's
// ChoreographerImpl owns one of each and runs those its owner initialised, every
// frame, highest priority first (aiming 100, head tracking 90, joint rotation and jaw
// 75, equal priorities in the order they were initialised): aiming turns the spine so
// that the aim joint's +Y axis points at a target, head tracking turns neck and head
// toward a look-at point, the jaw opens for lip sync and the joint-rotation modifier
// turns one joint about an axis of its own. A modifier initialised twice runs twice.
//
// Rotations are unit quaternions (x, y, z, w) as poses store them; a (x) b is the
// Hamilton product, R(q) the rotation matrix of q, nlerp(a, b, f) the blend of
// anim/PoseBlend.h normalised. Joints are found by the CRC-32 of their names; a
// modifier whose joints the skeleton lacks does nothing. Main thread only.

#include <cstdint>
#include <vector>

#include "core/CVector3.h"
#include "gfxlib/Transform.h"

namespace ORVO::Character {
class Skeleton;
}

namespace ORVO::Anim::Pose {

class IKOperator {
 public:
  virtual ~IKOperator() = default;
  virtual uint32_t Priority() const = 0;
  virtual bool IsNull() const { return false; }
  // One step of dt seconds on the pose buffer.
  virtual void ModifyPose(float dt, float* pose) = 0;
};

// Turns a chain of joints so that the aim joint's +Y axis points at a target in the
// character's local space, at most turn rate x dt a frame, the turn shared out along
// the chain as the limit shapes it. Disabled, its turn fades out over 0.25 s.
class AimModifier : public IKOperator {
 public:
  static constexpr int kMaxOffsets = 8;
  static constexpr int kMaxChain = 24;

  // The chain: chainStart (nearest the root) to chainEnd turn; aimJoint points. A
  // chain longer than the arrays hold (reported), or no skeleton, leaves the modifier
  // doing nothing.
  void Init(const ORVO::Character::Skeleton* skeleton, float turnRate, float limit, const char* chainStart,
            const char* chainEnd, const char* aimJoint, uint32_t priority, bool enabled);
  void SetEnabled(bool enabled);
  bool IsEnabled() const { return m_enabled; }
  bool IsBlendingOut() const { return m_blendingOut; }
  void SetTargetPositionLocalSpace(const CVector3& target) { m_target = target; }
  const CVector3& GetTarget() const { return m_target; }
  // Every offset back to the identity.
  void Reset();
  uint32_t Priority() const override { return m_priority; }
  void ModifyPose(float dt, float* pose) override;
  // The offset of entry i (tests): its joint and rotation.
  int OffsetCount() const { return m_offsetCount; }
  const ZQGL::COORD4& Offset(int i) const { return m_offsets[i].rotation; }

 private:
  struct OffsetEntry {
    int32_t joint = -1;
    ZQGL::COORD4 rotation{0.0f, 0.0f, 0.0f, 1.0f};
  };
  void Aim(float dt, float* pose);
  void BlendOut(float dt, float* pose);

  uint32_t m_priority = 100;
  bool m_enabled = false;
  bool m_blendingOut = false;
  CVector3 m_target{0.0f, 0.0f, 0.0f};
  int32_t m_chainStart = -1;
  int32_t m_chainEnd = -1;
  int32_t m_aimJoint = -1;
  float m_turnRate = 0.0f;
  float m_blendOutWeight = 0.0f;
  float m_limit = 0.0f;
  float m_cosHalfLimit = 1.0f;
  float m_sinHalfLimit = 0.0f;
  OffsetEntry m_offsets[kMaxOffsets];
  int m_offsetCount = 0;
  int32_t m_chain[kMaxChain] = {};
  int m_chainCount = 0;  // root first, the aim joint last
};

// Turns one joint about its own X, Y or Z axis (axis 0, 1, anything else) by an angle.
class RotationModifier : public IKOperator {
 public:
  void Init(const ORVO::Character::Skeleton* skeleton, uint32_t jointId, uint32_t priority);
  void SetEnabled(bool enabled) { m_enabled = enabled; }
  void SetAxis(int axis) { m_axis = axis; }
  void SetAngle(float angle) { m_angle = angle; }
  float GetAngle() const { return m_angle; }
  int GetJoint() const { return m_joint; }
  uint32_t Priority() const override { return m_priority; }
  void ModifyPose(float dt, float* pose) override;

 private:
  uint32_t m_priority = 75;
  bool m_enabled = false;
  int32_t m_joint = -1;
  float m_angle = 0.0f;
  int32_t m_axis = 2;
};

// The choreographer's modifiers and the order they run in.
class ChoreographerImpl {
 public:
  static constexpr uint32_t kRotationJoint = 0xB9F3AEAB;  // "JO_mag"
  static constexpr uint32_t kJawJoint = 0xA10BA84A;       // "JO_jaw"
  static constexpr float kMaxJawAngle = 0.34906587f;      // 20 degrees

  ChoreographerImpl() { m_registered.reserve(10); }
  void InitializeAiming(const ORVO::Character::Skeleton* skeleton);
  void InitializeHeadTracking(const ORVO::Character::Skeleton* skeleton);
  void InitializeRotationModifier(const ORVO::Character::Skeleton* skeleton);
  void InitializeJawModifier(const ORVO::Character::Skeleton* skeleton);
  // The jaw angle for an opening v: -min(20 degrees x v^2, 20 degrees).
  void SetJawValue(float value);
  // Runs the registered modifiers, highest priority first.
  void Modify(float dt, float* pose);

  AimModifier& Aim() { return m_aim; }
  AimModifier& HeadTracking() { return m_headTracking; }
  RotationModifier& JointRotation() { return m_jointRotation; }
  RotationModifier& Jaw() { return m_jaw; }
  const AimModifier& Aim() const { return m_aim; }
  const AimModifier& HeadTracking() const { return m_headTracking; }
  const RotationModifier& Jaw() const { return m_jaw; }
  int RegisteredCount() const { return static_cast<int>(m_registered.size()); }

 private:
  void Register(IKOperator* modifier) { m_registered.push_back(modifier); }

  std::vector<IKOperator*> m_registered;  // in the order they were initialised
  AimModifier m_aim;
  AimModifier m_headTracking;
  RotationModifier m_jointRotation;
  RotationModifier m_jaw;
};

}  // namespace ORVO::Anim::Pose
