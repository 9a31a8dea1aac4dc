/*
 * Turns a one-clip record into a playback task with a randomly drawn loop count, and tells whether
 * the record's clip can be found for the current choreographer's skeleton.
 */
#include "anim/StateFileRecords.h"

#include "anim/Animation.h"
#include "anim/Choreographer.h"
#include "anim/PlaybackTask.h"
#include "core/MathRandom.h"

namespace ORVO::Character {

constinit const OperationTable AnimationOperation::kTable = MakeOperationTable<AnimationOperation>();

ORVO::Anim::Pose::TaskPointer AnimationOperation::CreateOperator() {
  const int64_t low = static_cast<int32_t>(minimumLoops);
  const int64_t high = static_cast<int32_t>(maximumLoops) > low ? static_cast<int32_t>(maximumLoops) : low;
  // In 64 bits high - low + 1 cannot overflow; for 2 and 4 the modulus is 3, so a random step of 7
  // gives 3 loops.
  const int64_t loops = low + kestrel::core::RandomStep() % (high - low + 1);
  auto task = ORVO::Anim::Pose::PlaybackTask::Create(clipId, static_cast<uint32_t>(loops), 0.0f, 1.0f);
  if (task) task->AssignOpcodes(n, Opcodes());
  return task;
}

bool AnimationOperation::AnimationExists() const {
  const ORVO::Anim::Pose::Choreographer* choreographer = ORVO::Anim::Pose::Choreographer::Current();
  const Skeleton* skeleton = choreographer != nullptr ? choreographer->GetSkeleton() : nullptr;
  return Animation::Exists(clipId, nullptr, skeleton != nullptr ? skeleton->GetData() : nullptr);
}

}  // namespace ORVO::Character
