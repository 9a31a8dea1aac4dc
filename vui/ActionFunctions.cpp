// The function opcodes: defining script functions (the body is skipped, the constant
// pool in effect goes with the function), calling functions by name or value,
// calling methods on objects (with the call and apply forms, super constructor calls
// and the objects under construction) and returning.

#include <cstdint>

#include "vui/ActionHotPaths.h"
#include "vui/ActionMembers.h"
#include "vui/StringPool.h"
#include "vui/VyxActionInterpreter.h"
#include "vui/VyxCIH.h"
#include "vui/VyxMovieFormat.h"
#include "vui/VyxPlayer.h"
#include "vui/VyxScriptFunction.h"
#include "vui/VyxValueStartup.h"

namespace {

using VM = VyxActionInterpreter;

// True when link lies on the __proto__ chain of value (value itself included).
bool FunctionsOnProtoChain(VyxValue* value, VyxValue* link) {
  for (int32_t steps = 0; value != nullptr && steps < 4096; ++steps) {
    if (value == link) return true;
    VyxNativeHash* hash = value->GetNativeHashVirtual();
    value = hash != nullptr ? hash->Proto() : nullptr;
  }
  return false;
}

void FunctionsDefine(VM& vm, VyxExecutionContext& c, VyxScriptFunction::Form form) {
  c.Align();
  const uint32_t record = c.position;
  uint8_t* data = c.movie->Data();
  VyxValue* owner = c.target;
  if (owner == nullptr || !owner->IsInstance() || static_cast<VyxCIH*>(owner)->data == nullptr) {
    VyxPrint("Error! Defining Function from Unloaded CIH Context!!!");
    owner = _VyxGetAnimationAtLevel(0);
  }
  VyxScriptFunction* f = VyxScriptFunction::Define(form, c.movie, record, vm.currentFunction, owner);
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

// The receiver of call and apply, taken from the arguments; count is updated.
VyxValue* FunctionsCallReceiver(VM& vm, VyxValue* countValue, int32_t& count) {
  VyxValue* receiver = gpUndefinedValue;
  if (countValue->IsNumber()) {
    if (count > 0) {
      receiver = vm.Peek(0);
      if (!receiver->IsDefined()) receiver = gpUndefinedValue;
      receiver->AddRef();
      vm.PopN(1);
      --count;
      return receiver;
    }
  } else {
    receiver = countValue;
    count = vm.Peek(0)->toInteger();
    if (count > 1 && vm.Peek(1)->IsDefined()) {
      receiver = vm.Peek(1);
      receiver->AddRef();
      vm.PopN(1);
      --count;
      vm.PopN(1);
      return receiver;
    }
    vm.PopN(1);
  }
  receiver->AddRef();
  return receiver;
}

// apply: an array on top is replaced by its elements, element 0 on top.
void FunctionsSpreadArray(VM& vm, int32_t& count) {
  VyxValue* top = vm.Peek(0);
  if (!top->IsKind(kVyxKindArray)) return;
  VyxArray* array = static_cast<VyxArray*>(top);
  array->AddRef();
  vm.PopN(1);
  for (int32_t i = array->length - 1; i >= 0 && !vm.Aborted(); --i) vm.Push(array->get(i));
  count += array->length - 1;
  array->Release();
}

}  // namespace

void VM::_FunctionVyxActionDefineFunction(VM& vm, VyxExecutionContext& c) {
  FunctionsDefine(vm, c, VyxScriptFunction::Form::kFunction1);
}

void VM::_FunctionVyxActionDefineFunction2(VM& vm, VyxExecutionContext& c) {
  FunctionsDefine(vm, c, VyxScriptFunction::Form::kFunction2);
}

void VM::_FunctionVyxActionCallFunction(VM& vm, VyxExecutionContext& c) {
  int32_t count = vm.Peek(1)->toInteger();
  VyxValue* named = vm.Peek(0);
  if (named->IsKind(kVyxKindArray)) named = static_cast<VyxArray*>(named)->get(0);
  VyxValue* function = named;
  VyxValue* context = nullptr;
  if (named->IsString()) {
    ZQStringC text, finalName;
    named->toString(text);
    vm.getContext(c.target, c.withObject, text, context, finalName);
    function = vm.getVariable(context, c.withObject, finalName, 1, 1, 0);
  }
  function->AddRef();
  VyxValue* receiver = context != nullptr ? context : c.target;
  VyxAddRef(receiver);
  vm.PopN(2);
  if (count < 0) count = 0;
  vm.callFunction(receiver, function, count);
  VyxRelease(receiver);
  function->Release();
}

void VM::_FunctionVyxActionCallMethod(VM& vm, VyxExecutionContext& c) {
  VyxValue* key = vm.Peek(0);
  VyxValue* object = vm.Peek(1);
  VyxValue* countValue = vm.Peek(2);
  int32_t count = countValue->IsKind(kVyxKindInteger) ? static_cast<VyxInteger*>(countValue)->value
                                                       : countValue->toInteger();
  if (count < 0) count = 0;
  ZQStringC name;
  VyxValue* function = nullptr;
  if (key->IsKind(kVyxKindString) && object->IsDefined()) {
    // A method named by a string: found once, and a native one of an object without a
    // class runs at once. Special path elements (this, super) resolve against the
    // target the call pushes, so they are found after it.
    name = static_cast<VyxString*>(key)->text;
    if (vyx_hot::PlainMemberName(name)) {
      function = VyxMemberByName(object, name);
      if (vm.CallNativeMethod(c, object, function, count)) return;
    }
  } else if (key == gpUndefinedValue) {
    // No method name: a super constructor call.
    name = StringPool::Constant(kStrsuper);
    function = object->IsKind(kVyxKindPrototype) ? static_cast<VyxPrototype*>(object)->constructor : object;
  } else {
    ZQStringC scratch;
    name = key->TextIn(scratch);
  }
  if (!object->IsDefined()) {
    const int32_t available = vm.StackCount() - vm.FrameBase();
    vm.PopN(count + 3 <= available ? count + 3 : 3);
    vm.Push(gpUndefinedValue);
    return;
  }
  // A super constructor call runs on the object being built, not on the prototype
  // that names the superclass.
  VyxValue* receiver = object;
  if (key == gpUndefinedValue && object->IsKind(kVyxKindPrototype)) {
    receiver = vm.getVariable(c.target, nullptr, StringPool::Constant(kStrthis), 1, 1, 0);
  }
  vm.PushTarget(c.target);
  object->AddRef();
  countValue->AddRef();
  vm.PopN(3);
  if (function == nullptr || (!function->IsDefined() && !key->IsKind(kVyxKindString))) {
    function = VyxMemberByName(object, name);
  }
  function->AddRef();

  receiver->AddRef();
  if (!function->IsDefined() && (name.EqualNoCase("call") || name.EqualNoCase("apply"))) {
    function->Release();
    function = object;
    function->AddRef();
    receiver->Release();
    receiver = FunctionsCallReceiver(vm, countValue, count);
    if (name.EqualNoCase("apply")) FunctionsSpreadArray(vm, count);
  }

  // A receiver with a class is entered on the construction stack while it runs,
  // unless it lies on the chain of the object already being built.
  VyxValue* entered = nullptr;
  if (receiver->getHasClass()) {
    if (vm.constructionCount == 0) {
      entered = receiver;
      if (receiver == c.superValue) {
        entered = vm.getVariable(c.target, nullptr, StringPool::Constant(kStrthis), 1, 1, 0);
      }
    } else if (!FunctionsOnProtoChain(vm.constructionStack[vm.constructionCount - 1], receiver) ||
               receiver == vm.constructionStack[vm.constructionCount - 1]) {
      entered = receiver;
    }
    if (entered != nullptr && vm.constructionCount >= vm.constructionCapacity) {
      vm.Abort(&c, "the construction stack is full");
      entered = nullptr;
    }
    if (entered != nullptr) {
      entered->AddRef();
      vm.constructionStack[vm.constructionCount++] = entered;
    }
  }
  if (receiver == gpGlobalMovieclipPrototype && vm.targetCount_ >= 2) {
    receiver->Release();
    receiver = vm.targets_[vm.targetCount_ - 2];
    receiver->AddRef();
  }
  VyxValue* savedOwner = nullptr;
  VyxScriptFunction* ownedFunction = nullptr;
  if (receiver == c.superValue && receiver != nullptr && function->IsKind(kVyxKindScriptFunction)) {
    ownedFunction = static_cast<VyxScriptFunction*>(function);
    savedOwner = ownedFunction->owner;
    ownedFunction->owner = c.target;
    VyxAddRef(ownedFunction->owner);
  }

  if (!vm.Aborted()) vm.callFunction(receiver, function, count);

  if (ownedFunction != nullptr) {
    VyxRelease(ownedFunction->owner);
    ownedFunction->owner = savedOwner;
  }
  if (entered != nullptr) VyxDrop(vm.constructionStack[--vm.constructionCount]);
  receiver->Release();
  function->Release();
  vm.PopTarget();
  object->Release();
  countValue->Release();
}

bool VM::CallNativeMethod(VyxExecutionContext& c, VyxValue* object, VyxValue* function, int32_t count) {
  // What the general path would do for such a call, without its steps for classes,
  // call and apply, super and the movie-clip prototype.
  if (!function->IsKind(kVyxKindNativeFunction) || object->getHasClass() || object == gpGlobalMovieclipPrototype ||
      aborted_ || targetCount_ >= targetCapacity_) {
    return false;
  }
  PushTarget(c.target);
  object->AddRef();
  function->AddRef();
  PopN(3);
  // callFunction's steps for a native function, the arguments the top values.
  const int32_t argc = count < stackCount_ - frameBase_ ? count : stackCount_ - frameBase_;
  const int32_t base = stackCount_ - argc;
  CallNative(static_cast<VyxNativeFunction*>(function), object, argc);
  if (pendingException != nullptr || aborted_) PopDownTo(base);
  PopTarget();
  function->Release();
  object->Release();
  return true;
}

void VM::_FunctionVyxActionReturn(VM& vm, VyxExecutionContext& c) {
  c.stop = true;
  vm.returnRequested = true;
}
