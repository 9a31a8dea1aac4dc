#pragma once
// The opcodes a script's loops run most, inline so the run loop dispatches them
// without a call: pushes, pops, registers, branches, the arithmetic and comparison of
// two integers, sums of floats, joins of two strings, a plain object's own members, a
// string's length and variables named by a string. Each works on a cursor, the read
// position and the stack's count that the run loop keeps in machine registers; the
// stack's count is written back at every change, so whatever a release or an
// allocation reaches sees the stack as it is. The table handlers of pushes, pops,
// registers, branches and integer operators run the same code on a cursor made from
// the stream's context; the other handlers keep the general rules, which give the
// same results. An operand these paths do not take goes to the handler's general
// rules. Main thread only.

#include <climits>

#include "platform/arena/ByteSwap.h"
#include "vui/VyxActionInterpreter.h"
#include "vui/VyxOpcodes.h"
#include "vui/VyxValueStartup.h"

namespace vyx_hot {

inline bool BothIntegers(const VyxValue* a, const VyxValue* b) {
  return a->IsKind(kVyxKindInteger) && b->IsKind(kVyxKindInteger);
}

inline int64_t IntegerOf(const VyxValue* v) { return static_cast<const VyxInteger*>(v)->value; }

// The result of integer arithmetic: script integers wrap modulo 2^32.
inline VyxValue* IntegerResult(int64_t value) {
  return VyxInteger::Make(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))));
}

// An integer temporary that only the one stack slot holds, queued for the sweep: no
// one else can see it, so an operator may write its result into it.
inline bool SpareTemporary(const VyxValue* v, VyxKind kind = kVyxKindInteger) {
  return v->IsKind(kind) && v->counted_ && v->refCount_ == 1 && v->onReleaseList_ && v->deferredRelease_;
}

// A value's truth, a boolean's read in place.
inline bool Truth(const VyxValue* v) {
  return v->Kind() == kVyxKindBoolean ? static_cast<const VyxBoolean*>(v)->value : v->toBool();
}

}  // namespace vyx_hot

// Reads 4 bytes big-endian at the cursor's position, aligned to 4 from the block's
// start first.
[[gnu::always_inline]] inline uint32_t VyxActionInterpreter::ReadAlignedWord(const uint8_t* bytes, VyxRunCursor& r) {
  const uint32_t at = (r.position + 3) & ~3u;
  r.position = at + 4;
  return kestrel::LoadBE32(bytes + at);
}

[[gnu::always_inline]] inline VyxValue* VyxActionInterpreter::PeekAt(const VyxRunCursor& r, int32_t i) const {
  const int32_t at = r.top - 1 - i;
  return at < frameBase_ ? gpUndefinedValue : stack_[at];
}

[[gnu::always_inline]] inline void VyxActionInterpreter::PopAt(VyxRunCursor& r, int32_t n) {
  if (r.top - frameBase_ < n) return;
  for (int32_t i = 0; i < n; ++i) {
    VyxValue* value = stack_[--r.top];
    stack_[r.top] = nullptr;
    stackCount_ = r.top;
    value->Release();
  }
}

// Replaces the top n values (present above the base) by value; null pushes undefined.
[[gnu::always_inline]] inline void VyxActionInterpreter::ReplaceAt(VyxRunCursor& r, int32_t n, VyxValue* value) {
  PopAt(r, n);
  if (value == nullptr) value = gpUndefinedValue;
  if (r.top >= stackCapacity_) {
    PushPastCapacity();
    return;
  }
  value->AddRef();
  stack_[r.top++] = value;
  stackCount_ = r.top;
}

[[gnu::always_inline]] inline void VyxActionInterpreter::SweepAt(const VyxRunCursor& r) {
  if (r.top == 0 && gpValuesToRelease != nullptr && gpValuesToRelease->Count() != 0) {
    gpValuesToRelease->ReleaseValues();
  }
}

// Item i of a Push's item array as the Push gives it (null for undefined).
[[gnu::always_inline]] inline VyxValue* VyxActionInterpreter::PushedValue(const VyxMovieActions& movie,
                                                                          const uint8_t* items, uint32_t i) const {
  const VyxMovieActions::PreparedItem item = movie.Prepared(kestrel::LoadBE32(items + 4 * i));
  switch (item.form) {
    case VyxMovieActions::Form::kLookup: return constantPool.Entry(item.operand);
    case VyxMovieActions::Form::kRegister: return GetRegisterValue(item.operand);
    case VyxMovieActions::Form::kValue: break;
  }
  return item.value;
}

[[gnu::always_inline]] inline void VyxActionInterpreter::RunPush(const uint8_t* bytes, const VyxMovieActions& movie,
                                                                 VyxRunCursor& r) {
  const uint32_t count = ReadAlignedWord(bytes, r);
  const uint32_t array = kestrel::LoadBE32(bytes + r.position);
  r.position += 4;
  const uint8_t* items = bytes + array;
  auto resolve = [&](uint32_t i) { return PushedValue(movie, items, i); };
  if (count > static_cast<uint32_t>(stackCapacity_ - r.top)) {
    // Not all fit: each push is checked, and the one that finds the stack full ends
    // the actions.
    for (uint32_t i = 0; i < count && !aborted_; ++i) Push(resolve(i));
    r.top = stackCount_;
    return;
  }
  VyxValue** stack = stack_;
  int32_t top = r.top;
  for (uint32_t i = 0; i < count; ++i) {
    VyxValue* value = resolve(i);
    if (value == nullptr) value = gpUndefinedValue;
    value->AddRef();
    stack[top++] = value;
  }
  r.top = top;
  stackCount_ = top;
}

[[gnu::always_inline]] inline void VyxActionInterpreter::RunPop(VyxRunCursor& r) {
  const int32_t n = r.top;
  if (n > frameBase_ && n > 0) PopAt(r, 1);
  if (n == 1) SweepAt(r);
}

[[gnu::always_inline]] inline void VyxActionInterpreter::RunStoreRegister(const uint8_t* bytes, VyxRunCursor& r) {
  const uint32_t number = ReadAlignedWord(bytes, r);
  SetRegisterValue(number, PeekAt(r, 0));
}

// StoreRegister followed by Pop, the two run as one once the loop has made the Pop's
// own checks: the top value moves into the register, its reference with it.
[[gnu::always_inline]] inline bool VyxActionInterpreter::RunStoreRegisterAndPop(const uint8_t* bytes,
                                                                                VyxRunCursor& r) {
  const uint32_t at = (r.position + 3) & ~3u;
  const uint32_t number = kestrel::LoadBE32(bytes + at);
  const int64_t slot = static_cast<int64_t>(registerBase) + number;
  if (r.top <= frameBase_ || slot >= registerCapacity) return false;
  r.position = at + 5;
  VyxValue* value = stack_[--r.top];
  stack_[r.top] = nullptr;
  stackCount_ = r.top;
  VyxValue* old = registers[slot];
  registers[slot] = value;
  if (static_cast<int32_t>(number) + 1 > registerUsed) registerUsed = static_cast<int32_t>(number) + 1;
  VyxRelease(old);
  SweepAt(r);
  return true;
}

// The statement rN++ (or rN--) as scripts write it: Push of register N alone, Increment
// (or Decrement), StoreRegister N, Pop. Finds the four at the cursor: the step, the
// register and the offset of the Pop.
[[gnu::always_inline]] inline bool VyxActionInterpreter::FindRegisterStep(const uint8_t* bytes,
                                                                          const VyxMovieActions& movie,
                                                                          uint32_t position, VyxRegisterStep& s) {
  const uint32_t at = (position + 3) & ~3u;
  if (kestrel::LoadBE32(bytes + at) != 1) return false;
  const VyxMovieActions::PreparedItem item = movie.Prepared(kestrel::LoadBE32(bytes + kestrel::LoadBE32(bytes + at + 4)));
  if (item.form != VyxMovieActions::Form::kRegister) return false;
  const uint32_t step = at + 8;
  const uint32_t store = (step + 2 + 3) & ~3u;
  if (store + 5 > movie.Size()) return false;
  if (bytes[step] != kVyxOpIncrement && bytes[step] != kVyxOpDecrement) return false;
  if (bytes[step + 1] != kVyxOpStoreRegister) return false;
  if (kestrel::LoadBE32(bytes + store) != item.operand || bytes[store + 4] != kVyxOpPop) return false;
  s = VyxRegisterStep{item.operand, bytes[step] == kVyxOpIncrement ? 1 : -1, store + 4};
  return true;
}

// Runs a statement FindRegisterStep found, once the loop has made the later opcodes'
// checks. An integer only the register holds takes the new value in place, as the
// four opcodes would leave it (the pushed copy is popped again); anything else
// answers false with nothing done.
[[gnu::always_inline]] inline bool VyxActionInterpreter::RunRegisterStep(const VyxRegisterStep& s, VyxRunCursor& r) {
  const int64_t slot = static_cast<int64_t>(registerBase) + s.number;
  if (slot >= registerCapacity || r.top >= stackCapacity_) return false;
  VyxValue* value = registers[slot];
  if (!value->IsKind(kVyxKindInteger) || !value->counted_ || value->refCount_ != 1) return false;
  const int64_t stepped = vyx_hot::IntegerOf(value) + s.step;
  if (stepped < INT32_MIN || stepped > INT32_MAX) return false;
  static_cast<VyxInteger*>(value)->value = static_cast<int32_t>(stepped);
  if (static_cast<int32_t>(s.number) + 1 > registerUsed) registerUsed = static_cast<int32_t>(s.number) + 1;
  r.position = s.pop + 1;
  SweepAt(r);
  return true;
}

template <typename Op>
[[gnu::always_inline]] inline bool VyxActionInterpreter::RunIntegerOperator(VyxRunCursor& r, Op op) {
  if (r.top - frameBase_ < 2) return false;
  VyxValue* a = stack_[r.top - 1];
  VyxValue* b = stack_[r.top - 2];
  if (!vyx_hot::BothIntegers(a, b)) return false;
  const int64_t result = op(vyx_hot::IntegerOf(b), vyx_hot::IntegerOf(a));
  VyxValue* spare = vyx_hot::SpareTemporary(a) ? a : vyx_hot::SpareTemporary(b) ? b : nullptr;
  if (spare != nullptr && result >= INT32_MIN && result <= INT32_MAX) {
    // A temporary only the stack holds takes the result in place of a new one.
    static_cast<VyxInteger*>(spare)->value = static_cast<int32_t>(result);
    VyxValue* other = spare == a ? b : a;
    stack_[--r.top] = nullptr;
    stack_[r.top - 1] = spare;
    stackCount_ = r.top;
    other->Release();
    return true;
  }
  ReplaceAt(r, 2, vyx_hot::IntegerResult(result));
  return true;
}

[[gnu::always_inline]] inline bool VyxActionInterpreter::RunIntegerAdd(VyxRunCursor& r) {
  return RunIntegerOperator(r, [](int64_t b, int64_t a) { return b + a; });
}

[[gnu::always_inline]] inline bool VyxActionInterpreter::RunIntegerSubtract(VyxRunCursor& r) {
  return RunIntegerOperator(r, [](int64_t b, int64_t a) { return b - a; });
}

[[gnu::always_inline]] inline bool VyxActionInterpreter::RunIntegerMultiply(VyxRunCursor& r) {
  return RunIntegerOperator(r, [](int64_t b, int64_t a) { return b * a; });
}

[[gnu::always_inline]] inline bool VyxActionInterpreter::RunIntegerLess(VyxRunCursor& r) {
  if (r.top - frameBase_ < 2) return false;
  VyxValue* a = stack_[r.top - 1];
  VyxValue* b = stack_[r.top - 2];
  if (!vyx_hot::BothIntegers(a, b)) return false;
  ReplaceAt(r, 2, VyxBoolean::Make(vyx_hot::IntegerOf(b) < vyx_hot::IntegerOf(a)));
  return true;
}

[[gnu::always_inline]] inline bool VyxActionInterpreter::RunIntegerStep(VyxRunCursor& r, int32_t step) {
  if (r.top <= frameBase_) return false;
  VyxValue* a = stack_[r.top - 1];
  if (!a->IsKind(kVyxKindInteger)) return false;
  const int64_t value = vyx_hot::IntegerOf(a) + step;
  if (value < INT32_MIN || value > INT32_MAX) return false;
  if (vyx_hot::SpareTemporary(a)) {
    static_cast<VyxInteger*>(a)->value = static_cast<int32_t>(value);
    return true;
  }
  ReplaceAt(r, 1, VyxInteger::Make(static_cast<int32_t>(value)));
  return true;
}

[[gnu::always_inline]] inline void VyxActionInterpreter::RunBranch(const uint8_t* bytes, VyxRunCursor& r,
                                                                   int condition) {
  bool taken = true;
  if (condition != 0) {
    taken = vyx_hot::Truth(PeekAt(r, 0)) == (condition > 0);
    PopAt(r, 1);
  }
  const int32_t offset = static_cast<int32_t>(ReadAlignedWord(bytes, r));
  if (taken) r.position = static_cast<uint32_t>(static_cast<int64_t>(r.position) + offset);
  SweepAt(r);
}

// Two numbers, at least one a float, add as floats (the general rule of Add2 for them).
[[gnu::always_inline]] inline bool VyxActionInterpreter::RunFloatAdd(VyxRunCursor& r) {
  if (r.top - frameBase_ < 2) return false;
  VyxValue* a = stack_[r.top - 1];
  VyxValue* b = stack_[r.top - 2];
  if (!a->IsNumber() || !b->IsNumber()) return false;
  auto number = [](const VyxValue* v) {
    return v->Kind() == kVyxKindFloat ? static_cast<const VyxFloat*>(v)->value
                                      : static_cast<float>(static_cast<const VyxInteger*>(v)->value);
  };
  const float result = number(b) + number(a);
  VyxValue* spare = vyx_hot::SpareTemporary(a, kVyxKindFloat)   ? a
                    : vyx_hot::SpareTemporary(b, kVyxKindFloat) ? b
                                                                : nullptr;
  if (spare != nullptr) {
    static_cast<VyxFloat*>(spare)->value = result;
    VyxValue* other = spare == a ? b : a;
    stack_[--r.top] = nullptr;
    stack_[r.top - 1] = spare;
    stackCount_ = r.top;
    other->Release();
    return true;
  }
  ReplaceAt(r, 2, VyxFloat::Make(result));
  return true;
}

[[gnu::always_inline]] inline bool VyxActionInterpreter::RunTextAdd(VyxRunCursor& r) {
  if (r.top - frameBase_ < 2) return false;
  VyxValue* a = stack_[r.top - 1];
  VyxValue* b = stack_[r.top - 2];
  if (!a->IsKind(kVyxKindString) || !b->IsKind(kVyxKindString)) return false;
  ReplaceAt(r, 2, VyxString::Join(static_cast<VyxString*>(b)->text, static_cast<VyxString*>(a)->text));
  return true;
}

[[gnu::always_inline]] inline bool VyxActionInterpreter::RunIntegerLessAndBranch(const uint8_t* bytes,
                                                                                 VyxRunCursor& r) {
  if (r.top - frameBase_ < 2) return false;
  VyxValue* a = stack_[r.top - 1];
  VyxValue* b = stack_[r.top - 2];
  if (!vyx_hot::BothIntegers(a, b)) return false;
  const bool less = vyx_hot::IntegerOf(b) < vyx_hot::IntegerOf(a);
  const bool whenTrue = bytes[r.position] == kVyxOpBranchIfTrue;
  PopAt(r, 2);
  ++r.position;
  const int32_t offset = static_cast<int32_t>(ReadAlignedWord(bytes, r));
  if (less == whenTrue) r.position = static_cast<uint32_t>(static_cast<int64_t>(r.position) + offset);
  SweepAt(r);
  return true;
}

namespace vyx_hot {

// A member name the quick member paths may take: not empty and no special path
// element (those resolve before any member table).
inline bool PlainMemberName(const ZQStringC& name) {
  return !name.IsEmpty() && VyxSpecialNameIndex(name.c_str(), name.Size()) == 0;
}

}  // namespace vyx_hot

namespace vyx_hot {

// GetMember's quick rules: a member a plain object holds itself, by a plain name, or a
// string's length; null when the general rules must run.
[[gnu::always_inline]] inline VyxValue* QuickMemberRead(VyxValue* object, VyxValue* key) {
  if (!key->IsKind(kVyxKindString)) return nullptr;
  const ZQStringC& name = static_cast<VyxString*>(key)->text;
  if (object->IsKind(kVyxKindObject)) {
    // A plain object answers registerClass itself, then its own table.
    if (name.Is("registerClass") || !PlainMemberName(name)) return nullptr;
    return static_cast<VyxObject*>(object)->hash.Lookup(name);
  }
  if (object->IsKind(kVyxKindString) && name.Is("length")) {
    return VyxInteger::Make(static_cast<VyxString*>(object)->CharacterCount());
  }
  return nullptr;
}

}  // namespace vyx_hot

[[gnu::always_inline]] inline bool VyxActionInterpreter::RunMemberRead(VyxRunCursor& r) {
  if (r.top - frameBase_ < 2) return false;
  VyxValue* result = vyx_hot::QuickMemberRead(stack_[r.top - 2], stack_[r.top - 1]);
  if (result == nullptr) return false;
  ReplaceAt(r, 2, result);
  return true;
}

[[gnu::always_inline]] inline bool VyxActionInterpreter::RunMemberWrite(VyxRunCursor& r) {
  if (r.top - frameBase_ < 3) return false;
  VyxValue* value = stack_[r.top - 1];
  VyxValue* key = stack_[r.top - 2];
  VyxValue* object = stack_[r.top - 3];
  if (!object->IsKind(kVyxKindObject) || !key->IsKind(kVyxKindString)) return false;
  const ZQStringC& name = static_cast<VyxString*>(key)->text;
  // A plain object stores every member in its table; __proto__ gives it a class.
  static_cast<VyxObject*>(object)->hash.Set(name, value);
  if (name.Is("__proto__")) object->setHasClass(1);
  PopAt(r, 3);
  SweepAt(r);
  return true;
}

[[gnu::always_inline]] inline bool VyxActionInterpreter::RunGetVariable(VyxRunCursor& r, VyxValue* target) {
  if (r.top <= frameBase_) return false;
  VyxValue* name = stack_[r.top - 1];
  if (!name->IsKind(kVyxKindString)) return false;
  const ZQStringC& text = static_cast<VyxString*>(name)->text;
  const bool plain = !text.IsEmpty() && text[0] != '$' && !NameNeedsParsing(text);
  ReplaceAt(r, 1, plain ? getPlainVariable(target, text) : getVariable(target, nullptr, text, 1, 1, 0));
  return true;
}

// The handlers' forms: a cursor from the stream's context, its position given back.

inline void VyxActionInterpreter::RunPush(VyxExecutionContext& c) {
  VyxRunCursor r{c.position, stackCount_};
  RunPush(c.Bytes(), *c.movie, r);
  c.position = r.position;
}

inline void VyxActionInterpreter::RunPop() {
  VyxRunCursor r{0, stackCount_};
  RunPop(r);
}

inline void VyxActionInterpreter::RunStoreRegister(VyxExecutionContext& c) {
  VyxRunCursor r{c.position, stackCount_};
  RunStoreRegister(c.Bytes(), r);
  c.position = r.position;
}

inline bool VyxActionInterpreter::RunIntegerAdd() {
  VyxRunCursor r{0, stackCount_};
  return RunIntegerAdd(r);
}

inline bool VyxActionInterpreter::RunIntegerSubtract() {
  VyxRunCursor r{0, stackCount_};
  return RunIntegerSubtract(r);
}

inline bool VyxActionInterpreter::RunIntegerMultiply() {
  VyxRunCursor r{0, stackCount_};
  return RunIntegerMultiply(r);
}

inline bool VyxActionInterpreter::RunIntegerLess() {
  VyxRunCursor r{0, stackCount_};
  return RunIntegerLess(r);
}

inline bool VyxActionInterpreter::RunIntegerStep(int32_t step) {
  VyxRunCursor r{0, stackCount_};
  return RunIntegerStep(r, step);
}

inline void VyxActionInterpreter::RunBranch(VyxExecutionContext& c, int condition) {
  VyxRunCursor r{c.position, stackCount_};
  RunBranch(c.Bytes(), r, condition);
  c.position = r.position;
}
