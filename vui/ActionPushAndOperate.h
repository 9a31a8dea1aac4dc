#pragma once
// A Push whose last values are the operands of the opcode after it: Multiply,
// Subtract or Add2 of two numbers, Add2 of two strings, GetMember
// by a plain name on a plain object or a string's length. The run loop runs the two
// as one once the second opcode's own checks would pass (no with block ending,
// inside the block's length, within the step budget): the values the opcode would
// pop are never pushed, only its result is, and the stack ends as the two opcodes
// would leave it. Those values are items of the movie, registers or constant-pool
// entries, each held elsewhere, so pushing and popping them would change no count. A
// Push of one value takes the value below it on the stack as the first operand.
// Operands the quick rules do not take answer false with nothing done. Main thread
// only.

#include <array>
#include <climits>

#include "vui/ActionHotPaths.h"

namespace vyx_hot {

// The opcodes a Push runs with, by opcode byte: one read tells.
inline constexpr std::array<bool, 256> kOperatesAfterPush = [] {
  std::array<bool, 256> table{};
  table[kVyxOpMultiply] = table[kVyxOpSubtract] = table[kVyxOpAdd2] = table[kVyxOpGetMember] = true;
  return table;
}();

inline bool OperatesAfterPush(uint8_t opcode) { return kOperatesAfterPush[opcode]; }

// The integer result of Multiply, Subtract or Add2 on two integers, before it wraps.
inline int64_t IntegerOperate(uint8_t opcode, int64_t b, int64_t a) {
  return opcode == kVyxOpMultiply ? b * a : opcode == kVyxOpSubtract ? b - a : b + a;
}

// The opcode's quick rules on b (below) and a (on top): a new temporary or a value
// held elsewhere; null when the general rules must run.
[[gnu::always_inline]] inline VyxValue* QuickOperate(uint8_t opcode, VyxValue* b, VyxValue* a) {
  if (opcode == kVyxOpGetMember) return QuickMemberRead(b, a);
  if (BothIntegers(a, b)) return IntegerResult(IntegerOperate(opcode, IntegerOf(b), IntegerOf(a)));
  if (a->IsNumber() && b->IsNumber()) {
    // Numbers of which one is a float work as floats (the operators' general rule).
    auto number = [](const VyxValue* v) {
      return v->Kind() == kVyxKindFloat ? static_cast<const VyxFloat*>(v)->value
                                        : static_cast<float>(static_cast<const VyxInteger*>(v)->value);
    };
    const float x = number(b);
    const float y = number(a);
    return VyxFloat::Make(opcode == kVyxOpMultiply ? x * y : opcode == kVyxOpSubtract ? x - y : x + y);
  }
  if (opcode == kVyxOpAdd2 && a->IsKind(kVyxKindString) && b->IsKind(kVyxKindString)) {
    return VyxString::Join(static_cast<VyxString*>(b)->text, static_cast<VyxString*>(a)->text);
  }
  return nullptr;
}

}  // namespace vyx_hot

[[gnu::always_inline]] inline bool VyxActionInterpreter::RunPushAndOperate(const uint8_t* bytes,
                                                                           const VyxMovieActions& movie,
                                                                           VyxRunCursor& r, uint8_t opcode) {
  const uint32_t at = (r.position + 3) & ~3u;
  const uint32_t count = kestrel::LoadBE32(bytes + at);
  if (count == 0 || count > static_cast<uint32_t>(stackCapacity_ - r.top)) return false;
  if (count == 1 && r.top <= frameBase_) return false;
  const uint8_t* items = bytes + kestrel::LoadBE32(bytes + at + 4);
  auto pushed = [&](uint32_t i) {
    VyxValue* value = PushedValue(movie, items, i);
    return value != nullptr ? value : gpUndefinedValue;
  };
  VyxValue* a = pushed(count - 1);
  VyxValue* b = count >= 2 ? pushed(count - 2) : stack_[r.top - 1];
  const uint32_t after = at + 8 + 1;  // past the Push's record and the opcode
  if (count == 1 && opcode != kVyxOpGetMember && vyx_hot::BothIntegers(a, b) && vyx_hot::SpareTemporary(b)) {
    // An integer temporary only the stack holds takes the result in place.
    const int64_t result = vyx_hot::IntegerOperate(opcode, vyx_hot::IntegerOf(b), vyx_hot::IntegerOf(a));
    if (result >= INT32_MIN && result <= INT32_MAX) {
      static_cast<VyxInteger*>(b)->value = static_cast<int32_t>(result);
      r.position = after;
      return true;
    }
  }
  VyxValue* result = vyx_hot::QuickOperate(opcode, b, a);
  if (result == nullptr) return false;
  r.position = after;
  if (count == 1) {
    ReplaceAt(r, 1, result);
    return true;
  }
  VyxValue** stack = stack_;
  int32_t top = r.top;
  for (uint32_t i = 0; i + 2 < count; ++i) {
    VyxValue* value = pushed(i);
    value->AddRef();
    stack[top++] = value;
  }
  result->AddRef();
  stack[top++] = result;
  r.top = top;
  stackCount_ = top;
  return true;
}
