#pragma once
// The member table of script objects: names (compared without regard to the case of
// A-Z, by the string's cached 16-bit hash) to values, open addressing within a
// window of at most 17 slots around the home slot, doubling when a window is full.
// "prototype" and "__proto__" live in two dedicated links instead of slots; the
// prototype chain is walked through them. Main thread only.

#include <cstdint>

#include "vui/ZQStringC.h"

class VyxValue;
class VyxMarkStack;

struct VyxHashItem {
  ZQStringC key;
  VyxValue* value = nullptr;
  uint8_t state = 0;  // 0 never used, 1 live, 2 deleted
};

class VyxNativeHash {
 public:
  explicit VyxNativeHash(int32_t capacity);
  ~VyxNativeHash();
  VyxNativeHash(const VyxNativeHash&) = delete;
  VyxNativeHash& operator=(const VyxNativeHash&) = delete;

  // Null value: Unset. A name in the shared empty block is ignored.
  void Set(const ZQStringC& name, VyxValue* value);
  void Unset(const ZQStringC& name);
  VyxValue* Lookup(const ZQStringC& name) const;
  // Live slots in slot order; null at the end.
  const VyxHashItem* GetFirstItem() const;
  const VyxHashItem* GetNextItem(const VyxHashItem* item) const;
  int32_t Count() const;

  void RegisterReferences(VyxMarkStack& marks) const;
  // Releases the two links and every value (keys stay).
  void DestroyGCPointers();
  void ClearData();

  VyxValue* Proto() const { return proto_; }
  VyxValue* Prototype() const { return prototype_; }
  void SetProto(VyxValue* value);
  void SetPrototype(VyxValue* value);
  int32_t Capacity() const { return capacity_; }

  static bool IsPrototypeName(const ZQStringC& name);
  static bool IsProtoName(const ZQStringC& name);

 private:
  struct Window {
    int32_t home;
    int32_t low;
    int32_t high;
  };
  Window WindowOf(uint16_t hash) const;
  int32_t FindKey(const ZQStringC& name) const;
  void HashSet(const ZQStringC& name, VyxValue* value);
  void FirstAllocation();
  void Expand();
  void FreeSlots();

  int32_t capacity_;
  VyxHashItem* slots_ = nullptr;
  VyxValue* proto_ = nullptr;
  VyxValue* prototype_ = nullptr;
};

// Key equality of the member tables.
bool VyxKeysEqual(const ZQStringC& a, const ZQStringC& b);
