/*
 * Takes the resources a level stream parses and puts their bytes where the program can use them:
 * in the asset table under the resource id, in the VM heap, or in a temporary buffer that is
 * parsed and freed. A handler that allocates has its bulk bytes written straight into the buffer
 * it returned, so its ProcessData has little or nothing to do; the one that does not copies each
 * chunk itself. Finished files are acted on in EndResource. The default handler must exist first,
 * because the others forward calls to it.
 */
#include "core/ResourceTypeHandlers.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/AssetTable.h"
#include "core/Print.h"
#include "core/Services.h"
#include "core/VOP.h"
#include "core/VirtualMemory.h"
#include "core/XmlReader.h"

namespace Loading::ResourceManager {

// Each pointer doubles as the "already made" mark its InitClass tests, so a repeated call does not
// make a second instance.
DefaultType* g_DefaultHandler = nullptr;
FileTypeAnimationGraph* g_AnimationGraphHandler = nullptr;
FileTypeXML* g_XMLHandler = nullptr;
VMAssetType* g_VMAssetHandler = nullptr;

namespace {

using System::AssetTable;
using kestrel::core::g_services;

// The XML document being received (main thread).
void* g_pXmlAllocation = nullptr;
// Goes with the pointer above. There is one pair for the whole stream, so only one document can be
// held at a time.
int32_t g_xmlAllocationSize = 0;

// Clears the whole record before the search, so a caller's record carries nothing over from an
// earlier lookup. Only the key is set going in.
bool FindRecord(uint32_t id, AssetTable::AssetInfo* record) {
  *record = AssetTable::AssetInfo{};
  record->key = id;
  return AssetTable::Find(record);
}

// The asset table's version of Allocate, shared by the allocating handlers.
void* AllocateAsset(const RM::Id& type, int resource, int size) {
  AssetTable::AssetInfoCreate record;
  record.key = static_cast<uint32_t>(resource);
  record.type = type.GetValue();
  record.size = static_cast<uint32_t>(size);
  record.alignment = 16;
  // The signed size is tested before the table sees the record: -1 has already become
  // 4,294,967,295 in record.size, and the short circuit keeps that request from being made.
  if (size < 0 || !AssetTable::Allocate(&record)) return nullptr;
  return record.data;
}

}  // namespace

// ---- Counting ----------------------------------------------------------------------

void CountingHandler::Notify(const RM::Id&, const RM::NotifyParams& params) {
  // A hint for the asset table's growth, summed over levels by the handlers no level
  // end resets: it stops at the largest count rather than wrap.
  const int64_t sum = int64_t{m_resourceCount} + std::max(params.count, 0);
  // The sum is taken in 64 bits and then clamped: 2,147,483,000 plus 1,000 gives 2,147,483,647. A
  // negative count adds nothing.
  m_resourceCount = static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX));
}

// Zeroing the sum keeps the next growth from including resources already counted; setting the flag
// lets GrowOnce act again.
void CountingHandler::Shutdown() {
  m_resourceCount = 0;
  m_growPending = true;
}

// The flag is used up by the first call even when the count is still zero. Counts announced after
// that call change the sum but cause no growth until Shutdown sets the flag again.
void CountingHandler::GrowOnce() {
  if (!m_growPending) return;
  m_growPending = false;
  if (m_resourceCount > 0) AssetTable::GrowBy(static_cast<uint32_t>(m_resourceCount), 0);
}

// ---- DefaultType -----------------------------------------------------------------------

bool DefaultType::InitClass() {
  if (g_DefaultHandler == nullptr) {
    g_DefaultHandler = new DefaultType;
    if (g_DefaultHandler == nullptr) return false;
    RM::RegisterDefault(g_DefaultHandler);
  }
  return FileTypeAnimationGraph::InitClass() && FileTypeXML::InitClass() && VMAssetType::InitClass();
}

DefaultType* DefaultType::GetSingleton() { return g_DefaultHandler; }

void DefaultType::Notify(const RM::Id& type, const RM::NotifyParams& params) {
  PRINT_string(PRINT_CHANNEL_STREAM, "DefaultType::Notify : count='%d' size='%d' \n", params.count, params.reserved);
  CountingHandler::Notify(type, params);
}

bool DefaultType::BeginResource(const RM::Id&, int) { return true; }
void DefaultType::ProcessField(const RM::Id&, int, const RM::Field&) {}
bool DefaultType::ProcessData(const RM::Id&, int, const RM::ProcessParams&) { return true; }
bool DefaultType::DoesAllocate() const { return true; }

void* DefaultType::Allocate(const RM::Id& type, int resource, int size) {
  // Must come before the allocation, so that the table has grown by the announced count when the
  // first asset takes its place.
  GrowOnce();
  return AllocateAsset(type, resource, size);
}

// Runs for each resource, but only shared textures need a step here, and only when the service is
// installed. The data is looked up again by id, so a resource whose asset was never made is passed
// over.
void DefaultType::EndResource(const RM::Id& type, int resource) {
  if (type.GetValue() != kSharedTextureType || !g_services.sharedTexturesRegister) return;
  uint32_t size = 0;
  if (void* data = FindAsset(static_cast<uint32_t>(resource), &size)) {
    g_services.sharedTexturesRegister(data, size);
  }
}

void* DefaultType::FindAsset(const RM::Field& field, uint32_t* size) {
  return FindAsset(field.GetCRC(0), size);
}

void* DefaultType::FindAsset(uint32_t id, uint32_t* size) {
  AssetTable::AssetInfo record;
  // On a miss *size is left as it was, so callers must test the returned pointer before using the
  // size.
  if (!FindRecord(id, &record)) return nullptr;
  if (size) *size = record.size;
  return record.data;
}

void DefaultType::DeleteAsset(const RM::Field& field) { DeleteAsset(field.GetCRC(0)); }

// Pointers that FindAsset returned earlier for this id are no longer valid afterwards.
void DefaultType::DeleteAsset(uint32_t id) {
  AssetTable::AssetInfo record;
  record.key = id;
  AssetTable::Remove(&record);
}

// ---- FileTypeAnimationGraph ---------------------------------------------------------

bool FileTypeAnimationGraph::InitClass() {
  if (g_AnimationGraphHandler != nullptr) return true;
  g_AnimationGraphHandler = new FileTypeAnimationGraph;
  return g_AnimationGraphHandler != nullptr &&
         RM::Register(g_AnimationGraphHandler, RM::Id("FileTypeAnimationGraph"));
}

// One instance serves every animation graph, so the previous resource's data and name must be
// cleared; otherwise a resource without bulk data or a Filename field would be loaded with the old
// ones.
bool FileTypeAnimationGraph::BeginResource(const RM::Id&, int) {
  m_data = nullptr;
  m_size = 0;
  m_fileName[0] = 0;
  return true;
}

void FileTypeAnimationGraph::ProcessField(const RM::Id& type, int resource, const RM::Field& field) {
  g_DefaultHandler->ProcessField(type, resource, field);
  static const uint32_t kFilename = RM::Id("Filename").GetValue();
  if (field.GetID() != kFilename) return;
  const char* name = field.GetString();
  // The comparison leaves room for the terminator: 255 characters fit, 256 are refused. Refusal
  // also drops a name set by an earlier Filename field of the same resource.
  if (std::strlen(name) >= sizeof m_fileName) {
    PRINT_string(PRINT_CHANNEL_ALERT, "FileTypeAnimationGraph: file name of resource %08X longer than %zu characters; "
              "ignored\n", static_cast<uint32_t>(resource), sizeof m_fileName - 1);
    m_fileName[0] = 0;
    return;
  }
  std::strcpy(m_fileName, name);
}

void* FileTypeAnimationGraph::Allocate(const RM::Id& type, int resource, int size) {
  GrowOnce();
  return AllocateAsset(type, resource, size);
}

bool FileTypeAnimationGraph::DoesAllocate() const { return true; }

bool FileTypeAnimationGraph::ProcessData(const RM::Id& type, int resource,
                                         const RM::ProcessParams& params) {
  g_DefaultHandler->ProcessData(type, resource, params);
  // The first chunk starts the file, so its address is kept for the whole of it, and later chunks
  // change nothing. `delivered` already includes this chunk: 32,768 delivered with 67,232
  // remaining gives a size of 100,000.
  if (m_data == nullptr) {
    m_data = params.data;
    m_size = static_cast<uint32_t>(params.delivered + params.remaining);
  }
  return true;
}

// The service receives an empty name when no usable Filename field came. The data is not freed
// here; it stays in the asset table.
void FileTypeAnimationGraph::EndResource(const RM::Id&, int) {
  if (m_data != nullptr && g_services.animationGraphLoad) {
    g_services.animationGraphLoad(m_data, m_size, m_fileName);
  }
}

// ---- FileTypeXML ------------------------------------------------------------------------

bool FileTypeXML::InitClass() {
  if (g_XMLHandler != nullptr) return true;
  g_XMLHandler = new FileTypeXML;
  return g_XMLHandler != nullptr && RM::Register(g_XMLHandler, RM::Id("FileTypeXML"));
}

// Only logs. XML documents never enter the asset table, so their count must not add to its growth.
void FileTypeXML::Notify(const RM::Id&, const RM::NotifyParams& params) {
  PRINT_string(PRINT_CHANNEL_STREAM, "FileTypeXML::Notify() Number of ASO Files coming in: '%d' \n", params.count);
}

bool FileTypeXML::BeginResource(const RM::Id&, int) { return true; }

void FileTypeXML::ProcessField(const RM::Id& type, int resource, const RM::Field& field) {
  g_DefaultHandler->ProcessField(type, resource, field);
}

bool FileTypeXML::DoesAllocate() const { return true; }
bool FileTypeXML::ProcessData(const RM::Id&, int, const RM::ProcessParams&) { return true; }

void* FileTypeXML::Allocate(const RM::Id&, int, int size) {
  VOP_free(g_pXmlAllocation);  // a second document in one resource replaces the first
  g_pXmlAllocation = size > 0 ? VOP_allocalign("xmldata", size, 16, 0) : nullptr;
  // The size follows the pointer, so a failed or empty allocation leaves no stale length behind.
  g_xmlAllocationSize = g_pXmlAllocation != nullptr ? size : 0;
  return g_pXmlAllocation;
}

void FileTypeXML::EndResource(const RM::Id&, int resource) {
  if (g_pXmlAllocation == nullptr) return;
  // The longest text is 21 characters, 13 of prefix and 8 hex digits, so it fits with its
  // terminator.
  char name[32];
  std::snprintf(name, sizeof name, "XML resource %08X", static_cast<uint32_t>(resource));
  Xml::BufferReader(static_cast<const char*>(g_pXmlAllocation),
                    static_cast<uint32_t>(g_xmlAllocationSize), Xml::kParseModeFinal, name);
  VOP_free(g_pXmlAllocation);
  // Without this the next resource lacking data would parse freed memory, and the next Allocate
  // would free the block twice.
  g_pXmlAllocation = nullptr;
  g_xmlAllocationSize = 0;
}

// ---- VMAssetType ----------------------------------------------------------------------

bool VMAssetType::InitClass() {
  if (g_VMAssetHandler != nullptr) return true;
  g_VMAssetHandler = new VMAssetType;
  if (g_VMAssetHandler == nullptr) return false;
  // One instance is registered for several types; the type passed to each call tells them apart.
  // The first refusal ends the loop with the earlier types still registered.
  for (const char* type : {"FileTypeAnimationBank", "FileTypeBPD", "FileTypeMotion", "FileTypeNpcAstar"}) {
    if (!RM::Register(g_VMAssetHandler, RM::Id(type))) return false;
  }
  return true;
}

bool VMAssetType::BeginResource(const RM::Id& type, int resource) {
  return g_DefaultHandler->BeginResource(type, resource);
}

void VMAssetType::ProcessField(const RM::Id& type, int resource, const RM::Field& field) {
  g_DefaultHandler->ProcessField(type, resource, field);
}

void VMAssetType::EndResource(const RM::Id& type, int resource) {
  g_DefaultHandler->EndResource(type, resource);
}

// False makes the stream hand over chunks from its own buffer, so Allocate has nothing to supply.
bool VMAssetType::DoesAllocate() const { return false; }
void* VMAssetType::Allocate(const RM::Id&, int, int) { return nullptr; }

// Returns true on each path, even when the field cannot be stored, because false would make the
// stream hold and ask again. The skip itself comes from ProcessData refusing the first chunk.
bool VMAssetType::BeginData(const RM::Id& type, int resource, int size) {
  GrowOnce();
  AssetTable::AssetInfo record;
  // A smaller file reuses the asset without changing its recorded size: 800 bytes arriving over
  // 1,000 leave the last 200 as they were.
  if (FindRecord(static_cast<uint32_t>(resource), &record)) {
    // Data of the same id lands in place; it must fit what is there (ProcessData
    // refuses chunks past the asset's end).
    if (size > 0 && record.size < static_cast<uint32_t>(size)) {
      PRINT_string(PRINT_CHANNEL_ALERT, "VMAssetType: resource %08X of %d bytes does not fit its existing asset of %u "
                "bytes; skipped\n", static_cast<uint32_t>(resource), size, record.size);
    }
    return true;
  }
  void* data = size > 0 ? VirtualMemory::GetSingleton().Alloc("RVL_VMAssetType:91", size, 0x480) : nullptr;
  if (data == nullptr) {
    // Asking again would never end while the heap stays full: the field is skipped.
    PRINT_string(PRINT_CHANNEL_ALERT, "VMAssetType: no memory for resource %08X (%d bytes); skipped\n",
              static_cast<uint32_t>(resource), size);
    return true;
  }
  record = AssetTable::AssetInfo{static_cast<uint32_t>(resource), type.GetValue(),
                                 static_cast<uint32_t>(size), data, 16};
  if (!AssetTable::Add(record)) {
    // The table did not take the block and nothing else holds its address, so it must be freed
    // here.
    VirtualMemory::GetSingleton().Free(data);
    // Holding the stream would wait for ever: without a place in the table the field
    // is skipped, as without memory.
    PRINT_string(PRINT_CHANNEL_ALERT, "VMAssetType: no room in the asset table for resource %08X; skipped\n",
              static_cast<uint32_t>(resource));
    return true;
  }
  return true;
}

bool VMAssetType::ProcessData(const RM::Id&, int resource, const RM::ProcessParams& params) {
  AssetTable::AssetInfo record;
  // Looked up for each chunk, since the handler keeps no pointer between calls. The record is
  // missing when BeginData could not make the asset.
  if (!FindRecord(static_cast<uint32_t>(resource), &record)) return false;
  const int64_t total = int64_t{params.delivered} + params.remaining;
  // Tests the whole field, not just this chunk, so an oversized file is refused before any byte of
  // the existing asset is overwritten: 1,200 bytes for an asset of 1,000 fail at the first chunk.
  if (total > record.size || params.size < 0) return false;
  // `delivered` counts up to the end of this chunk, so taking off its size gives its start: with
  // 65,536 delivered and a chunk of 32,768, the copy goes to offset 32,768.
  const int64_t offset = int64_t{params.delivered} - params.size;
  std::memcpy(static_cast<uint8_t*>(record.data) + offset, params.data, static_cast<size_t>(params.size));
  return true;
}

void VMAssetType::EndData(const RM::Id&, int) {}  // the VM heap pages nothing out

}  // namespace Loading::ResourceManager
