#pragma once
// Operations: the records of an animation-graph state file's operation trees that
// build a pose task each time their substate's task is asked for (restored from the
// state file's image, core/Serialize.h). Every operation class's dispatch table adds
// CreateOperator (the task it builds), AnimationExists (whether every clip it would
// play exists) and GetDefaultPose to the restorable operations. The leaf that plays a
// clip is anim/AnimationOperation.h; the others are anim/Operators.h.

#include <cstdint>

#include "anim/Task.h"
#include "core/Serialize.h"

namespace ORVO::Character {

struct Operation;

struct OperationTable {
  Serialize::SerializableTable base;
  ORVO::Anim::Pose::TaskPointer (*CreateOperator)(Operation*);
  bool (*AnimationExists)(const Operation*);
  uint32_t (*GetDefaultPose)(const Operation*);
};

struct Operation {
  using Table = OperationTable;
  static constexpr char kClassName[] = "ORVO::Character::Operation";
  Serialize::Serializable base;

  void Serialize(::Serialize::In&) {}
  const OperationTable* GetTable() const { return Serialize::DispatchTable(*this); }
  ORVO::Anim::Pose::TaskPointer CreateOperator() { return GetTable()->CreateOperator(this); }
  bool AnimationExists() const { return GetTable()->AnimationExists(this); }
  uint32_t GetDefaultPose() const { return GetTable()->GetDefaultPose(this); }
};

// The dispatch table of an operation class T.
template <typename T>
constexpr OperationTable MakeOperationTable() {
  return OperationTable{
      Serialize::MakeTable<T>(),
      [](Operation* operation) { return reinterpret_cast<T*>(operation)->CreateOperator(); },
      [](const Operation* operation) { return reinterpret_cast<const T*>(operation)->AnimationExists(); },
      [](const Operation* operation) { return reinterpret_cast<const T*>(operation)->GetDefaultPose(); }};
}

}  // namespace ORVO::Character
