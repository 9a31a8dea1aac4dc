#pragma once
// A character's animation scheduler. It keeps one context per skeleton partition that
// has been given a task (a partition index, 0 the whole skeleton), each holding the
// pose task that animates that partition. Once a frame its owner calls EvalPose: the
// shared output pose starts from the skeleton's still pose (unless the first task
// writes every joint itself), every enabled context's task runs into it in ascending
// partition index (each writes only the joints of the joint mask in effect, so the
// highest index evaluated wins a joint), partitions still fading in or out are
// blended with what lay beneath them, the pose is stored into the skeleton and the
// frame's root motion comes back. A joint no task writes thus shows the still pose,
// never the pose of the character evaluated before. Tasks are asked for by
// animation-graph state and substate ids; the task factory (anim/TaskFactory.h) makes
// them. A new task that starts in another core pose than the partition is in is
// preceded by the motion graph's bridging clip (anim/RTRMotionGraph.h); with a blend
// time the change is wrapped in a transition out of the old task (anim/Transition.h).
//
// The choreographer is also the context tasks consult while they are evaluated or set
// up: a stack of at most 32 current choreographers (a request that would nest deeper
// is refused with a message) gives any task the choreographer it runs under.
//
// The pose modifiers (aim, head tracking, jaw, joint rotation; anim/PoseModifiers.h)
// bend the evaluated pose before it is stored, until a ragdoll starts. Main thread
// only.

#include <cstdint>

#include "anim/CharacterState.h"
#include "anim/data/Mask.h"
#include "anim/Opcode.h"
#include "anim/PoseModifiers.h"
#include "anim/data/PoseBuffer.h"
#include "core/ResourcePointer.h"
#include "anim/Skeleton.h"
#include "anim/Task.h"
#include "core/CMatrix.h"
#include "core/CVector3.h"
#include "core/ClassAllocation.h"
#include "scene/ISubject.h"

struct LuaScript;

namespace ORVO::Character {
class State;
}

namespace ORVO::Reflex {
class IReflexObserver;
}

namespace ORVO {

// What a partition's message task calls when it fires (its only operation).
class Task {
 public:
  virtual ~Task() = default;
  virtual void Execute() = 0;
};

}  // namespace ORVO

namespace ORVO::Anim::Pose {

class Ragdoll;
class ScriptCharacter;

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
  // A state-choice chunk (chunk, size in bytes, chunk name) run for this character:
  // the choice it makes in the animation graphs' script host, unless overridden.
  virtual int EvaluateScript(const char* chunk, unsigned int size, const char* name);
  // A blend expression's value, evaluated in the script host for this character unless
  // overridden; the second argument labels the context.
  virtual float EvaluateExpr(LuaScript& script, const char* label);
  // What the script queries read of the character (anim/ScriptCharacter.h); none for
  // a client that is no such character.
  virtual ScriptCharacter* GetScriptCharacter() { return nullptr; }
};

// Hears when a partition's task finishes.
class Observer {
 public:
  virtual ~Observer() = default;
  virtual void OnAnimationCycleEnd(const ORVO::Character::Skeleton::Partition* partition) = 0;
};

class Choreographer : public ORVO::Resource::Counted {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  using Partition = ORVO::Character::Skeleton::Partition;
  static constexpr int kStackDepth = 32;
  // The partition contexts are a fixed array rather than a growing map: a character
  // animates a few partitions (the whole skeleton, a spine, the arms), and a ninth is
  // refused with a message instead of allocating during play.
  static constexpr int kMaxContexts = 8;
  // Flags.
  static constexpr uint8_t kExpressionRefresh = 0x40;
  static constexpr uint8_t kRagdollActive = 0x20;
  static constexpr uint8_t kRagdollEnded = 0x10;

  // One partition's state.
  struct Context {
    TaskPointer task;
    ORVO::Task* messageCallback = nullptr;  // not owned
    bool enabled = true;
    float weight = 1.0f;                  // 0 to 1: 1 shows the partition's own pose only
    Observer* observer = nullptr;         // not owned
    bool restart = false;                 // recreate the task from the ids when it finishes
    uint32_t stateId = 0;
    uint32_t substateId = 0;
    float playbackMultiplier = 1.0f;      // scales this partition's time step
    WeakPtr<ORVO::Reflex::IReflexObserver, 8> reflexObserver;
    int index = 0;                        // the partition index
    const Partition* partition = nullptr;  // the first partition of that index asked for
  };

  // A choreographer for the client held by a counted pointer; empty without memory.
  static ORVO::Resource::Pointer<Choreographer> Alloc(ChoreographerClient* client);
  explicit Choreographer(ChoreographerClient* client);
  Choreographer(const Choreographer&) = delete;
  Choreographer& operator=(const Choreographer&) = delete;
  virtual ~Choreographer();
  void Release() {
    if (DropReference()) delete this;
  }

  // The choreographer on top of the stack; null when none is current.
  static Choreographer* Current();
  // Brackets set-up work that creates tasks outside EvalPose: this choreographer is
  // current in between. One bracket at a time.
  void StartUse();
  void StopUse();

  ChoreographerClient* GetClient() const { return m_client; }
  void SetOpcodeHandler(ORVO::Character::Opcode::Handler* handler) { m_opcodeHandler = handler; }
  ORVO::Character::Opcode::Handler* GetOpcodeHandler() const { return m_opcodeHandler; }
  // The skeleton the owner gives it before the first evaluation (not owned).
  void SetSkeleton(ORVO::Character::Skeleton* skeleton) { m_skeleton = skeleton; }
  ORVO::Character::Skeleton* GetSkeleton() const { return m_skeleton; }

  // ---- Task requests
  // The common path: the partition's context (made when it has none), its restart
  // flag, ids, message callback and observers set, its multiplier 1, and its task the
  // one CreateTransitionTask gives.
  void AddTaskInPartition(uint32_t stateId, uint32_t substateId, Observer* observer,
                          ORVO::Reflex::IReflexObserver* reflexObserver, const Partition* partition,
                          ORVO::Task* messageCallback, bool restart, float blendTime);
  // The whole skeleton, heard by a reflex observer, blended over the time.
  void AddTask(uint32_t stateId, uint32_t substateId, ORVO::Reflex::IReflexObserver* observer, float blendTime);
  // A partition, heard by an observer, without a blend.
  void AddTask(uint32_t stateId, uint32_t substateId, Observer* observer, const Partition* partition);
  // A partition with a message callback, restart flag and blend time.
  void AddTask(uint32_t stateId, uint32_t substateId, const Partition* partition, ORVO::Task* messageCallback,
               bool restart, float blendTime);
  // By a path "state:substate" (or "state::substate"; earlier colons belong to the
  // state's name): the loaded state file of that name (anim/State.h) and its
  // substate. False, with a message, when the path is longer than 255 characters or
  // names no loaded state or no substate of it.
  bool AddTask(const char* path, Observer* observer, const Partition* partition, ORVO::Task* messageCallback,
               bool restart, float blendTime);
  // Replaces the whole skeleton's task directly (no transition, nothing else changes);
  // nothing without a whole-skeleton context.
  void AddTask(const TaskPointer& task);
  // Gives a partition without a context one holding the null task (the still pose);
  // a partition with a context keeps it.
  void AddNullTask(const Partition* partition, bool restart);
  // The task to install in place of `current` for the ids: the factory's task (the
  // null task when it makes none), after the motion graph's transition clip when the
  // core poses differ; with a non-zero blend time, out of a running current task (or
  // one whose core pose no clip bridges), a transition of that time: a cross-fade
  // for a positive time, a motion-preserving one for a negative.
  TaskPointer CreateTransitionTask(const TaskPointer& current, uint32_t stateId, uint32_t substateId,
                                   float blendTime);

  // ---- Partitions
  void Enable(const Partition* partition);
  void Disable(const Partition* partition);
  void SetPlaybackMultiplier(float multiplier);
  void SetPlaybackMultiplier(const Partition* partition, float multiplier);
  // The whole skeleton's task exists and is busy.
  bool IsBusy() const;
  // The context of a partition's index (null: the whole skeleton), or none.
  const Context* GetContext(const Partition* partition) const { return FindContext(IndexOf(partition)); }
  const Context* GetContextOfIndex(int index) const { return FindContext(index); }

  // ---- Evaluation
  // One frame of dt seconds: the tasks, the blends, the pose stored into the skeleton;
  // the frame's root translation and heading come back (zero when nothing ran).
  void EvalPose(float dt, CVector3& rootTranslation, float& rootHeading);
  bool StateIteratorWork(float dt);
  void ModifyAndStorePose(float dt, bool evaluated, CVector3& rootTranslation, float& rootHeading);
  // The root motion of a pose: joint 0's translation and the heading about +Z of the
  // +X axis turned by its rotation.
  static void ComputeRootDeltaTransform(const float* pose, CVector3& rootTranslation, float& rootHeading);
  // The anchor joint ("JO_anchor") of the output pose: a turn about Z by its heading,
  // then its translation times the skeleton's scale; the identity without one.
  void GetAnchorBoneTransform(CMatrix& transform) const;
  // Whether the skeleton has the anchor joint.
  bool HasAnchorJoint() const { return AnchorJoint() >= 0; }

  // ---- What tasks ask of the current choreographer
  // The joint mask in effect: the current partition's, cut to the skeleton's
  // restricting partition; null for every joint.
  const Mask* GetBoneMask();
  // A blend expression through the client (label "(unspecified)").
  float GetValue(LuaScript& script);
  // A core-pose opcode (0xC811) sets the current core pose; every opcode goes on to
  // the opcode handler.
  void HandleOpcode(ORVO::Character::Opcode& opcode);
  // Calls the message callback of each context whose task is the current task.
  void HandleMessage();
  void HandleCycleEnd() {}
  uint32_t GetCorePose() const { return m_corePose; }
  void SetCorePose(uint32_t pose) { m_corePose = pose; }
  const TaskPointer& GetCurrentTask() const { return m_currentTask; }
  bool GetExpressionRefresh() const { return (m_flags & kExpressionRefresh) != 0; }
  void SetExpressionRefresh(bool on);

  // ---- Ragdolls
  // Replaces the partition's task (the whole skeleton's for null) by a ragdoll made
  // from it: the source point, all-bodies flag, blast force, struck joint id and hit
  // impulse pass to the ragdoll (anim/Ragdoll.h). Sets ragdoll active. The observer
  // form enables the context and lets the observer hear the end; the reflex form lets
  // the reflex observer hear it. A partition without a context changes nothing more.
  void SetRagdoll(const CVector3& source, Observer* observer, bool allBodies, float blastForce, unsigned int hitJointId,
                  float hitImpulse, const Partition* partition);
  void SetRagdoll(const CVector3& source, ORVO::Reflex::IReflexObserver* observer, bool allBodies, float blastForce,
                  unsigned int hitJointId, float hitImpulse, const Partition* partition);
  // Ragdoll active turns into ragdoll ended; the ragdoll stays its partition's task.
  void StopRagdoll();
  bool IsRagdoll() const { return (m_flags & kRagdollActive) != 0; }
  bool IsRagdollEnded() const { return (m_flags & kRagdollEnded) != 0; }
  // The ragdoll this choreographer made, while it is still its partition's task.
  Ragdoll* GetRagdoll() const;

  // ---- Pose modifiers (anim/PoseModifiers.h): each Initialize registers one on the
  // skeleton given before; registered ones bend every evaluated pose until a ragdoll
  // starts.
  void InitializeAiming() { m_impl.InitializeAiming(m_skeleton); }
  void SetAimPosition(const CVector3& localPosition) { m_impl.Aim().SetTargetPositionLocalSpace(localPosition); }
  const CVector3& GetAimPosition() const { return m_impl.Aim().GetTarget(); }
  void SetAiming(bool on) { m_impl.Aim().SetEnabled(on); }
  bool IsAiming() const { return m_impl.Aim().IsEnabled(); }
  void InitializeHeadTracking() { m_impl.InitializeHeadTracking(m_skeleton); }
  void SetLookAtPosition(const CVector3& localPosition) {
    m_impl.HeadTracking().SetTargetPositionLocalSpace(localPosition);
  }
  const CVector3& GetLookAtPosition() const { return m_impl.HeadTracking().GetTarget(); }
  void SetHeadTracking(bool on) { m_impl.HeadTracking().SetEnabled(on); }
  bool IsHeadTracking() const { return m_impl.HeadTracking().IsEnabled(); }
  void InitializeRotationModifier() { m_impl.InitializeRotationModifier(m_skeleton); }
  void SetJointRotationModifierAxis(int axis) { m_impl.JointRotation().SetAxis(axis); }
  void SetJointRotationModifierAngle(float angle) { m_impl.JointRotation().SetAngle(angle); }
  // The jaw: its opening (0 closed to 1 open) is kept once the jaw modifier exists.
  void InitializeJawModifier() {
    m_impl.InitializeJawModifier(m_skeleton);
    m_jawModifier = true;
  }
  bool HasJawModifier() const { return m_jawModifier; }
  void SetJawValue(float jaw) {
    if (!m_jawModifier) return;
    m_jawValue = jaw;
    m_impl.SetJawValue(jaw);
  }
  float GetJawValue() const { return m_jawValue; }
  ChoreographerImpl& GetModifiers() { return m_impl; }

  CharacterState& GetCharacterState() { return m_characterState; }
  const CharacterState& GetCharacterState() const { return m_characterState; }

  // The current-choreographer stack's depth (tests).
  static int StackDepth();

 private:
  friend class ChoreographerScope;

  static int IndexOf(const Partition* partition) { return partition != nullptr ? partition->GetIndex() : 0; }
  // The anchor joint's index in the skeleton's pose; -1 without a skeleton or one.
  int AnchorJoint() const;
  Context* FindContext(int index);
  const Context* FindContext(int index) const;
  // The partition's context, made (enabled, weight 1 when the partition is null or
  // does not blend, else 0) when it has none; null when every slot is taken.
  Context* MakeContext(const Partition* partition);
  // Saves the output pose's records of the partition's joints (every joint for null)
  // into the blend scratch; then blends them back in at the weight.
  void SaveForBlend(const Partition* partition);
  void BlendWithSaved(const Partition* partition, float weight);
  void StartRagdoll(Context& context, const CVector3& source, bool allBodies, float blastForce,
                    unsigned int hitJointId, float hitImpulse);
  // Runs the context's task: its end restarts it, tells its observer and ends a
  // ragdoll.
  void EvaluateContext(Context& context, float step);
  // Whether the context, evaluated first, writes every joint of the output pose: the
  // whole skeleton's, enabled at full weight, with a task that writes every joint.
  bool CoversTheWholePose(const Context& context) const;

  uint32_t m_corePose = 0;
  ChoreographerClient* m_client;
  ORVO::Character::Opcode::Handler* m_opcodeHandler = nullptr;
  Mask m_scratchMask;
  uint8_t m_flags = kExpressionRefresh;
  Context m_contexts[kMaxContexts];
  int m_order[kMaxContexts] = {};  // slots of m_contexts in ascending index
  int m_numContexts = 0;
  TaskPointer m_currentTask;
  CharacterState m_characterState{this};
  ORVO::Character::Skeleton* m_skeleton = nullptr;
  Ragdoll* m_ragdoll = nullptr;  // the last ragdoll made, while a context holds it
  ORVO::Resource::Pointer<ORVO::Character::State> m_lastState;  // the last state asked for by path
  ChoreographerImpl m_impl;
  bool m_jawModifier = false;
  float m_jawValue = 0.0f;
  alignas(16) float m_blendScratch[ORVO::Character::kMaxPoseJoints * ORVO::Character::kPoseFloatsPerJoint];
};

// Makes a choreographer current for its lifetime. A stack already 32 deep refuses it
// (with a message): Entered() is then false and the guarded work must not run.
class ChoreographerScope {
 public:
  explicit ChoreographerScope(Choreographer* choreographer);
  ~ChoreographerScope();
  ChoreographerScope(const ChoreographerScope&) = delete;
  ChoreographerScope& operator=(const ChoreographerScope&) = delete;
  bool Entered() const { return m_entered; }

 private:
  bool m_entered;
};

// A value that fades from a start expression's to an end expression's over a time
// expression's seconds, following the start and end expressions while the
// choreographer's expression-refresh flag is set. The time expression is read once, at
// construction: the fade's length is fixed from then on.
class CrossFader {
 public:
  CrossFader(LuaScript* start, LuaScript* end, LuaScript* time, Choreographer& choreographer);
  float GetValue(float dt, Choreographer& choreographer);

 private:
  LuaScript* m_startScript;
  LuaScript* m_endScript;
  float m_start = 0.0f;
  float m_end = 0.0f;
  float m_rate = 1.0f;
  float m_remaining = 0.0f;
};

}  // namespace ORVO::Anim::Pose
