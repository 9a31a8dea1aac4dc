#pragma once
// The static pose task: one pose shown for ever. Made from another task, it captures
// that task's pose at its first evaluation (running the task's own EvalPose once with
// a time step of 0) and lets the task go; made from a skeleton and a pose, it holds a
// copy of the skeleton's joint records. It copies its pose into the joints of the
// joint mask in effect (every joint of the current character's skeleton without one).
// Always busy; its owner drops it.
//
// Buffers: 20 of 3840 bytes held by the program, then 16-byte-aligned blocks of the
// tagged allocator ("StaticPose SQT buffer."); a static pose whose buffer cannot be had
// is not made. Pool "Pool (StaticPose)". Main thread only.

#include <cstdint>

#include "anim/Task.h"

namespace ORVO::Character {

class Skeleton;

class StaticPose : public ORVO::Anim::Pose::Task {
 public:
  static constexpr int kStaticBuffers = 20;

  // From a task, captured at the first evaluation; the base takes the task's state.
  static ORVO::Resource::Pointer<StaticPose> Create(ORVO::Anim::Pose::TaskPointer& source);
  // From the first (skeleton joint count) records of a pose.
  static ORVO::Resource::Pointer<StaticPose> Create(Skeleton* skeleton, float* pose);
  void* operator new(std::size_t size) noexcept;
  void* operator new(std::size_t, void* place) noexcept { return place; }
  void operator delete(void* block) noexcept;
  ~StaticPose() override;

  ORVO::Anim::Pose::TaskPointer Clone() override { return ORVO::Anim::Pose::TaskPointer(this); }
  bool Busy() override { return true; }
  void EvalPose(float dt, float* pose) override;
  // It copies its whole buffer over the joints in effect.
  bool WritesEveryJoint(const SkeletonData*) const override { return true; }
  void DoEvalSpecific(float from, float to, float* pose, CVector3* rootTranslation, float* rootHeading) override;
  void Dump(unsigned int indent) override;
  void HandleMessage() override {}
  void HandleOpcode(Opcode&) override {}
  void HandlePose(uint32_t) override {}
  void HandleCycleEnd() override {}
  bool IsNull() override { return false; }
  virtual void HandleRotation(float) {}
  virtual void HandleAnimDuration(float) {}

  bool HasSource() const { return static_cast<bool>(m_source); }
  bool UsesHeapBuffer() const;
  // Static buffers in use (tests).
  static int StaticBuffersInUse();

 private:
  explicit StaticPose(ORVO::Anim::Pose::TaskPointer& source);
  StaticPose() = default;
  // A buffer: a free static one, else the heap's; false without one.
  bool TakeBuffer();
  void CopyPose(const float* from, float* to) const;

  ORVO::Anim::Pose::TaskPointer m_source;
  float* m_buffer = nullptr;
};

}  // namespace ORVO::Character
