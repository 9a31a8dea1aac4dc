#pragma once
// The ragdoll pose task: a dying character's body simulated by the physics kit. The
// choreographer replaces a partition's task by a ragdoll made from it (SetRagdoll). On
// its first evaluation the ragdoll builds, in the level's physics world and at the
// character's current animated pose, a fixed sphere at the character's root and
// capsule bodies at its pelvis, spine, neck, hips, knees, shoulders and elbows from
// the level's ragdoll definitions (anim/RagdollControlInfo.h), joined by ragdoll
// joints; then it evaluates that task once more into the skeleton, the bodies start
// moving as that frame of it moves them (its root motion included), and they are
// pushed away from the blast or hit point. Each evaluation then writes the simulated
// pose: a joint with a body follows its body, every other joint stands where the
// skeleton's still pose puts it relative to its parent. Joint 0 holds the ragdoll
// root's world position and heading (the root sphere, kept at the pelvis), which the
// choreographer hands its owner as the frame's root motion, and a scale that undoes
// the skeleton's, so the joints lie at the bodies' size around it.
//
// It sends a body-fall opcode (type 0xCA0A) when the pelvis hits the ground or first
// comes to rest, rejoins bodies whose joints came apart while they move slowly, and
// stops being busy once the body has settled (more than 55 frames simulated and its
// kinetic energy below 1, or more than 110 frames), or at once when a body started
// inside the world's geometry. A pelvis below z -300 is held there, at rest.
// Pool "Pool (Ragdoll)". Main thread only.

#include <cstdint>
#include <memory>

#include "anim/Task.h"
#include "core/CMatrix.h"
#include "core/CVector3.h"
#include "platform/physics/Physics.h"

namespace ORVO::Character {
class Skeleton;
}

namespace ORVO::Anim::Pose {

class Choreographer;

class Ragdoll : public Task {
 public:
  static constexpr int kNumJoints = 19;
  static constexpr int kNumBodies = 11;       // capsules; the root sphere besides
  static constexpr int kNumConstraints = 10;
  static constexpr float kSphereRadius = 0.01f;
  static constexpr float kSphereMass = 0.0f;
  static constexpr float kSphereFriction = 1.0f;
  static constexpr float kRigidBodyAngularDamping = 0.05f;
  static constexpr float kPelvisFloor = -300.0f;
  static constexpr uint16_t kBodyFallOpcode = 0xCA0A;

  // From the partition's previous task (held until set-up), the source point, the
  // all-bodies flag, blast force, struck joint id (the CRC-32 of its name) and hit
  // impulse. Nothing reaches the physics world before the first evaluation; empty
  // without memory.
  static ORVO::Resource::Pointer<Ragdoll> Create(const TaskPointer& previous, const CVector3& source, bool allBodies,
                                                 float blastForce, uint32_t hitJointId, float hitImpulse);
  void* operator new(std::size_t size) noexcept;
  void* operator new(std::size_t, void* place) noexcept { return place; }
  void operator delete(void* block) noexcept;
  Ragdoll(const Ragdoll&) = delete;
  Ragdoll& operator=(const Ragdoll&) = delete;
  // Takes every body and joint out of the physics world.
  ~Ragdoll() override;

  // The same ragdoll, one more reference.
  TaskPointer Clone() override { return TaskPointer(this); }
  // One frame of dt seconds (the physics world is stepped by the game): set-up on the
  // first, then the simulated pose into the pose, every joint of it (the joint mask is
  // not applied). Nothing without a current choreographer with a skeleton and client.
  void EvalPose(float dt, float* pose) override;
  bool Busy() override;
  bool IsNull() override { return false; }
  void Dump(unsigned int indent) override;

  bool IsInitialized() const { return m_initialized; }
  bool IsPenetrating() const { return m_penetrating; }
  uint32_t GetFrameCount() const { return m_frameCount; }
  float GetKineticEnergy() const { return m_kineticEnergy; }
  // The body at a skeleton joint, 0 for none.
  kestrel::physics::ObjectId GetBody(int joint) const;
  int GetNumBodies() const;
  int GetNumConstraints() const { return m_numConstraints; }

  // The body-fall rule, one call a frame with the pelvis velocity and the frames
  // simulated before this one: an impact (from the second frame on, a velocity change
  // above 2 units a second) reports unless one was recorded within the last 2 frames;
  // the first frame slower than 0.15 reports when nothing has. True with the
  // opcode's value (0 below 0.5, 1 below 2, else 2) when it reports.
  struct BodyFall {
    CVector3 previousVelocity{0.0f, 0.0f, 0.0f};
    bool reported = false;
    int32_t lastImpactFrame = -1;
    bool Step(const CVector3& velocity, uint32_t frameCount, uint32_t& value);
  };

 private:
  Ragdoll() = default;
  struct JointBody {
    int joint = -1;
    kestrel::physics::ObjectId body = 0;
    CMatrix offset{true};  // joint world matrix = offset x body transform
  };

  // Set-up on the first frame, in steps: the bodies (the root sphere, then the
  // capsules) and their joints made at the current pose and put in the physics world;
  // the replaced task's pose once more, whose motion the bodies take on; the still
  // pose kept for the joints without bodies; the initial pushes.
  void Initialize(float dt, Choreographer& choreographer);
  // The replaced task evaluated once more into the skeleton; `next` receives the
  // character's local-to-world matrix after that frame's root motion. False (nothing
  // changed) without a task or skeleton data.
  bool PoseFromPrevious(float dt, const Choreographer& choreographer, CMatrix& next);
  // Sets each moving body's velocities to reach, in dt, where the skeleton's pose
  // under `next` puts its joint.
  void ContinueMotion(float dt, const ORVO::Character::Skeleton& skeleton, const CMatrix& next);
  void SaveStillPose(const ORVO::Character::Skeleton& skeleton);
  // A body at a skeleton joint where the pose puts it; nothing when the kit refuses it.
  void AddBody(const Choreographer& choreographer, int joint, kestrel::physics::RigidBodyCinfo& cinfo);
  void AddRootSphere(const Choreographer& choreographer);
  void AddCapsules(const Choreographer& choreographer);
  void AddConstraints(const ORVO::Character::Skeleton& skeleton);
  void AddToWorld();
  void ApplyInitialImpulses(const Choreographer& choreographer);
  void Rescue();
  CMatrix WorldTransform(const Choreographer& choreographer, int joint) const;
  // A joint's world matrix under a local-to-world matrix of the character.
  static CMatrix JointInWorld(const ORVO::Character::Skeleton& skeleton, CMatrix localToWorld, int joint);
  // The simulated pose into a pose record per joint.
  void WritePose(const ORVO::Character::Skeleton& skeleton, const CMatrix& root, float* pose);
  const JointBody* Find(int joint) const;

  bool m_initialized = false;
  bool m_penetrating = false;
  kestrel::physics::WorldId m_world = 0;  // the world the bodies were added to
  CVector3 m_source{0.0f, 0.0f, 0.0f};
  bool m_allBodies = false;
  float m_blastForce = 0.0f;
  uint32_t m_hitJointId = 0;
  float m_hitImpulse = 0.0f;

  int m_jointIndex[kNumJoints] = {};
  JointBody m_bodies[kNumBodies + 1];  // the root sphere first, by joint order after
  int m_numBodies = 0;
  int m_chestBody = -1;
  struct Joint {
    kestrel::physics::ConstraintId id = 0;
    int bodyA = -1, bodyB = -1;  // in m_bodies
    kestrel::physics::Vec3 pivotInA, pivotInB;
  };
  Joint m_constraints[kNumConstraints];
  int m_numConstraints = 0;
  TaskPointer m_previous;  // the task the ragdoll replaced, until set-up
  int m_numJointsSaved = 0;
  // Each joint's still-pose matrix relative to its parent's, and each evaluation's
  // joint matrices relative to the root, sized at set-up.
  CMatrix* m_stillLocal = nullptr;
  CMatrix* m_posed = nullptr;

  float m_kineticEnergy = 0.0f;
  uint32_t m_frameCount = 0;
  BodyFall m_fall;
  int m_pelvisJoint = -1;
};

}  // namespace ORVO::Anim::Pose
