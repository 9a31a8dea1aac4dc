// The arithmetic, comparison, logic and bit opcodes: the old untyped operators, the
// typed ones and the bit operators. a is the top operand, b the one below it; in a
// script's order the operation reads b op a. Numbers are 32-bit integers or
// single-precision floats; an integer result that leaves 32 bits becomes the float
// it rounds to, as the run loop's inline integer paths give it.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "vui/ActionHotPaths.h"
#include "vui/ActionRules.h"
#include "vui/StringPool.h"
#include "vui/VyxActionInterpreter.h"
#include "vui/VyxObject.h"

namespace {

using VM = VyxActionInterpreter;

// The tolerance of Equals (a double constant) and of the typed comparisons (single).
constexpr double kOperatorsEqualsTolerance = 0.001;
constexpr float kOperatorsTypedTolerance = 0.001f;

// Callers rely on this test before they cast to VyxInteger and read its value directly.
bool OperatorsBothIntegers(const VyxValue* a, const VyxValue* b) {
  return VyxIsDefinedInteger(a) && VyxIsDefinedInteger(b);
}

// An old operator: the version-7 rule, the integer form for two integers, else the
// float form. Either form returns the result value.
template <typename IntegerForm, typename FloatForm>
void OperatorsOld(VM& vm, IntegerForm integerForm, FloatForm floatForm) {
  VyxValue* a = vm.Peek(0);
  VyxValue* b = vm.Peek(1);
  VyxValue* result;
  // The version rule is asked before any conversion, so an operand it covers never reaches either
  // form.
  if (VyxUndefinedByVersion7(a, b)) {
    result = gpUndefinedValue;
  } else if (OperatorsBothIntegers(a, b)) {
    // The forms take b first, in script order. The integer ones of Add, Subtract and Multiply
    // receive the values widened to 64 bits, where no sum, difference or product of two 32-bit
    // integers can overflow.
    result = integerForm(static_cast<VyxInteger*>(b)->value, static_cast<VyxInteger*>(a)->value);
  } else {
    result = floatForm(b->toFloat(), a->toFloat());
  }
  vm.ReplaceN(2, result);
}

VyxValue* OperatorsFloat(float value) { return VyxFloat::Make(value); }
VyxValue* OperatorsBoolean(bool value) { return VyxBoolean::Make(value); }

// Byte-wise comparison of two texts, bytes unsigned; a proper prefix sorts first.
int OperatorsCompareTexts(const VyxValue* left, const VyxValue* right) {
  // Each side needs its own buffer because both references are in use at once. "ab" against "abc"
  // compares 2 equal bytes and then gives -1 by length; "Z" (90) sorts before "a" (97).
  ZQStringC x, y;
  const ZQStringC& l = left->TextIn(x);
  const ZQStringC& r = right->TextIn(y);
  const uint32_t n = l.Size() < r.Size() ? l.Size() : r.Size();
  const int c = std::memcmp(l.c_str(), r.c_str(), n);
  if (c != 0) return c;
  return l.Size() < r.Size() ? -1 : (l.Size() > r.Size() ? 1 : 0);
}

// An empty level compares as the undefined value.
VyxValue* OperatorsComparable(VyxValue* v) { return v->IsKind(kVyxKindEmptyLevel) ? gpUndefinedValue : v; }

// Typed equality compares values of different kinds only when both pass this test; otherwise the
// kinds must match.
bool OperatorsIsPrimitive(const VyxValue* v) {
  return v->IsNumber() || v->IsKind(kVyxKindBoolean) || v->IsString();
}

// Tells whether a text is to be read as a float: "1.5" is, "15" and "1e3" are not, since only the
// point counts.
bool OperatorsHasPoint(const VyxValue* v) {
  if (!v->IsString()) return false;
  ZQStringC text;
  return std::strchr(v->TextIn(text).c_str(), '.') != nullptr;
}

bool OperatorsFractional(const VyxValue* v) { return VyxIsDefinedFloat(v) || OperatorsHasPoint(v); }

// An integer is compared as a float only against a float or a text with a point, so 2 equals
// "2.0005" within the tolerance. Otherwise both sides are read as integers, which keeps 16777216
// and 16777217 apart; as single-precision floats they would be the same number.
bool OperatorsNumericEqual(const VyxValue* a, const VyxValue* b) {
  auto near = [](float x, float y) { return std::fabs(x - y) < kOperatorsTypedTolerance; };
  if (VyxIsDefinedInteger(a)) {
    if (OperatorsFractional(b)) return near(static_cast<float>(a->toInteger()), b->toFloat());
    return a->toInteger() == b->toInteger();
  }
  if (VyxIsDefinedInteger(b)) {
    if (OperatorsFractional(a)) return near(static_cast<float>(b->toInteger()), a->toFloat());
    return a->toInteger() == b->toInteger();
  }
  return near(a->toFloat(), b->toFloat());
}

bool OperatorsTextsEqual(const VyxValue* a, const VyxValue* b) {
  ZQStringC x, y;
  const ZQStringC& l = a->TextIn(x);
  const ZQStringC& r = b->TextIn(y);
  // Sizes are compared first, so memcmp reads no further than either text, and texts that share
  // one block need no byte comparison.
  return l.Size() == r.Size() && (l.Data() == r.Data() || std::memcmp(l.c_str(), r.c_str(), l.Size()) == 0);
}

// Typed equality; the result depends on which operand is on top.
bool OperatorsTypedEqual(VyxValue* a, VyxValue* b) {
  a = OperatorsComparable(a);
  b = OperatorsComparable(b);
  // In version 7 an undefined operand equals only another undefined one, and nothing is converted
  // to find out.
  if (VyxGetSwfVersion() == 7 && (!a->IsDefined() || !b->IsDefined())) return !a->IsDefined() && !b->IsDefined();
  if (!(OperatorsIsPrimitive(a) && OperatorsIsPrimitive(b)) && a->Kind() != b->Kind()) {
    // Kinds that may not be mixed can still be equal when both sides are undefined.
    return !a->IsDefined() && !b->IsDefined();
  }
  if (!a->IsDefined()) return true;
  if (OperatorsBothIntegers(a, b)) return a->toInteger() == b->toInteger();
  if (VyxIsDefinedFloat(a) && VyxIsDefinedFloat(b)) {
    // Two floats have to match exactly here; the tolerance applies only to the mixed pairs that
    // reach OperatorsNumericEqual.
    return static_cast<VyxFloat*>(a)->value == static_cast<VyxFloat*>(b)->value;
  }
  if (a->IsString() && b->IsString()) return OperatorsTextsEqual(a, b);
  // A number meets any operand that passes the number test as a number, so 3 equals "3".
  if ((a->IsNumber() && !VyxFailsNumberTest(b)) || (b->IsNumber() && !VyxFailsNumberTest(a))) {
    return OperatorsNumericEqual(a, b);
  }
  // Only a text on top gets this far as text: "abc" over the number 5 is compared with the text of
  // 5, while 5 over "abc" falls through to the identity test.
  if (a->IsString() && !b->IsKind(kVyxKindBoolean)) return OperatorsTextsEqual(a, b);
  if (a->IsKind(kVyxKindBoolean) && !b->IsString()) return a->toInteger() == b->toInteger();
  // What is left is equal only as the very same value. A boolean against a text always ends here
  // and is therefore unequal.
  return a == b;
}

// Equal byte lengths, and the same block or texts equal with bytes below 128 folded
// to lower case.
bool OperatorsTextsEqualNoCase(const VyxValue* a, const VyxValue* b) {
  ZQStringC x, y;
  const ZQStringC& l = a->TextIn(x);
  const ZQStringC& r = b->TextIn(y);
  if (l.Size() != r.Size()) return false;
  if (l.Data() == r.Data()) return true;
  for (uint32_t i = 0; i < l.Size(); ++i) {
    unsigned char p = static_cast<unsigned char>(l[i]);
    unsigned char q = static_cast<unsigned char>(r[i]);
    // Adding 32 turns 'Q' (81) into 'q' (113), so "Abc" equals "aBC". Bytes from 128 up are
    // compared as they are, which means accented letters in UTF-8 still differ by case.
    if (p >= 'A' && p <= 'Z') p = static_cast<unsigned char>(p + 32);
    if (q >= 'A' && q <= 'Z') q = static_cast<unsigned char>(q + 32);
    if (p != q) return false;
  }
  return true;
}

bool OperatorsStrictEqual(VyxValue* a, VyxValue* b) {
  a = OperatorsComparable(a);
  b = OperatorsComparable(b);
  if (VyxGetSwfVersion() == 7 && (!a->IsDefined() || !b->IsDefined())) return !a->IsDefined() && !b->IsDefined();
  // Integer and float may meet, so 2 strictly equals 2.0; any other pair must share its kind, so 5
  // never equals "5".
  if (!(a->IsNumber() && b->IsNumber()) && a->Kind() != b->Kind()) return false;
  // Undefined values of one kind are equal only as the same object. An empty level passes as such
  // because OperatorsComparable has already swapped it for gpUndefinedValue.
  if (!a->IsDefined()) return a == b;
  switch (a->Kind()) {
    case kVyxKindFloat: {
      const float other = VyxIsDefinedInteger(b) ? static_cast<float>(b->toInteger()) : b->toFloat();
      return std::fabs(a->toFloat() - other) < kOperatorsTypedTolerance;
    }
    case kVyxKindString:
    case kVyxKindStringObject:
      // Text matches without regard to ASCII case here, whereas OperatorsTypedEqual compares the
      // exact bytes.
      return OperatorsTextsEqualNoCase(a, b);
    case kVyxKindBoolean:
    case kVyxKindInteger:
      if (VyxIsDefinedInteger(b)) return a->toInteger() == b->toInteger();
      // Reached when b is a float, and also by a pair of booleans, which compare as 0 and 1.
      return std::fabs(static_cast<float>(a->toInteger()) - b->toFloat()) < kOperatorsTypedTolerance;
    default:
      return a == b;
  }
}

// A bit operator: the version-7 rule, then op (value, count) on the two integers.
template <typename Op>
void OperatorsBits(VM& vm, Op op) {
  VyxValue* a = vm.Peek(0);
  VyxValue* b = vm.Peek(1);
  if (VyxUndefinedByVersion7(a, b)) {
    vm.ReplaceN(2, gpUndefinedValue);
    return;
  }
  // The value to work on lies below and the count on top, so op receives b and then a. Floats and
  // texts are brought to integers by toInteger first.
  vm.ReplaceN(2, VyxInteger::Make(op(b->toInteger(), a->toInteger())));
}

// Increment and Decrement past the inline path: an integer steps as an integer, any
// other value as a float.
void OperatorsStep(VM& vm, int32_t step) {
  VyxValue* a = vm.Peek(0);
  if (VyxUndefinedByVersion7(a)) {
    vm.ReplaceN(1, gpUndefinedValue);
  } else if (VyxIsDefinedInteger(a)) {
    // The step is added in 64 bits: 2147483647 + 1 gives 2147483648 instead of overflowing, and
    // IntegerResult then turns it into a float.
    vm.ReplaceN(1, vyx_hot::IntegerResult(static_cast<int64_t>(a->toInteger()) + step));
  } else {
    // A text also steps as a float, so "5" becomes 6.0 and not the integer 6.
    vm.ReplaceN(1, VyxFloat::Make(a->toFloat() + static_cast<float>(step)));
  }
}

}  // namespace

// Always numeric: "2" and "3" give 5.0 and are not joined. Joining texts is the work of Add2.
void VM::_FunctionVyxActionAdd(VM& vm, VyxExecutionContext&) {
  OperatorsOld(
      vm, [](int64_t b, int64_t a) { return vyx_hot::IntegerResult(b + a); },
      [](float b, float a) { return OperatorsFloat(b + a); });
}

void VM::_FunctionVyxActionSubtract(VM& vm, VyxExecutionContext&) {
  // True means the quick path has done the whole opcode, stack included. On false the operands are
  // still in place and the general rule reads them afresh.
  if (vm.RunIntegerSubtract()) return;
  OperatorsOld(
      vm, [](int64_t b, int64_t a) { return vyx_hot::IntegerResult(b - a); },
      [](float b, float a) { return OperatorsFloat(b - a); });
}

void VM::_FunctionVyxActionMultiply(VM& vm, VyxExecutionContext&) {
  if (vm.RunIntegerMultiply()) return;
  // 65536 * 65536 is 4294967296, which fits the 64-bit product but not a 32-bit integer, so the
  // script gets a float.
  OperatorsOld(
      vm, [](int64_t b, int64_t a) { return vyx_hot::IntegerResult(b * a); },
      [](float b, float a) { return OperatorsFloat(b * a); });
}

void VM::_FunctionVyxActionDivide(VM& vm, VyxExecutionContext&) {
  VyxValue* a = vm.Peek(0);
  VyxValue* b = vm.Peek(1);
  const float d = a->toFloat();
  // A zero divisor, negative zero included, gives undefined, so a script never sees the infinity
  // or NaN that the division would yield.
  if (VyxUndefinedByVersion7(a, b) || d == 0.0f) {
    vm.ReplaceN(2, gpUndefinedValue);
    return;
  }
  // The quotient is a float even for two integers: 7 / 2 is 3.5 and 6 / 3 is 2.0.
  vm.ReplaceN(2, VyxFloat::Make(b->toFloat() / d));
}

void VM::_FunctionVyxActionModulo(VM& vm, VyxExecutionContext&) {
  VyxValue* a = vm.Peek(0);
  VyxValue* b = vm.Peek(1);
  const float d = a->toFloat();
  if (VyxUndefinedByVersion7(a, b) || d == 0.0f) {
    vm.ReplaceN(2, gpUndefinedValue);
    return;
  }
  // fmod keeps the sign of the dividend: -7 modulo 3 is -1, and 5.5 modulo 2 is 1.5.
  vm.ReplaceN(2, VyxFloat::Make(static_cast<float>(std::fmod(static_cast<double>(b->toFloat()), static_cast<double>(d)))));
}

// Two texts are compared here by their float values, not by their characters; Equals2 is the
// opcode that compares texts.
void VM::_FunctionVyxActionEquals(VM& vm, VyxExecutionContext&) {
  OperatorsOld(
      vm, [](int64_t b, int64_t a) { return OperatorsBoolean(b == a); },
      [](float b, float a) {
        const float difference = std::fabs(a - b);
        return OperatorsBoolean(static_cast<double>(difference) < kOperatorsEqualsTolerance);
      });
}

// With 3 below and 5 on top the question is 3 < 5, so the result is true.
void VM::_FunctionVyxActionLessThan(VM& vm, VyxExecutionContext&) {
  OperatorsOld(
      vm, [](int64_t b, int64_t a) { return OperatorsBoolean(b < a); },
      [](float b, float a) { return OperatorsBoolean(b < a); });
}

// Both operands were evaluated before the opcode runs, so nothing is skipped when the first is
// false. An operand counts as true when its number is not 0.
void VM::_FunctionVyxActionAnd(VM& vm, VyxExecutionContext&) {
  OperatorsOld(
      vm, [](int64_t b, int64_t a) { return OperatorsBoolean(b != 0 && a != 0); },
      [](float b, float a) { return OperatorsBoolean(b != 0.0f && a != 0.0f); });
}

void VM::_FunctionVyxActionOr(VM& vm, VyxExecutionContext&) {
  OperatorsOld(
      vm, [](int64_t b, int64_t a) { return OperatorsBoolean(b != 0 || a != 0); },
      [](float b, float a) { return OperatorsBoolean(b != 0.0f || a != 0.0f); });
}

void VM::_FunctionVyxActionNot(VM& vm, VyxExecutionContext&) {
  // Truth comes from toBool here, not from the number as in And and Or, and there is no version
  // rule, so the result is a boolean for every operand.
  vm.ReplaceN(1, VyxBoolean::Make(!vm.Peek(0)->toBool()));
}

void VM::_FunctionVyxActionToInteger(VM& vm, VyxExecutionContext&) {
  VyxValue* a = vm.Peek(0);
  // The cast gives both arms of the conditional one pointer type.
  vm.ReplaceN(1, VyxUndefinedByVersion7(a) ? static_cast<VyxValue*>(gpUndefinedValue) : VyxInteger::Make(a->toInteger()));
}

void VM::_FunctionVyxActionIncrement(VM& vm, VyxExecutionContext&) {
  if (vm.RunIntegerStep(1)) return;
  OperatorsStep(vm, 1);
}

void VM::_FunctionVyxActionDecrement(VM& vm, VyxExecutionContext&) {
  if (vm.RunIntegerStep(-1)) return;
  OperatorsStep(vm, -1);
}

void VM::_FunctionVyxActionToNumber(VM& vm, VyxExecutionContext&) {
  VyxValue* a = vm.Peek(0);
  // A number stays on the stack as the same value, float or integer; only other kinds are
  // replaced.
  if (a->IsNumber()) return;
  if (VyxFailsNumberTest(a)) {
    vm.ReplaceN(1, gpUndefinedValue);
  } else if (OperatorsHasPoint(a)) {
    // "1.5" becomes a float, while "12" has no point and becomes an integer below.
    vm.ReplaceN(1, VyxFloat::Make(a->toFloat()));
  } else {
    vm.ReplaceN(1, VyxInteger::Make(a->toInteger()));
  }
}

void VM::_FunctionVyxActionAdd2(VM& vm, VyxExecutionContext&) {
  if (vm.RunIntegerAdd()) return;
  VyxValue* a = vm.Peek(0);
  VyxValue* b = vm.Peek(1);
  // One text is enough to make this a join, and this is tested before the version rule, so in
  // version 7 an undefined operand beside a text does not make the result undefined.
  if (a->IsString() || b->IsString()) {
    if (VyxGetSwfVersion() == 7 && (!a->IsDefined() || !b->IsDefined())) {
      // In version 7 an undefined operand is joined as this constant text; in other versions it
      // goes to _concatAsStrings as it is.
      VyxString* undefinedText = VyxString::Make(StringPool::Constant(kStrundefined));
      if (!a->IsDefined()) a = undefinedText;
      if (!b->IsDefined()) b = undefinedText;
    }
    vm.ReplaceN(2, vm._concatAsStrings(a, b));
    return;
  }
  if (VyxUndefinedByVersion7(a, b)) {
    vm.ReplaceN(2, gpUndefinedValue);
  } else if ((VyxIsDefinedInteger(a) || VyxIsDefinedInteger(b)) && !VyxIsDefinedFloat(a) && !VyxIsDefinedFloat(b)) {
    // One integer and no float is enough for integer addition, so 3 + true is the integer 4. Two
    // booleans have no integer among them and are added as floats below.
    vm.ReplaceN(2, vyx_hot::IntegerResult(static_cast<int64_t>(b->toInteger()) + a->toInteger()));
  } else {
    vm.ReplaceN(2, VyxFloat::Make(b->toFloat() + a->toFloat()));
  }
}

void VM::_FunctionVyxActionLess2(VM& vm, VyxExecutionContext&) {
  if (vm.RunIntegerLess()) return;
  VyxValue* a = vm.Peek(0);
  VyxValue* b = vm.Peek(1);
  VyxValue* result;
  if (VyxUndefinedByVersion7(a, b)) {
    result = gpUndefinedValue;
  } else if (a->IsString() && b->IsString()) {
    // Two texts are ordered by bytes even when they look like numbers: "10" is less than "9"
    // because '1' is 49 and '9' is 57.
    result = VyxBoolean::Make(OperatorsCompareTexts(b, a) < 0);
  } else if (VyxFailsNumberTest(a) || VyxFailsNumberTest(b)) {
    // An operand that is no number cannot be ordered against the other, so the answer is undefined
    // rather than false.
    result = gpUndefinedValue;
  } else if (VyxIsDefinedFloat(a) || VyxIsDefinedFloat(b)) {
    result = VyxBoolean::Make(b->toFloat() < a->toFloat());
  } else {
    result = VyxBoolean::Make(b->toInteger() < a->toInteger());
  }
  vm.ReplaceN(2, result);
}

void VM::_FunctionVyxActionGreater(VM& vm, VyxExecutionContext&) {
  VyxValue* a = vm.Peek(0);
  VyxValue* b = vm.Peek(1);
  VyxValue* result;
  if (VyxUndefinedByVersion7(a, b)) {
    result = gpUndefinedValue;
  } else if (a->IsString() && b->IsString()) {
    // The arguments are swapped against Less2: b > a holds exactly when a sorts before b.
    result = VyxBoolean::Make(OperatorsCompareTexts(a, b) < 0);
  } else if (VyxIsDefinedFloat(a) || VyxIsDefinedFloat(b)) {
    result = VyxBoolean::Make(b->toFloat() > a->toFloat());
  } else {
    result = VyxBoolean::Make(b->toInteger() > a->toInteger());
  }
  vm.ReplaceN(2, result);
}

void VM::_FunctionVyxActionEquals2(VM& vm, VyxExecutionContext&) {
  // The top operand has to stay the first argument, since OperatorsTypedEqual is not symmetric.
  // The answer is a boolean even for undefined operands.
  vm.ReplaceN(2, VyxBoolean::Make(OperatorsTypedEqual(vm.Peek(0), vm.Peek(1))));
}

void VM::_FunctionVyxActionStrictEquals(VM& vm, VyxExecutionContext&) {
  vm.ReplaceN(2, VyxBoolean::Make(OperatorsStrictEqual(vm.Peek(0), vm.Peek(1))));
}

void VM::_FunctionVyxActionBitAnd(VM& vm, VyxExecutionContext&) {
  // 12 and 10 give 8; the same pair gives 14 in BitOr and 6 in BitXor.
  OperatorsBits(vm, [](int32_t v, int32_t n) { return v & n; });
}

void VM::_FunctionVyxActionBitOr(VM& vm, VyxExecutionContext&) {
  OperatorsBits(vm, [](int32_t v, int32_t n) { return v | n; });
}

void VM::_FunctionVyxActionBitXor(VM& vm, VyxExecutionContext&) {
  OperatorsBits(vm, [](int32_t v, int32_t n) { return v ^ n; });
}

// Only the low 6 bits of the count count: 32 to 63 shift every bit out.
void VM::_FunctionVyxActionBitLShift(VM& vm, VyxExecutionContext&) {
  OperatorsBits(vm, [](int32_t v, int32_t n) {
    const uint32_t count = static_cast<uint32_t>(n) & 63u;
    // C++ leaves a shift by 32 or more undefined, hence the test. Shifting the unsigned form lets
    // a bit move into the sign: 1 << 31 is -2147483648. A count of 33 gives 0, and 64 masks to 0
    // and leaves the value as it is.
    return count >= 32 ? 0 : static_cast<int32_t>(static_cast<uint32_t>(v) << count);
  });
}

void VM::_FunctionVyxActionBitRShift(VM& vm, VyxExecutionContext&) {
  OperatorsBits(vm, [](int32_t v, int32_t n) {
    const uint32_t count = static_cast<uint32_t>(n) & 63u;
    // The sign is shifted in from the left, so -8 >> 1 is -4. From a count of 32 on only copies of
    // the sign remain: -1 for a negative value, 0 for any other.
    return count >= 32 ? (v < 0 ? -1 : 0) : (v >> count);
  });
}
