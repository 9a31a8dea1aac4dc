// The opcodes that move values: literals and constant-pool entries, stack
// housekeeping, registers, named variables and the numbered clip properties.

#include "vui/ActionHotPaths.h"
#include "vui/StringPool.h"
#include "vui/VyxActionInterpreter.h"
#include "vui/VyxScriptFunction.h"

namespace {

// Handlers that work on the interpreter's value stack, where Peek(0) is the top operand. A handler
// reads its operands in place, does its work, and only then drops them with PopN or swaps them for
// one result with ReplaceN. Named reads and writes go through getVariable and setVariable with the
// context's target and with object, while locals defined inside a function go into the hash of its
// activation frame. A numbered property becomes an ordinary named access, through a table that
// maps its index to a pooled constant.
constexpr int32_t kPropertyCount = 22;
// Property index -> the constant naming the member.
constexpr int32_t kPropertyNames[kPropertyCount] = {23, 26, 25, 28, 2, 17, 1, 21, 22, 8, 14,
                                                    16, 6, 11, 4, 20, 9, 5, 15, 12, 24, 27};

}  // namespace

void VyxActionInterpreter::_FunctionVyxActionEmpty(VyxActionInterpreter&, VyxExecutionContext&) {}

void VyxActionInterpreter::_FunctionVyxActionPush(VyxActionInterpreter& vm, VyxExecutionContext& c) { vm.RunPush(c); }

void VyxActionInterpreter::_FunctionVyxActionDefineDictionary(VyxActionInterpreter& vm, VyxExecutionContext& c) {
  // The aligned read has to come first: it skips the padding after the opcode byte, and the second
  // word follows directly. The pool only notes the movie and the two words, so no item is read
  // here, and the former pool is replaced whole.
  const uint32_t count = c.ReadAlignedWord();
  const uint32_t array = c.ReadWord();
  vm.constantPool = VyxConstantPool{c.movie, count, array};
}

void VyxActionInterpreter::_FunctionVyxActionPop(VyxActionInterpreter& vm, VyxExecutionContext&) { vm.RunPop(); }

void VyxActionInterpreter::_FunctionVyxActionPushDuplicate(VyxActionInterpreter& vm, VyxExecutionContext&) {
  vm.Push(vm.Peek(0));
}

void VyxActionInterpreter::_FunctionVyxActionStackSwap(VyxActionInterpreter& vm, VyxExecutionContext&) {
  // Counts only the values above frameBase_, so the swap never reaches below the current frame:
  // with stackCount_ 5 and frameBase_ 4 there is one value and nothing happens.
  if (vm.stackCount_ - vm.frameBase_ < 2) return;
  std::swap(vm.stack_[vm.stackCount_ - 1], vm.stack_[vm.stackCount_ - 2]);
}

void VyxActionInterpreter::_FunctionVyxActionStoreRegister(VyxActionInterpreter& vm, VyxExecutionContext& c) {
  vm.RunStoreRegister(c);
}

void VyxActionInterpreter::_FunctionVyxActionGetVariable(VyxActionInterpreter& vm, VyxExecutionContext& c) {
  VyxValue* a = vm.Peek(0);
  // An undefined name stays where it is and so serves as the undefined result.
  if (!a->IsDefined()) return;
  // A copy of the name's handle: the name stays while the lookup runs, whatever it
  // releases.
  ZQStringC scratch;
  const ZQStringC name = a->TextIn(scratch);
  VyxValue* result = vm.getVariable(c.target, c.withObject, name, 1, 1, 0);
  vm.ReplaceN(1, result);
}

void VyxActionInterpreter::_FunctionVyxActionSetVariable(VyxActionInterpreter& vm, VyxExecutionContext& c) {
  ZQStringC name;
  vm.Peek(1)->toString(name);
  vm.setVariable(c.target, c.withObject, name, vm.Peek(0), 1, 1, 0);
  // Popped only after the write, since both the name and the value are read from the stack, and
  // before the sweep, which then finds the stack without them.
  vm.PopN(2);
  vm.StatementSweep();
}

namespace {

// The name operand of DefineLocal and DefineLocal2: a string's text; other values
// define nothing.
bool NameOperand(VyxValue* value, ZQStringC& name) {
  if (!value->IsString()) return false;
  value->toString(name);
  return true;
}

}  // namespace

void VyxActionInterpreter::_FunctionVyxActionDefineLocal(VyxActionInterpreter& vm, VyxExecutionContext& c) {
  ZQStringC name;
  if (NameOperand(vm.Peek(1), name)) {
    VyxValue* value = vm.Peek(0);
    if (vm.currentFunction != nullptr) {
      // Without a frame the definition is dropped, but both operands are still popped below, so
      // the stack depth is the same on every path.
      if (VyxFrameStack* frame = vm.EnsureActivation(vm.currentFunction)) frame->hash.Set(name, value);
    } else {
      vm.setVariable(c.target, c.withObject, name, value, 0, 1, 0);
    }
  }
  vm.PopN(2);
}

void VyxActionInterpreter::_FunctionVyxActionDefineLocal2(VyxActionInterpreter& vm, VyxExecutionContext& c) {
  ZQStringC name;
  if (NameOperand(vm.Peek(0), name)) {
    if (vm.currentFunction != nullptr) {
      VyxValue* holder = vm.currentActivation != nullptr ? vm.currentActivation : vm.currentFunction->capturedScope;
      VyxNativeHash* hash = holder != nullptr ? holder->GetNativeHashVirtual() : nullptr;
      // A name the holder already has keeps its value: declaring x again after it was set to 5
      // leaves the 5. Without a holder or a hash the name counts as missing.
      if (hash == nullptr || hash->Lookup(name) == nullptr) {
        if (VyxFrameStack* frame = vm.EnsureActivation(vm.currentFunction)) frame->hash.Set(name, gpUndefinedValue);
      }
    } else if (!vm.getVariable(c.target, c.withObject, name, 0, 1, 0)->IsDefined()) {
      // Outside a function the write happens only when the name reads as undefined, so an existing
      // value survives.
      vm.setVariable(c.target, c.withObject, name, gpUndefinedValue, 0, 1, 0);
    }
  }
  vm.PopN(1);
}

void VyxActionInterpreter::_FunctionVyxActionDelete(VyxActionInterpreter& vm, VyxExecutionContext& c) {
  VyxValue* object = vm.Peek(1);
  if (object->ContainsNativeHashVirtual()) {
    ZQStringC name;
    vm.Peek(0)->toString(name);
    // The null pointer stands for removal; storing an undefined value would pass gpUndefinedValue
    // instead.
    vm.setVariable(object, c.withObject, name, nullptr, 1, 1, 0);
  }
  // The result is 1 even when the operand has no native hash and nothing was removed.
  vm.ReplaceN(2, VyxInteger::Make(1));
}

void VyxActionInterpreter::_FunctionVyxActionDelete2(VyxActionInterpreter& vm, VyxExecutionContext& c) {
  ZQStringC name;
  vm.Peek(0)->toString(name);
  // Takes only a name, so the removal starts from the current target and with object and not from
  // an object on the stack.
  vm.setVariable(c.target, c.withObject, name, nullptr, 1, 1, 0);
  vm.ReplaceN(1, VyxInteger::Make(1));
}

void VyxActionInterpreter::_FunctionVyxActionGetProperty(VyxActionInterpreter& vm, VyxExecutionContext& c) {
  VyxValue* object = nullptr;
  // object stays null when the operand names no object, and the result is then undefined.
  vm.valueToObject(c.target, c.withObject, vm.Peek(1), object);
  const int32_t index = vm.Peek(0)->toInteger();
  VyxValue* result = gpUndefinedValue;
  // An index outside the table reads nothing.
  if (object != nullptr && index >= 0 && index < kPropertyCount) {
    // Index 1, for example, reads the member named by constant 26.
    result = vm.getVariable(object, c.withObject, StringPool::Constant(kPropertyNames[index]), 1, 1, 0);
  }
  vm.ReplaceN(2, result);
}

void VyxActionInterpreter::_FunctionVyxActionSetProperty(VyxActionInterpreter& vm, VyxExecutionContext& c) {
  VyxValue* object = nullptr;
  vm.valueToObject(c.target, c.withObject, vm.Peek(2), object);
  const int32_t index = vm.Peek(1)->toInteger();
  // From the top the operands are value, index and object. A missing object or an index outside 0
  // to 21 writes nothing, yet all three are popped.
  if (object != nullptr && index >= 0 && index < kPropertyCount) {
    vm.setVariable(object, c.withObject, StringPool::Constant(kPropertyNames[index]), vm.Peek(0), 1, 1, 0);
  }
  vm.PopN(3);
}
