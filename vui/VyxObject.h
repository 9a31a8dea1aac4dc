#pragma once
// Script values that carry members: the value with a member table, the global
// singletons whose reference counts are not kept, the script object with its
// interface list and class flag, prototypes, native functions, the movie-clip and
// String objects, arrays, errors and activation objects. Main thread only.

#include <cstdint>

#include "vui/VyxGC.h"
#include "vui/VyxNativeHash.h"

class VyxValueWithHash : public VyxValueGC {
 public:
  VyxValueWithHash(uint8_t kind, int32_t hashCapacity) : VyxValueGC(kind), hash(hashCapacity) {}
  VyxNativeHash* GetNativeHashVirtual() override { return &hash; }
  int ContainsNativeHashVirtual() const override { return 1; }
  void RegisterReferences(VyxMarkStack& marks) override { hash.RegisterReferences(marks); }
  void DestroyGCPointers() override { hash.DestroyGCPointers(); }

  VyxNativeHash hash;
};

// Lives for the whole run: reference counting does nothing.
class VyxValueGlobalWithHash : public VyxValueWithHash {
 public:
  VyxValueGlobalWithHash(uint8_t kind, int32_t hashCapacity);
};

// The global object: the host's extension members first, then its own table.
class VyxGlobal : public VyxValueGlobalWithHash {
 public:
  VyxGlobal() : VyxValueGlobalWithHash(kVyxKindGlobal, 11) {}
  VyxValue* objectMemberLookup(VyxValue* thisObject, const ZQStringC& name) override;
  int objectMemberSet(VyxValue* thisObject, const ZQStringC& name, VyxValue* value) override;
};

class VyxObject : public VyxValueWithHash {
 public:
  explicit VyxObject(uint8_t kind = kVyxKindObject, int32_t hashCapacity = 8) : VyxValueWithHash(kind, hashCapacity) {}
  ~VyxObject() override;
  VyxValue* objectMemberLookup(VyxValue* thisObject, const ZQStringC& name) override;
  int getHasClass() const override { return hasClass ? 1 : 0; }
  void setHasClass(int flag) override { hasClass = flag != 0; }
  void RegisterReferences(VyxMarkStack& marks) override;
  void DestroyGCPointers() override;

  // Takes the array over (from VyxMemAlloc) and adds a reference to each entry.
  void SetImplementedObjects(VyxValue** array, int32_t count);
  VyxValue** GetImplementedObjects(int32_t& count) const {
    count = interfaceCount;
    return interfaces;
  }
  bool DoesImplementObject(const VyxValue* value) const;

  VyxValue** interfaces = nullptr;
  uint8_t interfaceCount = 0;
  bool hasClass = false;
  bool calledThroughClipChain = false;  // set by method calls through the movie-clip chain
  bool underConstruction = false;
};

class VyxPrototype : public VyxValueWithHash {
 public:
  VyxPrototype() : VyxValueWithHash(kVyxKindPrototype, 8) {}
  VyxValue* objectMemberLookup(VyxValue* thisObject, const ZQStringC& name) override;
  int objectMemberSet(VyxValue* thisObject, const ZQStringC& name, VyxValue* value) override;
  void RegisterReferences(VyxMarkStack& marks) override;
  void DestroyGCPointers() override;

  VyxValue* constructor = nullptr;  // __constructor__, counted
  VyxValue* classLink = nullptr;    // set by the extends operation, counted
};

// (this, argument count) -> result; the arguments are on the value stack, first on top.
using VyxNativeRoutine = VyxValue* (*)(VyxValue* thisObject, int32_t argumentCount);

class VyxNativeFunction : public VyxObject {
 public:
  explicit VyxNativeFunction(VyxNativeRoutine routine) : VyxObject(kVyxKindNativeFunction), routine(routine) {}
  VyxNativeRoutine routine;
  uint32_t serial = 0;  // printed in place of the routine's address
};

// Made by constructing a movie clip with the new operator (no clip is made).
class VyxMovieClip : public VyxObject {
 public:
  VyxMovieClip() : VyxObject(kVyxKindMovieClipObject) {}
};

class VyxStringObject : public VyxObject {
 public:
  explicit VyxStringObject(VyxValue* wrapped);
  ~VyxStringObject() override;
  VyxValue* objectMemberLookup(VyxValue* thisObject, const ZQStringC& name) override;
  VyxValue* wrapped = nullptr;  // a string value, counted
};

// An Error: its message and name are fields of its own that scripts read and write
// as the members "message" and "name" (ClassError.cpp).
class VyxError : public VyxObject {
 public:
  explicit VyxError(const ZQStringC& message);
  VyxValue* objectMemberLookup(VyxValue* thisObject, const ZQStringC& name) override;
  int objectMemberSet(VyxValue* thisObject, const ZQStringC& name, VyxValue* value) override;
  static void CleanNativeFunctions();
  ZQStringC message;
  ZQStringC name;
};

// An array: a growable run of counted elements; empty slots (holes) read as
// undefined. Its members and methods are in ClassArray.cpp.
class VyxArray : public VyxObject {
 public:
  static constexpr int32_t kMaxLength = 1 << 20;
  VyxArray() : VyxObject(kVyxKindArray) {}
  ~VyxArray() override;
  VyxValue* get(int32_t index) const;
  // False when the index is negative, past kMaxLength or there is no memory.
  bool set(int32_t index, VyxValue* value);
  int32_t length = 0;
  VyxValue* objectMemberLookup(VyxValue* thisObject, const ZQStringC& name) override;
  int objectMemberSet(VyxValue* thisObject, const ZQStringC& name, VyxValue* value) override;
  void RegisterReferences(VyxMarkStack& marks) override;
  void DestroyGCPointers() override;

  // Room for count elements (false past kMaxLength or without memory).
  bool Reserve(int32_t count);
  int32_t Capacity() const { return capacity_; }
  // The element or null for a hole, without a reference taken; i below length.
  VyxValue* Slot(int32_t i) const { return elements_[i]; }
  // Takes element i out of the array with the array's reference: the caller owns it.
  VyxValue* TakeSlot(int32_t i);
  // Releases count elements from start and moves the rest down over them.
  void Remove(int32_t start, int32_t count);
  // Opens count holes at start, moving the rest up (false when there is no room).
  bool OpenHoles(int32_t start, int32_t count);
  // The elements' texts joined by the separator (holes give nothing).
  void Join(ZQStringC& out, const char* separator) const;
  static void CleanNativeFunctions();

 private:
  VyxValue** elements_ = nullptr;
  int32_t capacity_ = 0;
};

// An activation object: a call's local variables and the link to the enclosing one.
class VyxFrameStack : public VyxValueWithHash {
 public:
  VyxFrameStack(int32_t capacity, VyxValue* parent);
  void RegisterReferences(VyxMarkStack& marks) override;
  void DestroyGCPointers() override;
  VyxValue* parent = nullptr;  // counted
};

// The host extension object: extension members the host installs.
class VyxGlobalExtensionObject : public VyxValueGlobalWithHash {
 public:
  VyxGlobalExtensionObject() : VyxValueGlobalWithHash(kVyxKindGlobalExtension, 8) {}
};

// A singleton reached by name (Math, Key, Mouse, Stage): members come later.
class VyxSingleton : public VyxValueGlobalWithHash {
 public:
  explicit VyxSingleton(uint8_t kind) : VyxValueGlobalWithHash(kind, 8) {}
};
