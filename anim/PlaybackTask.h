#pragma once
// The playback task: one bound clip (anim/Animation.h) played for a number of cycles,
// or endlessly for a loop count of 0 or less. It extracts root motion: the root record
// of the pose it writes holds the movement and turn since the previous sample, not the
// clip's absolute root. While its time passes over the frames of its opcode records it
// hands each to the current choreographer's opcode handler; core-pose records (0xC811)
// give its initial and final core poses and a hold record (0xC813) freezes it.
//
// A task starts at its start time, loops the clip at each duration until its elapsed
// time reaches its total (loops x duration), then stays on the last frame and is no
// longer busy; a frame longer than 1/30 s ends it up to that much early. A held task
// never advances and is never busy. Pool "Pool (PlaybackTask)". Main thread only.

#include <cstdint>

#include "anim/Animation.h"
#include "anim/Task.h"
#include "core/CVector3.h"
#include "gfxlib/Transform.h"

namespace ORVO::Character {
struct Opcode;
class Skeleton;
}

namespace ORVO::Anim::Pose {

class PlaybackTask : public Task {
 public:
  static constexpr float kEndless = 1000000000.0f;

  // A task for the clip of that id bound to the current choreographer's skeleton; empty
  // when no choreographer is current, it has no skeleton, the banks hold no such clip
  // or there is no memory. The fourth value is kept, not read.
  static ORVO::Resource::Pointer<PlaybackTask> Create(uint32_t clipId, uint32_t loopCount, float startTime,
                                                       float fourth);
  void* operator new(std::size_t size) noexcept;
  void* operator new(std::size_t, void* place) noexcept { return place; }
  void operator delete(void* block) noexcept;

  // The opcode records (not owned: they stay in their image). Of the core-pose records
  // the earliest frame gives the initial core pose and the latest the final one (the
  // first in the list among equal frames; the u16 at offset 4 only); a hold record
  // sets the hold flag.
  void AssignOpcodes(uint32_t count, ORVO::Character::Opcode* records);

  TaskPointer Clone() override { return TaskPointer(); }
  bool Busy() override;
  void EvalPose(float dt, float* pose) override;
  // The clip writes every joint of the skeleton data it is bound to (a joint it has no
  // track for from its still pose); a clip whose bank went writes none.
  bool WritesEveryJoint(const ORVO::Character::SkeletonData* skeleton) const override {
    return skeleton != nullptr && m_clip && m_clip->GetSkeletonData() == skeleton;
  }
  void EvalSpecificPose(float from, float to, float* pose, CVector3* rootTranslation, float* rootHeading) override;
  void DoEvalSpecific(float from, float to, float* pose, CVector3* rootTranslation, float* rootHeading) override;
  float GetAnimDuration() override { return m_total; }
  CVector3 GetAnimTranslation() override;
  float GetTotalRootZAxisRotation() override;
  void Dump(unsigned int indent) override;
  void HandleOpcode(ORVO::Character::Opcode& opcode) override;
  bool IsNull() override { return false; }
  // The clip at local time t into the pose, with root motion.
  virtual void DoEval(float t, float* pose);

  float GetElapsed() const { return m_elapsed; }
  float GetLocalTime() const { return m_localTime; }
  float GetDuration() const { return m_duration; }
  uint32_t GetClipId() const { return m_clipId; }
  bool IsHeld() const { return m_hold; }

 private:
  PlaybackTask() = default;
  void HandleOpcodes();
  void HandleOpcodeInterval(float start, float end);
  // The smallest cycle k >= 1 that holds the time (time <= k x duration).
  uint32_t CycleOf(float time) const;
  void TakeSample(const CVector3& translation, const ZQGL::COORD4& rotation);

  ORVO::Character::AnimationPointer m_clip;
  ORVO::Character::Skeleton* m_skeleton = nullptr;
  float m_elapsed = 0.0f;
  float m_localTime = 0.0f;
  float m_total = 0.0f;
  float m_duration = 0.0f;
  float m_sampleTime = 0.0f;
  int32_t m_loopCount = 0;
  float m_fourth = 0.0f;
  uint32_t m_clipId = 0;
  CVector3 m_rootTranslationStart{0.0f, 0.0f, 0.0f};
  CVector3 m_rootTranslationEnd{0.0f, 0.0f, 0.0f};
  CVector3 m_sampleTranslation{0.0f, 0.0f, 0.0f};
  ZQGL::COORD4 m_rootRotationStart{0.0f, 0.0f, 0.0f, 1.0f};
  ZQGL::COORD4 m_rootRotationEnd{0.0f, 0.0f, 0.0f, 1.0f};
  ZQGL::COORD4 m_sampleRotation{0.0f, 0.0f, 0.0f, 1.0f};
  ZQGL::COORD4 m_inverseRotationStart{0.0f, 0.0f, 0.0f, 1.0f};
  ZQGL::COORD4 m_inverseSampleRotation{0.0f, 0.0f, 0.0f, 1.0f};
  ZQGL::COORD4 m_accumulatedRotation{0.0f, 0.0f, 0.0f, 1.0f};
  bool m_hold = false;
  uint32_t m_opcodeCount = 0;
  ORVO::Character::Opcode* m_opcodes = nullptr;
  float m_lastOpcodeTime = 0.0f;
};

// Quaternions (x, y, z, w) as the playback and ragdoll tasks combine them.
namespace Quaternion {
// q (x) p.
ZQGL::COORD4 Multiply(const ZQGL::COORD4& q, const ZQGL::COORD4& p);
// (-x, -y, -z, w) over the squared length; the identity for a zero quaternion.
ZQGL::COORD4 Inverse(const ZQGL::COORD4& q);
// v turned by q.
CVector3 Rotate(const CVector3& v, const ZQGL::COORD4& q);
}  // namespace Quaternion

}  // namespace ORVO::Anim::Pose
