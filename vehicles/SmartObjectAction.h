#pragma once
// The text action statements of smart-object transitions: a keyword and up to 12
// arguments separated by spaces or commas ("SendMessages Open,DoorGroup"). An argument
// that starts with '@' names a field of the placed property of the instance's spawner,
// read when the statement runs (vehicles/SmartObjectArguments.h); any other is a
// literal. A definition parses its statements once, when its transition records are
// read (vehicles/SmartObjectStatement.h); ExecuteStatement parses and runs a text at
// once.
//
// The keywords: the object's own (DestroySelf, MarkAsDestroyed, AttachMMG, DetachMMG,
// ResetHitpoints, SendMessages, MessageOnTimer, and StartActionScript,
// StartEffectsPackage and StopEffectsPackage for the scripted sequence it plays), its
// place in the scene (ResetPosition, ResetPositionAndOrientation, ResetOrientation,
// AttachTo, DetachFromParent), its effects (StartParticles, StopParticles, StartSound,
// StopSound, CreateAnimLight, DestroyAnimLight, CreateExplosion, EmitMesh,
// EmitMeshesInVolume, FadeOut, FadeIn and the three MaterialAnimation_ keywords) and
// the first local player it carries (AttachPlayer, DetachPlayer); effects kept under a
// key live in vehicles/SmartObjectRegistry.h. Any other keyword is refused like an
// unknown one. Main thread only.

#include <cstddef>
#include <cstdint>

#include "vehicles/SmartObjectStatement.h"

namespace SmartObject {

class Instance;

class Action {
 public:
  static constexpr int kMaxArguments = kMaxStatementArguments;
  static constexpr size_t kStatementSize = kStatementBufferSize;
  // Argument slots after the last token are null.
  using Arguments = const char* const[kMaxArguments];
  using Execute = void (*)(Instance& instance, const Arguments& arguments);

  // Runs the statement on the instance: 0 when an action ran, -1 for an empty
  // statement, an unknown keyword or an argument count outside the action's range.
  static int ExecuteStatement(Instance& instance, const char* text);
  // The action of a keyword's CRC-32; null when no action has it.
  static const Action* Find(uint32_t keywordId);

  uint32_t keywordId;  // CRC-32 of the keyword
  int minArguments;
  int maxArguments;
  Execute execute;
};

}  // namespace SmartObject
