#include "core/Registry.h"

#include <climits>
#include <new>

#include "core/Print.h"
#include "core/VOP.h"

namespace System::Registry {

Manager* g_pRegistryManager = nullptr;
Section* g_pRegistryGlobalSection = nullptr;

namespace {

// The most slots one entry array may have: its size must fit the allocator's
// 32-bit request.
constexpr uint32_t kMaximumCapacity = INT32_MAX / sizeof(Entry);

Entry* AllocateEntries(uint32_t capacity) {
  void* block = CoreClassAllocate(capacity * sizeof(Entry), "operator new[]", 0x400);
  if (block == nullptr) return nullptr;
  auto* entries = static_cast<Entry*>(block);
  for (uint32_t i = 0; i < capacity; ++i) new (&entries[i]) Entry{};
  return entries;
}

Section* NewSection(uint32_t id, uint32_t capacity) {
  auto* section = new Section(id);
  if (section == nullptr) return nullptr;
  if (!section->Resize(capacity)) {
    delete section;
    return nullptr;
  }
  return section;
}

}  // namespace

// ---------------------------------------------------------------------------
// Section

Entry* Section::Find(uint32_t key) {
  if (key == 0 || entries_ == nullptr) return nullptr;
  const uint32_t home = HomeSlot(key);
  uint32_t slot = home;
  do {
    Entry& entry = entries_[slot];
    // A live entry always lies before any removed marker of the same key in its
    // run (Place sees to it), so the first slot with the key decides.
    if (entry.key == key) return entry.type != kTypeEmpty ? &entry : nullptr;
    if (entry.key == 0) return nullptr;
    slot = NextSlot(slot);
  } while (slot != home);
  return nullptr;
}

// The whole run is probed before a free slot is taken, so a key whose live entry
// lies beyond a removed slot is never stored twice. A run ends at a slot never
// used: no entry of the key can lie past it.
Entry* Section::Place(const Entry& entry, bool* duplicate) {
  *duplicate = false;
  const uint32_t home = HomeSlot(entry.key);
  Entry* target = nullptr;
  uint32_t slot = home;
  do {
    Entry& here = entries_[slot];
    if (here.key == entry.key && here.type != kTypeEmpty) {
      *duplicate = true;
      return nullptr;
    }
    if (here.type == kTypeEmpty && target == nullptr) target = &here;
    if (here.key == 0) break;
    slot = NextSlot(slot);
  } while (slot != home);
  if (target == nullptr) return nullptr;
  *target = entry;
  ++count_;
  return target;
}

Entry* Section::Add(const Entry& entry) {
  if (entry.key == 0 || entry.type == kTypeEmpty) return nullptr;
  if (entries_ == nullptr && !Resize(kMinimumCapacity)) return nullptr;
  for (;;) {
    bool duplicate = false;
    if (Entry* slot = Place(entry, &duplicate)) return slot;
    if (duplicate) return nullptr;
    if (!Resize(Manager::RecommendedSize(capacity_))) return nullptr;
  }
}

bool Section::Remove(uint32_t key) {
  Entry* entry = Find(key);
  if (entry == nullptr) return false;
  entry->type = kTypeEmpty;
  entry->value = nullptr;
  entry->extra = 0;
  --count_;
  return true;
}

Section* Section::CreateChildSection(uint32_t key, uint32_t capacity) {
  if (key == 0 || Find(key) != nullptr) return nullptr;
  Section* child = NewSection(key, capacity);
  if (child == nullptr) return nullptr;
  Entry entry;
  entry.key = key;
  entry.type = kTypeSection;
  entry.value = child;
  if (Add(entry) == nullptr) {
    DestroyTree(child);
    return nullptr;
  }
  return child;
}

bool Section::DestroyChildSection(uint32_t key) {
  Entry* entry = Find(key);
  if (entry == nullptr) return false;
  if (entry->type == kTypeSection && entry->value != nullptr) {
    Section* child = entry->AsSection();
    entry->value = nullptr;
    DestroyTree(child);
  }
  return Remove(key);
}

bool Section::Resize(uint32_t capacity) {
  uint32_t carried = 0;
  for (uint32_t i = 0; i < capacity_; ++i) carried += entries_[i].key != 0 ? 1 : 0;
  if (capacity < kMinimumCapacity) capacity = kMinimumCapacity;
  // A table that cannot hold every carried slot grows again.
  while (capacity < carried) capacity = Manager::RecommendedSize(capacity);
  if (capacity > kMaximumCapacity) return false;

  SysPrintMsg(
      "Resizing 0x%08X to %d  -   WARNING! System::Registry::Section::Resize is SLOOOWWWW, "
      "this should not be called during gameplay\n",
      id_, static_cast<int>(capacity));
  Entry* fresh = AllocateEntries(capacity);
  if (fresh == nullptr) return false;

  Entry* old = entries_;
  const uint32_t oldCapacity = capacity_;
  entries_ = fresh;
  capacity_ = capacity;
  count_ = 0;
  // Live entries first, then removed markers into slots never used, each only when
  // its key is not in its run yet: a marker never lands before the live entry of
  // its key, which would hide that entry from Find.
  bool duplicate = false;
  for (uint32_t i = 0; i < oldCapacity; ++i) {
    if (old[i].key != 0 && old[i].type != kTypeEmpty) Place(old[i], &duplicate);
  }
  for (uint32_t i = 0; i < oldCapacity; ++i) {
    if (old[i].key == 0 || old[i].type != kTypeEmpty) continue;
    const uint32_t home = HomeSlot(old[i].key);
    uint32_t slot = home;
    do {
      Entry& here = entries_[slot];
      if (here.key == old[i].key) break;
      if (here.key == 0) {
        here = old[i];
        ++count_;
        break;
      }
      slot = NextSlot(slot);
    } while (slot != home);
  }
  if (old != nullptr) VOP_free(old);
  return true;
}

void Section::DestroyTree(Section* section) {
  if (section == nullptr) return;
  for (uint32_t i = 0; i < section->capacity_; ++i) {
    Entry& entry = section->entries_[i];
    if (entry.key != 0 && entry.type == kTypeSection && entry.value != nullptr) {
      Section* child = entry.AsSection();
      entry.value = nullptr;
      DestroyTree(child);
    }
  }
  if (section->entries_ != nullptr) VOP_free(section->entries_);
  delete section;
}

// ---------------------------------------------------------------------------
// Manager

void Manager::InitClass() {
  if (g_pRegistryManager != nullptr) return;
  g_pRegistryManager = new Manager();
  if (g_pRegistryManager == nullptr) return;
  g_pRegistryGlobalSection =
      g_pRegistryManager->CreateSection(kGlobalSectionId, kGlobalSectionCapacity);
}

Manager* Manager::GetSingleton() { return g_pRegistryManager; }

Section* Manager::GetGlobalSection() { return g_pRegistryGlobalSection; }

Section* Manager::CreateSection(uint32_t id, uint32_t capacity) { return NewSection(id, capacity); }

void Manager::DestroySection(Section* section) { Section::DestroyTree(section); }

uint32_t Manager::RecommendedSize(uint32_t n) {
  const uint32_t step = n / 2 > 0 ? n / 2 : 1;
  return n > UINT32_MAX - step ? UINT32_MAX : n + step;
}

}  // namespace System::Registry
