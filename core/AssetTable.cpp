/*
 * Keeps assets as entries of two sections under the registry's global section, each entry holding
 * a key, type, data pointer and size. Lookups try the main section and then the second, while
 * additions and removals touch the main one only. InitClass has to run first, because the other
 * public calls give up without the shared state it creates.
 */
#include "core/AssetTable.h"

#include "core/VOP.h"
#include "core/VirtualMemory.h"

namespace System {

AssetTable::Data* AssetTable::g_assetTableData = nullptr;

namespace {

// Reuses the section already stored under the id and creates one only when the id is unused. An
// entry of another type under that id gives null and is left in place.
Registry::Section* MakeSection(uint32_t id) {
  Registry::Section* global = Registry::g_pRegistryGlobalSection;
  if (global == nullptr) return nullptr;
  if (Registry::Entry* entry = global->Find(id))
    return entry->type == Registry::kTypeSection ? entry->AsSection() : nullptr;
  return global->CreateChildSection(id, AssetTable::kSectionCapacity);
}

// Looks up the key already in the record and fills in the rest; on a miss the record is left
// unchanged, so a caller can try another section with it.
bool FillFrom(Registry::Section* section, AssetTable::AssetInfo* record) {
  if (section == nullptr) return false;
  const Registry::Entry* entry = section->Find(record->key);
  if (entry == nullptr) return false;
  record->type = entry->type;
  record->data = entry->value;
  record->size = static_cast<uint32_t>(entry->extra);
  return true;
}

}  // namespace

bool AssetTable::InitClass() {
  if (g_assetTableData != nullptr) return true;
  Data* data = new Data;
  if (data == nullptr) return false;
  data->main = MakeSection(kMainSectionId);
  data->second = MakeSection(kSecondSectionId);
  g_assetTableData = data;
  return data->main != nullptr && data->second != nullptr;
}

void AssetTable::Private::AssetTableRemoveAllCallback::OnEntry(Registry::Section*,
                                                               Registry::Entry* entry) {
  if (entry->value != nullptr) VOP_free(entry->value);
  entry->value = nullptr;
}

void AssetTable::Shutdown() {
  Data* data = g_assetTableData;
  Registry::Section* global = Registry::g_pRegistryGlobalSection;
  if (data == nullptr || global == nullptr) return;
  // The blocks are freed before the sections are destroyed, because the entries hold the pointers
  // to them.
  if (data->main != nullptr) {
    Private::AssetTableRemoveAllCallback callback;
    Registry::Entry* entries = data->main->GetEntries();
    for (uint32_t i = 0; i < data->main->GetCapacity(); ++i)
      if (entries[i].key != 0 && entries[i].type != Registry::kTypeEmpty)
        callback.OnEntry(data->main, &entries[i]);
  }
  global->DestroyChildSection(kMainSectionId);
  global->DestroyChildSection(kSecondSectionId);
  // Fresh empty sections replace the destroyed ones, so the table can be filled again without
  // another InitClass.
  data->main = MakeSection(kMainSectionId);
  data->second = MakeSection(kSecondSectionId);
}

bool AssetTable::Find(AssetInfo* record) {
  if (record == nullptr || g_assetTableData == nullptr) return false;
  // A key present in both sections gives the main section's entry.
  return FillFrom(g_assetTableData->main, record) || FillFrom(g_assetTableData->second, record);
}

bool AssetTable::FindData(const void* data, AssetInfo* record) {
  if (data == nullptr || record == nullptr || g_assetTableData == nullptr) return false;
  // Entries are indexed by key, not by address, so this walks every slot of both sections.
  for (Registry::Section* section : {g_assetTableData->main, g_assetTableData->second}) {
    if (section == nullptr) continue;
    const Registry::Entry* entries = section->GetEntries();
    for (uint32_t slot = 0; slot < section->GetCapacity(); ++slot) {
      if (entries[slot].key == 0 || entries[slot].value != data) continue;
      // FillFrom searches by key, so the key must be set first.
      record->key = entries[slot].key;
      return FillFrom(section, record);
    }
  }
  return false;
}

// The table stores the pointer itself, and Remove and Shutdown later pass it to VOP_free, so the
// data must be a block which that call can release.
bool AssetTable::Add(const AssetInfo& record) {
  if (g_assetTableData == nullptr || g_assetTableData->main == nullptr) return false;
  Registry::Entry entry;
  entry.key = record.key;
  entry.type = record.type;
  entry.value = record.data;
  entry.extra = record.size;
  return g_assetTableData->main->Add(entry) != nullptr;
}

bool AssetTable::Allocate(AssetInfoCreate* record) {
  if (record == nullptr || g_assetTableData == nullptr || g_assetTableData->main == nullptr)
    return false;
  if (record->key == 0 || record->type == Registry::kTypeEmpty) return false;
  // The duplicate check uses a separate record so that Find cannot overwrite the caller's size and
  // type. It covers both sections, so a key held only by the second is refused too.
  AssetInfo existing;
  existing.key = record->key;
  if (Find(&existing)) return false;
  const uint32_t flags = static_cast<uint32_t>(VirtualMemory::GetSingleton().GetMemClass());
  void* block = VOP_allocalign("AssetTable", static_cast<int32_t>(record->size),
                               static_cast<int32_t>(record->alignment), flags);
  if (block == nullptr) return false;  // the allocator has reported it
  record->data = block;
  // When the entry cannot be stored, nothing else would own the block, so it is freed and the
  // record's pointer cleared.
  if (!Add(*record)) {
    VOP_free(block);
    record->data = nullptr;
    return false;
  }
  return true;
}

bool AssetTable::Remove(AssetInfo* record) {
  if (record == nullptr || g_assetTableData == nullptr) return false;
  // Only the main section is consulted, so a key held by the second alone returns false. The
  // record is filled before the entry goes, which keeps the block's address for the free below.
  if (!FillFrom(g_assetTableData->main, record)) return false;
  g_assetTableData->main->Remove(record->key);
  if (record->data != nullptr) VOP_free(record->data);
  return true;
}

bool AssetTable::GrowBy(uint32_t mainCount, uint32_t secondCount) {
  if (g_assetTableData == nullptr) return false;
  auto grow = [](Registry::Section* section, uint32_t count) {
    if (section == nullptr || count == 0) return;
    // The extra count is rounded by RecommendedSize, added to the present capacity, and the sum
    // rounded again.
    section->Resize(Registry::Manager::RecommendedSize(
        section->GetCapacity() + Registry::Manager::RecommendedSize(count)));
  };
  grow(g_assetTableData->main, mainCount);
  grow(g_assetTableData->second, secondCount);
  return true;
}

}  // namespace System
