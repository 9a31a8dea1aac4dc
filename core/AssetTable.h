#pragma once
// Named asset blocks by 32-bit key, kept in two registry sections (children of the
// global section): the main section, which Add and Allocate fill, and a second section
// that Find and Remove consult after the main one and that nothing fills. Blocks
// made by Allocate come from the "VM heap". Main thread only.

#include <cstdint>

#include "core/Registry.h"

namespace System {

class AssetTable {
 public:
  static constexpr uint32_t kMainSectionId = 0x036C5266;
  static constexpr uint32_t kSecondSectionId = 0x73C8C3B6;
  static constexpr uint32_t kSectionCapacity = 17;

  // One asset: the registry entry keeps key, type, value = data and extra = size.
  struct AssetInfo {
    uint32_t key = 0;
    uint32_t type = 0;
    uint32_t size = 0;
    void* data = nullptr;
    uint32_t alignment = 0;
  };
  using AssetInfoCreate = AssetInfo;

  struct Data {
    CORE_CLASS_ALLOCATION(0x400)
   public:
    Registry::Section* main = nullptr;
    Registry::Section* second = nullptr;
  };
  static Data* g_assetTableData;

  // Once, after the registry: makes the record and both sections. Later calls do
  // nothing. False when memory is short.
  static bool InitClass();
  static int Startup() { return 1; }
  static int Reset() { return 1; }
  // Frees every block of the main section and makes both sections again, empty.
  static void Shutdown();

  // Looks the key up in the main section, then in the second; fills type, data and
  // size when found.
  static bool Find(AssetInfo* record);
  // Looks up the entry whose block is `data`, in the main section, then in the
  // second; fills the record (key, type, data and size) when found.
  static bool FindData(const void* data, AssetInfo* record);
  // Adds the record to the main section. False when the key is present already (the
  // old entry stays), or the key or type is 0, or memory is short.
  static bool Add(const AssetInfo& record);
  // Allocates size bytes (alignment from the record) from the VM heap, stores the block
  // in the record and adds it. False when the key is present already, or when the
  // block cannot be allocated or added (nothing is kept then).
  static bool Allocate(AssetInfoCreate* record);
  // When the key is in the main section: fills the record, removes the entry, frees
  // the block and returns true.
  static bool Remove(AssetInfo* record);
  // Grows the main section when mainCount is not 0 and the second when secondCount is
  // not 0, each to RecommendedSize(capacity + RecommendedSize(count)).
  static bool GrowBy(uint32_t mainCount, uint32_t secondCount);

  struct Private {
    // Frees the block of every live entry it is shown.
    struct AssetTableRemoveAllCallback {
      void OnEntry(Registry::Section* section, Registry::Entry* entry);
    };
  };
};

}  // namespace System
