#pragma once
// Helpers the blend tasks share: advancing the sub-tasks a blend does not show, the
// still pose of the current character, and the sub-task list's clone and dump.

#include "anim/Task.h"

namespace ORVO::Anim::Pose {

// Evaluates the task with dt and no pose (time only); nothing for an empty pointer.
inline void Advance(const TaskPointer& task, float dt) {
  if (task) task->Evaluate(dt, nullptr);
}
// Evaluates the task with dt into the pose. Without a task (its clip is in no loaded
// bank) the pose is the current character's still pose: a blend never reads a pose
// that nothing wrote.
void EvaluateInto(const TaskPointer& task, float dt, float* pose);
// Whether EvaluateInto writes every joint of the pose: an empty pointer's still pose
// does, a task answers for itself.
inline bool EvaluatesEveryJoint(const TaskPointer& task, const ORVO::Character::SkeletonData* skeleton) {
  return !task || task->WritesEveryJoint(skeleton);
}
// The same for every one of a blend's entries (each with its `task`).
template <typename Entry>
bool EvaluatesEveryJoint(const Entry* entries, int count, const ORVO::Character::SkeletonData* skeleton) {
  for (int i = 0; i < count; ++i) {
    if (!EvaluatesEveryJoint(entries[i].task, skeleton)) return false;
  }
  return true;
}
// The current choreographer's skeleton is put into its still pose.
void SetCurrentStillPose();
// A clone of the task (empty for empty).
inline TaskPointer CloneOf(const TaskPointer& task) { return task ? task->Clone() : TaskPointer(); }
// Dumps the task one level deeper, when present.
inline void DumpSubTask(const TaskPointer& task, unsigned int indent) {
  if (task) task->Dump(indent + 1);
}

}  // namespace ORVO::Anim::Pose
