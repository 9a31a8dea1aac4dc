// The class and exception opcodes: Extends links a subclass's prototype to its
// superclass's, ImplementsOp records a class's interfaces, InstanceOf and CastOp
// test membership, Try runs a guarded block with its catch and finally blocks and
// Throw raises an exception, which ends every enclosing stream and call until a Try
// takes it.

#include <cstdint>

#include "vui/StringPool.h"
#include "vui/VyxActionInterpreter.h"
#include "vui/VyxMovieFormat.h"
#include "vui/VyxObject.h"
#include "vui/VyxScriptFunction.h"

namespace {

using VM = VyxActionInterpreter;

// The prototype of a constructor, made when it has none. A prototype made here is
// no temporary: it lives exactly as long as its references.
VyxValue* ExceptionsPrototypeOf(VyxValue* constructor) {
  VyxNativeHash* hash = constructor->GetNativeHashVirtual();
  if (hash == nullptr) return nullptr;
  if (VyxValue* prototype = hash->Prototype()) return prototype;
  VyxPrototype* made = new VyxPrototype();
  if (made == nullptr) return nullptr;
  made->deferredRelease_ = false;
  hash->SetPrototype(made);
  return made;
}

bool ExceptionsIsFunction(const VyxValue* v) {
  return v->IsKind(kVyxKindScriptFunction) || v->IsKind(kVyxKindNativeFunction);
}

// True when link is on the __proto__ chain that starts at value's own link.
bool ExceptionsProtoChainHolds(VyxValue* value, const VyxValue* link) {
  VyxNativeHash* hash = value->GetNativeHashVirtual();
  VyxValue* at = hash != nullptr ? hash->Proto() : nullptr;
  for (int32_t steps = 0; at != nullptr && steps < 4096; ++steps) {
    if (at == link) return true;
    VyxNativeHash* next = at->GetNativeHashVirtual();
    if (next == nullptr) break;
    at = next->Proto();
  }
  return false;
}

// The membership test behind InstanceOf and CastOp.
bool ExceptionsIsObjectOfType(VyxValue* object, VyxValue* cls) {
  VyxNativeHash* classHash = cls->GetNativeHashVirtual();
  if (object->GetNativeHashVirtual() != nullptr && classHash != nullptr) {
    VyxValue* prototype = classHash->Prototype();
    if (prototype == nullptr) return false;
    if (object->IsInstance()) return ExceptionsProtoChainHolds(object, prototype);
    // Values with a member table that are no script objects (prototypes, the global
    // object, activation objects) have no interface list: their chain alone counts.
    if (const VyxObject* scriptObject = dynamic_cast<const VyxObject*>(object)) {
      return scriptObject->DoesImplementObject(prototype);
    }
    return ExceptionsProtoChainHolds(object, prototype);
  }
  if (object->IsKind(kVyxKindScriptFunction) || object->IsKind(kVyxKindObject)) return false;
  return object->Kind() == cls->Kind();
}

// InstanceOf and CastOp with fewer than two operands: undefined in their place.
bool ExceptionsTooFewOperands(VM& vm) {
  const int32_t available = vm.StackCount() - vm.FrameBase();
  if (available >= 2) return false;
  vm.ReplaceN(available, gpUndefinedValue);
  return true;
}

// Runs one block of a Try as a block with a result.
void ExceptionsRunBlock(VM& vm, VyxExecutionContext& c, uint32_t start, uint32_t size) {
  if (vm.Aborted()) return;
  vm.runStream(*c.movie, start, c.target, static_cast<int32_t>(size));
}

// Binds the caught value for the catch block: a register, a local of the running
// function, or a variable of the target.
void ExceptionsBindCaught(VM& vm, VyxExecutionContext& c, const VyxTryRecord& record, VyxValue* caught) {
  if (record.flags & kVyxTryToRegister) {
    vm.SetRegisterValue(record.catchRegister, caught);
    return;
  }
  const char* text = c.Text(record.catchName);
  const ZQStringC name(text != nullptr ? text : "");
  if (vm.currentFunction != nullptr) {
    if (VyxFrameStack* frame = vm.EnsureActivation(vm.currentFunction)) frame->hash.Set(name, caught);
  } else {
    vm.setVariable(c.target, nullptr, name, caught, 1, 1, 0);
  }
}

}  // namespace

void VM::_FunctionVyxActionThrow(VM& vm, VyxExecutionContext&) {
  VyxValue* thrown = vm.Peek(0);
  thrown->AddRef();
  VyxValue* old = vm.pendingException;
  vm.pendingException = thrown;
  VyxRelease(old);
  vm.PopN(1);
}

void VM::_FunctionVyxActionTry(VM& vm, VyxExecutionContext& c) {
  const int32_t depth = vm.StackCount();
  c.Align();
  const VyxTryRecord record = VyxRecordAt<VyxTryRecord>(c.movie->Data(), c.position);
  const uint32_t tryStart = c.position + static_cast<uint32_t>(sizeof(VyxTryRecord));
  const uint32_t catchStart = tryStart + record.trySize;
  const uint32_t finallyStart = catchStart + record.catchSize;
  c.position = finallyStart + record.finallySize;

  // A Return inside a block returns from the function the Try runs in: its value is
  // the block's result, which stays on the stack, and this stream stops too; a later
  // return (in the finally block) wins over an earlier one.
  const bool outerReturn = vm.returnRequested;
  int32_t retained = 0;
  auto run = [&](uint32_t start, uint32_t size) {
    vm.returnRequested = false;
    ExceptionsRunBlock(vm, c, start, size);
    const bool returned = vm.returnRequested;
    if (returned && retained == 1 && vm.StackCount() > depth + 1) {
      VyxValue* result = vm.Peek(0);
      result->AddRef();
      vm.PopN(vm.StackCount() - depth);
      vm.Push(result);
      result->Release();
    }
    if (returned) retained = 1;
    if (vm.StackCount() > depth + retained) vm.PopN(vm.StackCount() - depth - retained);
  };
  run(tryStart, record.trySize);
  if (vm.pendingException != nullptr && (record.flags & kVyxTryCatch)) {
    VyxValue* caught = vm.pendingException;
    vm.pendingException = nullptr;
    ExceptionsBindCaught(vm, c, record, caught);
    caught->Release();
    run(catchStart, record.catchSize);
  }
  if (record.flags & kVyxTryFinally) {
    VyxValue* setAside = vm.pendingException;
    vm.pendingException = nullptr;
    run(finallyStart, record.finallySize);
    if (setAside != nullptr && vm.pendingException == nullptr) {
      vm.pendingException = setAside;
    } else {
      VyxRelease(setAside);
    }
  }
  if (retained != 0) c.stop = true;
  vm.returnRequested = outerReturn || retained != 0;
}

void VM::_FunctionVyxActionExtends(VM& vm, VyxExecutionContext&) {
  VyxValue* superclass = vm.Peek(0);
  VyxValue* subclass = vm.Peek(1);
  if (superclass->IsDefined() && superclass->GetNativeHashVirtual() != nullptr &&
      subclass->IsKind(kVyxKindScriptFunction)) {
    VyxValue* p = ExceptionsPrototypeOf(superclass);
    VyxValue* q = ExceptionsPrototypeOf(subclass);
    if (p != nullptr && q != nullptr) {
      q->objectMemberSet(q, ZQStringC("__constructor__"), superclass);
      if (q->Kind() == kVyxKindPrototype) VyxAssign(static_cast<VyxPrototype*>(q)->classLink, p);
      superclass->setHasClass(1);
      subclass->setHasClass(1);
      q->GetNativeHashVirtual()->SetProto(p);
    }
  } else {
    VyxPrint("--VyxWarning-- Actionscript is attempting to use invalid objects in Extends Opcode.");
  }
  vm.PopN(2);
}

void VM::_FunctionVyxActionImplementsOp(VM& vm, VyxExecutionContext&) {
  VyxValue* constructor = vm.Peek(0);
  const int32_t count = vm.Peek(1)->toInteger();
  const int32_t available = vm.StackCount() - vm.FrameBase();
  // The interface list holds at most 255 entries; a count the stack cannot hold
  // names no interfaces.
  const bool countFits = count >= 0 && count <= 255 && count <= available - 2;
  if (constructor->IsDefined() && ExceptionsIsFunction(constructor) && countFits) {
    VyxValue** list = static_cast<VyxValue**>(VyxMemAlloc(sizeof(VyxValue*) * static_cast<size_t>(count > 0 ? count : 1)));
    int32_t kept = 0;
    for (int32_t i = 0; list != nullptr && i < count; ++i) {
      VyxValue* prototype = ExceptionsPrototypeOf(vm.Peek(2 + i));
      if (prototype != nullptr) list[kept++] = prototype;
    }
    if (list != nullptr) static_cast<VyxObject*>(constructor)->SetImplementedObjects(list, kept);
    vm.PopN(count + 2);
  } else {
    VyxPrint("Implements Opcode attempting to mess with invalid object.");
    vm.PopN(countFits ? count + 2 : (available < 2 ? available : 2));
  }
}

void VM::_FunctionVyxActionInstanceOf(VM& vm, VyxExecutionContext&) {
  if (ExceptionsTooFewOperands(vm)) return;
  vm.ReplaceN(2, VyxBoolean::Make(ExceptionsIsObjectOfType(vm.Peek(1), vm.Peek(0))));
}

void VM::_FunctionVyxActionCastOp(VM& vm, VyxExecutionContext&) {
  if (ExceptionsTooFewOperands(vm)) return;
  VyxValue* object = vm.Peek(0);
  if (!ExceptionsIsObjectOfType(object, vm.Peek(1))) {
    vm.ReplaceN(2, gpUndefinedValue);
    return;
  }
  object->AddRef();
  vm.ReplaceN(2, object);
  object->Release();
}
