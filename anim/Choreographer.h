#pragma once
// A character's animation scheduler, bound to the object it animates (its client).
// No animation tasks are evaluated: the skeleton keeps the pose its data binds it to
// (the bind pose), a pose evaluation moves nothing (zero root motion) and no clip
// reaches an opcode. The one task it runs is the ragdoll (anim/Ragdoll.h): while a
// partition's task is a ragdoll, each evaluation simulates it into the skeleton and
// reports the ragdoll root's world position and heading in place of root motion,
// and the ragdoll's body-fall opcodes reach the opcode handler. Main thread only.

#include <cstdint>
#include <memory>

#include "core/BigEndian.h"
#include "core/CMatrix.h"
#include "core/CVector3.h"
#include "anim/CharacterState.h"
#include "anim/Skeleton.h"
#include "scene/ISubject.h"

class LuaScript;

namespace ORVO::Reflex {
class IReflexObserver;
}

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

class Ragdoll;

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
  explicit Choreographer(ChoreographerClient* client);
  Choreographer(const Choreographer&) = delete;
  Choreographer& operator=(const Choreographer&) = delete;

  void SetSkeleton(ORVO::Character::Skeleton* skeleton) { m_skeleton = skeleton; }
  ORVO::Character::Skeleton* GetSkeleton() const { return m_skeleton; }
  ChoreographerClient* GetClient() const { return m_client; }
  void SetOpcodeHandler(ORVO::Character::Opcode::Handler* handler) { m_opcodeHandler = handler; }
  ORVO::Character::Opcode::Handler* GetOpcodeHandler() const { return m_opcodeHandler; }
  void SetPlaybackMultiplier(float multiplier) { m_playbackMultiplier = multiplier; }
  float GetPlaybackMultiplier() const { return m_playbackMultiplier; }

  ~Choreographer();

  // Advances every partition by the step in seconds and stores the pose in the
  // skeleton; the root's translation and heading change of the step come back (none:
  // the skeleton stays in its bound pose). While a ragdoll runs, its step (scaled by
  // the playback multiplier) is simulated into the skeleton and the root's world
  // position and heading come back instead; once it is no longer busy, the
  // ragdoll's observer hears the end at every evaluation and the ragdoll state bit
  // turns into ragdoll ended.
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
  // A task on the whole skeleton, blended in over the time in seconds; the reflex
  // observer (or null) would hear its end. Kept as the whole skeleton's request.
  struct SkeletonTaskRequest {
    uint32_t stateId = 0;
    uint32_t substateId = 0;
    ORVO::Reflex::IReflexObserver* observer = nullptr;
    float blendTime = 0.0f;
    int started = 0;  // requests made since construction
  };
  void AddTask(uint32_t stateId, uint32_t substateId, ORVO::Reflex::IReflexObserver* observer, float blendTime);
  const SkeletonTaskRequest& GetSkeletonTask() const { return m_skeletonTask; }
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

  // Replaces the partition's task (the whole skeleton's for null) by a ragdoll with
  // the source point, all-bodies flag, blast force, struck joint id and hit impulse
  // (anim/Ragdoll.h), enabled, at normal speed, whose observer hears its end; sets
  // the ragdoll state bit. A partition index outside the choreographer's only sets
  // the bit. The reflex observer (held weakly) hears the end as OnPlaybackCycleEnd.
  void SetRagdoll(const CVector3& source, Observer* observer, bool allBodies, float blastForce,
                  unsigned int hitJointId, float hitImpulse, const ORVO::Character::Skeleton::Partition* partition);
  void SetRagdoll(const CVector3& source, ORVO::Reflex::IReflexObserver* observer, bool allBodies, float blastForce,
                  unsigned int hitJointId, float hitImpulse, const ORVO::Character::Skeleton::Partition* partition);
  // Ends a running ragdoll: the state bit turns into ragdoll ended. The ragdoll task
  // stays its partition's until a task request replaces it.
  void StopRagdoll();
  // The ragdoll state bit: set while a ragdoll task runs.
  bool IsRagdoll() const { return m_ragdollActive; }
  // Set once a ragdoll has ended; nothing clears it.
  bool IsRagdollEnded() const { return m_ragdollEnded; }
  // The ragdoll task, null when none is a partition's task.
  const Ragdoll* GetRagdoll() const { return m_ragdollTask.get(); }
  // Passes an opcode to the opcode handler, when one is set.
  void HandleOpcode(ORVO::Character::Opcode& opcode);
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

  // Head tracking: whether the head turns, and the point it looks at in the
  // character's own space.
  void SetHeadTracking(bool on) { m_headTracking = on; }
  bool IsHeadTracking() const { return m_headTracking; }
  void SetLookAtPosition(const CVector3& localPosition) { m_lookAtPosition = localPosition; }
  const CVector3& GetLookAtPosition() const { return m_lookAtPosition; }
  // The jaw: its opening (0 closed to 1 open) is kept once the jaw modifier exists.
  void InitializeJawModifier() { m_jawModifier = true; }
  bool HasJawModifier() const { return m_jawModifier; }
  void SetJawValue(float jaw) {
    if (m_jawModifier) m_jawValue = jaw;
  }
  float GetJawValue() const { return m_jawValue; }

  // Pose modifiers bend no joints (the pose is the bound one): the aim, look-at and
  // jaw values above are kept for whoever reads them, and nothing else is set up.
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
  bool m_ragdollActive = false;
  bool m_ragdollEnded = false;
  std::unique_ptr<Ragdoll> m_ragdollTask;
  int m_ragdollPartition = -1;  // -1: the whole skeleton
  Observer* m_ragdollObserver = nullptr;
  WeakPtr<ORVO::Reflex::IReflexObserver, 8> m_ragdollReflexObserver;
  CharacterState m_characterState{this};
  bool m_nullTasks[kMaxPartitions] = {};
  bool m_wholeSkeletonNullTask = false;
  bool m_aiming = false;
  CVector3 m_aimPosition{0.0f, 0.0f, 0.0f};
  SkeletonTaskRequest m_skeletonTask;
  bool m_headTracking = false;
  CVector3 m_lookAtPosition{0.0f, 0.0f, 0.0f};
  bool m_jawModifier = false;
  float m_jawValue = 0.0f;

  void SetEnabled(const ORVO::Character::Skeleton::Partition& partition, bool enabled);
  // The common part of both SetRagdoll forms, once the observers are set.
  void StartRagdoll(const CVector3& source, bool allBodies, float blastForce, unsigned int hitJointId,
                    float hitImpulse, int partition);
  // The partition's index, -1 for the whole skeleton (null); false for an index
  // outside the choreographer's.
  static bool RagdollPartition(const ORVO::Character::Skeleton::Partition* partition, int& index);
};


}  // namespace ORVO::Anim::Pose
