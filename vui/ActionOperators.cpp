// The operators, member, function and control-flow opcodes the interpreter's own
// scripts lean on (arithmetic, comparison, members, calls, branches, host URLs).

#include <climits>
#include <cmath>
#include <cstdint>

#include "vui/ActionHotPaths.h"
#include "vui/StringPool.h"
#include "vui/Vyx.h"
#include "vui/VyxActionInterpreter.h"
#include "vui/VyxMovieFormat.h"
#include "vui/VyxScriptFunction.h"

namespace {

// The version-7 rule: with version 7 an undefined operand makes the result undefined.
bool UndefinedByVersion7(VyxValue* a, VyxValue* b) {
  return (!a->IsDefined() || (b != nullptr && !b->IsDefined())) && VyxGetSwfVersion() == 7;
}

VyxValue* NumberResult(double value, bool integral) {
  if (integral && value >= -2147483648.0 && value <= 2147483647.0 && value == std::floor(value)) {
    return VyxInteger::Make(static_cast<int32_t>(value));
  }
  return VyxFloat::Make(static_cast<float>(value));
}

double Number(VyxValue* v) {
  return v->IsKind(kVyxKindInteger) ? static_cast<double>(static_cast<VyxInteger*>(v)->value) : v->toFloat();
}

// op takes the second operand first; two integers took the integer path before.
template <typename Op>
void Arithmetic(VyxActionInterpreter& vm, Op op) {
  VyxValue* a = vm.Peek(0);
  VyxValue* b = vm.Peek(1);
  VyxValue* result;
  if (UndefinedByVersion7(a, b)) {
    result = gpUndefinedValue;
  } else {
    result = NumberResult(op(Number(b), Number(a)), false);
  }
  vm.ReplaceN(2, result);
}

bool LooselyEqual(VyxValue* a, VyxValue* b) {
  if (a == b) return true;
  const bool aNull = !a->IsDefined() || a->Kind() == kVyxKindUndefined;
  const bool bNull = !b->IsDefined() || b->Kind() == kVyxKindUndefined;
  if (aNull || bNull) return aNull && bNull;
  if (a->IsString() && b->IsString()) {
    ZQStringC x, y;
    a->toString(x);
    b->toString(y);
    return x == y;
  }
  if (a->IsNumber() || b->IsNumber() || a->IsKind(kVyxKindBoolean) || b->IsKind(kVyxKindBoolean)) {
    return Number(a) == Number(b);
  }
  return false;
}

// Reads the member name of a value: the text of a string or number.
ZQStringC MemberName(VyxValue* value) {
  ZQStringC name;
  value->toString(name);
  return name;
}

VyxValue* GetMemberOf(VyxValue* object, VyxValue* key) {
  if (object->IsKind(kVyxKindArray) && key->IsNumber()) return static_cast<VyxArray*>(object)->get(key->toInteger());
  if (!object->IsDefined()) return gpUndefinedValue;
  ZQStringC converted;
  const ZQStringC& name = key->TextIn(converted);
  if (VyxValue* hit = object->objectMemberLookup(object, name)) return hit;
  if (object->GetNativeHashVirtual() == nullptr) return gpUndefinedValue;
  VyxValue* hit = object->findChild(name, nullptr);
  return hit != nullptr ? hit : gpUndefinedValue;
}

}  // namespace

void VyxActionInterpreter::_FunctionVyxActionAdd2(VyxActionInterpreter& vm, VyxExecutionContext&) {
  if (vm.RunIntegerAdd()) return;
  VyxValue* a = vm.Peek(0);
  VyxValue* b = vm.Peek(1);
  if (UndefinedByVersion7(a, b)) {
    vm.ReplaceN(2, gpUndefinedValue);
  } else if (a->IsString() || b->IsString()) {
    vm.ReplaceN(2, vm._concatAsStrings(a, b));
  } else {
    vm.ReplaceN(2, NumberResult(Number(b) + Number(a), false));
  }
}

void VyxActionInterpreter::_FunctionVyxActionSubtract(VyxActionInterpreter& vm, VyxExecutionContext&) {
  if (vm.RunIntegerSubtract()) return;
  Arithmetic(vm, [](auto b, auto a) { return b - a; });
}

void VyxActionInterpreter::_FunctionVyxActionMultiply(VyxActionInterpreter& vm, VyxExecutionContext&) {
  if (vm.RunIntegerMultiply()) return;
  Arithmetic(vm, [](auto b, auto a) { return b * a; });
}

void VyxActionInterpreter::_FunctionVyxActionLess2(VyxActionInterpreter& vm, VyxExecutionContext&) {
  if (vm.RunIntegerLess()) return;
  VyxValue* a = vm.Peek(0);
  VyxValue* b = vm.Peek(1);
  if (UndefinedByVersion7(a, b)) {
    vm.ReplaceN(2, gpUndefinedValue);
    return;
  }
  bool less;
  if (a->IsString() && b->IsString()) {
    ZQStringC x, y;
    b->toString(x);
    a->toString(y);
    less = std::strcmp(x.c_str(), y.c_str()) < 0;
  } else {
    less = Number(b) < Number(a);
  }
  vm.ReplaceN(2, VyxBoolean::Make(less));
}

void VyxActionInterpreter::_FunctionVyxActionEquals2(VyxActionInterpreter& vm, VyxExecutionContext&) {
  vm.ReplaceN(2, VyxBoolean::Make(LooselyEqual(vm.Peek(0), vm.Peek(1))));
}

void VyxActionInterpreter::_FunctionVyxActionNot(VyxActionInterpreter& vm, VyxExecutionContext&) {
  vm.ReplaceN(1, VyxBoolean::Make(!vm.Peek(0)->toBool()));
}

void VyxActionInterpreter::_FunctionVyxActionIncrement(VyxActionInterpreter& vm, VyxExecutionContext&) {
  if (vm.RunIntegerStep(1)) return;
  VyxValue* a = vm.Peek(0);
  vm.ReplaceN(1, UndefinedByVersion7(a, nullptr) ? static_cast<VyxValue*>(gpUndefinedValue)
                                                  : NumberResult(Number(a) + 1.0, a->IsKind(kVyxKindInteger)));
}

void VyxActionInterpreter::_FunctionVyxActionDecrement(VyxActionInterpreter& vm, VyxExecutionContext&) {
  if (vm.RunIntegerStep(-1)) return;
  VyxValue* a = vm.Peek(0);
  vm.ReplaceN(1, UndefinedByVersion7(a, nullptr) ? static_cast<VyxValue*>(gpUndefinedValue)
                                                  : NumberResult(Number(a) - 1.0, a->IsKind(kVyxKindInteger)));
}

void VyxActionInterpreter::_FunctionVyxActionStringAdd(VyxActionInterpreter& vm, VyxExecutionContext&) {
  vm.ReplaceN(2, vm._concatAsStrings(vm.Peek(0), vm.Peek(1)));
}

void VyxActionInterpreter::_FunctionVyxActionTrace(VyxActionInterpreter& vm, VyxExecutionContext&) {
  ZQStringC text;
  vm.Peek(0)->toString(text);
  VyxPrint("%s\n", text.c_str());
  vm.PopN(1);
}

void VyxActionInterpreter::_FunctionVyxActionGetMember(VyxActionInterpreter& vm, VyxExecutionContext&) {
  vm.ReplaceN(2, GetMemberOf(vm.Peek(1), vm.Peek(0)));
}

void VyxActionInterpreter::_FunctionVyxActionSetMember(VyxActionInterpreter& vm, VyxExecutionContext&) {
  VyxValue* value = vm.Peek(0);
  VyxValue* key = vm.Peek(1);
  VyxValue* object = vm.Peek(2);
  if (object->IsKind(kVyxKindArray) && key->IsNumber()) {
    static_cast<VyxArray*>(object)->set(key->toInteger(), value);
  } else if (object->IsDefined()) {
    ZQStringC converted;
    const ZQStringC& name = key->TextIn(converted);
    if (!object->objectMemberSet(object, name, value)) {
      if (VyxNativeHash* hash = object->GetNativeHashVirtual()) hash->Set(name, value);
    }
  }
  vm.PopN(3);
  vm.StatementSweep();
}

void VyxActionInterpreter::_FunctionVyxActionInitObject(VyxActionInterpreter& vm, VyxExecutionContext& c) {
  int32_t count = vm.Peek(0)->toInteger();
  const int32_t available = (vm.stackCount_ - vm.frameBase_ - 1) / 2;
  if (count < 0 || count > available) count = available < 0 ? 0 : available;
  VyxValue* object = vm._createObject(c.target, c.withObject, StringPool::Constant(kStrobject), 0, 1);
  if (object != nullptr) {
    VyxNativeHash* hash = object->GetNativeHashVirtual();
    for (int32_t i = count - 1; i >= 0; --i) hash->Set(MemberName(vm.Peek(2 + 2 * i)), vm.Peek(1 + 2 * i));
  }
  vm.PopN(1 + 2 * count);
  vm.Push(object != nullptr ? object : gpUndefinedValue);
  VyxRelease(object);
}

void VyxActionInterpreter::_FunctionVyxActionInitArray(VyxActionInterpreter& vm, VyxExecutionContext&) {
  int32_t count = vm.Peek(0)->toInteger();
  const int32_t available = vm.stackCount_ - vm.frameBase_ - 1;
  if (count < 0 || count > available) count = available < 0 ? 0 : available;
  VyxArray* array = new VyxArray();
  if (array != nullptr) {
    array->AddRef();
    for (int32_t i = 0; i < count; ++i) array->set(i, vm.Peek(1 + i));
  }
  vm.PopN(1 + count);
  vm.Push(array != nullptr ? static_cast<VyxValue*>(array) : gpUndefinedValue);
  VyxRelease(array);
}

void VyxActionInterpreter::_FunctionVyxActionNewObject(VyxActionInterpreter& vm, VyxExecutionContext& c) {
  const ZQStringC name = MemberName(vm.Peek(0));
  const int32_t argc = vm.Peek(1)->toInteger();
  vm.PopN(2);
  VyxValue* object = vm._createObject(c.target, c.withObject, name, argc, 1);
  vm.Push(object != nullptr ? object : gpUndefinedValue);
  VyxRelease(object);
}

void VyxActionInterpreter::_FunctionVyxActionEnumerate(VyxActionInterpreter& vm, VyxExecutionContext& c) {
  vm._doEnumerate(c.target, c.withObject);
}

void VyxActionInterpreter::_FunctionVyxActionEnumerate2(VyxActionInterpreter& vm, VyxExecutionContext& c) {
  vm._doEnumerate(c.target, c.withObject);
}

void VyxActionInterpreter::_FunctionVyxActionCallFunction(VyxActionInterpreter& vm, VyxExecutionContext& c) {
  const ZQStringC name = MemberName(vm.Peek(0));
  int32_t argc = vm.Peek(1)->toInteger();
  vm.PopN(2);
  if (argc < 0) argc = 0;
  VyxValue* function = vm.getVariable(c.target, c.withObject, name, 1, 1, 0);
  function->AddRef();
  vm.callFunction(c.target, function, argc);
  function->Release();
}

void VyxActionInterpreter::_FunctionVyxActionCallMethod(VyxActionInterpreter& vm, VyxExecutionContext&) {
  VyxValue* key = vm.Peek(0);
  VyxValue* object = vm.Peek(1);
  int32_t argc = vm.Peek(2)->toInteger();
  object->AddRef();
  VyxValue* function = object;
  if (key->IsDefined() && !(key->IsString() && MemberName(key).IsEmpty())) function = GetMemberOf(object, key);
  function->AddRef();
  vm.PopN(3);
  if (argc < 0) argc = 0;
  vm.callFunction(object, function, argc);
  function->Release();
  object->Release();
}

void VyxActionInterpreter::_FunctionVyxActionReturn(VyxActionInterpreter&, VyxExecutionContext& c) { c.stop = true; }

namespace {

void DefineFunction(VyxActionInterpreter& vm, VyxExecutionContext& c, VyxScriptFunction::Form form) {
  c.Align();
  const uint32_t record = c.position;
  uint8_t* data = c.movie->Data();
  VyxScriptFunction* f = VyxScriptFunction::Define(form, c.movie, record, vm.currentFunction, c.target);
  // The constant pool in effect goes with the function, and into its record.
  uint32_t nameOffset;
  if (form == VyxScriptFunction::Form::kFunction2) {
    VyxFunction2Record& r = VyxRecordAt<VyxFunction2Record>(data, record);
    c.position = record + sizeof r + r.bodySize;
    r.poolCount = vm.constantPool.count;
    r.poolItems = vm.constantPool.arrayOffset;
    nameOffset = r.name;
  } else {
    VyxFunctionRecord& r = VyxRecordAt<VyxFunctionRecord>(data, record);
    c.position = record + sizeof r + r.bodySize;
    r.poolCount = vm.constantPool.count;
    r.poolItems = vm.constantPool.arrayOffset;
    nameOffset = r.name;
  }
  if (f == nullptr) return;
  f->pool = vm.constantPool;
  f->AddRef();
  const char* name = c.Text(nameOffset);
  if (name == nullptr || name[0] == 0) {
    vm.Push(f);
  } else {
    vm.setVariable(c.target, c.withObject, ZQStringC(name), f, 1, 1, 0);
  }
  f->Release();
}

}  // namespace

void VyxActionInterpreter::_FunctionVyxActionDefineFunction(VyxActionInterpreter& vm, VyxExecutionContext& c) {
  DefineFunction(vm, c, VyxScriptFunction::Form::kFunction1);
}

void VyxActionInterpreter::_FunctionVyxActionDefineFunction2(VyxActionInterpreter& vm, VyxExecutionContext& c) {
  DefineFunction(vm, c, VyxScriptFunction::Form::kFunction2);
}

void VyxActionInterpreter::_FunctionVyxActionBranchAlways(VyxActionInterpreter& vm, VyxExecutionContext& c) {
  vm.RunBranch(c, 0);
}

void VyxActionInterpreter::_FunctionVyxActionBranchIfTrue(VyxActionInterpreter& vm, VyxExecutionContext& c) {
  vm.RunBranch(c, 1);
}

void VyxActionInterpreter::_FunctionVyxActionBranchIfFalse(VyxActionInterpreter& vm, VyxExecutionContext& c) {
  vm.RunBranch(c, -1);
}

void VyxActionInterpreter::_FunctionVyxActionGetUrl(VyxActionInterpreter&, VyxExecutionContext& c) {
  const uint32_t url = c.ReadAlignedWord();
  const uint32_t target = c.ReadWord();
  const char* text = c.Text(url);
  const char* arguments = c.Text(target);
  if (text != nullptr && isFSCommand(text)) doFSCommand(text, arguments != nullptr ? arguments : "");
}

void VyxActionInterpreter::_FunctionVyxActionGetUrl2(VyxActionInterpreter& vm, VyxExecutionContext&) {
  ZQStringC target, url;
  vm.Peek(0)->toString(target);
  vm.Peek(1)->toString(url);
  if (isFSCommand(url.c_str())) doFSCommand(url.c_str(), target.c_str());
  vm.PopN(2);
}
