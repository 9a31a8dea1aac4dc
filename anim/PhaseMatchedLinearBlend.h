#pragma once
// The phase-matched linear blend: up to 10 cycles (walk, run, ...) placed on a line by
// the blend value at which each plays at its own speed (ascending). Each frame the
// value expression gives x; the two cycles around x are mixed by where x lies between
// their values, and every cycle advances at one common rate of cycles per second, so
// all stay in step. Below the first value the first cycle plays alone at the speed x
// asks (x / its value), above the last the last one likewise. Busy as the linear
// blend. Pool "Pool (PhaseMatchedLinearBlend)". Main thread only.

#include <cstdint>

#include "anim/Task.h"

struct LuaScript;

namespace ORVO::Anim::Pose {

class PhaseMatchedLinearBlend : public Task {
 public:
  static constexpr int kMaxSubTasks = 10;
  struct SubTaskInfo {
    float value = 0.0f;
    float cycleLength = 0.0f;         // seconds
    float inverseCycleLength = 0.0f;  // 1 / cycle length
    TaskPointer task;
  };

  // Count entries (at most 10; more are cut); empty without memory.
  static ORVO::Resource::Pointer<PhaseMatchedLinearBlend> Create(LuaScript& value, int count,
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
  PhaseMatchedLinearBlend(LuaScript& value, int count, const SubTaskInfo* entries);
  PhaseMatchedLinearBlend(const PhaseMatchedLinearBlend& other);
  // The step of entry i at the rate (cycles per second).
  float StepOf(int i, float dt, float rate) const { return dt * rate * m_entries[i].cycleLength; }
  // The rate at which entry i alone plays for x: x / its value cycles of its own a
  // second (its own rate at a value of 0).
  float RateAlone(int i, float x) const;

  LuaScript* m_value;
  int m_low = -1;
  int m_high = -1;
  int m_count = 0;
  SubTaskInfo m_entries[kMaxSubTasks];
};

}  // namespace ORVO::Anim::Pose
