// The devices under the file system: the disc (the platform's disc interface) and the
// development host device ("hd:" paths, a host folder named by --hd), and the
// disc-reading thread `ReadFileThread` that carries out every read and completes it.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <string>

#include "core/CoreThread.h"
#include "core/FileSystemPrivate.h"
#include "core/Vesk.h"
#include "platform/dvd/HostFolder.h"
#include "platform/host/HostOptions.h"
#include "platform/os/OSCache.h"
#include "platform/os/OSMessage.h"
#include "platform/os/OSReport.h"

namespace {

constexpr int32_t kReadThreadPriority = 2;  // OS priority: above the main thread
constexpr uint32_t kReadThreadStackSize = 8192;
constexpr int32_t kReadQueueMessages = 32;
constexpr int32_t kDiscReadPriority = 2;   // of every DVDReadAsyncPrio
constexpr int32_t kReadUnit = 32;          // the disc reads whole 32-byte units
constexpr int32_t kBouncePiece = 16384;    // at most this much of the bounce buffer per piece
constexpr int kDrivePollMilliseconds = 100;

// Messages to the reading thread.
const OSMessage kMessageNewRead = nullptr;
const OSMessage kMessagePieceDone = reinterpret_cast<OSMessage>(uintptr_t{1});

alignas(32) uint8_t ReadFileThreadStackMem[kReadThreadStackSize];
OSThread ReadFileThread;
OSMessageQueue gReadQueue;
OSMessage gReadQueueMessages[kReadQueueMessages];

// The read handed to the reading thread. Written by readfile before it sends the
// new-read message; from then on the reading thread's alone.
struct CurrentRead {
  HANDLE_def* handle;
  uint8_t* destination;
  int32_t offset;
  int32_t length;
  // The alignment plan.
  int32_t alignedOffset;  // offset rounded down to 32
  int32_t misalignment;   // offset - alignedOffset
  uintptr_t alignedStart; // destination rounded up to 32
  uintptr_t alignedEnd;   // (destination + length) rounded down to 32
  uint8_t* currentDestination;
  int32_t currentOffset;
  // The disc piece in flight: its result, set by AyncDVDCallback.
  int32_t pieceResult;
  alignas(32) uint8_t bounce[32768];
};
CurrentRead gCurRead;

// The host device's folder (symbolic links resolved); empty when off.
std::mutex g_hostDeviceLock;
bool g_hostDeviceChosen = false;
std::string g_hostDeviceFolder;

std::string HostDeviceFolder() {
  std::lock_guard lock(g_hostDeviceLock);
  if (!g_hostDeviceChosen) {
    g_hostDeviceChosen = true;
    const std::string& chosen = kestrel::host::GetHostOptions().hd;
    g_hostDeviceFolder = kestrel::dvd::CanonicalFolder(chosen);
    if (!chosen.empty() && g_hostDeviceFolder.empty()) {
      OSReport("FILESYS: the host device folder %s does not exist; \"hd:\" is off.\n",
               chosen.c_str());
    }
  }
  return g_hostDeviceFolder;
}

bool StartsWithIgnoringCase(const char* text, const char* prefix) {
  for (; *prefix != '\0'; ++text, ++prefix) {
    const char a = *text >= 'A' && *text <= 'Z' ? static_cast<char>(*text + 32) : *text;
    if (a != *prefix) return false;
  }
  return true;
}

bool OpenHostFile(const char* path, int32_t mode, HANDLE_def* handle) {
  const int32_t access = mode & 7;
  if (access != 0 && access != 1 && access != 6) {
    VESK_abortmessage("openfile - ILLEGAL OPEN MODE (%d).\n", mode);
    return false;
  }
  const std::string folder = HostDeviceFolder();
  if (folder.empty()) return false;
  std::string resolved;
  if (!kestrel::dvd::ResolveInFolder(folder, path, &resolved)) return false;
  // Read-only whatever the mode: the host device never creates or changes a file.
  const int fd = kestrel::dvd::OpenResolvedReadOnly(folder, resolved);
  if (fd < 0) return false;
  const off_t size = lseek(fd, 0, SEEK_END);
  if (size < 0 || size > INT32_MAX) {
    OSReport("openfile - %s is too large.\n", path);
    close(fd);
    return false;
  }
  handle->kind = HANDLE_HOST;
  handle->hostFile = fd + 1;
  handle->size = static_cast<int32_t>(size);
  return true;
}

bool OpenDiscFile(const char* path, HANDLE_def* handle) {
  const int32_t entry = DVDConvertPathToEntrynum(path);
  if (entry == -1) return false;
  if (!DVDFastOpen(entry, &handle->fileInfo)) {
    DVDClose(&handle->fileInfo);
    return false;
  }
  if (handle->fileInfo.length > static_cast<uint32_t>(INT32_MAX)) {
    OSReport("openfile - %s is too large.\n", path);
    DVDClose(&handle->fileInfo);
    return false;
  }
  handle->kind = HANDLE_DISC;
  handle->size = static_cast<int32_t>(handle->fileInfo.length);
  return true;
}

void AyncDVDCallback(int32_t result, DVDFileInfo*) {
  gCurRead.pieceResult = result;
  OSSendMessage(&gReadQueue, kMessagePieceDone, OS_MESSAGE_BLOCK);
}

// One disc read into `destination` (32-byte aligned), waiting for it. False when the
// read was refused, failed or came back short.
bool ReadDiscPiece(DVDFileInfo* file, void* destination, int32_t length, int32_t offset) {
  gCurRead.pieceResult = DVD_RESULT_FATAL_ERROR;
  if (!DVDReadAsyncPrio(file, destination, length, offset, AyncDVDCallback, kDiscReadPriority)) {
    return false;
  }
  OSMessage message = nullptr;
  do {
    OSReceiveMessage(&gReadQueue, &message, OS_MESSAGE_BLOCK);
  } while (message != kMessagePieceDone);
  if (gCurRead.pieceResult != length) {
    OSReport("ReadFileThread - disc read of %d bytes at %d failed.\n", length, offset);
    return false;
  }
  return true;
}

int32_t RoundUp(int32_t value) { return (value + kReadUnit - 1) & ~(kReadUnit - 1); }

// A disc read in 32-byte units: straight into the caller's memory where the
// destination and the offset share their alignment, through the bounce buffer
// elsewhere.
bool ReadDisc(DVDFileInfo* file) {
  CurrentRead& r = gCurRead;
  const uintptr_t start = reinterpret_cast<uintptr_t>(r.destination);
  const uintptr_t end = start + static_cast<uintptr_t>(r.length);
  r.alignedOffset = r.offset & ~(kReadUnit - 1);
  r.misalignment = r.offset - r.alignedOffset;
  r.alignedStart = (start + kReadUnit - 1) & ~uintptr_t(kReadUnit - 1);
  r.alignedEnd = end & ~uintptr_t(kReadUnit - 1);
  r.currentDestination = r.destination;
  r.currentOffset = r.offset;

  if (r.length < kReadUnit) {
    const int32_t bytes = RoundUp(r.offset + r.length - r.alignedOffset);
    if (!ReadDiscPiece(file, r.bounce, bytes, r.alignedOffset)) return false;
    std::memcpy(r.destination, r.bounce + r.misalignment, static_cast<size_t>(r.length));
    return true;
  }
  if (r.misalignment != 0) {
    if (!ReadDiscPiece(file, r.bounce, kReadUnit, r.alignedOffset)) return false;
    const int32_t head = kReadUnit - r.misalignment;
    std::memcpy(r.destination, r.bounce + r.misalignment, static_cast<size_t>(head));
    r.currentDestination += head;
    r.currentOffset += head;
  }
  while (reinterpret_cast<uintptr_t>(r.currentDestination) < end) {
    const uintptr_t here = reinterpret_cast<uintptr_t>(r.currentDestination);
    if (here == r.alignedStart && here < r.alignedEnd) {
      const auto bytes = static_cast<int32_t>(r.alignedEnd - r.alignedStart);
      if (!ReadDiscPiece(file, r.currentDestination, bytes, r.currentOffset)) return false;
      DCInvalidateRange(r.currentDestination, static_cast<uint32_t>(bytes));
      r.currentDestination += bytes;
      r.currentOffset += bytes;
    } else {
      const auto remaining = static_cast<int32_t>(end - here);
      const int32_t bytes = std::min(RoundUp(remaining), kBouncePiece);
      if (!ReadDiscPiece(file, r.bounce, bytes, r.currentOffset)) return false;
      const int32_t copied = std::min(remaining, kBouncePiece);
      std::memcpy(r.currentDestination, r.bounce, static_cast<size_t>(copied));
      r.currentDestination += copied;
      r.currentOffset += copied;
    }
  }
  return true;
}

bool ReadHost(const HANDLE_def* handle) {
  int32_t done = 0;
  while (done < gCurRead.length) {
    const ssize_t got = pread(handle->hostFile - 1, gCurRead.destination + done,
                              static_cast<size_t>(gCurRead.length - done),
                              static_cast<off_t>(gCurRead.offset) + done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      OSReport("ReadFileThread - host read of %s failed at %d.\n", handle->name,
               gCurRead.offset + done);
      return false;
    }
    done += static_cast<int32_t>(got);
  }
  return true;
}

// The file holding the bytes of a handle: an archive member's bytes are in its
// archive's file (which may itself be a member), at the member's offset.
HANDLE_def* DeviceHandle(HANDLE_def* handle, int32_t* offset) {
  for (int depth = 0; handle != nullptr && handle->kind == HANDLE_ARCHIVE_MEMBER; ++depth) {
    if (depth >= 16 || handle->mount == nullptr) return nullptr;
    const int64_t inner = int64_t{*offset} + handle->memberOffset;
    if (inner > INT32_MAX) return nullptr;
    *offset = static_cast<int32_t>(inner);
    handle = handle->mount->handle;
  }
  return handle;
}

bool PerformRead() {
  int32_t offset = gCurRead.offset;
  HANDLE_def* device = DeviceHandle(gCurRead.handle, &offset);
  if (device == nullptr || int64_t{offset} + gCurRead.length > device->size) {
    OSReport("ReadFileThread - read of %s lies outside its file.\n", gCurRead.handle->name);
    return false;
  }
  gCurRead.offset = offset;
  if (device->kind == HANDLE_HOST) return ReadHost(device);
  if (device->kind != HANDLE_DISC) return false;
  if (gCurRead.length == 0) return true;
  return ReadDisc(&device->fileInfo);
}

void* ReadFileThreadFunc(void*) {
  for (;;) {
    OSMessage message = nullptr;
    OSReceiveMessage(&gReadQueue, &message, OS_MESSAGE_BLOCK);
    if (message != kMessageNewRead) continue;
    const bool ok = PerformRead();
    // A drive in an error state holds the read (and the queue) until it recovers;
    // the disc-error screens run meanwhile from the synchronous tasks.
    for (;;) {
      const int32_t drive = DVDGetDriveStatus();
      if (drive == DVD_STATE_END || drive == DVD_STATE_BUSY || drive == DVD_STATE_PAUSING) break;
      THREAD_yield(kDrivePollMilliseconds);
    }
    iFILE_CommandCompleteCallback(ok ? 1 : 0);
  }
}

}  // namespace

void initfiledev() {
  gFileSysOpts.readThreadStack = ReadFileThreadStackMem;
  gFileSysOpts.readThreadStackSize = kReadThreadStackSize;
  OSInitMessageQueue(&gReadQueue, gReadQueueMessages, kReadQueueMessages);
  if (!OSCreateThread(&ReadFileThread, ReadFileThreadFunc, nullptr,
                      ReadFileThreadStackMem + kReadThreadStackSize, kReadThreadStackSize,
                      kReadThreadPriority, OS_THREAD_ATTR_DETACH)) {
    OSReport("initfiledev - the disc-reading thread could not be made.\n");
    return;
  }
  OSResumeThread(&ReadFileThread);
}

bool openfile(const char* path, int32_t mode, HANDLE_def* handle) {
  bool host = (mode & FILESYS_MODE_READ) == 0;
  for (const char* prefix : {"hd:\\", "hd:/", "hd:"}) {
    if (StartsWithIgnoringCase(path, prefix)) {
      host = true;
      path += std::strlen(prefix);
      break;
    }
  }
  char converted[kFileNameLength + 1];
  const size_t length = strnlen(path, kFileNameLength);
  std::memcpy(converted, path, length);
  converted[length] = '\0';
  std::replace(converted, converted + length, '\\', '/');
  return host ? OpenHostFile(converted, mode, handle) : OpenDiscFile(converted, handle);
}

bool closefile(HANDLE_def* handle) {
  switch (handle->kind) {
    case HANDLE_ARCHIVE_MEMBER: return true;
    case HANDLE_DISC: return DVDClose(&handle->fileInfo);
    case HANDLE_HOST: {
      const bool ok = handle->hostFile > 0 && close(handle->hostFile - 1) == 0;
      handle->hostFile = 0;
      return ok;
    }
    default: return false;
  }
}

void readfile(HANDLE_def* handle, void* destination, int32_t offset, int32_t length) {
  gCurRead.handle = handle;
  gCurRead.destination = static_cast<uint8_t*>(destination);
  gCurRead.offset = offset;
  gCurRead.length = length;
  OSSendMessage(&gReadQueue, kMessageNewRead, OS_MESSAGE_BLOCK);
}

void FILESYS_sethostdevicefolder(const char* folder) {
  std::lock_guard lock(g_hostDeviceLock);
  g_hostDeviceChosen = true;
  g_hostDeviceFolder =
      folder != nullptr && *folder != '\0' ? kestrel::dvd::CanonicalFolder(folder) : std::string();
  if (folder != nullptr && *folder != '\0' && g_hostDeviceFolder.empty()) {
    OSReport("FILESYS: the host device folder %s does not exist; \"hd:\" is off.\n", folder);
  }
}
