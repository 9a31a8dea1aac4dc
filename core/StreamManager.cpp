/*
 * Routes lookups by name CRC to whichever archive slot is current, and keeps a token saying which
 * client holds that choice. OpenFile and SetFileHandle pick the slot; the size, load, release and
 * abort calls then turn the CRC into an index in that slot and act on it. Slot and token are plain
 * globals shared by the clients, so a CRC finds its resource only while the right slot is current.
 */
#include "core/StreamManager.h"

#include "core/Print.h"

int32_t g_NumFileIndices = 0;
int32_t g_CurRezFileIndex = 0;
int32_t g_iMutexCount = -1;
int32_t g_CurrentMutex = -1;

namespace {

// The current slot's resource index for a name CRC.
bool FindCurrent(uint32_t crc, uint32_t* index) {
  RezCRC_t pair;
  if (!ResourceFindCRC(g_CurRezFileIndex, crc, &pair)) return false;
  *index = pair.index;
  return true;
}

}  // namespace

void StreamManager::InitClass() {}

int32_t StreamManager::OpenFile(const char* path) {
  const int32_t slot = g_NumFileIndices;
  if (slot >= kRezFileSlots) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "Packed archive %s: not opened, both archive slots are in use\n",
                 path != nullptr ? path : "(null)");
    return -1;
  }
  // Counted before the open is tried, so CloseFile also destroys a slot that failed to open, and
  // its number is not handed out again until then.
  ++g_NumFileIndices;
  g_CurRezFileIndex = slot;
  const bool opened = ResourceInit(slot, path, 0) != 0;
  RezFileHandler& file = g_RezFile[slot];
  OSLockMutex(&file.lock);
  file.decoders[kRezLZSS] = DLZSS;
  file.decoders[kRezRLE] = DRLE;
  OSUnlockMutex(&file.lock);
  return opened ? slot : -1;
}

void StreamManager::CloseFile() {
  for (int32_t slot = 0; slot < g_NumFileIndices && slot < kRezFileSlots; ++slot) {
    ResourceDestroy(slot);
  }
  g_NumFileIndices = 0;
  g_CurRezFileIndex = -1;
}

void StreamManager::Shutdown() {
  CloseFile();
  g_CurrentMutex = -1;
  g_iMutexCount = -1;
}

// Counting starts at -1, so the first tokens are 0 and 1, distinct from the -1 that means free.
int32_t StreamManager::RegisterUser() { return ++g_iMutexCount; }

int32_t StreamManager::GetCurrentUser() { return g_CurrentMutex; }

void StreamManager::ReleaseUse() { g_CurrentMutex = -1; }

// Does not look at the present holder: a caller must check GetCurrentUser first, or it takes the
// facade from a client still using it.
bool StreamManager::SetFileHandle(int32_t slot, int32_t token) {
  if (slot < 0 || slot >= kRezFileSlots) return false;
  g_CurRezFileIndex = slot;
  g_CurrentMutex = token;
  return true;
}

uint32_t StreamManager::GetNumResources() {
  if (g_CurRezFileIndex < 0 || g_CurRezFileIndex >= kRezFileSlots) return 0;
  const RezFileHandler& file = g_RezFile[g_CurRezFileIndex];
  return file.valid ? file.directory.namedCount : 0;
}

int32_t StreamManager::GetResourceName(uint32_t i, char* buffer, uint32_t length) {
  return ResourceGetName(g_CurRezFileIndex, i + 1, buffer, length);
}

uint32_t StreamManager::GetSize(uint32_t crc) {
  uint32_t index;
  if (!FindCurrent(crc, &index)) return 0;
  RezFileHandler& file = g_RezFile[g_CurRezFileIndex];
  OSLockMutex(&file.lock);
  const RezEntry* entry = file.valid ? RezFindEntry(file.directory, index) : nullptr;
  const uint32_t size = entry != nullptr ? entry->unpackedSize : 0;
  OSUnlockMutex(&file.lock);
  return size;
}

void* StreamManager::LoadSync(uint32_t crc, int32_t, bool* loaded) {
  if (loaded != nullptr) *loaded = false;
  uint32_t index;
  if (!FindCurrent(crc, &index)) return nullptr;
  const uint8_t* block = ResourceLoadHandle(g_CurRezFileIndex, index, nullptr, loaded);
  // Word 0 of the block holds the data's address.
  return block != nullptr ? kestrel::ToHost<void>(kestrel::LoadBE32(block)) : nullptr;
}

// The slot that was current at LoadSync must be current again, or the CRC is looked up in the
// other archive.
void StreamManager::Deref(uint32_t crc) {
  uint32_t index;
  if (FindCurrent(crc, &index)) ResourceDeref(g_CurRezFileIndex, index);
}

void StreamManager::LoadAsyncInBuffer(uint32_t crc, void* buffer, RezLoadCallback callback) {
  uint32_t index;
  if (!FindCurrent(crc, &index) ||
      ResourceLoadASyncInBuffer(g_CurRezFileIndex, index, buffer, callback) != 0) {
    // Runs on the caller's thread before this call returns, unlike a queued load's callback.
    if (callback != nullptr) callback(buffer, 0, false);
  }
}

void StreamManager::Dequeue(uint32_t crc) {
  uint32_t index;
  if (FindCurrent(crc, &index)) ResourceAbortLoad(g_CurRezFileIndex, index);
}
