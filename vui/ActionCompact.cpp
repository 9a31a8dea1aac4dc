// The compact opcodes: literals pushed without a Push item list (small integers,
// booleans, undefined, the names "this" and "_global", texts, constant-pool entries
// by a one- or two-byte index, floats and integers of one to four bytes), variable
// reads with a text operand, and the opcodes that stand for a standard sequence
// (a pushed name or literal, then a member access, a call, a pop or a store). The
// read position passes every operand before the opcode acts.

#include <bit>
#include <cstdint>

#include "platform/arena/ByteSwap.h"
#include "vui/StringPool.h"
#include "vui/VyxActionInterpreter.h"
#include "vui/VyxValueStartup.h"

namespace {

using VM = VyxActionInterpreter;

// The constant-pool entry named by the one-byte index operand.
VyxValue* CompactDictByte(VM& vm, VyxExecutionContext& c) { return vm.constantPool.Entry(c.Bytes()[c.position++]); }

// A new string value copying the text of the aligned text operand.
VyxString* CompactText(VyxExecutionContext& c) {
  const char* text = c.Text(c.ReadAlignedWord());
  return VyxString::Make(text != nullptr ? text : "");
}

// The second part of a combined opcode, unless the first ended the actions.
void CompactThen(VM& vm, VyxExecutionContext& c, VyxActionHandler then) {
  if (vm.pendingException == nullptr && !vm.Aborted()) then(vm, c);
}

// A call's result dropped at once, then the statement sweep.
void CompactPopResult(VM& vm, VyxExecutionContext&) {
  vm.PopN(1);
  vm.StatementSweep();
}

// SetVariable, then the statement sweep.
void CompactStoreResult(VM& vm, VyxExecutionContext& c) {
  VM::_FunctionVyxActionSetVariable(vm, c);
  vm.StatementSweep();
}

// A variable read by a name given in the stream.
void CompactPushVariable(VM& vm, VyxExecutionContext& c, const ZQStringC& name) {
  vm.Push(vm.getVariable(c.target, c.withObject, name, 1, 1, 0));
}

}  // namespace

void VM::_FunctionVyxActionPushThis(VM& vm, VyxExecutionContext&) {
  vm.Push(VyxString::Make(StringPool::Constant(kStrthis)));
}

void VM::_FunctionVyxActionPushGlobal(VM& vm, VyxExecutionContext&) {
  vm.Push(VyxString::Make(StringPool::Constant(kStr_global)));
}

void VM::_FunctionVyxActionPush0(VM& vm, VyxExecutionContext&) { vm.Push(VyxInteger::Make(0)); }

void VM::_FunctionVyxActionPush1(VM& vm, VyxExecutionContext&) { vm.Push(VyxInteger::Make(1)); }

void VM::_FunctionVyxActionPushTrue(VM& vm, VyxExecutionContext&) { vm.Push(VyxBoolean::Make(true)); }

void VM::_FunctionVyxActionPushFalse(VM& vm, VyxExecutionContext&) { vm.Push(VyxBoolean::Make(false)); }

// The runtime has no null of its own: null is the undefined value.
void VM::_FunctionVyxActionPushUndefined(VM& vm, VyxExecutionContext&) { vm.Push(gpUndefinedValue); }

void VM::_FunctionVyxActionPushGlobalVariable(VM& vm, VyxExecutionContext&) { vm.Push(gpGlobalGlobalObject); }

void VM::_FunctionVyxActionPushThisVariable(VM& vm, VyxExecutionContext& c) {
  CompactPushVariable(vm, c, StringPool::Constant(kStrthis));
}

void VM::_FunctionVyxActionPushZeroSetVar(VM& vm, VyxExecutionContext& c) {
  vm.Push(VyxInteger::Make(0));
  VM::_FunctionVyxActionSetVariable(vm, c);
}

void VM::_FunctionVyxActionCallFuncAndPop(VM& vm, VyxExecutionContext& c) {
  VM::_FunctionVyxActionCallFunction(vm, c);
  CompactThen(vm, c, CompactPopResult);
}

void VM::_FunctionVyxActionCallFuncSetVar(VM& vm, VyxExecutionContext& c) {
  VM::_FunctionVyxActionCallFunction(vm, c);
  CompactThen(vm, c, CompactStoreResult);
}

void VM::_FunctionVyxActionCallMethodPop(VM& vm, VyxExecutionContext& c) {
  VM::_FunctionVyxActionCallMethod(vm, c);
  CompactThen(vm, c, CompactPopResult);
}

void VM::_FunctionVyxActionCallMethodSetVar(VM& vm, VyxExecutionContext& c) {
  VM::_FunctionVyxActionCallMethod(vm, c);
  CompactThen(vm, c, CompactStoreResult);
}

void VM::_FunctionVyxActionPushString(VM& vm, VyxExecutionContext& c) { vm.Push(CompactText(c)); }

void VM::_FunctionVyxActionPushStringDictByte(VM& vm, VyxExecutionContext& c) { vm.Push(CompactDictByte(vm, c)); }

void VM::_FunctionVyxActionPushStringDictWord(VM& vm, VyxExecutionContext& c) {
  const uint32_t index = kestrel::LoadBE16(c.Bytes() + c.position);
  c.position += 2;
  vm.Push(vm.constantPool.Entry(index));
}

void VM::_FunctionVyxActionPushStringGetVar(VM& vm, VyxExecutionContext& c) {
  const char* text = c.Text(c.ReadAlignedWord());
  CompactPushVariable(vm, c, ZQStringC(text != nullptr ? text : ""));
}

void VM::_FunctionVyxActionPushStringGetMember(VM& vm, VyxExecutionContext& c) {
  vm.Push(CompactText(c));
  VM::_FunctionVyxActionGetMember(vm, c);
}

void VM::_FunctionVyxActionPushStringSetVar(VM& vm, VyxExecutionContext& c) {
  vm.Push(CompactText(c));
  VM::_FunctionVyxActionSetVariable(vm, c);
}

void VM::_FunctionVyxActionPushStringSetMember(VM& vm, VyxExecutionContext& c) {
  vm.Push(CompactText(c));
  VM::_FunctionVyxActionSetMember(vm, c);
}

void VM::_FunctionVyxActionStringDictByteGetVar(VM& vm, VyxExecutionContext& c) {
  ZQStringC name;
  CompactDictByte(vm, c)->toString(name);
  CompactPushVariable(vm, c, name);
}

void VM::_FunctionVyxActionStringDictByteGetMember(VM& vm, VyxExecutionContext& c) {
  vm.Push(CompactDictByte(vm, c));
  VM::_FunctionVyxActionGetMember(vm, c);
}

void VM::_FunctionVyxActionDictCallFuncPop(VM& vm, VyxExecutionContext& c) {
  vm.Push(CompactDictByte(vm, c));
  VM::_FunctionVyxActionCallFuncAndPop(vm, c);
}

void VM::_FunctionVyxActionDictCallFuncSetVar(VM& vm, VyxExecutionContext& c) {
  vm.Push(CompactDictByte(vm, c));
  VM::_FunctionVyxActionCallFuncSetVar(vm, c);
}

void VM::_FunctionVyxActionDictCallMethodPop(VM& vm, VyxExecutionContext& c) {
  vm.Push(CompactDictByte(vm, c));
  VM::_FunctionVyxActionCallMethodPop(vm, c);
}

void VM::_FunctionVyxActionDictCallMethodSetVar(VM& vm, VyxExecutionContext& c) {
  vm.Push(CompactDictByte(vm, c));
  VM::_FunctionVyxActionCallMethodSetVar(vm, c);
}

void VM::_FunctionVyxActionPushFloat(VM& vm, VyxExecutionContext& c) {
  vm.Push(VyxFloat::Make(std::bit_cast<float>(c.ReadWord())));
}

void VM::_FunctionVyxActionPushByte(VM& vm, VyxExecutionContext& c) {
  vm.Push(VyxInteger::Make(static_cast<int8_t>(c.Bytes()[c.position++])));
}

void VM::_FunctionVyxActionPushWord(VM& vm, VyxExecutionContext& c) {
  const int16_t value = static_cast<int16_t>(kestrel::LoadBE16(c.Bytes() + c.position));
  c.position += 2;
  vm.Push(VyxInteger::Make(value));
}

void VM::_FunctionVyxActionPushDWord(VM& vm, VyxExecutionContext& c) {
  vm.Push(VyxInteger::Make(static_cast<int32_t>(c.ReadWord())));
}
