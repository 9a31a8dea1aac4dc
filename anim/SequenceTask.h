#pragma once
// The sequence task: up to 32 sub-tasks played one after another. The head (slot 0)
// is evaluated each frame; once it is no longer busy and another follows, it is
// dropped and the next starts on the next frame (the rest of the frame is not passed
// on). The last sub-task is kept after it finishes, so a finished sequence keeps
// showing its last pose. Pool "Pool (SequenceTask)". Main thread only.

#include <cstdint>

#include "anim/Task.h"

namespace ORVO::Anim::Pose {

class SequenceTask : public Task {
 public:
  static constexpr uint32_t kMaxTasks = 32;

  // An empty sequence; empty without memory.
  static ORVO::Resource::Pointer<SequenceTask> Create();
  void* operator new(std::size_t size) noexcept;
  void* operator new(std::size_t, void* place) noexcept { return place; }
  void operator delete(void* block) noexcept;

  // Appends a sub-task: the first gives the sequence its core pose and initial core
  // pose, every one its final core pose. False (with a message) when the sequence
  // holds 32 already.
  bool AddTask(const TaskPointer& task);
  // Replaces the head; with at most one sub-task it also becomes the last head.
  void Promote(TaskPointer& task);

  // A copy whose sub-tasks are their own clones (an empty slot where a sub-task cannot
  // be copied).
  TaskPointer Clone() override;
  bool Busy() override;
  void EvalPose(float dt, float* pose) override;
  bool WritesEveryJoint(const ORVO::Character::SkeletonData* skeleton) const override;
  void EvalSpecificPose(float from, float to, float* pose, CVector3* rootTranslation, float* rootHeading) override;
  void DoEvalSpecific(float from, float to, float* pose, CVector3* rootTranslation, float* rootHeading) override;
  float GetAnimDuration() override;
  CVector3 GetAnimTranslation() override;
  float GetTotalRootZAxisRotation() override;
  void Dump(unsigned int indent) override;
  bool IsNull() override { return false; }

  uint32_t GetCount() const { return m_count; }
  Task* GetTask(uint32_t slot) const { return slot < m_count ? m_tasks[slot].Get() : nullptr; }

 private:
  SequenceTask() = default;
  SequenceTask(const SequenceTask& other);
  // The head, else the last head (none when the sequence is empty).
  Task* Front() const;

  TaskPointer m_tasks[kMaxTasks];
  uint32_t m_count = 0;
  TaskPointer m_lastHead;
};

}  // namespace ORVO::Anim::Pose
