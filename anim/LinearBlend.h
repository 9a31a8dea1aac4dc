#pragma once
// The linear blend task: up to 10 sub-tasks placed on a line by ranges [lower, upper]
// (ascending along the line). Each frame a cross-fader (anim/Choreographer.h) gives
// the blend value x: the first range whose upper bound x does not pass is used; when
// x lies inside it (or it is the first) its sub-task plays alone, else x lies in the
// gap after the range before, and the two sub-tasks are mixed by the weight measured
// from the lower bound of the range before to the lower bound of this one. Every other
// sub-task advances without a pose. Above every range nothing is written and the
// skeleton shows its still pose. Busy until its first evaluation (or while it chose
// none), then while every sub-task is. Pool "Pool (LinearBlend)". Main thread only.

#include <cstdint>

#include "anim/Choreographer.h"
#include "anim/Task.h"

struct LuaScript;

namespace ORVO::Anim::Pose {

class LinearBlend : public Task {
 public:
  static constexpr int kMaxSubTasks = 10;
  struct SubTaskInfo {
    float lower = 0.0f;
    float upper = 0.0f;
    TaskPointer task;
  };

  // The blend over count entries (at most 10; more are cut), with the cross-fader of
  // the start, target and time expressions evaluated under the current choreographer;
  // empty without a current choreographer or memory.
  static ORVO::Resource::Pointer<LinearBlend> Create(LuaScript& start, LuaScript& target, LuaScript& time, int count,
                                                      const SubTaskInfo* entries);
  void* operator new(std::size_t size) noexcept;
  void* operator new(std::size_t, void* place) noexcept { return place; }
  void operator delete(void* block) noexcept;

  TaskPointer Clone() override;
  bool Busy() override;
  void EvalPose(float dt, float* pose) override;
  bool WritesEveryJoint(const ORVO::Character::SkeletonData* skeleton) const override;
  void Dump(unsigned int indent) override;
  bool IsNull() override { return false; }

  int GetLowIndex() const { return m_low; }
  int GetHighIndex() const { return m_high; }

 private:
  LinearBlend(const CrossFader& fader, int count, const SubTaskInfo* entries);
  LinearBlend(const LinearBlend& other);
  void PerformBlend(float w, float dt, float* pose);

  CrossFader m_fader;
  int m_low = -1;
  int m_high = -1;
  int m_count = 0;
  SubTaskInfo m_entries[kMaxSubTasks];
};

}  // namespace ORVO::Anim::Pose
