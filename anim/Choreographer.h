#pragma once
// A character's animation scheduler, bound to the object it animates (its client).
// No animation tasks are evaluated: the skeleton keeps the pose its data binds it to
// (the bind pose), a pose evaluation moves nothing (zero root motion) and no clip
// reaches an opcode, so the installed opcode handler is never called. Main thread
// only.

#include <cstdint>

#include "core/BigEndian.h"
#include "core/CMatrix.h"
#include "core/CVector3.h"
#include "anim/CharacterState.h"
#include "anim/Skeleton.h"

class LuaScript;

namespace ORVO::Character {

class Skeleton;

// One animation opcode as clips carry it (big-endian): its frame, then the type, the
// two 16-bit halves of the 32-bit parameter (low half first) and an extra value.
struct Opcode {
  kestrel::be_u16 frame;
  kestrel::be_u16 type;
  kestrel::be_u16 parameterLow;
  kestrel::be_u16 parameterHigh;
  kestrel::be_u16 extra;

  uint32_t GetParameter() const {
    return (static_cast<uint32_t>(parameterHigh) << 16) + static_cast<uint32_t>(parameterLow);
  }

  class Handler {
   public:
    virtual ~Handler() = default;
    // True when the opcode's type was handled.
    virtual bool Execute(Opcode& opcode) = 0;
  };
};
static_assert(sizeof(Opcode) == 10);

}  // namespace ORVO::Character

namespace ORVO::Anim::Pose {

// What a choreographer asks of the object it animates.
class ChoreographerClient {
 public:
  virtual ~ChoreographerClient() = default;
  virtual ORVO::Character::Skeleton* GetSkeleton() = 0;
  virtual void GetPosition(CVector3& position) const = 0;
  virtual float GetOrientation() const = 0;
  virtual void SetPosition(const CVector3& position) = 0;
  virtual void SetOrientation(float heading) = 0;
  virtual void GetTMLocalToWorld(CMatrix& matrix) const = 0;
  virtual float GetValue(const char* name) const = 0;
  virtual int EvaluateScript(const char* state, unsigned int index, const char* text) = 0;
  virtual float EvaluateExpr(LuaScript& script, const char* text) = 0;
};

// Hears when the task or cycle it watches ends.
class Observer {
 public:
  virtual ~Observer() = default;
  virtual void Execute() = 0;
};

class Choreographer {
 public:
  explicit Choreographer(ChoreographerClient* client) : m_client(client) {}
  Choreographer(const Choreographer&) = delete;
  Choreographer& operator=(const Choreographer&) = delete;

  void SetSkeleton(ORVO::Character::Skeleton* skeleton) { m_skeleton = skeleton; }
  ORVO::Character::Skeleton* GetSkeleton() const { return m_skeleton; }
  ChoreographerClient* GetClient() const { return m_client; }
  void SetOpcodeHandler(ORVO::Character::Opcode::Handler* handler) { m_opcodeHandler = handler; }
  ORVO::Character::Opcode::Handler* GetOpcodeHandler() const { return m_opcodeHandler; }
  void SetPlaybackMultiplier(float multiplier) { m_playbackMultiplier = multiplier; }
  float GetPlaybackMultiplier() const { return m_playbackMultiplier; }

  // Advances every partition by the step in seconds and stores the pose in the
  // skeleton; the root's translation and heading change of the step come back (none:
  // the skeleton stays in its bound pose).
  void EvalPose(float seconds, CVector3& rootDelta, float& rootRotationDelta);

  // Task requests by partition index. The runtime holds no animation graph: no
  // control exists for any state (TaskFactory::ControlExists), and a started task
  // is kept as its partition's current request, whose observer hears no cycle end.
  struct TaskRequest {
    uint32_t animationSet = 0;
    uint32_t stateId = 0;
    Observer* observer = nullptr;
    int started = 0;  // requests made since construction
  };
  static constexpr int kMaxPartitions = 4;
  void AddTask(uint32_t animationSet, uint32_t stateId, Observer* observer,
               const ORVO::Character::Skeleton::Partition& partition);
  void Enable(const ORVO::Character::Skeleton::Partition& partition) { SetEnabled(partition, true); }
  void Disable(const ORVO::Character::Skeleton::Partition& partition) { SetEnabled(partition, false); }
  bool IsEnabled(int partitionIndex) const;
  const TaskRequest* GetTask(int partitionIndex) const;
  // Gives the partition (null: the whole skeleton) an enabled context holding the
  // null task, which keeps its joints in the still pose; a partition that has a
  // context (a task started or a null task added) keeps it.
  void AddNullTask(const ORVO::Character::Skeleton::Partition* partition, bool restart);
  // Whether the partition (-1: the whole skeleton) holds a null task.
  bool HasNullTask(int partitionIndex) const;

  // The ragdoll state bit: set while a ragdoll task runs.
  bool IsRagdoll() const { return m_ragdoll; }
  void SetRagdollState(bool on) { m_ragdoll = on; }
  // The character's state beside its tasks (the mounted-gun blend).
  CharacterState& GetCharacterState() { return m_characterState; }
  const CharacterState& GetCharacterState() const { return m_characterState; }

  // The aim: whether the character aims, and the point it aims at in its own space.
  void SetAiming(bool on) { m_aiming = on; }
  bool IsAiming() const { return m_aiming; }
  void SetAimPosition(const CVector3& localPosition) { m_aimPosition = localPosition; }
  const CVector3& GetAimPosition() const { return m_aimPosition; }
  // The anchor joint ("JO_anchor") relative to the root in the current pose: a turn
  // about the up axis by the joint's heading, moved by its position times the
  // skeleton's scale. The identity without a skeleton or such a joint.
  void GetAnchorBoneTransform(CMatrix& transform) const;

  // Pose modifiers bend no joints (the pose is the bound one): nothing to set up.
  void InitializeAiming() {}
  void InitializeHeadTracking() {}
  void InitializeRotationModifier() {}

 private:
  ChoreographerClient* m_client;
  ORVO::Character::Skeleton* m_skeleton = nullptr;
  ORVO::Character::Opcode::Handler* m_opcodeHandler = nullptr;
  float m_playbackMultiplier = 1.0f;
  TaskRequest m_tasks[kMaxPartitions];
  bool m_enabled[kMaxPartitions] = {};
  bool m_ragdoll = false;
  CharacterState m_characterState{this};
  bool m_nullTasks[kMaxPartitions] = {};
  bool m_wholeSkeletonNullTask = false;
  bool m_aiming = false;
  CVector3 m_aimPosition{0.0f, 0.0f, 0.0f};

  void SetEnabled(const ORVO::Character::Skeleton::Partition& partition, bool enabled);
};


}  // namespace ORVO::Anim::Pose
