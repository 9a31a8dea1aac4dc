#pragma once
// Pose tasks: the units of animation evaluation. Each partition of a character's
// choreographer runs one root task a frame; the task writes a pose (anim/data/PoseBuffer.h)
// and may own further tasks (a sequence plays tasks one after another; blends,
// transitions and ragdolls start from others).
//
// Tasks never receive their character: while a choreographer evaluates or sets tasks
// up it is the current choreographer (Choreographer::Current), and a task asks it for
// the skeleton, the joint mask in effect (null: every joint), script values, the
// opcode handler, message and cycle-end notifications and the current core pose.
//
// Tasks are counted (ORVO::Resource::Pointer) and pooled: each class takes its objects
// from its own named pool (anim/PoolAllocator.h) and goes back to it when its last
// pointer lets go. Every Create and Clone returns a task held by one pointer.
// Evaluate holds a reference on the task while its EvalPose runs, so a task whose last
// outside pointer goes during its own evaluation (a sequence dropping a finished
// sub-task) is destroyed only once that evaluation returns. Main thread only.

#include <cstdint>

#include "core/CVector3.h"
#include "core/ResourcePointer.h"

namespace ORVO::Character {
class SkeletonData;
class State;
struct Opcode;
class Message;
}  // namespace ORVO::Character

namespace ORVO::Anim::Pose {

class Task;
using TaskPointer = ORVO::Resource::Pointer<Task>;

class Task : public ORVO::Resource::Counted {
 public:
  Task();
  // Takes a reference on a non-null state; the word travels with it.
  Task(ORVO::Character::State* state, uint32_t stateWord);
  // Copies the state (another reference), its word and the three core poses; the copy
  // starts uncounted.
  Task(const Task& other);
  Task& operator=(const Task&) = delete;
  // Drops the state reference.
  virtual ~Task();
  // Drops a reference; the last destroys the task.
  void Release() {
    if (DropReference()) delete this;
  }

  // A copy (an empty pointer for classes that cannot be copied).
  virtual TaskPointer Clone() = 0;
  virtual bool Busy() { return false; }
  // Holds a reference on the task while EvalPose runs with the same arguments.
  virtual void Evaluate(float dt, float* pose);
  // One step of dt seconds into the pose; a null pose advances time only.
  virtual void EvalPose(float, float*) {}
  // True when the next EvalPose into a pose writes every joint of the mask in effect
  // for a character of this skeleton data before it reads any, so that nothing that
  // lay in the pose before shows through. A task that cannot tell answers false.
  virtual bool WritesEveryJoint(const ORVO::Character::SkeletonData*) const { return false; }
  // The task sampled between two times (the locomotion planner): the pose, the root
  // translation and heading out (each optional).
  virtual void EvalSpecificPose(float, float, float*, CVector3*, float*) {}
  virtual void DoEvalSpecific(float, float, float*, CVector3*, float*) {}
  virtual float GetAnimDuration() { return 0.0f; }
  virtual CVector3 GetAnimTranslation() { return CVector3(0.0f, 0.0f, 0.0f); }
  virtual float GetTotalRootZAxisRotation() { return 0.0f; }
  // Prints one line a task (DumpPrefix first), nested tasks one level deeper.
  virtual void Dump(unsigned int indent) = 0;
  // Passes a message on to the current choreographer.
  virtual void HandleMessage();
  virtual void HandleOpcode(ORVO::Character::Opcode&) {}
  // The task is now in this core pose, and so is the current choreographer.
  virtual void HandlePose(uint32_t corePose);
  // Passes a cycle end on to the current choreographer.
  virtual void HandleCycleEnd();
  virtual bool IsNull() = 0;
  virtual ORVO::Character::Message* AsMessage() { return nullptr; }

  ORVO::Character::State* GetState() const;
  uint32_t GetStateWord() const { return m_stateWord; }
  uint32_t GetCorePose() const { return m_corePose; }
  void SetCorePose(uint32_t pose) { m_corePose = pose; }
  void SetInitialCorePose(uint32_t pose) { m_initialCorePose = pose; }
  void SetFinalCorePose(uint32_t pose) { m_finalCorePose = pose; }
  uint32_t GetInitialCorePose() const { return m_initialCorePose; }
  uint32_t GetFinalCorePose() const { return m_finalCorePose; }
  // "<!> " and four spaces per indent level, with no line end.
  static void DumpPrefix(unsigned int indent);

 private:
  ORVO::Character::State* m_state = nullptr;  // counted
  uint32_t m_stateWord = 0;
  uint32_t m_corePose = 0;
  uint32_t m_initialCorePose = 0;
  uint32_t m_finalCorePose = 0;
};

// The task that holds the still pose: it writes the still pose of the current
// choreographer's skeleton (the skeleton's restricting partition's joints, or every
// joint) and never ends; its owner replaces it.
class NullTask : public Task {
 public:
  static TaskPointer Create();
  void* operator new(std::size_t size) noexcept;
  void* operator new(std::size_t, void* place) noexcept { return place; }
  void operator delete(void* block) noexcept;

  TaskPointer Clone() override { return TaskPointer(); }
  void EvalPose(float dt, float* pose) override;
  bool WritesEveryJoint(const ORVO::Character::SkeletonData*) const override { return true; }
  void Dump(unsigned int) override {}
  bool IsNull() override { return true; }
};

}  // namespace ORVO::Anim::Pose
