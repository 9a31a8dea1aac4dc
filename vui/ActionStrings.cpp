// The old string opcodes and the typed text conversion. Operands are read as text
// through the value's text conversion; lengths are bytes, positions of SubString
// count UTF-8 code points from 1. a is the top operand, b the second, c the third.

#include <cstdint>

#include "vui/ActionRules.h"
#include "vui/StringPool.h"
#include "vui/VyxActionInterpreter.h"

namespace {

using VM = VyxActionInterpreter;

// A new string value holding "undefined".
VyxString* StringsUndefinedText() { return VyxString::Make(StringPool::Constant(kStrundefined)); }

}  // namespace

// Text opcodes that read their operands with Peek, build one result value and put it in the
// operands' place with ReplaceN. TextIn is given a local scratch string, which has to live as long
// as the text it returns is used. Undefined operands are dealt with before any conversion where
// movie version 7 treats them specially.
void VM::_FunctionVyxActionStringEquals(VM& vm, VyxExecutionContext&) {
  VyxValue* a = vm.Peek(0);
  VyxValue* b = vm.Peek(1);
  if (VyxGetSwfVersion() == 7) {
    const int undefinedCount = (a->IsDefined() ? 0 : 1) + (b->IsDefined() ? 0 : 1);
    // One undefined operand makes the result undefined; two count as equal, without comparing
    // texts.
    if (undefinedCount != 0) {
      vm.ReplaceN(2, undefinedCount == 1 ? static_cast<VyxValue*>(gpUndefinedValue) : VyxBoolean::Make(true));
      return;
    }
  }
  ZQStringC x, y;
  const ZQStringC& left = b->TextIn(x);
  const ZQStringC& right = a->TextIn(y);
  vm.ReplaceN(2, VyxBoolean::Make(left == right));
}

void VM::_FunctionVyxActionStringLength(VM& vm, VyxExecutionContext&) {
  ZQStringC text;
  vm.ReplaceN(1, VyxInteger::Make(static_cast<int32_t>(vm.Peek(0)->TextIn(text).Size())));
}

void VM::_FunctionVyxActionSubString(VM& vm, VyxExecutionContext&) {
  const int32_t count = vm.Peek(0)->toInteger();
  int32_t start = vm.Peek(1)->toInteger();
  // Turns the position into a zero-based one: 3 becomes 2, while 1, 0 and negative positions all
  // mean the beginning.
  start = start <= 0 ? 0 : start - 1;
  ZQStringC scratch;
  const ZQStringC& text = vm.Peek(2)->TextIn(scratch);
  VyxString* result = VyxString::Make();
  // A count of 0 leaves the new string empty, and a negative count takes everything from start on.
  if (result != nullptr && count != 0) {
    result->text = count < 0 ? text.UTF8_Mid(start) : text.UTF8_Mid(start, count);
  }
  vm.ReplaceN(3, result);
}

void VM::_FunctionVyxActionStringAdd(VM& vm, VyxExecutionContext&) {
  VyxValue* a = vm.Peek(0);
  VyxValue* b = vm.Peek(1);
  if (VyxGetSwfVersion() == 7 && (!a->IsDefined() || !b->IsDefined())) {
    // One value serves both operands, so two undefined ones give "undefinedundefined".
    VyxString* undefinedText = StringsUndefinedText();
    if (!a->IsDefined()) a = undefinedText;
    if (!b->IsDefined()) b = undefinedText;
  }
  vm.ReplaceN(2, vm._concatAsStrings(a, b));
}

void VM::_FunctionVyxActionAsciiToChar(VM& vm, VyxExecutionContext&) {
  VyxValue* a = vm.Peek(0);
  if (!a->IsDefined()) {
    vm.ReplaceN(1, gpUndefinedValue);
    return;
  }
  // Only the low eight bits count: 321 gives 65, the letter A.
  const char byte = static_cast<char>(static_cast<uint32_t>(a->toInteger()) & 0xFFu);
  VyxString* result = VyxString::Make();
  if (result != nullptr) result->text = ZQStringC(&byte, 1);
  vm.ReplaceN(1, result);
}

void VM::_FunctionVyxActionToString(VM& vm, VyxExecutionContext&) {
  VyxValue* a = vm.Peek(0);
  // A string is already the result and stays on the stack.
  if (a->IsKind(kVyxKindString)) return;
  if (VyxUndefinedByVersion7(a)) {
    vm.ReplaceN(1, StringsUndefinedText());
    return;
  }
  VyxString* result = VyxString::Make();
  if (result != nullptr) a->toString(result->text);
  vm.ReplaceN(1, result);
}
