#include "anim/AnimationOperation.h"

#include "anim/Animation.h"
#include "anim/Choreographer.h"
#include "anim/PlaybackTask.h"
#include "core/IRegisterSerializable.h"
#include "core/MathRandom.h"

namespace ORVO::Character {

namespace {

template <typename T>
constexpr OperationTable MakeOperationTable() {
  return OperationTable{
      Serialize::MakeTable<T>(),
      [](Operation* operation) { return reinterpret_cast<T*>(operation)->CreateOperator(); },
      [](const Operation* operation) { return reinterpret_cast<const T*>(operation)->AnimationExists(); },
      [](const Operation* operation) { return reinterpret_cast<const T*>(operation)->GetDefaultPose(); }};
}

}  // namespace

constinit const OperationTable AnimationOperation::kTable = MakeOperationTable<AnimationOperation>();

namespace {
Serialize::RegisterSerializable s_animationOperation{Serialize::TableFor<AnimationOperation>()};
}  // namespace

ORVO::Anim::Pose::TaskPointer AnimationOperation::CreateOperator() {
  const int64_t low = static_cast<int32_t>(minimumLoops);
  const int64_t high = static_cast<int32_t>(maximumLoops) > low ? static_cast<int32_t>(maximumLoops) : low;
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
