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

// An integer temporary that only the one stack slot holds, queued for the sweep: no
// one else can see it, so an operator may write its result into it.
inline bool SpareTemporary(const VyxValue* v) {
  return v->IsKind(kVyxKindInteger) && v->counted_ && v->refCount_ == 1 && v->onReleaseList_ && v->deferredRelease_;
}

// A value's truth, a boolean's read in place.
inline bool Truth(const VyxValue* v) {
  return v->Kind() == kVyxKindBoolean ? static_cast<const VyxBoolean*>(v)->value : v->toBool();
}

}  // namespace vyx_hot

[[gnu::always_inline]] inline void VyxActionInterpreter::RunPush(VyxExecutionContext& c) {
  const uint32_t count = c.ReadAlignedWord();
  const uint32_t array = c.ReadWord();
  const uint8_t* items = c.Bytes() + array;
  const VyxMovieActions& movie = *c.movie;
  auto resolve = [&](uint32_t i) -> VyxValue* {
    const VyxMovieActions::PreparedItem item = movie.Prepared(kestrel::LoadBE32(items + 4 * i));
    switch (item.form) {
      case VyxMovieActions::Form::kLookup: return constantPool.Entry(item.operand);
      case VyxMovieActions::Form::kRegister: return GetRegisterValue(item.operand);
      case VyxMovieActions::Form::kValue: break;
    }
    return item.value;
  };
  if (count > static_cast<uint32_t>(stackCapacity_ - stackCount_)) {
    // Not all fit: each push is checked, and the one that finds the stack full ends
    // the actions.
    for (uint32_t i = 0; i < count && !aborted_; ++i) Push(resolve(i));
    return;
  }
  VyxValue** stack = stack_;
  int32_t top = stackCount_;
  for (uint32_t i = 0; i < count; ++i) {
    VyxValue* value = resolve(i);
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
  const int64_t result = op(vyx_hot::IntegerOf(b), vyx_hot::IntegerOf(a));
  VyxValue* spare = vyx_hot::SpareTemporary(a) ? a : vyx_hot::SpareTemporary(b) ? b : nullptr;
  if (spare != nullptr && result >= INT32_MIN && result <= INT32_MAX) {
    // A temporary only the stack holds takes the result in place of a new one.
    static_cast<VyxInteger*>(spare)->value = static_cast<int32_t>(result);
    VyxValue* other = spare == a ? b : a;
    stack_[--stackCount_] = nullptr;
    stack_[stackCount_ - 1] = spare;
    other->Release();
    return true;
  }
  ReplaceN(2, vyx_hot::IntegerResult(result));
  return true;
}

inline bool VyxActionInterpreter::RunIntegerAdd() {
  return RunIntegerOperator([](int64_t b, int64_t a) { return b + a; });
}

inline bool VyxActionInterpreter::RunIntegerSubtract() {
  return RunIntegerOperator([](int64_t b, int64_t a) { return b - a; });
}

inline bool VyxActionInterpreter::RunIntegerMultiply() {
  return RunIntegerOperator([](int64_t b, int64_t a) { return b * a; });
}

inline bool VyxActionInterpreter::RunIntegerLess() {
  if (stackCount_ - frameBase_ < 2) return false;
  VyxValue* a = stack_[stackCount_ - 1];
  VyxValue* b = stack_[stackCount_ - 2];
  if (!vyx_hot::BothIntegers(a, b)) return false;
  ReplaceN(2, VyxBoolean::Make(vyx_hot::IntegerOf(b) < vyx_hot::IntegerOf(a)));
  return true;
}

inline bool VyxActionInterpreter::RunIntegerStep(int32_t step) {
  if (stackCount_ <= frameBase_) return false;
  VyxValue* a = stack_[stackCount_ - 1];
  if (!a->IsKind(kVyxKindInteger)) return false;
  const int64_t value = vyx_hot::IntegerOf(a) + step;
  if (value < INT32_MIN || value > INT32_MAX) return false;
  if (vyx_hot::SpareTemporary(a)) {
    static_cast<VyxInteger*>(a)->value = static_cast<int32_t>(value);
    return true;
  }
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
