#pragma once
// The process-wide registry: a tree of open-addressing hash sections keyed by 32-bit
// values (usually name CRCs). The global section is made at start-up; child sections
// hang from its entries. The asset table and the string tables keep their data here.
//
// Slots: a key's home slot is key mod (capacity - 1); probing steps down one slot at
// a time and wraps from slot 0 to the last slot. A removed entry keeps its key as a
// marker so that runs stay unbroken. Growing a section re-inserts every slot and is
// meant for load time only.
//
// Threads: the main thread, or the level-load worker while the main thread does not
// touch the registry; sections have no lock.

#include <cstdint>

#include "core/ClassAllocation.h"

namespace System::Registry {

inline constexpr uint32_t kTypeEmpty = 0;             // never used, or removed
inline constexpr uint32_t kTypeSection = 0xB112F7F8;  // the value is a child section
inline constexpr uint32_t kGlobalSectionId = 0x2EEA5EF0;
inline constexpr uint32_t kGlobalSectionCapacity = 17;
// The smallest capacity a section is given: with one slot the home-slot divisor
// (capacity - 1) would be 0.
inline constexpr uint32_t kMinimumCapacity = 2;

class Section;

struct Entry {
  uint32_t key = 0;            // never 0 for an entry; 0 marks a slot never used
  uint32_t type = kTypeEmpty;  // chosen by the registry's users; see above
  void* value = nullptr;
  uintptr_t extra = 0;  // the user's word

  Section* AsSection() const { return static_cast<Section*>(value); }
};

class Section {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  explicit Section(uint32_t id = 0) : id_(id) {}
  Section(const Section&) = delete;
  Section& operator=(const Section&) = delete;

  // The live entry with the key, or null. Key 0 is never found.
  Entry* Find(uint32_t key);
  bool Exists(uint32_t key) { return Find(key) != nullptr; }
  // Stores a copy of the entry and returns its slot. Null when a live entry has the
  // key already (it is left as it is), when the key or the type is 0, or when the
  // section cannot grow for want of memory. A full section grows first.
  Entry* Add(const Entry& entry);
  // Clears the entry's type, value and extra; its key stays as a removed marker.
  // False, with nothing changed, when no live entry has the key.
  bool Remove(uint32_t key);
  // A new section with id = key, stored under the key with type kTypeSection. Null
  // when the key is taken or memory is short (nothing is kept then).
  Section* CreateChildSection(uint32_t key, uint32_t capacity);
  // Destroys the child section stored under the key (when the entry is one), then
  // removes the entry. False when no live entry has the key.
  bool DestroyChildSection(uint32_t key);
  // Re-inserts every slot into a new array of the capacity (at least 2, grown
  // further if the slots do not fit). Removed markers are carried over and
  // counted. False, with the section unchanged, when memory is short.
  bool Resize(uint32_t capacity);

  Entry* GetEntries() { return entries_; }
  uint32_t GetCapacity() const { return capacity_; }
  uint32_t GetCount() const { return count_; }
  uint32_t GetId() const { return id_; }

 private:
  friend class Manager;

  uint32_t HomeSlot(uint32_t key) const { return key % (capacity_ - 1); }
  uint32_t NextSlot(uint32_t slot) const { return slot == 0 ? capacity_ - 1 : slot - 1; }
  // Places the entry without growing: the slot, or null when the key is in the run
  // already (*duplicate set) or no slot is free.
  Entry* Place(const Entry& entry, bool* duplicate);
  // Destroys the section's child sections, depth first, then its entries and the
  // section itself.
  static void DestroyTree(Section* section);

  Entry* entries_ = nullptr;
  uint32_t capacity_ = 0;
  uint32_t count_ = 0;  // entries stored, with carried-over removed markers
  uint32_t id_ = 0;
};

// The registry's entry points. It holds no state of its own.
class Manager {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  // Once at start-up: makes the manager and the global section. Later calls do
  // nothing.
  static void InitClass();
  static Manager* GetSingleton();
  static Section* GetGlobalSection();

  int Startup() { return 1; }
  int Reset() { return 1; }
  int Shutdown() { return 1; }

  // A new section of the id, sized to the capacity; null when memory is short.
  Section* CreateSection(uint32_t id, uint32_t capacity);
  // Destroys the section's child sections first, then the section; null is ignored.
  void DestroySection(Section* section);
  // The growth step: n + n/2, and at least n + 1.
  static uint32_t RecommendedSize(uint32_t n);
};

extern Manager* g_pRegistryManager;
extern Section* g_pRegistryGlobalSection;

}  // namespace System::Registry
