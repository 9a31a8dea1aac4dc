// Object construction for the new operator and object initialisers: the class name
// resolved to a class, the object the name calls for, linked to the class's
// prototype, given the class's interfaces, and the class run as its constructor.

#include <cmath>

#include "vui/StringPool.h"
#include "vui/VyxActionInterpreter.h"
#include "vui/VyxBuiltinObjects.h"
#include "vui/VyxScriptFunction.h"
#include "vui/VyxValueStartup.h"

namespace {

VyxObject* BuildArray(VyxActionInterpreter& vm, int32_t argc) {
  VyxArray* array = new VyxArray();
  if (array == nullptr) return nullptr;
  VyxValue* first = vm.Argument(0, argc);
  const bool wholeLength =
      argc == 1 && (first->IsKind(kVyxKindInteger) ||
                    (first->IsKind(kVyxKindFloat) && std::floor(first->toFloat()) == first->toFloat()));
  if (wholeLength) {
    const int32_t length = first->toInteger();
    // A negative integer cannot be a length, so it is kept as the array's only element: -2 is
    // stored at index 0. A length of 0 stores nothing.
    if (first->IsKind(kVyxKindInteger) && length < 0) {
      array->set(0, first);
    } else if (length > 0 && !array->set(length - 1, gpUndefinedValue)) {
      VyxPrint("<WARNING> Vyx: an array of %d elements is past the limit; it is made empty\n", length);
    }
    return array;
  }
  for (int32_t i = 0; i < argc; ++i) array->set(i, vm.Argument(i, argc));
  return array;
}

}  // namespace

VyxValue* VyxActionInterpreter::_createObject(VyxValue* target, VyxValue* withObject, const ZQStringC& className,
                                              int32_t argc, int runConstructor) {
  if (argc < 0) argc = 0;
  // Limits argc to the values above the frame's base, so the pops below cannot reach into the
  // calling frame's values.
  if (argc > stackCount_ - frameBase_) argc = stackCount_ - frameBase_;
  VyxValue* cls = getVariable(target, withObject, className, 1, 1, 0);
  // The arguments are popped on this exit too, as on the others, so the stack stays balanced when
  // no object is made.
  if (!cls->IsDefined() || !cls->CanCreateScriptObject()) {
    PopN(argc);
    return nullptr;
  }
  // Holds the class for the whole construction, because the constructor may run script that drops
  // other references to it.
  cls->AddRef();
  VyxObject* object = nullptr;
  if (className.EqualNoCase("Array")) {
    object = BuildArray(*this, argc);
  } else if (className.EqualNoCase("String")) {
    ZQStringC text;
    if (argc == 1) Argument(0, argc)->toString(text);
    object = new VyxStringObject(VyxString::Make(text));
    VyxValue* stringClass = gpGlobalGlobalObject->hash.Lookup(StringPool::Constant(kStrstring));
    if (stringClass != nullptr) {
      // The global String class is referenced before the looked-up one is released, so the swap
      // also works when both are the same value.
      stringClass->AddRef();
      cls->Release();
      cls = stringClass;
    }
  } else if (className.EqualNoCase("MovieClip")) {
    object = new VyxMovieClip();
  } else if (className.EqualNoCase("Error")) {
    ZQStringC message("Error");
    if (argc == 1) Argument(0, argc)->toString(message);
    object = new VyxError(message);
  } else if (!VyxNewBuiltinObject(target, className, argc, object)) {
    object = new VyxObject();
  }
  if (object == nullptr) {
    PopN(argc);
    cls->Release();
    return nullptr;
  }
  // This reference is not dropped here. It leaves with the returned pointer.
  object->AddRef();
  VyxNativeHash* classHash = cls->GetNativeHashVirtual();
  VyxValue* prototype = classHash != nullptr ? classHash->Prototype() : nullptr;
  // A class without a prototype gets one on its first construction, and later objects of the class
  // share it.
  if (prototype == nullptr && classHash != nullptr) {
    VyxPrototype* made = new VyxPrototype();
    if (made != nullptr) {
      VyxAssign(made->constructor, cls);
      classHash->SetPrototype(made);
      prototype = made;
    }
  }
  object->setHasClass(1);
  object->underConstruction = true;
  object->hash.SetProto(prototype);
  if (cls->IsKind(kVyxKindObject) || cls->IsKind(kVyxKindScriptFunction)) {
    int32_t count = 0;
    VyxValue** interfaces = static_cast<VyxObject*>(cls)->GetImplementedObjects(count);
    if (count > 0) {
      // The object gets its own block of pointers, separate from the class's. If the allocation
      // fails, the object is still built, but without the interfaces.
      VyxValue** copy = static_cast<VyxValue**>(VyxMemAlloc(sizeof(VyxValue*) * static_cast<size_t>(count)));
      if (copy != nullptr) {
        for (int32_t i = 0; i < count; ++i) copy[i] = interfaces[i];
        object->SetImplementedObjects(copy, count);
      }
    }
  }
  if (runConstructor) {
    PushTarget(object);
    callFunction(object, cls, argc);
    // The constructor's result is discarded, because the value of the expression is the object
    // itself. After an exception or an abort, the stack is left as it is.
    if (pendingException == nullptr && !aborted_) PopN(1);
    PopTarget();
  } else {
    PopN(argc);
  }
  object->underConstruction = false;
  cls->Release();
  return object;
}
