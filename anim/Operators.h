#pragma once
// The inner records of operation trees (anim/Operation.h): the compound operation
// that combines the tasks its operands build through an operator, the message leaf,
// the operators and the operands. Offsets from each record's start; every field is a
// big-endian 32-bit word unless stated; scripts are 20-byte LuaScript records.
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

#include <cstdint>

#include "anim/LuaScript.h"
#include "anim/Operation.h"

namespace ORVO::Character {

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

}  // namespace ORVO::Character
