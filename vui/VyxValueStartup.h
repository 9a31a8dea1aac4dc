#pragma once
// The built-in world of script values made before any movie runs: the undefined and
// extern values, the singletons scripts reach by name, the global object with the
// eleven global constructors and their prototypes, the native global functions and
// the class registration function with its table. Main thread only.

#include <cstdint>

#include "vui/VyxObject.h"

extern VyxGlobal* gpGlobalGlobalObject;
extern VyxGlobalExtensionObject* gpGlobalExtensionObject;
extern VyxSingleton* gpGlobalMathObject;
extern VyxSingleton* gpGlobalKeyObject;
extern VyxSingleton* gpGlobalMouseObject;
extern VyxSingleton* gpGlobalStageObject;
extern VyxString* gpGlobalStringObject;
extern VyxPrototype* gpObjectPrototype;
extern VyxPrototype* gpGlobalMovieclipPrototype;
extern VyxNativeFunction* gpObjRegistrationFunc;
extern VyxNativeHash* gpObjRegistrationHash;

void VyxValueInitialize();
void VyxValueShutdown(int flag);
void VyxValueShutdownRemaining();

// A native function value of the routine: pin count 1, one reference held.
VyxNativeFunction* VyxMakeNativeFunction(VyxNativeRoutine routine);

// Movies play on the levels "_level0" to "_level24".
constexpr int32_t kVyxLevelCount = 25;

// The special path names: their number, or 0 for a member name (exact match).
enum VyxObjectIndex : int32_t {
  kObjTarget = 1,
  kObjThis = 2,
  kObjRoot = 3,
  kObjKey = 4,
  kObjMath = 5,
  kObjLevel0 = 6,
  kObjParent = 16,
  kObjExtern = 17,
  kObjSuper = 18,
  kObjGlobal = 19,
  kObjMouse = 20,
  kObjLevel10 = 21,
  kObjString = 36,
  kObjStage = 37,
};
int32_t VyxSpecialNameIndex(const char* name, uint32_t length);
// The level number of a special name's index, or -1.
inline int32_t VyxLevelOfIndex(int32_t index) {
  if (index >= kObjLevel0 && index < kObjLevel0 + 10) return index - kObjLevel0;
  if (index >= kObjLevel10 && index < kObjLevel10 + kVyxLevelCount - 10) return index - kObjLevel10 + 10;
  return -1;
}
