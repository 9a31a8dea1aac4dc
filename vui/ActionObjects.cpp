// The member, construction and description opcodes: reading and writing members
// (arrays by index, the extern object through the host), new by class name and by
// member, object and array literals, typeof, target paths and enumeration. a is the
// top operand, b the second, c the third.

#include <cstdint>

#include "vui/ActionMembers.h"
#include "vui/StringPool.h"
#include "vui/VyxActionInterpreter.h"
#include "vui/VyxObject.h"

namespace {

using VM = VyxActionInterpreter;

// The text is copied into the caller's own string, so the construction opcodes can pop the name
// operand before they use it.
ZQStringC ObjectsNameOf(VyxValue* value) {
  ZQStringC name;
  value->toString(name);
  return name;
}

// Pushes what a construction made (or undefined) and drops the creation reference:
// the stack holds the only reference made here.
void ObjectsPushMade(VM& vm, VyxValue* object) {
  // The push comes before the release. Released first, a new object with a single reference could
  // be gone before the stack took hold of it.
  vm.Push(object != nullptr ? object : gpUndefinedValue);
  VyxRelease(object);
}

const char* ObjectsTypeName(const VyxValue* v) {
  if (!v->IsDefined()) return "undefined";
  switch (v->Kind()) {
    case kVyxKindInteger: case kVyxKindFloat: return "number";
    case kVyxKindBoolean: return "boolean";
    case kVyxKindString: case kVyxKindStringObject: return "string";
    case kVyxKindArray: case kVyxKindObject: return "object";
    case kVyxKindSpriteInst: case kVyxKindMovieInst: return "movieclip";
    case kVyxKindEmptyLevel: return "undefined";
    case kVyxKindShapeInst: case kVyxKindButtonInst: case kVyxKindEditTextInst: case kVyxKindStaticTextInst:
    case kVyxKindMorphInst:
      return "object";
    // A value of this kind that IsDefined rejects has already left as "undefined", so this case
    // serves only one that IsDefined accepts.
    case kVyxKindUndefined: return "null";
    case kVyxKindNativeFunction: case kVyxKindScriptFunction: return "function";
    // A defined value of a kind not listed, kVyxKindExtern among them, gives the empty text.
    default: return "";
  }
}

}  // namespace

VyxValue* VyxMemberByName(VyxValue* object, const ZQStringC& name) {
  if (!object->IsDefined()) return gpUndefinedValue;
  if (name.IsEmpty()) return object;
  // A hit here wins over whatever findChild would find under the same name.
  if (VyxValue* hit = object->objectMemberLookup(object, name)) return hit;
  // A value with no member table that is no instance either has nothing for findChild to search,
  // so the read ends here as undefined.
  if (object->GetNativeHashVirtual() == nullptr && !object->IsInstance()) return gpUndefinedValue;
  VyxValue* hit = object->findChild(name, nullptr);
  return hit != nullptr ? hit : gpUndefinedValue;
}

VyxValue* VyxMemberOf(VyxValue* object, VyxValue* key) {
  if (!object->IsDefined() || !key->IsDefined()) return gpUndefinedValue;
  // Only a number key indexes an array. A text key, even "3", is looked up as a name like on other
  // objects.
  if (object->IsKind(kVyxKindArray) && key->IsNumber()) return static_cast<VyxArray*>(object)->get(key->toInteger());
  ZQStringC converted;
  // TextIn may answer with a reference into converted, so that string has to live until the lookup
  // returns.
  return VyxMemberByName(object, key->TextIn(converted));
}

void VM::_FunctionVyxActionGetMember(VM& vm, VyxExecutionContext&) {
  vm.ReplaceN(2, VyxMemberOf(vm.Peek(1), vm.Peek(0)));
}

// For o.x = 5 the stack holds 5 on top, then "x", then o. The opcode leaves no result.
void VM::_FunctionVyxActionSetMember(VM& vm, VyxExecutionContext& c) {
  VyxValue* value = vm.Peek(0);
  VyxValue* key = vm.Peek(1);
  VyxValue* object = vm.Peek(2);
  if (object->IsKind(kVyxKindArray) && key->IsNumber()) {
    static_cast<VyxArray*>(object)->set(key->toInteger(), value);
  } else if (object->IsDefined() &&
             (object->ContainsNativeHashVirtual() || object->IsInstance() || object->Kind() == kVyxKindExtern)) {
    ZQStringC converted;
    const ZQStringC& name = key->TextIn(converted);
    vm.setVariable(object, c.withObject, name, value, 1, 0, 1);
    if (name.Is("__proto__") && (object->IsKind(kVyxKindObject) || object->IsInstance())) object->setHasClass(1);
  }
  // The three operands go in every case, also when the object took no write, so the stack stays
  // balanced. The sweep follows once they are off.
  vm.PopN(3);
  vm.StatementSweep();
}

void VM::_FunctionVyxActionInitObject(VM& vm, VyxExecutionContext& c) {
  int32_t count = vm.Peek(0)->toInteger();
  // The count itself takes one slot and each pair two. With 8 values on the stack and a frame base
  // of 1, (8 - 1 - 1) / 2 = 3 pairs fit, and a count of 5 is cut to 3, so the opcode never reads
  // or pops below its frame.
  const int32_t available = (vm.StackCount() - vm.FrameBase() - 1) / 2;
  if (count < 0 || count > available) count = available < 0 ? 0 : available;
  VyxValue* object = vm._createObject(c.target, c.withObject, StringPool::Constant(kStrobject), 0, 1);
  if (object != nullptr) {
    // The last pair written is on top and goes in first: of two pairs with one name,
    // the one written first stays.
    VyxNativeHash* hash = object->GetNativeHashVirtual();
    // Slot 0 is the count, so pair 0 has its value in slot 1 and its name in slot 2, pair 1 in
    // slots 3 and 4.
    for (int32_t i = 0; i < count; ++i) hash->Set(ObjectsNameOf(vm.Peek(2 + 2 * i)), vm.Peek(1 + 2 * i));
  }
  // The pop uses the count after clamping and runs even when no object was made.
  vm.PopN(1 + 2 * count);
  ObjectsPushMade(vm, object);
}

void VM::_FunctionVyxActionInitArray(VM& vm, VyxExecutionContext&) {
  int32_t count = vm.Peek(0)->toInteger();
  const int32_t available = vm.StackCount() - vm.FrameBase() - 1;
  if (count < 0 || count > available) count = available < 0 ? 0 : available;
  VyxArray* array = new VyxArray();
  if (array != nullptr) {
    // ObjectsPushMade drops one reference, so the array needs one first; the objects from
    // _createObject are handed over without this step.
    array->AddRef();
    // The value just below the count becomes element 0: for [10, 20, 30] slot 1 holds 10 and slot
    // 3 holds 30.
    for (int32_t i = 0; i < count; ++i) array->set(i, vm.Peek(1 + i));
  }
  vm.PopN(1 + count);
  ObjectsPushMade(vm, array);
}

void VM::_FunctionVyxActionNewObject(VM& vm, VyxExecutionContext& c) {
  const ZQStringC name = ObjectsNameOf(vm.Peek(0));
  const int32_t argc = vm.Peek(1)->toInteger();
  // Name and argument count must be off the stack before the construction, since _createObject is
  // told only how many arguments there are and they then lie on top.
  vm.PopN(2);
  ObjectsPushMade(vm, vm._createObject(c.target, c.withObject, name, argc, 1));
}

// The class is the member of b named by a.
void VM::_FunctionVyxActionNewMethod(VM& vm, VyxExecutionContext& c) {
  const ZQStringC name = ObjectsNameOf(vm.Peek(0));
  VyxValue* scope = vm.Peek(1);
  const int32_t argc = vm.Peek(2)->toInteger();
  // The pop may drop the last reference to the scope while _createObject still needs it, so one is
  // held until the construction is over.
  scope->AddRef();
  vm.PopN(3);
  ObjectsPushMade(vm, vm._createObject(scope, c.withObject, name, argc, 1));
  scope->Release();
}

void VM::_FunctionVyxActionTypeOf(VM& vm, VyxExecutionContext&) {
  vm.ReplaceN(1, VyxString::Make(ObjectsTypeName(vm.Peek(0))));
}

void VM::_FunctionVyxActionTargetPath(VM& vm, VyxExecutionContext& c) {
  VyxValue* object = nullptr;
  vm.valueToObject(c.target, c.withObject, vm.Peek(0), object);
  if (object == nullptr || !object->IsDefined()) {
    vm.ReplaceN(1, gpUndefinedValue);
    return;
  }
  VyxString* path = VyxString::Make();
  // A defined object that is not an instance has no path and answers with the empty text, while an
  // unresolved target answers undefined above.
  if (path != nullptr && object->IsInstance()) vm.getName(object, path->text);
  vm.ReplaceN(1, path);
}

void VM::_FunctionVyxActionEnumerate(VM& vm, VyxExecutionContext& c) { vm._doEnumerate(c.target, c.withObject); }

// Runs the same routine with the same arguments as the first enumeration opcode, so a change in
// _doEnumerate reaches both.
void VM::_FunctionVyxActionEnumerate2(VM& vm, VyxExecutionContext& c) { vm._doEnumerate(c.target, c.withObject); }
