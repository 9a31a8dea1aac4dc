#pragma once
// Script values: the common base of every datum a movie script handles, its state
// (kind, pin count, marks, reference count), the reference-counting protocol with
// its vector of temporaries, and the small value classes (strings, numbers,
// booleans, register and constant-pool references, undefined, extern). Values are
// host objects built in memory from the host's slot 0; collected values (objects,
// functions, instances) carry the collector's links in front (VyxGC.h).
// Main thread only.

#include <cstddef>
#include <cstdint>

#include "vui/ZQStringC.h"

class VyxNativeHash;
class VyxMarkStack;

// Value kinds; conversions and type tests switch on them.
enum VyxKind : uint8_t {
  kVyxKindString = 1,
  kVyxKindUndefined = 3,
  kVyxKindRegister = 4,
  kVyxKindBoolean = 5,
  kVyxKindFloat = 6,
  kVyxKindInteger = 7,
  kVyxKindLookup = 8,
  kVyxKindNativeFunction = 9,
  kVyxKindScriptFunction = 10,
  kVyxKindExtern = 11,
  kVyxKindShapeInst = 12,
  kVyxKindSpriteInst = 13,
  kVyxKindButtonInst = 14,
  kVyxKindEditTextInst = 15,
  kVyxKindStaticTextInst = 16,
  kVyxKindMorphInst = 17,
  kVyxKindMovieInst = 18,
  kVyxKindEmptyLevel = 19,
  kVyxKindFrameStack = 20,
  kVyxKindSound = 21,
  kVyxKindArray = 22,
  kVyxKindMath = 23,
  kVyxKindKey = 24,
  kVyxKindGlobal = 25,
  kVyxKindColor = 26,
  kVyxKindObject = 27,
  kVyxKindPrototype = 28,
  kVyxKindDate = 29,
  kVyxKindMovieClipObject = 30,
  kVyxKindMouse = 31,
  kVyxKindXmlNode = 32,
  kVyxKindXml = 33,
  kVyxKindXmlAttributes = 34,
  kVyxKindLoadVars = 35,
  kVyxKindTextFormat = 36,
  kVyxKindExtension = 37,
  kVyxKindGlobalExtension = 38,
  kVyxKindStage = 39,
  kVyxKindError = 41,
  kVyxKindStringObject = 42,
};

inline bool VyxIsInstanceKind(uint32_t kind) { return kind >= kVyxKindShapeInst && kind <= kVyxKindEmptyLevel; }

class VyxValue {
 public:
  explicit VyxValue(uint8_t kind);
  VyxValue(const VyxValue&) = delete;
  VyxValue& operator=(const VyxValue&) = delete;

  // Reference counting: values that live for the whole run are not counted.
  void AddRef() {
    if (counted_) ++refCount_;
  }
  void Release() {
    // A release of a value nobody holds changes nothing; a deferred temporary already
    // queued for release waits for the sweep.
    if (counted_ && refCount_ != 0 && --refCount_ == 0 && !(deferredRelease_ && onReleaseList_)) {
      ReleaseLastReference();
    }
  }
  // PreDestroy, DestroyGCPointers, then the deleting destruction.
  virtual void ForceDelete();
  virtual VyxNativeHash* GetNativeHashVirtual() { return nullptr; }
  virtual int ContainsNativeHashVirtual() const { return 0; }
  virtual int getHasClass() const { return 0; }
  virtual void setHasClass(int) {}
  // Built-in members the class answers itself: a value, or null.
  virtual VyxValue* objectMemberLookup(VyxValue* thisObject, const ZQStringC& name);
  // 1 when the class stored the member itself, 0 to store it in the member table.
  virtual int objectMemberSet(VyxValue* thisObject, const ZQStringC& name, VyxValue* value);
  virtual void DeleteThis();
  virtual void PreDestroy() {}
  virtual void DestroyGCPointers() {}
  virtual int IsGarbageCollected() const = 0;
  // Marks the values this one holds (the collector's trace).
  virtual void RegisterReferences(VyxMarkStack& marks) = 0;
  virtual ~VyxValue() = default;

  uint32_t Kind() const { return kind_; }
  bool IsDefined() const { return defined_; }
  bool IsKind(uint32_t kind) const { return defined_ && kind_ == kind; }
  bool IsString() const { return defined_ && (kind_ == kVyxKindString || kind_ == kVyxKindStringObject); }
  bool IsNumber() const { return defined_ && (kind_ == kVyxKindFloat || kind_ == kVyxKindInteger); }
  bool IsInstance() const { return defined_ && VyxIsInstanceKind(kind_); }

  // Conversions (VyxConvert.cpp).
  int32_t toInteger() const;
  float toFloat() const;
  bool toBool() const;
  void toString(ZQStringC& out) const;
  // The text as toString gives it: a string's own text read in place, any other
  // value's made in scratch.
  inline const ZQStringC& TextIn(ZQStringC& scratch) const;
  // The text into a caller's buffer of size bytes, cut to fit and always terminated.
  void toString(char* buffer, size_t size) const;
  ZQStringC urlEncode() const;
  ZQStringC urlEncodeCustomRender() const;
  // One path element resolved on this value (scope: whose members apply; null: this).
  VyxValue* findChild(const ZQStringC& name, VyxValue* scope);
  bool isMCInParentChain() const;
  bool CanCreateScriptObject() const;

  // State.
  uint8_t kind_;
  uint8_t pinCount_ = 0;
  bool marked_ = false;
  bool defined_ = true;
  bool deferredRelease_ = true;
  bool onReleaseList_ = false;
  bool counted_ = true;
  // Wider than the 12 bits of the original word, so no count of holders can wrap
  // and free a value that is still held.
  uint32_t refCount_ = 0;

  // Set while the collector makes unreachable values drop their references.
  static bool sbSuspendRefcountDeletions;

 protected:
  // Appends a new temporary to the vector of values to release (when there is room).
  inline void QueueAsTemporary();

 private:
  // The last holder let go: queued for release, or destroyed at once.
  void ReleaseLastReference();
};

// A value the collector does not track: built from slot 0, freed through slot 2.
class VyxValueNoGC : public VyxValue {
 public:
  using VyxValue::VyxValue;
  int IsGarbageCollected() const override { return 0; }
  void RegisterReferences(VyxMarkStack&) override {}
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block, size_t size) noexcept;
};

// The fixed-capacity vector of value pointers: the values to release (temporaries)
// and the zombie vector.
class VyxValueVector {
 public:
  explicit VyxValueVector(int32_t capacity);
  ~VyxValueVector();
  VyxValueVector(const VyxValueVector&) = delete;
  VyxValueVector& operator=(const VyxValueVector&) = delete;
  bool Append(VyxValue* value) {
    if (count_ >= capacity_) return false;
    items_[count_++] = value;
    return true;
  }
  // Takes entries from the end: a held value loses its queued flag, the rest are
  // destroyed (ForceDelete).
  void ReleaseValues();
  void RemoveAt(int32_t index);
  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }
  VyxValue* At(int32_t i) const { return items_[i]; }

 private:
  int32_t capacity_;
  int32_t count_ = 0;
  VyxValue** items_;
};

extern VyxValueVector* gpValuesToRelease;
void VyxReleasePendingValues();

inline void VyxValue::QueueAsTemporary() {
  onReleaseList_ = gpValuesToRelease != nullptr && gpValuesToRelease->Append(this);
}

// The undefined value: not defined, never counted.
class VyxNone : public VyxValueNoGC {
 public:
  VyxNone();
};

// The extern value: its members are the host's variables (slots 15 and 16).
class VyxExtern : public VyxValueNoGC {
 public:
  VyxExtern();
  VyxValue* objectMemberLookup(VyxValue* thisObject, const ZQStringC& name) override;
  int objectMemberSet(VyxValue* thisObject, const ZQStringC& name, VyxValue* value) override;
};

// The pooled small values (booleans, floats, integers): destroyed ones wait on a free
// list of their kind for the next creation; the collector empties the lists. The two
// booleans are shared values instead while the runtime runs (MakeShared to
// DestroyShared): a comparison makes no temporary.
template <typename T, uint8_t kKind>
class VyxPooledValue final : public VyxValueNoGC {
 public:
  // A value holding value: a shared boolean, else a new temporary from the free list
  // or newly made.
  static VyxPooledValue* Make(T value);
  void ForceDelete() override { DeleteThis(); }
  void DeleteThis() override {
    nextFree_ = spFirstFree;
    spFirstFree = this;
  }
  static void ClearPool();
  static int32_t PoolSize();
  // Booleans only: the shared true and false, which are not counted.
  static void MakeShared();
  static void DestroyShared();
  T value{};

 private:
  VyxPooledValue() : VyxValueNoGC(kKind) {}
  VyxPooledValue* nextFree_ = nullptr;
  static inline VyxPooledValue* spFirstFree = nullptr;
  static inline VyxPooledValue* spShared[2] = {};
};

using VyxBoolean = VyxPooledValue<bool, kVyxKindBoolean>;
using VyxFloat = VyxPooledValue<float, kVyxKindFloat>;
using VyxInteger = VyxPooledValue<int32_t, kVyxKindInteger>;

template <typename T, uint8_t kKind>
[[gnu::always_inline]] inline VyxPooledValue<T, kKind>* VyxPooledValue<T, kKind>::Make(T v) {
  if constexpr (kKind == kVyxKindBoolean) {
    if (VyxPooledValue* shared = spShared[v ? 1 : 0]) return shared;
  }
  VyxPooledValue* value = spFirstFree;
  if (value != nullptr) {
    spFirstFree = value->nextFree_;
    value->nextFree_ = nullptr;
    value->refCount_ = 0;
    value->QueueAsTemporary();
  } else {
    value = new VyxPooledValue();
    if (value == nullptr) return nullptr;
  }
  value->value = v;
  return value;
}

// A prepared Push item naming a register.
class VyxRegister : public VyxValueNoGC {
 public:
  explicit VyxRegister(uint32_t number) : VyxValueNoGC(kVyxKindRegister), number(number) {}
  uint32_t number;
};

// A prepared Push item naming an entry of the current constant pool.
class VyxLookup : public VyxValueNoGC {
 public:
  explicit VyxLookup(uint32_t index) : VyxValueNoGC(kVyxKindLookup), index(index) {}
  uint32_t index;
};

// The string value. Its destruction returns it to the string pool's free list,
// keeping a small text block for reuse.
class VyxString final : public VyxValueNoGC {
 public:
  // The largest text block a recycled string value keeps: the texts scripts build a
  // piece at a time reuse their blocks instead of asking the host for new ones.
  static constexpr uint32_t kKeptTextCapacity = 255;
  // A new temporary string: from the free list, else newly made.
  static VyxString* Make();
  static VyxString* Make(const char* text);
  static VyxString* Make(const ZQStringC& text);
  // A new temporary holding left's text followed by right's, built in the value's
  // own block when it has room.
  static VyxString* Join(const ZQStringC& left, const ZQStringC& right);
  void ForceDelete() override { DeleteThis(); }
  void DeleteThis() override;
  VyxValue* objectMemberLookup(VyxValue* thisObject, const ZQStringC& name) override;
  // The text's length in characters as UTF8_Size counts them. A string's text is
  // settled once the value is made, so the count is kept for the block and byte length
  // it was taken from and counted again only when they change.
  int32_t CharacterCount() const {
    if (countedBlock_ != text.Data() || countedBytes_ != text.Size()) {
      countedBlock_ = text.Data();
      countedBytes_ = text.Size();
      characters_ = text.UTF8_Size();
    }
    return characters_;
  }

  ZQStringC text;
  VyxString* next = nullptr;  // the intern bucket chain or the free list

 private:
  friend class StringPool;
  VyxString() : VyxValueNoGC(kVyxKindString) {}
  // A new temporary from the free list (its kept text as it was) or newly made.
  static VyxString* Recycled();
  void ForgetCount() { countedBlock_ = nullptr; }

  mutable const ZQStringC::Block* countedBlock_ = nullptr;
  mutable uint32_t countedBytes_ = 0;
  mutable int32_t characters_ = 0;
};

inline const ZQStringC& VyxValue::TextIn(ZQStringC& scratch) const {
  if (IsKind(kVyxKindString)) return static_cast<const VyxString*>(this)->text;
  toString(scratch);
  return scratch;
}

extern VyxNone* gpUndefinedValue;
extern VyxExtern* gpExternValue;

// Reference helpers that take null.
inline void VyxAddRef(VyxValue* v) {
  if (v != nullptr) v->AddRef();
}
inline void VyxRelease(VyxValue* v) {
  if (v != nullptr) v->Release();
}
// Empties slot, then releases what it held.
template <typename T>
void VyxDrop(T*& slot) {
  T* old = slot;
  slot = nullptr;
  VyxRelease(old);
}
// Stores value in slot with the references moved: the new one gains, the old loses.
inline void VyxAssign(VyxValue*& slot, VyxValue* value) {
  VyxAddRef(value);
  VyxValue* old = slot;
  slot = value;
  VyxRelease(old);
}
