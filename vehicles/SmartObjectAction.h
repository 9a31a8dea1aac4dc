#pragma once
// The text action statements of smart-object transitions: a keyword and up to 12
// arguments separated by spaces or commas ("SendMessages Open,DoorGroup"). An argument
// that starts with '@' names a field of the placed property of the instance's spawner;
// any other is a literal (numbers as decimal text, names as their CRC-32). The
// statements that reach no other subsystem's objects run here: DestroySelf,
// MarkAsDestroyed, AttachMMG and DetachMMG (accepted, nothing to do), ResetHitpoints,
// ResetPosition, ResetPositionAndOrientation, ResetOrientation, SendMessages and
// MessageOnTimer; CreateExplosion sets off a blast at the object, EmitMesh and
// EmitMeshesInVolume throw debris out of it (vehicles/SmartObjectEmission.h),
// CreateAnimLight and DestroyAnimLight start and stop a light kept under a key
// (vehicles/SmartObjectRegistry.h); any other
// keyword is refused like an unknown one. Main thread only.

#include <cstddef>
#include <cstdint>

namespace SmartObject {

class Instance;

class Action {
 public:
  static constexpr int kMaxArguments = 12;
  // The statement buffer: at most its size - 1 characters of a statement are read.
  static constexpr size_t kStatementSize = 512;
  // Argument slots after the last token are null.
  using Arguments = const char* const[kMaxArguments];
  using Execute = void (*)(Instance& instance, const Arguments& arguments);

  // Runs the statement on the instance: 0 when an action ran, -1 for an empty
  // statement, an unknown keyword or an argument count outside the action's range.
  static int ExecuteStatement(Instance& instance, const char* text);

  uint32_t keywordId;  // CRC-32 of the keyword
  int minArguments;
  int maxArguments;
  Execute execute;
};

}  // namespace SmartObject
