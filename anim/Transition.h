#pragma once
// Transitions: what the choreographer puts in place of a partition's task when it
// replaces it with a blend time, so the pose does not jump. The old task is frozen at
// once (a static pose taken from it, anim/StaticPose.h); only the new task keeps
// running. Over the transition's time the previous side's weight falls from 1 to 0,
// taken at the middle of each frame's interval; once the time is over (less than
// 1 ms left) the frozen sides are dropped and the new task's pose passes through.
//
// CrossFadeTransition fades from the frozen pose to the running new task.
// MotionPreservingTransition also freezes the new task's first pose: it fades the
// frozen old pose to that frozen start, then adds on top whatever the new task has
// moved since its start, so the new motion shows from the first frame.
//
// Messages, core-pose changes and cycle ends raised while a frozen side is evaluated
// do not reach the choreographer; the new task's do. Busy while the new task is or
// time remains. Evaluated without a pose, a transition advances the new task only.
// Pool "Pool (Transition)". Main thread only.

#include <cstdint>

#include "anim/Task.h"

namespace ORVO::Anim::Pose {

class Transition : public Task {
 public:
  // Which side is being evaluated.
  enum Phase : int32_t { kIdle = 0, kPrevious = 1, kStartOfNext = 2, kNext = 3 };

  // A cross-fade over the duration (>= 0), or a motion-preserving transition over its
  // absolute value (< 0); empty without memory.
  static TaskPointer Create(TaskPointer previous, TaskPointer next, float duration);
  void* operator new(std::size_t size) noexcept;
  void* operator new(std::size_t, void* place) noexcept { return place; }
  void operator delete(void* block) noexcept;

  bool Busy() override;
  void EvalPose(float dt, float* pose) override;
  bool WritesEveryJoint(const ORVO::Character::SkeletonData* skeleton) const override;
  void Dump(unsigned int indent) override;
  void HandleMessage() override;
  void HandleOpcode(ORVO::Character::Opcode&) override {}
  void HandlePose(uint32_t corePose) override;
  void HandleCycleEnd() override;
  bool IsNull() override { return false; }
  // Blends with the previous side's weight w.
  virtual void PerformBlend(float w, float dt, float* pose) = 0;

  float GetRemaining() const { return m_remaining; }
  float GetTotal() const { return m_total; }
  bool HoldsFrozenSides() const { return static_cast<bool>(m_previous); }

 protected:
  Transition(const TaskPointer& previous, const TaskPointer& next, float total, bool preserveMotion);
  Transition(const Transition& other);
  // Runs the side with dt into the pose with the phase set around it.
  void EvaluateSide(const TaskPointer& side, Phase phase, float dt, float* pose);

  TaskPointer m_previous;     // static pose of the previous task
  TaskPointer m_startOfNext;  // static pose of the next task's start (motion preserving)
  TaskPointer m_next;
  float m_remaining = 0.0f;
  float m_total = 0.0f;
  Phase m_phase = kIdle;
};

class CrossFadeTransition : public Transition {
 public:
  CrossFadeTransition(const TaskPointer& previous, const TaskPointer& next, float total)
      : Transition(previous, next, total, false) {}
  TaskPointer Clone() override;
  void PerformBlend(float w, float dt, float* pose) override;
};

class MotionPreservingTransition : public Transition {
 public:
  MotionPreservingTransition(const TaskPointer& previous, const TaskPointer& next, float total)
      : Transition(previous, next, total, true) {}
  TaskPointer Clone() override;
  void PerformBlend(float w, float dt, float* pose) override;
};

}  // namespace ORVO::Anim::Pose
