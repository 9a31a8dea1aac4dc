#pragma once
// The opcodes a script's loops run most, inline so the run loop dispatches them
// without a call: pushes, pops, registers, branches and the arithmetic and
// comparison of two integers. Their table handlers run the same code; an operand
// these paths do not take (anything but integers for arithmetic) goes to the
// handler's general rules. Main thread only.

#include <climits>

#include "platform/arena/ByteSwap.h"
#include "vui/VyxActionInterpreter.h"

namespace vyx_hot {

inline bool BothIntegers(const VyxValue* a, const VyxValue* b) {
  return a->IsKind(kVyxKindInteger) && b->IsKind(kVyxKindInteger);
}

inline int64_t IntegerOf(const VyxValue* v) { return static_cast<const VyxInteger*>(v)->value; }

// The exact result of two integers: an integer when it fits, else the float the
// double result rounds to.
inline VyxValue* IntegerResult(int64_t value) {
  if (value >= INT32_MIN && value <= INT32_MAX) return VyxInteger::Make(static_cast<int32_t>(value));
  return VyxFloat::Make(static_cast<float>(static_cast<double>(value)));
}

// A value's truth, a boolean's read in place.
inline bool Truth(const VyxValue* v) {
  return v->Kind() == kVyxKindBoolean ? static_cast<const VyxBoolean*>(v)->value : v->toBool();
}

}  // namespace vyx_hot

inline void VyxActionInterpreter::RunPush(VyxExecutionContext& c) {
  const uint32_t count = c.ReadAlignedWord();
  const uint32_t array = c.ReadWord();
  const uint8_t* items = c.Bytes() + array;
  auto resolve = [&](VyxValue* item) -> VyxValue* {
    if (item->IsKind(kVyxKindLookup)) return constantPool.Entry(static_cast<VyxLookup*>(item)->index);
    if (item->IsKind(kVyxKindRegister)) return GetRegisterValue(static_cast<VyxRegister*>(item)->number);
    return item;
  };
  if (count > static_cast<uint32_t>(stackCapacity_ - stackCount_)) {
    // Not all fit: each push is checked, and the one that finds the stack full ends
    // the actions.
    for (uint32_t i = 0; i < count && !aborted_; ++i) Push(resolve(c.movie->Item(kestrel::LoadBE32(items + 4 * i))));
    return;
  }
  VyxValue** stack = stack_;
  int32_t top = stackCount_;
  for (uint32_t i = 0; i < count; ++i) {
    VyxValue* value = resolve(c.movie->Item(kestrel::LoadBE32(items + 4 * i)));
    if (value == nullptr) value = gpUndefinedValue;
    value->AddRef();
    stack[top++] = value;
  }
  stackCount_ = top;
}

inline void VyxActionInterpreter::RunPop() {
  const int32_t n = stackCount_;
  if (n > frameBase_ && n > 0) PopN(1);
  if (n == 1) StatementSweep();
}

inline void VyxActionInterpreter::RunStoreRegister(VyxExecutionContext& c) {
  const uint32_t number = c.ReadAlignedWord();
  SetRegisterValue(number, Peek(0));
}

template <typename Op>
inline bool VyxActionInterpreter::RunIntegerOperator(Op op) {
  if (stackCount_ - frameBase_ < 2) return false;
  VyxValue* a = stack_[stackCount_ - 1];
  VyxValue* b = stack_[stackCount_ - 2];
  if (!vyx_hot::BothIntegers(a, b)) return false;
  ReplaceN(2, op(vyx_hot::IntegerOf(b), vyx_hot::IntegerOf(a)));
  return true;
}

inline bool VyxActionInterpreter::RunIntegerAdd() {
  return RunIntegerOperator([](int64_t b, int64_t a) { return vyx_hot::IntegerResult(b + a); });
}

inline bool VyxActionInterpreter::RunIntegerSubtract() {
  return RunIntegerOperator([](int64_t b, int64_t a) { return vyx_hot::IntegerResult(b - a); });
}

inline bool VyxActionInterpreter::RunIntegerMultiply() {
  return RunIntegerOperator([](int64_t b, int64_t a) { return vyx_hot::IntegerResult(b * a); });
}

inline bool VyxActionInterpreter::RunIntegerLess() {
  return RunIntegerOperator([](int64_t b, int64_t a) -> VyxValue* { return VyxBoolean::Make(b < a); });
}

inline bool VyxActionInterpreter::RunIntegerStep(int32_t step) {
  if (stackCount_ <= frameBase_) return false;
  VyxValue* a = stack_[stackCount_ - 1];
  if (!a->IsKind(kVyxKindInteger)) return false;
  const int64_t value = vyx_hot::IntegerOf(a) + step;
  if (value < INT32_MIN || value > INT32_MAX) return false;
  ReplaceN(1, VyxInteger::Make(static_cast<int32_t>(value)));
  return true;
}

inline void VyxActionInterpreter::RunBranch(VyxExecutionContext& c, int condition) {
  bool taken = true;
  if (condition != 0) {
    taken = vyx_hot::Truth(Peek(0)) == (condition > 0);
    PopN(1);
  }
  const int32_t offset = static_cast<int32_t>(c.ReadAlignedWord());
  if (taken) c.position = static_cast<uint32_t>(static_cast<int64_t>(c.position) + offset);
  StatementSweep();
}
