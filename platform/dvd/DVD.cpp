/*
 * Presents a folder of the host as a disc: paths become entry numbers, entry numbers become open
 * descriptors, and reads on these are carried out by one reader thread. A read goes from
 * DVDReadAsyncPrio into g_queue, is picked by TakeNextRead and served by ServeRead, which passes
 * the result to the caller's callback. g_lock guards the queue, the entry table, the folders and
 * the pending disc change; g_startLock covers the start of the reader. A disc change is merely
 * recorded when asked for and completes inside DVDGetDriveStatus, so the caller has to keep
 * polling.
 */
#include "platform/dvd/DVD.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "platform/dvd/HostFolder.h"
#include "platform/host/HostOptions.h"
#include "platform/os/OSMessage.h"
#include "platform/os/OSReport.h"
#include "platform/os/OSThread.h"

namespace {

constexpr uint32_t kReadUnit = 32;  // bytes: reads are whole units of this size
constexpr int32_t kReaderPriority = 1;  // OS priority of the drive's reader thread

std::once_flag g_initialised;

// The drive's state, owned by g_lock. Callbacks and host reads run without it.
std::mutex g_lock;
std::string g_discFolder;       // as chosen
std::string g_canonicalFolder;  // symbolic links resolved; empty when absent
// The index is the entry number, so entries are appended and never removed singly; UseFolder
// clears the whole table.
std::vector<std::string> g_entries;  // entry number -> canonical host path
std::unordered_map<std::string, int32_t> g_entryOfPath;
// Linked through DVDFileInfo::next, so a posted file info must stay at its address until its read
// is done or cancelled.
DVDFileInfo* g_queue = nullptr;  // reads waiting, in posting order
DVDFileInfo* g_inFlight = nullptr;
uint64_t g_nextSequence = 1;
int32_t g_failuresToInject = 0;
bool g_statusForced = false;
int32_t g_forcedStatus = DVD_STATE_END;
bool g_readerHeld = false;
DVDReadObserver g_observer = nullptr;
std::string g_discFolders[2];  // disc numbers 0 and 1
DVDDiskID g_currentDisk{{'K', 'S', 'T', 'L'}, {'K', 'S'}, 0, 0};
// The caller's own block, which must stay alive until the change completes or is cancelled.
DVDCommandBlock* g_change = nullptr;  // the disc change pending

// The reader thread and its doorbell: one message means "look at the queue".
std::mutex g_startLock;
bool g_readerStarted = false;
OSThread g_readerThread;
alignas(32) uint8_t g_readerStack[4096];  // recorded only; the host runs it on its own stack
OSMessageQueue g_doorbell;
OSMessage g_doorbellSlot[1];

// Under g_lock. A folder that exists but cannot be used is reported: the drive then
// has no disc.
void UseFolder(const std::string& folder) {
  g_discFolder = folder;
  std::string error;
  g_canonicalFolder = kestrel::dvd::CanonicalFolder(folder, &error);
  // An empty error means there is simply no such folder, which counts as an empty drive and gets
  // no message.
  if (g_canonicalFolder.empty() && !error.empty()) {
    OSReport("DVD: disc folder %s refused: %s\n", folder.c_str(), error.c_str());
  }
  // The numbers index paths of the previous folder, so they go with it. Files already open keep
  // their descriptors and can still be read.
  g_entries.clear();
  g_entryOfPath.clear();
}

// A ring dropped because the slot is full loses nothing: the message already there makes the
// reader look at the queue again, and it then serves everything it finds.
void RingDoorbell() { OSSendMessage(&g_doorbell, nullptr, OS_MESSAGE_NOBLOCK); }

// The next read to serve, taken out of the queue and marked in flight; null when
// there is none or the reader is held. Under g_lock.
DVDFileInfo* TakeNextRead() {
  if (g_readerHeld || g_queue == nullptr) return nullptr;
  // Points at the link leading to the best read, not at the read, so the head and a middle element
  // are unlinked the same way. With waiting priorities 2, 1, 1 the second read is taken.
  DVDFileInfo** best = &g_queue;
  for (DVDFileInfo** link = &g_queue; *link != nullptr; link = &(*link)->next) {
    if ((*link)->priority < (*best)->priority) best = link;  // ties: the earlier stays
  }
  DVDFileInfo* chosen = *best;
  *best = chosen->next;
  chosen->next = nullptr;
  // Set under the same lock as the unlinking, so DVDGetDriveStatus never finds the read in neither
  // place and reports the drive idle.
  g_inFlight = chosen;
  return chosen;
}

// Reads the file's bytes of the request and zero-fills the padding after the end of
// the file. Returns the bytes transferred or DVD_RESULT_FATAL_ERROR.
int32_t ReadFromHost(const DVDFileInfo& info) {
  auto* destination = static_cast<uint8_t*>(info.address);
  // Testing the offset first keeps length - offset from wrapping below zero. For a file of 100
  // bytes, a read of 32 at offset 96 takes 4 bytes from the file and zeroes the other 28.
  const uint32_t fileBytes =
      info.offset >= info.length ? 0 : std::min(info.readLength, info.length - info.offset);
  uint32_t done = 0;
  while (done < fileBytes) {
    // pread may deliver less than asked, hence the loop. It takes its own offset, so the position
    // DVDFastOpen left at the end of the file does not matter.
    const ssize_t got = pread(info.hostFile - 1, destination + done, fileBytes - done,
                              static_cast<off_t>(info.offset) + done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      OSReport("DVD: read of entry %d failed at offset %u (%s)\n", info.entrynum,
               info.offset + done, got == 0 ? "the file is shorter than when opened"
                                            : std::strerror(errno));
      return DVD_RESULT_FATAL_ERROR;
    }
    done += static_cast<uint32_t>(got);
  }
  std::memset(destination + fileBytes, 0, info.readLength - fileBytes);
  // Padding counts as transferred, so a successful read reports exactly the length asked for.
  return static_cast<int32_t>(info.readLength);
}

// Holds g_lock only to pick up the test settings and to publish the outcome. The mutex is not
// recursive, so the observer and the callback can call back into the drive only because it is
// released around them.
void ServeRead(DVDFileInfo* info) {
  bool fail;
  DVDReadObserver observer;
  {
    std::lock_guard lock(g_lock);
    fail = g_failuresToInject > 0;
    if (fail) --g_failuresToInject;
    observer = g_observer;
  }
  if (observer) observer(info->entrynum, info->offset, info->readLength);
  const int32_t result = fail ? DVD_RESULT_FATAL_ERROR : ReadFromHost(*info);
  DVDCallback callback;
  {
    std::lock_guard lock(g_lock);
    info->state = result < 0 ? DVD_STATE_FATAL_ERROR : DVD_STATE_END;
    g_inFlight = nullptr;
    // Copied under the lock: once the state is no longer busy, another thread may close the file
    // info or post a new read on it.
    callback = info->callback;
  }
  // The file info is the caller's again: its callback may post the next read on it.
  if (callback) callback(result, info);
}

void* ReaderMain(void*) {
  for (;;) {
    OSReceiveMessage(&g_doorbell, nullptr, OS_MESSAGE_BLOCK);
    // One message can stand for several reads, so the queue is drained before waiting again. Reads
    // posted by a callback are picked up here too.
    for (;;) {
      DVDFileInfo* info;
      {
        std::lock_guard lock(g_lock);
        info = TakeNextRead();
      }
      if (info == nullptr) break;
      ServeRead(info);
    }
  }
}

// Creates the reader on first need. After a failure g_readerStarted stays false, so the next call
// tries again. The message queue is set up before the thread because ReaderMain receives from it
// at once.
bool StartReader() {
  std::lock_guard lock(g_startLock);
  if (g_readerStarted) return true;
  OSInitMessageQueue(&g_doorbell, g_doorbellSlot, 1);
  if (!OSCreateThread(&g_readerThread, ReaderMain, nullptr, g_readerStack + sizeof g_readerStack,
                      sizeof g_readerStack, kReaderPriority, OS_THREAD_ATTR_DETACH)) {
    OSReport("DVD: the reader thread could not be made\n");
    return false;
  }
  OSResumeThread(&g_readerThread);
  g_readerStarted = true;
  return true;
}

// The unit must be a power of two, so that unit - 1 masks the low bits. For 32 the mask is 0x1f:
// an address ending in 0x40 passes, one ending in 0x50 does not.
bool IsAligned(const void* address, uintptr_t unit) {
  return (reinterpret_cast<uintptr_t>(address) & (unit - 1)) == 0;
}

}  // namespace

// Call this before taking g_lock, as the first call locks it itself. Threads arriving during that
// first call wait until the folder is chosen.
void DVDInit() {
  std::call_once(g_initialised, [] {
    const std::string& chosen = kestrel::host::GetHostOptions().disc;
    std::lock_guard lock(g_lock);
    g_discFolders[0] = chosen.empty() ? DVDDefaultDiscFolder() : chosen;
    // While this is empty, a change to disc number 1 stays pending, because TryCompleteChange
    // finds no folder for it.
    g_discFolders[1] = kestrel::host::GetHostOptions().disc2;
    UseFolder(g_discFolders[0]);
  });
}

std::string DVDDefaultDiscFolder() {
  std::error_code error;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  // Without the link to the program, the name is relative to the working directory.
  if (error) return "disc";
  return (program.parent_path() / "disc").string();
}

const char* DVDGetDiscFolder() {
  DVDInit();
  std::lock_guard lock(g_lock);
  // Points into g_discFolder's own storage, so copy the text if it must outlast the next change of
  // folder.
  return g_discFolder.c_str();
}

bool DVDIsDiscPresent() {
  DVDInit();
  std::lock_guard lock(g_lock);
  return !g_canonicalFolder.empty();
}

// Searches the host directories on a copy of the folder name, without g_lock, so a slow lookup
// does not hold up the reader. The lock is taken again to number the result.
int32_t DVDConvertPathToEntrynum(const char* path) {
  DVDInit();
  std::string folder;
  {
    std::lock_guard lock(g_lock);
    folder = g_canonicalFolder;
  }
  std::string resolved;
  if (!kestrel::dvd::ResolveInFolder(folder, path, &resolved)) return -1;
  std::lock_guard lock(g_lock);
  // Otherwise a path of the old folder would get a number in the new disc's table.
  if (folder != g_canonicalFolder) return -1;  // the disc changed meanwhile
  // The key is the resolved path, so spellings that differ in case, or a link and its target,
  // share one number.
  auto found = g_entryOfPath.find(resolved);
  if (found != g_entryOfPath.end()) return found->second;
  const auto entry = static_cast<int32_t>(g_entries.size());
  g_entries.push_back(resolved);
  g_entryOfPath.emplace(resolved, entry);
  return entry;
}

std::string DVDPathRefusal(const char* path) {
  DVDInit();
  std::string folder;
  {
    std::lock_guard lock(g_lock);
    folder = g_canonicalFolder;
  }
  std::string refusal;
  // The kind of result can be ignored, since the refusal stays empty for a path that is found or
  // absent. The path's text is judged before the folder, so a malformed path gets its reason even
  // with no disc.
  kestrel::dvd::LookUpInFolder(folder, path, nullptr, &refusal);
  return refusal;
}

// Overwrites the file info without closing what it held, so one that is still open must go through
// DVDClose first or its descriptor is lost.
bool DVDFastOpen(int32_t entrynum, DVDFileInfo* fileInfo) {
  if (fileInfo == nullptr) return false;
  DVDInit();
  std::string folder;
  std::string path;
  {
    std::lock_guard lock(g_lock);
    if (entrynum < 0 || static_cast<size_t>(entrynum) >= g_entries.size()) return false;
    folder = g_canonicalFolder;
    path = g_entries[static_cast<size_t>(entrynum)];
  }
  std::string error;
  const int fd = kestrel::dvd::OpenResolvedReadOnly(folder, path, &error);
  if (fd < 0) {
    // The disc's file is there but the host refuses it: say why, as a damaged disc.
    OSReport("DVD: %s cannot be opened: %s\n", path.c_str(), error.c_str());
    return false;
  }
  const off_t size = lseek(fd, 0, SEEK_END);
  // The limit leaves room for padding: rounding the size up to a multiple of 32 adds at most 31
  // and still fits in 32 bits.
  if (size < 0 || size > static_cast<off_t>(UINT32_MAX - kReadUnit)) {
    OSReport("DVD: %s is too large for the disc\n", path.c_str());
    close(fd);
    return false;
  }
  *fileInfo = {};
  fileInfo->entrynum = entrynum;
  fileInfo->length = static_cast<uint32_t>(size);
  // Descriptor 0 is valid on the host, so the shift by one keeps 0 free to mean closed.
  fileInfo->hostFile = fd + 1;
  fileInfo->state = DVD_STATE_END;
  return true;
}

bool DVDOpen(const char* path, DVDFileInfo* fileInfo) {
  const int32_t entry = DVDConvertPathToEntrynum(path);
  return entry >= 0 && DVDFastOpen(entry, fileInfo);
}

bool DVDClose(DVDFileInfo* fileInfo) {
  if (fileInfo == nullptr) return false;
  {
    std::lock_guard lock(g_lock);
    // The reader uses both the descriptor and the file info while the read is busy, so neither may
    // be released yet.
    if (fileInfo->state == DVD_STATE_BUSY) {
      OSReport("DVD: close of entry %d refused: a read is in flight\n", fileInfo->entrynum);
      return false;
    }
  }
  if (fileInfo->hostFile > 0) close(fileInfo->hostFile - 1);
  *fileInfo = {};
  // Zero is a real entry number, so a closed file info gets -1.
  fileInfo->entrynum = -1;
  return true;
}

bool DVDReadAsyncPrio(DVDFileInfo* fileInfo, void* address, int32_t length, int32_t offset,
                      DVDCallback callback, int32_t priority) {
  if (fileInfo == nullptr || fileInfo->hostFile <= 0) {
    OSReport("DVD: read on a file that is not open\n");
    return false;
  }
  // Null has no low bits set and would pass the alignment test, hence its own check. A length of 0
  // is accepted, goes through the queue like any other read and transfers 0 bytes.
  if (length < 0 || offset < 0 || length % kReadUnit != 0 || offset % 4 != 0 ||
      !IsAligned(address, kReadUnit) || address == nullptr) {
    OSReport("DVD: read of entry %d refused: length %d, offset %d, address %p must be "
             "32-byte units at a 4-byte offset into 32-byte aligned memory\n",
             fileInfo->entrynum, length, offset, address);
    return false;
  }
  // Computed in 64 bits so that neither the rounding nor the sum below can wrap. A file of 100
  // bytes ends at 128 when padded: 32 bytes at offset 96 are accepted, 32 at offset 100 reach 132
  // and are refused.
  const uint64_t paddedEnd = (uint64_t{fileInfo->length} + kReadUnit - 1) / kReadUnit * kReadUnit;
  if (uint64_t(offset) + uint64_t(length) > paddedEnd) {
    OSReport("DVD: read of entry %d refused: %d bytes at %d lie outside the file (%u bytes)\n",
             fileInfo->entrynum, length, offset, fileInfo->length);
    return false;
  }
  if (priority < DVD_PRIO_FIRST || priority > DVD_PRIO_LAST) {
    OSReport("DVD: read of entry %d refused: priority %d\n", fileInfo->entrynum, priority);
    return false;
  }
  // Done before the file info is touched, so no read is left queued without a thread to serve it.
  if (!StartReader()) return false;
  {
    std::lock_guard lock(g_lock);
    // A file info has one set of read fields and one queue link; posting it twice would overwrite
    // the waiting read and break the chain.
    if (fileInfo->state == DVD_STATE_BUSY) {
      OSReport("DVD: read of entry %d refused: another read is in flight\n", fileInfo->entrynum);
      return false;
    }
    fileInfo->state = DVD_STATE_BUSY;
    fileInfo->address = address;
    fileInfo->readLength = static_cast<uint32_t>(length);
    fileInfo->offset = static_cast<uint32_t>(offset);
    fileInfo->priority = priority;
    fileInfo->callback = callback;
    fileInfo->sequence = g_nextSequence++;
    fileInfo->next = nullptr;
    // Appending at the tail is what lets TakeNextRead serve equal priorities in posting order.
    DVDFileInfo** tail = &g_queue;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = fileInfo;
  }
  // Rung after the read is linked, so the reader that wakes up finds it.
  RingDoorbell();
  return true;
}

// Completes the pending disc change when the wanted disc's folder is there; returns
// the block whose callback is due, or null. Under g_lock.
DVDCommandBlock* TryCompleteChange() {
  if (g_change == nullptr) return nullptr;
  // The mask keeps the index within the two folders: disc number 3 selects folder 1.
  const std::string& folder = g_discFolders[g_change->wanted.diskNumber & 1];
  // Checked before anything is switched, so the current disc and its entry numbers stay usable
  // while the wanted folder is missing.
  if (kestrel::dvd::CanonicalFolder(folder).empty()) return nullptr;
  UseFolder(folder);
  g_currentDisk = g_change->wanted;
  DVDCommandBlock* done = g_change;
  done->state = DVD_STATE_END;
  // Cleared before the callback runs, so the callback can itself ask for another change.
  g_change = nullptr;
  return done;
}

const DVDDiskID* DVDGetCurrentDiskID() {
  DVDInit();
  std::lock_guard lock(g_lock);
  // The address is the same for the whole run; the contents change when a disc change completes.
  return &g_currentDisk;
}

void DVDGenerateDiskID(DVDDiskID* id, const char* gameName, const char* company,
                       uint8_t diskNumber, uint8_t gameVersion) {
  *id = {};
  // No terminator is stored, and shorter names keep the zeros of the reset: "AB" becomes 'A', 'B',
  // 0, 0.
  std::memcpy(id->gameName, gameName, strnlen(gameName, 4));
  std::memcpy(id->company, company, strnlen(company, 2));
  id->diskNumber = diskNumber;
  id->gameVersion = gameVersion;
}

bool DVDChangeDiskAsync(DVDCommandBlock* block, const DVDDiskID* id, DVDCBCallback callback) {
  if (block == nullptr || id == nullptr) return false;
  DVDInit();
  std::lock_guard lock(g_lock);
  if (g_change != nullptr) return false;
  block->state = DVD_STATE_BUSY;
  block->wanted = *id;
  block->callback = callback;
  g_change = block;
  return true;
}

bool DVDCancelAsync(DVDCommandBlock* block, DVDCBCallback) {
  std::lock_guard lock(g_lock);
  // Cancelling some other block leaves the pending change alone and just marks that block idle.
  if (block == g_change) g_change = nullptr;
  if (block != nullptr) block->state = DVD_STATE_END;
  return true;
}

bool DVDCancelAsync(DVDFileInfo* fileInfo, DVDCallback) {
  if (fileInfo == nullptr) return true;
  std::lock_guard lock(g_lock);
  // The reader is using the file info and its buffer without the lock, so the read can no longer
  // be withdrawn.
  if (fileInfo == g_inFlight) return false;
  for (DVDFileInfo** link = &g_queue; *link != nullptr; link = &(*link)->next) {
    if (*link == fileInfo) {
      *link = fileInfo->next;
      fileInfo->next = nullptr;
      break;
    }
  }
  // Only a busy state is reset, so the error state of an earlier failed read survives a cancel.
  if (fileInfo->state == DVD_STATE_BUSY) fileInfo->state = DVD_STATE_END;
  return true;
}

int32_t DVDGetDriveStatus() {
  DVDInit();
  DVDCommandBlock* changed;
  {
    std::lock_guard lock(g_lock);
    // Comes first, so a pending disc change does not complete while a status is forced.
    if (g_statusForced) return g_forcedStatus;
    changed = TryCompleteChange();
    // TryCompleteChange returns null both when nothing is pending and when the folder is still
    // missing; g_change tells the two apart.
    if (changed == nullptr && g_change != nullptr) return DVD_STATE_WRONG_DISK;
  }
  // Runs on the polling thread, without the lock. The state is read afresh afterwards because the
  // callback may have posted reads.
  if (changed != nullptr && changed->callback) changed->callback(0, changed);
  std::lock_guard lock(g_lock);
  if (g_canonicalFolder.empty()) return DVD_STATE_NO_DISK;
  return (g_queue != nullptr || g_inFlight != nullptr) ? DVD_STATE_BUSY : DVD_STATE_END;
}

int32_t DVDGetFileInfoStatus(const DVDFileInfo* fileInfo) {
  std::lock_guard lock(g_lock);
  return fileInfo->state;
}

void DVDSetDiscFolderForTest(const char* folder) {
  DVDInit();
  std::lock_guard lock(g_lock);
  g_discFolders[0] = folder != nullptr ? folder : "";
  g_currentDisk.diskNumber = 0;
  // A pending change is dropped here without its callback.
  g_change = nullptr;
  UseFolder(g_discFolders[0]);
}

void DVDSetSecondDiscFolderForTest(const char* folder) {
  DVDInit();
  std::lock_guard lock(g_lock);
  // Takes effect at the next disc change; one already waiting for disc number 1 can complete at
  // the next status query.
  g_discFolders[1] = folder != nullptr ? folder : "";
}

void DVDFailNextReadsForTest(int32_t count) {
  std::lock_guard lock(g_lock);
  g_failuresToInject = count > 0 ? count : 0;
}

void DVDForceDriveStatusForTest(int32_t status) {
  std::lock_guard lock(g_lock);
  g_statusForced = true;
  g_forcedStatus = status;
}

void DVDClearDriveStatusForTest() {
  std::lock_guard lock(g_lock);
  g_statusForced = false;
}

void DVDHoldReaderForTest(bool hold) {
  {
    std::lock_guard lock(g_lock);
    g_readerHeld = hold;
  }
  // Reads posted during the hold have used up their rings, since the reader woke, was given
  // nothing and went back to waiting. A new ring makes it look again.
  if (!hold && StartReader()) RingDoorbell();
}

void DVDSetReadObserverForTest(DVDReadObserver observer) {
  std::lock_guard lock(g_lock);
  // ServeRead copies the pointer for each read, so a read already started may still call the
  // previous observer.
  g_observer = observer;
}
