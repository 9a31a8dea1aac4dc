#pragma once
// Bound clips: a clip's data (anim/data/AnimationData.h) bound to one skeleton's data, each
// skeleton joint mapped to the clip's channels for it, or to the skeleton's still-pose
// channels where the clip leaves the joint out. Bound clips are shared (one per clip
// data and skeleton data, found on a process-wide list of live clips), counted
// (ORVO::Resource::Pointer) and taken from "Pool (Animation)". The playback task
// evaluates them into poses. A bound clip refers to clip data and skeleton data that
// outlive it (the level's images). Main thread only.

#include <cstdint>

#include "anim/data/Evaluator.h"
#include "anim/data/SkeletonData.h"
#include "core/CVector3.h"
#include "core/ResourcePointer.h"
#include "gfxlib/Transform.h"

namespace ORVO::Anim::Pose {
class Mask;
}

namespace ORVO::Character {

struct AnimationBank;
struct AnimationData;

class Animation : public ORVO::Resource::Counted {
 public:
  // Clip frames a second: the time of an opcode's frame (MAX_PLAYBACK_RATE).
  static float ms_fPlaybackRate;

  // The bound clip of the pair, shared or new; empty without memory.
  static ORVO::Resource::Pointer<Animation> Alloc(const AnimationData* clip, const SkeletonData* skeleton);
  // The clip of an id: in the bank given, else in the level's resident bank, else in
  // the streamed banks; empty when none holds it.
  static ORVO::Resource::Pointer<Animation> Alloc(uint32_t id, const AnimationBank* bank, const SkeletonData* skeleton);
  // Whether Alloc would find clip data for the id; it never waits.
  static bool Exists(uint32_t id, const AnimationBank* bank, const SkeletonData* skeleton);
  // The clip data of an id by the same search.
  static const AnimationData* Find(uint32_t id, const AnimationBank* bank, bool wait);
  // Level end: the resident bank goes, and so do the images every bound clip reads.
  // A bound clip still held then (by a task that outlived its character) is taken off
  // the live list, with a message, and poses nothing from then on: EvalSQT writes no
  // joint and the root comes back unmoved.
  static void Shutdown();
  // A streamed bank's release: every live clip whose data lies in the `bytes` bytes at
  // `image` poses the skeleton's still pose from then on (its duration stays, so the
  // task playing it runs its course) and is never shared again: the next bank is
  // restored over the same bytes.
  static void ForgetClipsIn(const void* image, uint32_t bytes);

  void* operator new(std::size_t size) noexcept;
  void* operator new(std::size_t, void* place) noexcept { return place; }
  void operator delete(void* block) noexcept;
  virtual ~Animation();
  void Release() {
    if (DropReference()) delete this;
  }
  Animation(const Animation&) = delete;
  Animation& operator=(const Animation&) = delete;

  float GetDuration() const { return m_duration; }
  const AnimationData* GetData() const { return m_data; }
  const SkeletonData* GetSkeletonData() const { return m_skeleton; }

  // The clip's pose at time t (clamped to the duration from above) into the mask's
  // joints (every joint for null): scale 1, rotation, translation.
  void EvalSQT(float t, float* pose, const ORVO::Anim::Pose::Mask* mask) const;
  // The same for joint 0 only.
  void EvalRootSQT(float t, float* pose) const;
  // Joint 0's translation and rotation (x, y, z, w) at time t, or as a pose holds them.
  void GetRootTransform(float* pose, float t, CVector3& position, ZQGL::COORD4& rotation) const;
  static void GetRootTransform(const float* pose, CVector3& position, ZQGL::COORD4& rotation);
  static void SetRootTransform(float* pose, const CVector3& position, const ZQGL::COORD4& rotation);

  // The live bound clips (newest first); for tests.
  static int LiveCount();

 private:
  Animation(const AnimationData* clip, const SkeletonData* skeleton);
  void Timestamp(float t, EvaluatorTimestamp& ts) const;

  const AnimationData* m_data;
  const SkeletonData* m_skeleton;
  uint32_t m_numJoints;
  const Evaluator* m_rotation[SkeletonData::kMaxJoints] = {};
  const Evaluator* m_translation[SkeletonData::kMaxJoints] = {};
  float m_duration;
  Animation* m_previous = nullptr;
  Animation* m_next = nullptr;
};

using AnimationPointer = ORVO::Resource::Pointer<Animation>;

}  // namespace ORVO::Character
