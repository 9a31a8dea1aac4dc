#pragma once
// The built-in singletons scripts reach by name: Math, Key, Mouse and Stage. Each is
// made once at start-up (VyxValueStartup.cpp) and answers its fixed members itself;
// what scripts store in it goes to its member table. Main thread only.

#include "vui/VyxBuiltinClass.h"

class VyxMathObj : public VyxSingleton {
 public:
  VyxMathObj() : VyxSingleton(kVyxKindMath) {}
  VyxValue* objectMemberLookup(VyxValue* thisObject, const ZQStringC& name) override;
  static void CleanNativeFunctions();
};

// Key reads the input word of the event being run (the interpreter's inputWord).
class VyxKey : public VyxSingleton {
 public:
  VyxKey() : VyxSingleton(kVyxKindKey) {}
  VyxValue* objectMemberLookup(VyxValue* thisObject, const ZQStringC& name) override;
  static void CleanNativeFunctions();
  // The script key code of an input type: printable characters upper-cased, the
  // button key-press codes below 20 through their table, the rest unchanged.
  static int32_t TranslateKeyCode(int32_t inputType);
};

class VyxMouse : public VyxSingleton {
 public:
  VyxMouse() : VyxSingleton(kVyxKindMouse) {}
  VyxValue* objectMemberLookup(VyxValue* thisObject, const ZQStringC& name) override;
  static void CleanNativeFunctions();
};

// Stage answers the size the host reports at the moment of each lookup.
class VyxStage : public VyxSingleton {
 public:
  VyxStage() : VyxSingleton(kVyxKindStage) {}
  VyxValue* objectMemberLookup(VyxValue* thisObject, const ZQStringC& name) override;
};

// The fields of the 32-bit input word the Key and Mouse objects read.
struct VyxInputWordFields {
  explicit VyxInputWordFields(uint32_t word) : word(word) {}
  uint32_t Kind() const { return word & 3u; }
  uint32_t Controller() const { return (word >> 2) & 0xFFu; }
  uint32_t PointerController() const { return (word >> 2) & 0xFu; }
  int32_t InputType() const { return static_cast<int32_t>(word >> 17); }
  uint32_t word;
};
constexpr uint32_t kVyxInputKindButton = 1;
