/*
 * Stores the named members of a script object, holding a reference on each value. Set and Unset
 * send the two link names to their own fields and other names to slots inside the window WindowOf
 * computes. FindKey and HashSet must walk that window in the same order, or stored members could
 * not be found again. The slots are allocated on first need and replaced by Expand when a window
 * is full. DestroyGCPointers gives the references back; the destructor does not.
 */
#include "vui/VyxNativeHash.h"

#include <new>

#include "vui/VyxGC.h"
#include "vui/VyxHost.h"
#include "vui/VyxValue.h"

namespace {

// Both values must equal what ZQStringC::Hash returns for the two names; otherwise Set would put
// those names in ordinary slots.
constexpr uint16_t kPrototypeHash = 0x0699;
constexpr uint16_t kProtoHash = 0x6BBD;

}  // namespace

bool VyxKeysEqual(const ZQStringC& a, const ZQStringC& b) {
  if (a.Data() == b.Data()) return true;
  return a.Hash() == b.Hash() && a.EqualNoCase(b);
}

bool VyxNativeHash::IsPrototypeName(const ZQStringC& name) {
  return name.Hash() == kPrototypeHash && name.EqualNoCase("prototype");
}

bool VyxNativeHash::IsProtoName(const ZQStringC& name) {
  return name.Hash() == kProtoHash && name.EqualNoCase("__proto__");
}

VyxNativeHash::VyxNativeHash(int32_t capacity) : capacity_(capacity > 0 ? capacity : 1) {}

VyxNativeHash::~VyxNativeHash() { FreeSlots(); }

// An item's destructor ends its key but leaves the raw value pointer alone, so values must be
// dropped before this runs.
void VyxNativeHash::FreeSlots() {
  if (slots_ == nullptr) return;
  for (int32_t i = 0; i < capacity_; ++i) slots_[i].~VyxHashItem();
  VyxMemFree(slots_);
  slots_ = nullptr;
}

void VyxNativeHash::FirstAllocation() {
  void* memory = VyxMemAlloc(static_cast<size_t>(capacity_) * sizeof(VyxHashItem));
  if (memory == nullptr) {
    VyxPrint("<ERROR> Vyx: no memory for a member table of %d slots\n", capacity_);
    return;
  }
  slots_ = static_cast<VyxHashItem*>(memory);
  for (int32_t i = 0; i < capacity_; ++i) new (&slots_[i]) VyxHashItem();
}

// The mask reaches every slot only when the capacity is a power of two, which doubling preserves.
// Near an end the window slides inward: with 32 slots, home 12 gives 4 to 20, home 3 gives 0 to 16
// and home 25 gives 15 to 31. Up to 16 slots it covers the whole table.
VyxNativeHash::Window VyxNativeHash::WindowOf(uint16_t hash) const {
  const int32_t last = capacity_ - 1;
  Window w;
  w.home = static_cast<int32_t>(hash) & last;
  if (w.home < 8) {
    w.low = 0;
    w.high = capacity_ > 16 ? 16 : last;
  } else if (w.home + 8 > last) {
    w.high = last;
    w.low = last - 16 < 0 ? 0 : last - 16;
  } else {
    w.low = w.home - 8;
    w.high = w.home + 8;
  }
  return w;
}

// Needs allocated slots. A never-used slot ends the search, because HashSet would have filled it
// before probing further.
int32_t VyxNativeHash::FindKey(const ZQStringC& name) const {
  const Window w = WindowOf(name.Hash());
  const VyxHashItem& home = slots_[w.home];
  if (home.state == 0) return -1;
  if (home.state == 1 && VyxKeysEqual(home.key, name)) return w.home;
  for (int32_t i = w.home + 1; i <= w.high; ++i) {
    if (slots_[i].state == 0) return -1;
    if (slots_[i].state == 1 && VyxKeysEqual(slots_[i].key, name)) return i;
  }
  for (int32_t i = w.home - 1; i >= w.low; --i) {
    if (slots_[i].state == 0) return -1;
    if (slots_[i].state == 1 && VyxKeysEqual(slots_[i].key, name)) return i;
  }
  return -1;
}

VyxValue* VyxNativeHash::Lookup(const ZQStringC& name) const {
  if (slots_ != nullptr) {
    const int32_t i = FindKey(name);
    if (i >= 0) return slots_[i].value;
  }
  if (IsPrototypeName(name)) return prototype_;
  if (IsProtoName(name)) return proto_;
  return nullptr;
}

void VyxNativeHash::SetProto(VyxValue* value) { VyxAssign(proto_, value); }

void VyxNativeHash::SetPrototype(VyxValue* value) { VyxAssign(prototype_, value); }

void VyxNativeHash::Set(const ZQStringC& name, VyxValue* value) {
  if (value == nullptr) {
    Unset(name);
    return;
  }
  if (IsPrototypeName(name)) {
    SetPrototype(value);
    return;
  }
  if (IsProtoName(name)) {
    SetProto(value);
    return;
  }
  if (name.IsSharedEmpty()) return;
  if (slots_ == nullptr) FirstAllocation();
  if (slots_ == nullptr) return;
  // A member the table holds takes the new value in its slot: the probe HashSet makes
  // would stop at the same slot.
  const int32_t held = FindKey(name);
  if (held >= 0) {
    VyxAssign(slots_[held].value, value);
    return;
  }
  HashSet(name, value);
}

void VyxNativeHash::HashSet(const ZQStringC& name, VyxValue* value) {
  for (;;) {
    const Window w = WindowOf(name.Hash());
    int32_t reusable = -1;
    int32_t target = -1;
    bool replace = false;
    auto probe = [&](int32_t i) {
      VyxHashItem& slot = slots_[i];
      if (slot.state == 0) {
        target = i;
        return true;
      }
      // A deleted slot is only remembered here, since the name may still lie further along; it is
      // taken when the probe finds neither the name nor a never-used slot.
      if (slot.state == 2) {
        if (reusable < 0) reusable = i;
        return false;
      }
      if (VyxKeysEqual(slot.key, name)) {
        target = i;
        replace = true;
        return true;
      }
      return false;
    };
    bool done = probe(w.home);
    for (int32_t i = w.home + 1; !done && i <= w.high; ++i) done = probe(i);
    for (int32_t i = w.home - 1; !done && i >= w.low; --i) done = probe(i);
    if (replace) {
      VyxAssign(slots_[target].value, value);
      return;
    }
    if (target < 0) target = reusable;
    if (target >= 0) {
      VyxHashItem& slot = slots_[target];
      slot.key = name;
      slot.state = 1;
      value->AddRef();
      slot.value = value;
      return;
    }
    const int32_t before = capacity_;
    Expand();
    if (capacity_ == before) return;  // no memory to grow: the member is not stored
  }
}

// HashSet skips nothing it is given, so only live slots are passed on, and each value gains a
// reference for the new table. After the swaps bigger owns the old slots: DestroyGCPointers
// returns their references and its destructor frees the block. The two links stay in this object
// throughout.
void VyxNativeHash::Expand() {
  VyxNativeHash bigger(capacity_ * 2);
  bigger.FirstAllocation();
  if (bigger.slots_ == nullptr) return;
  for (int32_t i = 0; i < capacity_; ++i) {
    if (slots_[i].state == 1) bigger.HashSet(slots_[i].key, slots_[i].value);
  }
  std::swap(slots_, bigger.slots_);
  std::swap(capacity_, bigger.capacity_);
  bigger.DestroyGCPointers();
}

void VyxNativeHash::Unset(const ZQStringC& name) {
  if (name.IsSharedEmpty()) return;
  if (slots_ != nullptr) {
    const int32_t i = FindKey(name);
    if (i >= 0) {
      VyxHashItem& slot = slots_[i];
      slot.key = ZQStringC();
      // State 0 would cut the probe short: with home 12 and names in slots 12, 13 and 14, clearing
      // 13 to 0 would hide the name in 14.
      slot.state = 2;
      VyxDrop(slot.value);
      return;
    }
  }
  if (IsPrototypeName(name)) SetPrototype(nullptr);
  else if (IsProtoName(name)) SetProto(nullptr);
}

const VyxHashItem* VyxNativeHash::GetFirstItem() const {
  if (slots_ == nullptr) return nullptr;
  return GetNextItem(slots_ - 1);
}

// The item must point into the current slots; a Set that grows the table replaces them, so a walk
// cannot continue across it.
const VyxHashItem* VyxNativeHash::GetNextItem(const VyxHashItem* item) const {
  if (slots_ == nullptr) return nullptr;
  for (const VyxHashItem* p = item + 1; p < slots_ + capacity_; ++p) {
    if (p->state == 1) return p;
  }
  return nullptr;
}

int32_t VyxNativeHash::Count() const {
  int32_t n = 0;
  for (const VyxHashItem* p = GetFirstItem(); p != nullptr; p = GetNextItem(p)) ++n;
  return n;
}

void VyxNativeHash::RegisterReferences(VyxMarkStack& marks) const {
  marks.Visit(proto_);
  marks.Visit(prototype_);
  if (slots_ == nullptr) return;
  for (int32_t i = 0; i < capacity_; ++i) {
    if (slots_[i].state == 1) marks.Visit(slots_[i].value);
  }
}

void VyxNativeHash::DestroyGCPointers() {
  VyxDrop(prototype_);
  VyxDrop(proto_);
  if (slots_ == nullptr) return;
  for (int32_t i = 0; i < capacity_; ++i) VyxDrop(slots_[i].value);
}

// Values go first because FreeSlots does not release them. The capacity is kept for the next
// allocation.
void VyxNativeHash::ClearData() {
  DestroyGCPointers();
  FreeSlots();
}
