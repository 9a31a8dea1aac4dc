/*
 * Builds the values that scripts can reach from the start, and tears them down in two steps.
 * VyxValueInitialize makes the shared values and singletons first, then fills the global object's
 * hash with constructors, their prototypes and the native functions, so the global object has to
 * exist before that part. VyxValueShutdown deletes the singletons and native functions but leaves
 * the undefined, extern and boolean values alive; VyxValueShutdownRemaining ends those.
 * VyxSpecialNameIndex uses none of this state and only turns path names into numbers.
 */
#include "vui/VyxValueStartup.h"

#include <cstring>
#include <new>

#include "vui/StringPool.h"
#include "vui/VyxActionInterpreter.h"
#include "vui/VyxHost.h"
#include "vui/VyxSingletons.h"

VyxGlobal* gpGlobalGlobalObject = nullptr;
VyxGlobalExtensionObject* gpGlobalExtensionObject = nullptr;
VyxSingleton* gpGlobalMathObject = nullptr;
VyxSingleton* gpGlobalKeyObject = nullptr;
VyxSingleton* gpGlobalMouseObject = nullptr;
VyxSingleton* gpGlobalStageObject = nullptr;
VyxString* gpGlobalStringObject = nullptr;
VyxPrototype* gpObjectPrototype = nullptr;
VyxPrototype* gpGlobalMovieclipPrototype = nullptr;
VyxNativeFunction* gpObjRegistrationFunc = nullptr;
VyxNativeHash* gpObjRegistrationHash = nullptr;

namespace {

VyxNativeFunction* s_globalFunctions[7] = {};
// Raised before each use, so the first function gets 1. With no failed allocation and no earlier
// VyxMakeNativeFunction call, the constructors take 1 to 11, the registration function 12 and the
// global functions 13 to 19. Shutdown doesn't reset it.
uint32_t s_nativeSerial = 0;

// The constructors' names, in the order they are made.
constexpr int32_t kConstructorNames[] = {kStrobject, kStrArray, kStrSound,  kStrColor, kStrDate, kStrTextFormat,
                                         kStrmovieclip, kStrXML, kStrLoadVars, kStrError, kStrstring};

// The constructors made from kConstructorNames share this routine, so calling any of them yields
// undefined; they differ by name, serial and prototype.
VyxValue* _constructorObject(VyxValue*, int32_t) { return gpUndefinedValue; }

// Binds a class value to a name, or removes the binding when the class is undefined. The script
// gets false for an argument count other than two, a name that isn't a string, or a table that
// can't be allocated.
VyxValue* _gObjRegistrationFunc(VyxValue*, int32_t argc) {
  VyxActionInterpreter& vm = gVyxActionInterpreter;
  if (argc != 2) return VyxBoolean::Make(false);
  VyxValue* name = vm.Argument(0, argc);
  if (!name->IsString()) return VyxBoolean::Make(false);
  ZQStringC text;
  name->toString(text);
  if (gpObjRegistrationHash == nullptr) {
    // The table is made at the first valid call, even one that only removes a name. It is built in
    // memory from VyxMemAlloc, so VyxValueShutdown must run the destructor by hand and give the
    // memory back with the same size.
    void* memory = VyxMemAlloc(sizeof(VyxNativeHash));
    if (memory == nullptr) return VyxBoolean::Make(false);
    gpObjRegistrationHash = new (memory) VyxNativeHash(8);
  }
  VyxValue* cls = vm.Argument(1, argc);
  if (cls->Kind() == kVyxKindUndefined) {
    gpObjRegistrationHash->Unset(text);
  } else {
    gpObjRegistrationHash->Set(text, cls);
  }
  return VyxBoolean::Make(true);
}

// Passes null through, so the result of a failed allocation can be handed in directly.
template <typename T>
T* Pinned(T* value) {
  if (value != nullptr) value->pinCount_ = 1;
  return value;
}

// Takes a VyxValue* by reference, to which a VyxNativeFunction* variable can't bind. Callers
// therefore copy the pointer to a local and null the global themselves, before the deletion runs.
void ForceDeleteGlobal(VyxValue*& value) {
  if (value != nullptr) value->ForceDelete();
  value = nullptr;
}

void _constructBuiltInObjects() {
  VyxReleasePendingValues();
  for (int32_t index : kConstructorNames) {
    VyxNativeFunction* constructor = new VyxNativeFunction(_constructorObject);
    if (constructor == nullptr) continue;
    constructor->serial = ++s_nativeSerial;
    gpGlobalGlobalObject->hash.Set(StringPool::Constant(index), constructor);
  }
  // Finds each constructor again through the global hash, so the loop above must have stored them
  // under the same pool strings.
  for (int32_t index : kConstructorNames) {
    VyxValue* constructor = gpGlobalGlobalObject->hash.Lookup(StringPool::Constant(index));
    VyxPrototype* prototype = new VyxPrototype();
    if (constructor == nullptr || prototype == nullptr) continue;
    prototype->deferredRelease_ = false;
    prototype->pinCount_ = 1;
    constructor->pinCount_ = 1;
    VyxNativeHash* hash = constructor->GetNativeHashVirtual();
    hash->SetPrototype(prototype);
    // kStrobject stands first in kConstructorNames, so gpObjectPrototype is set before a later
    // constructor takes it as its proto. Moving that entry down the list would give those ahead of
    // it a null or stale proto.
    if (index == kStrobject) {
      gpObjectPrototype = prototype;
    } else {
      hash->SetProto(gpObjectPrototype);
      if (index == kStrmovieclip) gpGlobalMovieclipPrototype = prototype;
    }
  }
  gpObjRegistrationFunc = VyxMakeNativeFunction(_gObjRegistrationFunc);
  VyxReleasePendingValues();
}

}  // namespace

VyxNativeFunction* VyxMakeNativeFunction(VyxNativeRoutine routine) {
  VyxNativeFunction* f = new VyxNativeFunction(routine);
  if (f == nullptr) return nullptr;
  f->serial = ++s_nativeSerial;
  f->pinCount_ = 1;
  f->AddRef();
  return f;
}

void VyxValueInitialize() {
  gpUndefinedValue = new VyxNone();
  VyxBoolean::MakeShared();
  gpExternValue = new VyxExtern();
  gpGlobalMathObject = new VyxMathObj();
  gpGlobalKeyObject = new VyxKey();
  gpGlobalMouseObject = new VyxMouse();
  gpGlobalGlobalObject = new VyxGlobal();
  gpGlobalExtensionObject = new VyxGlobalExtensionObject();
  gpGlobalStageObject = new VyxStage();
  gpGlobalStringObject = Pinned(VyxString::Make());
  VyxAddRef(gpGlobalStringObject);
  gpObjRegistrationHash = nullptr;
  if (gpGlobalGlobalObject != nullptr) _constructBuiltInObjects();
  // Entry i here, in names and in s_globalFunctions belong together: routine 2,
  // cbCallMethod_isNaN, is published as "isNaN". A new function needs an entry at the same place
  // in both lists and a larger count in each loop and array.
  const VyxNativeRoutine routines[7] = {cbCallMethod_setInterval, cbCallMethod_clearInterval, cbCallMethod_isNaN,
                                        cbCallMethod_unescape,    cbCallMethod_escape,         cbCallMethod_boolean,
                                        cbCallMethod_ASSetPropFlags};
  for (int32_t i = 0; i < 7; ++i) {
    VyxNativeFunction* f = new VyxNativeFunction(routines[i]);
    if (f == nullptr) continue;
    f->serial = ++s_nativeSerial;
    // Starts at 100 references rather than the one that VyxMakeNativeFunction takes;
    // VyxValueShutdown ends these functions with ForceDelete.
    f->refCount_ = 100;
    f->pinCount_ = 1;
    s_globalFunctions[i] = f;
  }
  // The global object answers them under their script names.
  const char* const names[7] = {"setInterval", "clearInterval", "isNaN", "unescape", "escape", "Boolean",
                                "ASSetPropFlags"};
  for (int32_t i = 0; i < 7; ++i) {
    if (s_globalFunctions[i] != nullptr && gpGlobalGlobalObject != nullptr) {
      // "Boolean" and the "boolean" constructor name are the same member.
      gpGlobalGlobalObject->hash.Set(ZQStringC(names[i]), s_globalFunctions[i]);
    }
  }
  VyxReleasePendingValues();
}

void VyxValueShutdown(int) {
  if (gpObjRegistrationHash != nullptr) {
    gpObjRegistrationHash->DestroyGCPointers();
    gpObjRegistrationHash->~VyxNativeHash();
    VyxMemFreeSized(gpObjRegistrationHash, sizeof(VyxNativeHash));
    gpObjRegistrationHash = nullptr;
  }
  // The pointers are copied and the globals cleared before the first ForceDelete, so code that
  // runs during a deletion finds null instead of an object already gone.
  VyxValue* singletons[7] = {gpGlobalMathObject, gpGlobalKeyObject, gpGlobalMouseObject, gpGlobalGlobalObject,
                             gpGlobalExtensionObject, gpGlobalStageObject, gpGlobalStringObject};
  gpGlobalMathObject = gpGlobalKeyObject = gpGlobalMouseObject = gpGlobalStageObject = nullptr;
  gpGlobalGlobalObject = nullptr;
  gpGlobalExtensionObject = nullptr;
  gpGlobalStringObject = nullptr;
  for (VyxValue* v : singletons) {
    if (v != nullptr) v->ForceDelete();
  }
  for (VyxNativeFunction*& f : s_globalFunctions) {
    VyxValue* v = f;
    f = nullptr;
    ForceDeleteGlobal(v);
  }
  VyxValue* registration = gpObjRegistrationFunc;
  gpObjRegistrationFunc = nullptr;
  ForceDeleteGlobal(registration);
  // Only the shortcuts are dropped here; this function doesn't delete the prototypes themselves.
  gpObjectPrototype = nullptr;
  gpGlobalMovieclipPrototype = nullptr;
}

// Kept apart from VyxValueShutdown because native routines answer with these values:
// _constructorObject returns gpUndefinedValue, and the registration function returns booleans.
void VyxValueShutdownRemaining() {
  VyxValue* undefined = gpUndefinedValue;
  VyxValue* external = gpExternValue;
  gpUndefinedValue = nullptr;
  gpExternValue = nullptr;
  ForceDeleteGlobal(undefined);
  ForceDeleteGlobal(external);
  VyxBoolean::DestroyShared();
}

int32_t VyxSpecialNameIndex(const char* name, uint32_t length) {
  // Member names are looked up far more often than special names are met: the length
  // and the first byte turn most of them away before any text is compared. A name
  // with a 0 byte inside is never special.
  auto is = [&](const char* text, uint32_t n) { return std::memcmp(name, text, n) == 0 && name[n] == 0; };
  // The is test also reads the byte at name[length] and wants 0 there, so the name must be
  // readable one byte past its length. The numbered levels are matched on their own bytes alone.
  switch (length) {
    case 3: return name[0] == 'K' && is("Key", 3) ? kObjKey : 0;
    case 4:
      if (name[0] == 't') return is("this", 4) ? kObjThis : 0;
      return name[0] == 'M' && is("Math", 4) ? kObjMath : 0;
    case 5:
      switch (name[0]) {
        case '_': return is("_root", 5) ? kObjRoot : 0;
        case 's': return is("super", 5) ? kObjSuper : 0;
        case 'M': return is("Mouse", 5) ? kObjMouse : 0;
        case 'S': return is("Stage", 5) ? kObjStage : 0;
        default: return 0;
      }
    case 6:
      if (name[0] == 'e') return is("extern", 6) ? kObjExtern : 0;
      return name[0] == 'S' && is("String", 6) ? kObjString : 0;
    case 7:
      if (name[0] != '_') return 0;
      if (is("_target", 7)) return kObjTarget;
      if (is("_parent", 7)) return kObjParent;
      if (is("_global", 7)) return kObjGlobal;
      // One digit maps straight onto the first run of level numbers: "_level7" gives 6 + 7 = 13.
      if (std::memcmp(name, "_level", 6) == 0 && name[6] >= '0' && name[6] <= '9') return kObjLevel0 + (name[6] - '0');
      return 0;
    case 8:
      if (name[0] != '_' || std::memcmp(name, "_level", 6) != 0) return 0;
      // The first digit must be 1 or 2, so "_level05" is an ordinary member name. "_level12" gives
      // 21 + 12 - 10 = 23 and "_level24" gives 35, the last number before kObjString; "_level25"
      // fails the count test and gives 0.
      if (name[6] >= '1' && name[6] <= '2' && name[7] >= '0' && name[7] <= '9') {
        const int32_t level = (name[6] - '0') * 10 + (name[7] - '0');
        if (level < kVyxLevelCount) return kObjLevel10 + level - 10;
      }
      return 0;
    default: return 0;
  }
}

