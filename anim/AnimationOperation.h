#pragma once
// AnimationOperation, the leaf that plays one clip (offsets from the record's start):
//   0  class   4  i32 minimum loop count   8  i32 maximum loop count   12 not read
//   16 u32 clip id   20 u16 opcode count n   22 n opcode records of 12 bytes
//   (anim/Opcode.h); SizeOf 24 + 12 x max(2, n).
// CreateOperator draws the loop count from min + rand mod (max - min + 1) (a maximum
// below the minimum counts as the minimum) and makes a playback task for the clip
// with start time 0 and fourth value 1.0, its opcodes the record's.

#include <cstdint>

#include "anim/Opcode.h"
#include "anim/Operation.h"
#include "anim/Task.h"
#include "core/BigEndian.h"
#include "core/Serialize.h"

namespace ORVO::Character {

struct AnimationOperation {
  Operation base;
  kestrel::be_i32 minimumLoops;
  kestrel::be_i32 maximumLoops;
  kestrel::be_u32 unused;
  kestrel::be_u32 clipId;
  kestrel::be_u16 n;

  static constexpr char kClassName[] = "ORVO::Character::AnimationOperation";
  static const OperationTable kTable;
  void Serialize(::Serialize::In&) {}
  static constexpr uint32_t Bytes(uint32_t opcodes) { return 24 + 12 * (opcodes > 2 ? opcodes : 2); }
  uint32_t SizeOf() const { return Bytes(n); }
  Opcode* Opcodes() { return reinterpret_cast<Opcode*>(this + 1); }
  ORVO::Anim::Pose::TaskPointer CreateOperator();
  bool AnimationExists() const;
  uint32_t GetDefaultPose() const { return 0; }
};
static_assert(sizeof(AnimationOperation) == 22);

}  // namespace ORVO::Character
