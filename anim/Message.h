#pragma once
// The message task: tells the game that a point of an animation sequence has been
// reached. At its first evaluation it raises its message, once, through the current
// choreographer, which calls the message callback of the partition being evaluated;
// then it keeps showing its predecessor's last pose (the task before it in its
// sequence, evaluated with a time step of 0) and never finishes, so the partition
// holds that pose until a new task is asked for. Pool "Pool (Message)". Main thread
// only.

#include "anim/Task.h"

namespace ORVO::Character {

class Message : public ORVO::Anim::Pose::Task {
 public:
  // A message task with no state; empty without memory.
  static ORVO::Resource::Pointer<Message> Create();
  void* operator new(std::size_t size) noexcept;
  void* operator new(std::size_t, void* place) noexcept { return place; }
  void operator delete(void* block) noexcept;

  void Assign(const ORVO::Anim::Pose::TaskPointer& predecessor) { m_predecessor = predecessor; }
  const ORVO::Anim::Pose::TaskPointer& GetPredecessor() const { return m_predecessor; }
  bool HasFired() const { return m_fired; }

  // A copy with the fired flag and a clone of the predecessor.
  ORVO::Anim::Pose::TaskPointer Clone() override;
  bool Busy() override { return true; }
  void EvalPose(float dt, float* pose) override;
  bool WritesEveryJoint(const ORVO::Character::SkeletonData* skeleton) const override;
  void Dump(unsigned int indent) override;
  // Raises the message the first time only.
  void HandleMessage() override;
  bool IsNull() override { return false; }
  Message* AsMessage() override { return this; }

 private:
  Message() = default;
  Message(const Message& other);

  bool m_fired = false;
  ORVO::Anim::Pose::TaskPointer m_predecessor;
};

}  // namespace ORVO::Character
