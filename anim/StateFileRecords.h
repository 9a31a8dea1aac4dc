#pragma once
// The records of an animation-graph state file's image (anim/State.h loads them): one
// home for the layouts its reader restores and its writer in tools/ fills through
// offsetof. Every record is big-endian with offsets from its own start; the image is
// restored in place (core/Serialize.h).
//
// The state record and its substates:
//   state record at 0, 0x30 + 4n bytes:
//     0 reference count, 4 type word, 8 reserved, 12 bank, 16 substate index,
//     20 image (the five cleared by the load), 24 embedded bank (offset), 28 bank
//     size (0: none), 32 transition list (offset, 0: none), 36 reserved, 40 n,
//     44 reserved, 48 n substate record offsets
//   embedded bank: a clip-bank image, 16-byte aligned, its region rounded to 16;
//   transition list: u32 k, k offsets of 16-byte records {from, to, substate id,
//     reserved};
//   substate record, 16 bytes: 0 reserved, 4 operation tree root, 8 name (offset),
//     12 name length.
//
// Operations: the records of the operation trees that build a pose task each time
// their substate's task is asked for. Every operation class's dispatch table adds
// CreateOperator (the task it builds), AnimationExists (whether every clip it would
// play exists) and GetDefaultPose to the restorable operations.
//
// AnimationOperation, the leaf that plays one clip:
//   0  class   4  i32 minimum loop count   8  i32 maximum loop count   12 not read
//   16 u32 clip id   20 u16 opcode count n   22 n opcode records of 12 bytes
//   (anim/Opcode.h); SizeOf 24 + 12 x max(2, n).
// CreateOperator draws the loop count from min + rand mod (max - min + 1) (a maximum
// below the minimum counts as the minimum) and makes a playback task for the clip
// with start time 0 and fourth value 1.0, its opcodes the record's.
//
// The inner records: the compound operation that combines the tasks its operands
// build through an operator, the message leaf, the operators and the operands. Every
// field is a big-endian 32-bit word unless stated; scripts are 20-byte LuaScript
// records.
//
//   MessageOperation          0 class                         (4 bytes)
//   CompoundOperation         0 class  4 n  8 operator  12 n operand offsets
//   SequenceOperator          0 class: one operand's task, else a sequence of them
//   RandomOperator            0 class: a weighted random operand
//   SelectionOperator         0 class  4 script: operand (value truncated) - 1
//   MatrixBlendOperator       0 class  4 x script  24 y script  44 k  48 k triangles
//                             of three i32 operand indices
//   LinearBlendOperator       0 class  4 script  24 n  28 n pairs of f32 (no task)
//   LinearBlendExOperator     0 class  4 start  24 end  44 fade-time scripts  64 n
//                             68 n ranges {f32 lower, f32 upper}
//   PhaseMatchedLinearBlendOperator  0 class  4 value script  24 n  28 n entries
//                             {f32 value, f32 cycle length}
//   SimpleOperand             0 class  4 operation
//   WeightedOperand           0 class  4 operation  8 u32 weight
//   MatrixBlendOperand        0 class  4 operation  8 f32 x  12 f32 y
//
// Restoring an operator clears each script's source text and reference and restores
// its chunk (its size rounded up to 4). Counts are checked against what the records
// and the tasks hold: a compound of more than 32 operands is refused; a blend gets at
// most its capacity (10 linear, 25 matrix) of the operands and entries both have, and
// a triangle naming a missing operand is never used. A random choice among operands
// that are not weighted counts them with weight 0; an operator without operands
// builds no task.
//
// One script expression, as the operators hold it: a 20-byte LuaScript record:
//   0  source text (cleared when its operator is restored; never read)
//   4  source length (never read)
//   8  chunk: the expression's text (or a precompiled chunk, first byte 0x1B, which
//      the script host refuses)
//   12 chunk size in bytes (its region in the image is rounded up to 4)
//   16 reference: 0 in the file; the script host's handle of the compiled expression
//      once it has been evaluated (anim/LUA.h), kept while the file stays loaded.

#include <cstdint>

#include "anim/Opcode.h"
#include "anim/Task.h"
#include "core/BigEndian.h"
#include "core/Serialize.h"
#include "platform/arena/ConsoleAddress.h"

struct LuaScript {
  kestrel::be_u32 sourceText;
  kestrel::be_u32 sourceLength;
  kestrel::ConsolePtr<const char> chunk;
  kestrel::be_u32 chunkSize;
  kestrel::be_u32 reference;
};
static_assert(sizeof(LuaScript) == 20 && alignof(LuaScript) == 1);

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

struct Operand;
struct Operator;

struct OperatorTable {
  Serialize::SerializableTable base;
  ORVO::Anim::Pose::TaskPointer (*CreateOperator)(Operator*, int, kestrel::ConsolePtr<Operand>*);
  bool (*AnimationExists)(const Operator*, int, const kestrel::ConsolePtr<Operand>*);
};

struct Operator {
  using Table = OperatorTable;
  static constexpr char kClassName[] = "ORVO::Character::Operation::Operator";
  Serialize::Serializable base;
  void Serialize(::Serialize::In&) {}
  ORVO::Anim::Pose::TaskPointer CreateOperator(int n, kestrel::ConsolePtr<Operand>* operands) {
    return Serialize::DispatchTable(*this)->CreateOperator(this, n, operands);
  }
  bool AnimationExists(int n, const kestrel::ConsolePtr<Operand>* operands) const {
    return Serialize::DispatchTable(*this)->AnimationExists(this, n, operands);
  }
};

struct Operand {
  static constexpr char kClassName[] = "ORVO::Character::Operation::Operand";
  Serialize::Serializable base;
  kestrel::ConsolePtr<Operation> operation;
  void Serialize(::Serialize::In& in);
  // The task the operand's operation builds; empty without one.
  ORVO::Anim::Pose::TaskPointer CreateTask() const;
};

struct SimpleOperand {
  Operand base;
  static constexpr char kClassName[] = "ORVO::Character::SimpleOperand";
  static const Serialize::SerializableTable kTable;
  void Serialize(::Serialize::In& in) { base.Serialize(in); }
};

struct WeightedOperand {
  Operand base;
  kestrel::be_u32 weight;
  static constexpr char kClassName[] = "ORVO::Character::WeightedOperand";
  static const Serialize::SerializableTable kTable;
  void Serialize(::Serialize::In& in) { base.Serialize(in); }
};

struct MatrixBlendOperand {
  Operand base;
  kestrel::be_f32 x;
  kestrel::be_f32 y;
  static constexpr char kClassName[] = "ORVO::Character::MatrixBlendOperand";
  static const Serialize::SerializableTable kTable;
  void Serialize(::Serialize::In& in) { base.Serialize(in); }
};

struct MessageOperation {
  Operation base;
  static constexpr char kClassName[] = "ORVO::Character::MessageOperation";
  static const OperationTable kTable;
  void Serialize(::Serialize::In&) {}
  ORVO::Anim::Pose::TaskPointer CreateOperator();
  bool AnimationExists() const { return true; }
  uint32_t GetDefaultPose() const { return 0; }
};

struct CompoundOperation {
  static constexpr uint32_t kMaxOperands = 32;
  Operation base;
  kestrel::be_u32 n;
  kestrel::ConsolePtr<Operator> op;
  static constexpr char kClassName[] = "ORVO::Character::CompoundOperation";
  static const OperationTable kTable;
  static constexpr uint32_t Bytes(uint32_t count) { return 12 + 4 * count; }
  uint32_t SizeOf() const { return n > kMaxOperands ? 0xFFFFFFFFu : Bytes(n); }
  kestrel::ConsolePtr<Operand>* Operands() { return reinterpret_cast<kestrel::ConsolePtr<Operand>*>(this + 1); }
  const kestrel::ConsolePtr<Operand>* Operands() const {
    return reinterpret_cast<const kestrel::ConsolePtr<Operand>*>(this + 1);
  }
  void Serialize(::Serialize::In& in);
  ORVO::Anim::Pose::TaskPointer CreateOperator();
  bool AnimationExists() const;
  uint32_t GetDefaultPose() const { return 0; }
};
static_assert(sizeof(CompoundOperation) == 12);

struct SequenceOperator {
  Operator base;
  static constexpr char kClassName[] = "ORVO::Character::SequenceOperator";
  static const OperatorTable kTable;
  void Serialize(::Serialize::In&) {}
  ORVO::Anim::Pose::TaskPointer CreateOperator(int n, kestrel::ConsolePtr<Operand>* operands);
};

struct RandomOperator {
  Operator base;
  static constexpr char kClassName[] = "ORVO::Character::RandomOperator";
  static const OperatorTable kTable;
  void Serialize(::Serialize::In&) {}
  ORVO::Anim::Pose::TaskPointer CreateOperator(int n, kestrel::ConsolePtr<Operand>* operands);
};

struct SelectionOperator {
  Operator base;
  LuaScript script;
  static constexpr char kClassName[] = "ORVO::Character::SelectionOperator";
  static const OperatorTable kTable;
  void Serialize(::Serialize::In& in);
  // The operand index a script value picks among n: value - 1 for 1 <= value <= n
  // (truncated toward zero), else 0.
  static int Pick(float value, int n);
  ORVO::Anim::Pose::TaskPointer CreateOperator(int n, kestrel::ConsolePtr<Operand>* operands);
};
static_assert(sizeof(SelectionOperator) == 0x18);

struct MatrixBlendOperator {
  Operator base;
  LuaScript xScript;
  LuaScript yScript;
  kestrel::be_u32 k;
  static constexpr uint32_t kMaxTriangles = 64;
  static constexpr char kClassName[] = "ORVO::Character::MatrixBlendOperator";
  static const OperatorTable kTable;
  uint32_t SizeOf() const { return k > kMaxTriangles ? 0xFFFFFFFFu : 0x30 + 12 * k; }
  uint32_t TriangleCount() const { return k; }
  // Corner c (0 to 2) of triangle t: an operand index.
  int32_t Corner(uint32_t t, int c) const {
    return reinterpret_cast<const kestrel::be_i32*>(this + 1)[t * 3 + static_cast<uint32_t>(c)];
  }
  void Serialize(::Serialize::In& in);
  ORVO::Anim::Pose::TaskPointer CreateOperator(int n, kestrel::ConsolePtr<Operand>* operands);
};
static_assert(sizeof(MatrixBlendOperator) == 0x30);

// Pairs of floats after a count, as the linear blend operators hold them.
struct FloatPairs {
  kestrel::be_f32 first;
  kestrel::be_f32 second;
};

struct LinearBlendOperator {
  Operator base;
  LuaScript script;
  kestrel::be_u32 n;
  static constexpr uint32_t kMaxPairs = 10;
  static constexpr char kClassName[] = "ORVO::Character::LinearBlendOperator";
  static const OperatorTable kTable;
  uint32_t SizeOf() const { return n > kMaxPairs ? 0xFFFFFFFFu : 0x1C + 8 * n; }
  void Serialize(::Serialize::In& in);
  ORVO::Anim::Pose::TaskPointer CreateOperator(int, kestrel::ConsolePtr<Operand>*) { return {}; }
};
static_assert(sizeof(LinearBlendOperator) == 0x1C);

struct LinearBlendExOperator {
  Operator base;
  LuaScript startScript;
  LuaScript endScript;
  LuaScript fadeTimeScript;
  kestrel::be_u32 n;
  static constexpr uint32_t kMaxRanges = 10;
  static constexpr char kClassName[] = "ORVO::Character::LinearBlendExOperator";
  static const OperatorTable kTable;
  uint32_t SizeOf() const { return n > kMaxRanges ? 0xFFFFFFFFu : 0x44 + 8 * n; }
  const FloatPairs* Ranges() const { return reinterpret_cast<const FloatPairs*>(this + 1); }
  void Serialize(::Serialize::In& in);
  ORVO::Anim::Pose::TaskPointer CreateOperator(int n, kestrel::ConsolePtr<Operand>* operands);
};
static_assert(sizeof(LinearBlendExOperator) == 0x44);

struct PhaseMatchedLinearBlendOperator {
  Operator base;
  LuaScript valueScript;
  kestrel::be_u32 n;
  static constexpr uint32_t kMaxEntries = 10;
  static constexpr char kClassName[] = "ORVO::Character::PhaseMatchedLinearBlendOperator";
  static const OperatorTable kTable;
  uint32_t SizeOf() const { return n > kMaxEntries ? 0xFFFFFFFFu : 0x1C + 8 * n; }
  const FloatPairs* Entries() const { return reinterpret_cast<const FloatPairs*>(this + 1); }
  void Serialize(::Serialize::In& in);
  ORVO::Anim::Pose::TaskPointer CreateOperator(int n, kestrel::ConsolePtr<Operand>* operands);
};
static_assert(sizeof(PhaseMatchedLinearBlendOperator) == 0x1C);

// Restores a script of an operator being restored.
void RestoreScript(::Serialize::In& in, LuaScript& script);

struct TransitionRecord {
  kestrel::be_u32 from;
  kestrel::be_u32 to;
  kestrel::be_u32 substateId;
  kestrel::be_u32 reserved;
};
static_assert(sizeof(TransitionRecord) == 16);

struct Substate {
  kestrel::be_u32 reserved;
  kestrel::ConsolePtr<Operation> operation;
  ::Serialize::string name;

  // A new task from the operation tree; empty without one.
  ORVO::Anim::Pose::TaskPointer AllocTask();
  bool AnimationExists() const;
};
static_assert(sizeof(Substate) == 16);

struct StateRecord {
  static constexpr uint32_t kMaxSubstates = 1024;
  static constexpr uint32_t kMaxTransitions = 256;
  kestrel::be_u32 referenceCount;
  kestrel::be_u32 typeWord;
  kestrel::be_u32 reserved0;
  kestrel::be_u32 bank;
  kestrel::be_u32 substateIndex;
  kestrel::be_u32 image;
  kestrel::ConsolePtr<uint8_t> bankData;
  kestrel::be_u32 bankSize;
  kestrel::ConsolePtr<kestrel::be_u32> transitions;
  kestrel::be_u32 reserved1;
  kestrel::be_u32 n;
  kestrel::be_u32 reserved2;

  static constexpr uint32_t Bytes(uint32_t substates) { return 0x30 + 4 * substates; }
  kestrel::ConsolePtr<Substate>* Substates() { return reinterpret_cast<kestrel::ConsolePtr<Substate>*>(this + 1); }
};
static_assert(sizeof(StateRecord) == 0x30);

}  // namespace ORVO::Character
