/*
 * Restores the operation trees of state files and builds pose tasks from them. A CompoundOperation
 * passes its operands to its operator, which has the operands it needs build their own tasks,
 * possibly through further compound operations, and joins them into a sequence or blend or returns
 * just one. Calls go through each record's dispatch table, and a record must be restored before it
 * can build. A missing operand, operation or operator gives an empty task in its place.
 */
#include "anim/StateFileRecords.h"

#include <cmath>

#include "anim/Choreographer.h"
#include "anim/LinearBlend.h"
#include "anim/MatrixBlend.h"
#include "anim/Message.h"
#include "anim/PhaseMatchedLinearBlend.h"
#include "anim/SequenceTask.h"
#include "core/MathRandom.h"
#include "core/Print.h"

namespace ORVO::Character {

using ORVO::Anim::Pose::TaskPointer;
using kestrel::ConsolePtr;

namespace {

// The casts need T to begin with the Operator record. AnimationExists is the same for all
// operators: it wants the clips of every operand, even where only one will be played, and answers
// true for no operands at all.
template <typename T>
constexpr OperatorTable MakeOperatorTable() {
  return OperatorTable{
      Serialize::MakeTable<T>(),
      [](Operator* op, int n, ConsolePtr<Operand>* operands) {
        return reinterpret_cast<T*>(op)->CreateOperator(n, operands);
      },
      [](const Operator*, int n, const ConsolePtr<Operand>* operands) {
        // Every operator: one operand's answer, else whether every operand's
        // operation answers true.
        for (int i = 0; i < n; ++i) {
          const Operand* operand = operands[i].get();
          const Operation* operation = operand != nullptr ? operand->operation.get() : nullptr;
          if (operation == nullptr || !operation->AnimationExists()) return false;
        }
        return true;
      }};
}

ORVO::Anim::Pose::Choreographer* Current() { return ORVO::Anim::Pose::Choreographer::Current(); }

// Without a current choreographer the value is 0, which makes SelectionOperator take its first
// operand.
float ScriptValue(LuaScript& script) {
  ORVO::Anim::Pose::Choreographer* choreographer = Current();
  return choreographer != nullptr ? choreographer->GetValue(script) : 0.0f;
}

// The task operand i builds; empty for a null operand.
TaskPointer TaskOf(ConsolePtr<Operand>* operands, int i) {
  const Operand* operand = operands[i].get();
  return operand != nullptr ? operand->CreateTask() : TaskPointer();
}

// Operand i as a T; null for a null operand or another class.
template <typename T>
const T* OperandAs(ConsolePtr<Operand>* operands, int i) {
  Operand* operand = operands[i].get();
  return operand != nullptr ? Serialize::As<T>(&operand->base) : nullptr;
}

// The smallest of the three: 5 operands, 3 entries and room for 4 give 3. A negative n comes back
// negative, so callers test for zero or less.
int Capped(int n, uint32_t entries, int capacity) {
  int count = n < static_cast<int>(entries) ? n : static_cast<int>(entries);
  return count < capacity ? count : capacity;
}

}  // namespace

// constinit has these tables filled in before any start-up constructor runs, so records can be
// dispatched at any time.
constinit const Serialize::SerializableTable SimpleOperand::kTable = Serialize::MakeTable<SimpleOperand>();
constinit const Serialize::SerializableTable WeightedOperand::kTable = Serialize::MakeTable<WeightedOperand>();
constinit const Serialize::SerializableTable MatrixBlendOperand::kTable = Serialize::MakeTable<MatrixBlendOperand>();
constinit const OperationTable MessageOperation::kTable = MakeOperationTable<MessageOperation>();
constinit const OperationTable CompoundOperation::kTable = MakeOperationTable<CompoundOperation>();
constinit const OperatorTable SequenceOperator::kTable = MakeOperatorTable<SequenceOperator>();
constinit const OperatorTable RandomOperator::kTable = MakeOperatorTable<RandomOperator>();
constinit const OperatorTable SelectionOperator::kTable = MakeOperatorTable<SelectionOperator>();
constinit const OperatorTable MatrixBlendOperator::kTable = MakeOperatorTable<MatrixBlendOperator>();
constinit const OperatorTable LinearBlendOperator::kTable = MakeOperatorTable<LinearBlendOperator>();
constinit const OperatorTable LinearBlendExOperator::kTable = MakeOperatorTable<LinearBlendExOperator>();
constinit const OperatorTable PhaseMatchedLinearBlendOperator::kTable =
    MakeOperatorTable<PhaseMatchedLinearBlendOperator>();


void RestoreScript(::Serialize::In& in, LuaScript& script) {
  // Whatever the image holds in these two fields is dropped.
  script.sourceText = 0;
  script.reference = 0;
  // Rounded up to whole 4-byte words, so 5 becomes 8 and 8 stays 8. The sum is made in 64 bits so
  // that a size near the 32-bit limit cannot wrap to a small one.
  const uint64_t bytes = (uint64_t{script.chunkSize} + 3u) & ~uint64_t{3};
  in >> Serialize::Blob(script.chunk, bytes, 4);
}

// ---- Operands and operations

void Operand::Serialize(::Serialize::In& in) { in >> operation; }

TaskPointer Operand::CreateTask() const {
  Operation* target = operation.get();
  return target != nullptr ? target->CreateOperator() : TaskPointer();
}

// The message is not yet tied to a task; SequenceOperator does that when it builds the sequence
// around it.
TaskPointer MessageOperation::CreateOperator() { return Message::Create(); }

void CompoundOperation::Serialize(::Serialize::In& in) {
  // Reads must keep this order, operator first and then the operands by index. A failed read stops
  // the rest, leaving later operands unrestored.
  if (!(in >> op)) return;
  ConsolePtr<Operand>* operands = Operands();
  for (uint32_t i = 0; i < n && in; ++i) in >> operands[i];
}

TaskPointer CompoundOperation::CreateOperator() {
  Operator* target = op.get();
  return target != nullptr ? target->CreateOperator(static_cast<int>(n), Operands()) : TaskPointer();
}

bool CompoundOperation::AnimationExists() const {
  const Operator* target = op.get();
  return target != nullptr && target->AnimationExists(static_cast<int>(n), Operands());
}

// ---- Operators

TaskPointer SequenceOperator::CreateOperator(int n, ConsolePtr<Operand>* operands) {
  if (n <= 0) return TaskPointer();
  // A single operand needs no sequence around it; a lone message is returned without being
  // assigned.
  if (n == 1) return TaskOf(operands, 0);
  ORVO::Resource::Pointer<ORVO::Anim::Pose::SequenceTask> sequence = ORVO::Anim::Pose::SequenceTask::Create();
  if (!sequence) return TaskPointer();
  TaskPointer previous;
  for (int i = 0; i < n; ++i) {
    TaskPointer task = TaskOf(operands, i);
    if (task) {
      if (Message* message = task->AsMessage()) {
        // A message goes to the task of the operand just before it: in clip, message, clip it gets
        // the first clip. At the start, or after an operand that built nothing, it stays
        // unassigned.
        if (previous) message->Assign(previous);
      }
    }
    // Empty tasks are added too.
    sequence->AddTask(task);
    previous = task;
  }
  return sequence;
}

TaskPointer RandomOperator::CreateOperator(int n, ConsolePtr<Operand>* operands) {
  if (n <= 0) return TaskPointer();
  auto weightOf = [&](int i) -> uint32_t {
    const WeightedOperand* weighted = OperandAs<WeightedOperand>(operands, i);
    return weighted != nullptr ? static_cast<uint32_t>(weighted->weight) : 0u;
  };
  uint32_t total = 0;
  for (int i = 0; i < n; ++i) total += weightOf(i);
  // Drawn once per call, even when no operand has a weight.
  const uint32_t draw = static_cast<uint32_t>(kestrel::core::RandomStep());
  // Without any weight all operands share the draw evenly.
  if (total == 0) return TaskOf(operands, static_cast<int>(draw % static_cast<uint32_t>(n)));
  // Weights 2, 3 and 5 with a draw of 14 give r = 4; the first operand takes 2 off, and the
  // remaining 2 lies below 3, so the second is built. An operand of weight 0 cannot be picked
  // here.
  uint32_t r = draw % total;
  for (int i = 0; i < n; ++i) {
    const uint32_t weight = weightOf(i);
    if (weight > r) return TaskOf(operands, i);
    r -= weight;
  }
  // Not reached, as r starts below the total and some operand's weight must cover it.
  return TaskPointer();
}

void SelectionOperator::Serialize(::Serialize::In& in) { RestoreScript(in, script); }

// The value counts from 1 and is cut to a whole number: with three operands 2.9 gives index 1,
// 3.99 gives 2 and 4.0 falls back to 0. The range test has to come before the cast, which is
// undefined for floats an int cannot hold.
int SelectionOperator::Pick(float value, int n) {
  // Out of range, fractions below 1 and NaN all pick the first operand.
  if (!(value >= 1.0f) || !(value < static_cast<float>(n) + 1.0f)) return 0;
  return static_cast<int>(value) - 1;
}

TaskPointer SelectionOperator::CreateOperator(int n, ConsolePtr<Operand>* operands) {
  if (n <= 0) return TaskPointer();
  // The script is read while the task is built, so the choice holds for that task, and only the
  // chosen operand builds one.
  return TaskOf(operands, Pick(ScriptValue(script), n));
}

void MatrixBlendOperator::Serialize(::Serialize::In& in) {
  RestoreScript(in, xScript);
  if (in) RestoreScript(in, yScript);
}

TaskPointer MatrixBlendOperator::CreateOperator(int n, ConsolePtr<Operand>* operands) {
  using ORVO::Anim::Pose::MatrixBlend;
  // Operands beyond the blend's capacity are dropped.
  const int count = Capped(n, MatrixBlend::kMaxSubTasks, MatrixBlend::kMaxSubTasks);
  if (count <= 0) return TaskPointer();
  MatrixBlend::SubTaskInfo entries[MatrixBlend::kMaxSubTasks];
  for (int i = 0; i < count; ++i) {
    // An operand of another class keeps the entry's initial coordinates but still contributes its
    // task.
    if (const MatrixBlendOperand* point = OperandAs<MatrixBlendOperand>(operands, i)) {
      entries[i].x = point->x;
      entries[i].y = point->y;
    }
    entries[i].task = TaskOf(operands, i);
  }
  return MatrixBlend::Create(xScript, yScript, this, count, entries);
}

void LinearBlendOperator::Serialize(::Serialize::In& in) { RestoreScript(in, script); }

void LinearBlendExOperator::Serialize(::Serialize::In& in) {
  // The three chunks are taken from the stream one after another, so this order must match the
  // image.
  RestoreScript(in, startScript);
  if (in) RestoreScript(in, endScript);
  if (in) RestoreScript(in, fadeTimeScript);
}

TaskPointer LinearBlendExOperator::CreateOperator(int operandCount, ConsolePtr<Operand>* operands) {
  using ORVO::Anim::Pose::LinearBlend;
  // The record's own n bounds the table behind Ranges(), so the smaller count keeps the loop
  // inside both table and operands.
  const int count = Capped(operandCount, n, LinearBlend::kMaxSubTasks);
  if (count <= 0) return TaskPointer();
  LinearBlend::SubTaskInfo entries[LinearBlend::kMaxSubTasks];
  for (int i = 0; i < count; ++i) {
    entries[i].lower = Ranges()[i].first;
    entries[i].upper = Ranges()[i].second;
    entries[i].task = TaskOf(operands, i);
  }
  return LinearBlend::Create(startScript, endScript, fadeTimeScript, count, entries);
}

void PhaseMatchedLinearBlendOperator::Serialize(::Serialize::In& in) { RestoreScript(in, valueScript); }

TaskPointer PhaseMatchedLinearBlendOperator::CreateOperator(int operandCount, ConsolePtr<Operand>* operands) {
  using ORVO::Anim::Pose::PhaseMatchedLinearBlend;
  const int count = Capped(operandCount, n, PhaseMatchedLinearBlend::kMaxSubTasks);
  if (count <= 0) return TaskPointer();
  PhaseMatchedLinearBlend::SubTaskInfo entries[PhaseMatchedLinearBlend::kMaxSubTasks];
  for (int i = 0; i < count; ++i) {
    // The inverse spares the task a division: a cycle of 0.8 gives 1.25. The test for a positive
    // length also keeps zero out of the divisor.
    entries[i].value = Entries()[i].first;
    entries[i].cycleLength = Entries()[i].second;
    // A cycle without length does not advance.
    entries[i].inverseCycleLength = entries[i].cycleLength > 0.0f ? 1.0f / entries[i].cycleLength : 0.0f;
    entries[i].task = TaskOf(operands, i);
  }
  return PhaseMatchedLinearBlend::Create(valueScript, count, entries);
}

}  // namespace ORVO::Character
