#pragma once
// What the built-in script classes share: the index that turns a class's fixed
// member names into member numbers (exact, case-sensitive, one probe of a table made
// once), the method values each class hands out (one native function a method, made
// on first lookup and kept until the runtime's shutdown), the reading of a native
// call's arguments and the listener sets of Key and Mouse. Main thread only.

#include <cstddef>
#include <cstdint>

#include "vui/VyxActionInterpreter.h"
#include "vui/VyxObject.h"
#include "vui/VyxValueStartup.h"

struct VyxMemberName {
  const char* name;
  int32_t number;
};

// A class's member names and their numbers (each above 0), placed by the strings'
// hash (ZQHash).
class VyxMemberIndex {
 public:
  static constexpr int32_t kSlots = 128;
  template <size_t N>
  explicit VyxMemberIndex(const VyxMemberName (&names)[N]) {
    static_assert(N * 2 <= kSlots, "the table keeps half its slots empty");
    for (const VyxMemberName& entry : names) Insert(entry);
  }
  // The member number of the name, or 0 when the class has no such member.
  int32_t Find(const ZQStringC& name) const;

 private:
  void Insert(const VyxMemberName& entry);
  VyxMemberName slots_[kSlots] = {};
  uint32_t lengths_[kSlots] = {};
  uint16_t hashes_[kSlots] = {};
};

// The method values of one class: slot i holds the native function of routine i,
// made on its first lookup (pinned, one reference held) and released by Clean.
template <int32_t N>
class VyxMethodTable {
 public:
  explicit VyxMethodTable(const VyxNativeRoutine (&routines)[N]) {
    for (int32_t i = 0; i < N; ++i) routines_[i] = routines[i];
  }
  VyxNativeFunction* Get(int32_t i) {
    if (i < 0 || i >= N) return nullptr;
    if (values_[i] == nullptr) values_[i] = VyxMakeNativeFunction(routines_[i]);
    return values_[i];
  }
  void Clean() {
    for (VyxNativeFunction*& value : values_) VyxDrop(value);
  }

 private:
  VyxNativeRoutine routines_[N] = {};
  VyxNativeFunction* values_[N] = {};
};

// Argument i of the native call now running (0 = the first), undefined past argc.
inline VyxValue* VyxArg(int32_t i, int32_t argc) { return gVyxActionInterpreter.Argument(i, argc); }

// The text a value converts to, into a fresh string.
ZQStringC VyxTextOf(const VyxValue* value);

// A set of listener objects (Key's or Mouse's): at most kSlots, each once, each
// holding one reference. A full set refuses a new listener.
class VyxListenerSet {
 public:
  static constexpr int32_t kSlots = 64;
  // Adds a defined value the set does not hold: false when it is undefined, already
  // there or the set is full.
  bool Add(VyxValue* listener);
  bool Remove(VyxValue* listener);
  void Clear();
  int32_t Count() const { return count_; }
  VyxValue* At(int32_t slot) const { return slot >= 0 && slot < kSlots ? slots_[slot] : nullptr; }
  void RegisterReferences(VyxMarkStack& marks) const;

 private:
  int32_t count_ = 0;
  VyxValue* slots_[kSlots] = {};
};

// The addListener and removeListener methods of Key and Mouse over their set (none
// before the pool data exists): exactly one defined argument; a full set refuses with
// a message naming its owner.
VyxValue* VyxAddListenerMethod(VyxListenerSet* set, const char* owner, int32_t argc);
VyxValue* VyxRemoveListenerMethod(VyxListenerSet* set, int32_t argc);

// The runtime's shutdown: every built-in class lets go of its method values.
void VyxCleanBuiltinMethods();
// The String class's part of it (VyxString lives with the values).
void VyxStringCleanNativeFunctions();
