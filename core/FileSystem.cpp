#include "core/FileSystem.h"

#include <algorithm>
#include <cstring>

#include "core/CoreThread.h"
#include "core/FileSystemPrivate.h"
#include "core/Print.h"
#include "core/SyncTask.h"
#include "core/Vesk.h"
#include "platform/os/OSReport.h"

namespace {

void* DefaultFILE_malloc(const char*, int32_t, uint32_t) {
  VESK_abortmessage("DefaultFILE_malloc - must set memory callbacks with FILESYS_setopts.\n");
  return nullptr;
}

int DefaultFILE_mfree(void*) {
  VESK_abortmessage("DefaultFILE_mfree - must set memory callbacks with FILESYS_setopts.\n");
  return 0;
}

// The sequence number of the next reserved operation: 1 to 65535, never 0. Under
// FileMutex.
uint32_t g_sequence = 0;

// The ceilings of the FILESYS_atomic sections now running, innermost last; the
// ceiling is the last one's. A stack rather than one saved value, so that sections
// of two threads that overlap cannot leave a lowered ceiling behind. Under
// FileMutex.
constexpr int kMaxAtomicSections = 32;
int32_t g_atomicCeilings[kMaxAtomicSections];
int g_atomicCount = 0;

bool g_mutexReady = false;

void RefreshCeiling() {
  gFileDevice.ceiling = g_atomicCount > 0 ? g_atomicCeilings[g_atomicCount - 1] : kFileMaxPriority;
}

// Inserts after every pending operation of lower or equal priority value.
void InsertPending(FILEOPERATION_def* op) {
  FILEOPERATION_def** link = &gFileDevice.pending;
  while (*link != nullptr && (*link)->priority <= op->priority) link = &(*link)->next;
  op->next = *link;
  *link = op;
  ++gFileDevice.pendingCount;
}

bool UnlinkPending(FILEOPERATION_def* op) {
  for (FILEOPERATION_def** link = &gFileDevice.pending; *link != nullptr; link = &(*link)->next) {
    if (*link == op) {
      *link = op->next;
      op->next = nullptr;
      --gFileDevice.pendingCount;
      return true;
    }
  }
  return false;
}

bool IsPending(const FILEOPERATION_def* op) {
  for (const FILEOPERATION_def* p = gFileDevice.pending; p != nullptr; p = p->next) {
    if (p == op) return true;
  }
  return false;
}

void ZeroOperation(FILEOPERATION_def* op) { *op = FILEOPERATION_def{}; }

// Marks the operation's callback as running on this thread (FILESYS_waitop waits
// for it). Under FileMutex.
void MarkCompleting(FILEOPERATION_def* op) {
  op->completing = 1;
  op->completingThread = OSGetCurrentThread();
  ++gFileDevice.callbackDepth;
}

// Runs a callback marked by MarkCompleting, outside the lock, then clears the mark
// (unless the record was collected and reserved again meanwhile).
void RunMarkedCallback(FILEOPERATION_def* op, FILEOPCALLBACK callback, uint32_t id,
                       int32_t status, void* user) {
  callback(id, status, user);
  FileLock();
  --gFileDevice.callbackDepth;
  if (op->id == id) {
    op->completing = 0;
    op->completingThread = nullptr;
  }
  FileUnlock();
}

// Runs an operation's callback for an operation that has finished, marking it as
// completing meanwhile.
void CallFinishedCallback(FILEOPERATION_def* op, FILEOPCALLBACK callback, uint32_t id,
                          int32_t status, void* user) {
  FileLock();
  MarkCompleting(op);
  FileUnlock();
  RunMarkedCallback(op, callback, id, status, user);
}

// handlevalid, taking FileMutex for the look.
bool HandleIsOpen(const HANDLE_def* handle) {
  FileLock();
  const bool valid = handlevalid(handle);
  FileUnlock();
  return valid;
}

// Executes the operation that was just made current, on the calling thread.
void ExecuteOperation(FILEOPERATION_def* op) {
  switch (OperationKind(op->id)) {
    case FILESYS_OP_OPEN:
    case FILESYS_OP_EXISTS: {
      HANDLE_def* handle = op->handle;
      bool found = false;
      if (op->error == 0 && handle != nullptr) {
        const char* bar = std::strchr(handle->name, '|');
        if (bar != nullptr) {
          // An archive reference never touches a device.
          char archive[kFileNameLength + 1];
          const size_t prefix = static_cast<size_t>(bar - handle->name);
          std::memcpy(archive, handle->name, prefix);
          archive[prefix] = '\0';
          found = findinarchives(prefix > 0 ? archive : nullptr, bar + 1, handle);
        } else {
          found = openfile(handle->name, op->argument, handle);
          if (!found && (op->argument & FILESYS_MODE_READ) &&
              !(op->argument & FILESYS_MODE_NOARCHIVE)) {
            found = findinarchives(nullptr, handle->name, handle);
          }
        }
      }
      if (OperationKind(op->id) == FILESYS_OP_EXISTS) {
        if (handle != nullptr) releasehandle(handle);
        op->handle = nullptr;
        op->argument = found ? 1 : 0;
      }
      iFILE_CommandCompleteCallback(found ? 1 : 0);
      return;
    }
    case FILESYS_OP_CLOSE: {
      HANDLE_def* handle = op->handle;
      const bool valid = HandleIsOpen(handle);
      bool ok = false;
      if (valid) {
        ok = closefile(handle);
        FileLock();
        *handle = HANDLE_def{};
        FileUnlock();
        op->handle = nullptr;
      } else {
        OSReport("FILESYS_close - not an open file handle.\n");
      }
      iFILE_CommandCompleteCallback(ok && op->error == 0 ? 1 : 0);
      return;
    }
    case FILESYS_OP_READ: {
      HANDLE_def* handle = op->handle;
      const bool valid = HandleIsOpen(handle);
      if (!valid || op->error != 0) {
        if (!valid) OSReport("FILESYS_read - not an open file handle.\n");
        iFILE_CommandCompleteCallback(0);
      } else if (op->length < 1) {
        iFILE_CommandCompleteCallback(1);
      } else {
        readfile(handle, op->buffer, op->argument, op->length);
      }
      return;
    }
    case FILESYS_OP_SIZE: {
      FileLock();
      const bool valid = handlevalid(op->handle);
      if (valid) op->argument = op->handle->size;
      FileUnlock();
      if (!valid) OSReport("FILESYS_size - not an open file handle.\n");
      iFILE_CommandCompleteCallback(valid ? 1 : 0);
      return;
    }
    case FILESYS_OP_ADDBIG:
    case FILESYS_OP_DELBIG:
      iFILE_CommandCompleteCallback(op->error == 0 ? 1 : 0);
      return;
    default:
      OSReport("FILESYS - operation of unknown kind %d.\n", OperationKind(op->id));
      iFILE_CommandCompleteCallback(0);
      return;
  }
}

// Reserves an operation record and a handle, and copies the path into the handle.
// A path of 255 characters or more (or none) posts an open that fails. Returns null
// (and frees what it took) when either table is full.
FILEOPERATION_def* ReserveOpenLike(const char* path, const char* caller) {
  FILEOPERATION_def* op = reserveop();
  if (op == nullptr) {
    OSReport("%s - no free operation record for \"%.64s\".\n", caller, path ? path : "");
    return nullptr;
  }
  HANDLE_def* handle = reservehandle();
  if (handle == nullptr) {
    OSReport("%s - no free file handle for \"%.64s\".\n", caller, path ? path : "");
    FileLock();
    ZeroOperation(op);
    FileUnlock();
    return nullptr;
  }
  op->handle = handle;
  const size_t length = path ? strnlen(path, kFileNameLength) : 0;
  if (path == nullptr || length >= static_cast<size_t>(kFileNameLength) || length == 0) {
    if (path != nullptr && length > 0) {
      OSReport("%s - path of %d characters or more: \"%.64s...\".\n", caller, kFileNameLength, path);
    }
    op->error = 1;
  } else {
    std::memcpy(handle->name, path, length);
    handle->name[length] = '\0';
  }
  return op;
}

// Posts an open or an existence check of the path: 0 when a table is full.
uint32_t PostOpenLike(const char* caller, int32_t kind, const char* path, int32_t mode,
                      int32_t priority, void* user) {
  FILEOPERATION_def* op = ReserveOpenLike(path, caller);
  if (op == nullptr) return 0;
  op->argument = mode;
  op->priority = priority;
  op->user = user;
  return postop(op, kind);
}

}  // namespace

FileDevice gFileDevice{};
OSMutex FileMutex{};
// The record's size is its own from the start: readers on any thread copy the record
// and nothing writes it after start-up.
FILESYSOPTS gFileSysOpts{static_cast<int32_t>(sizeof(FILESYSOPTS)), nullptr, nullptr, nullptr, 0};

void FileLock() { OSLockMutex(&FileMutex); }
void FileUnlock() { OSUnlockMutex(&FileMutex); }

FILEOPERATION_def* reserveop() {
  if (!FILESYS_isinitialised()) {
    OSReport("FILESYS - used before FILESYS_init.\n");
    return nullptr;
  }
  FileLock();
  FILEOPERATION_def* found = nullptr;
  for (int32_t slot = 0; slot < gFileDevice.operationCount; ++slot) {
    FILEOPERATION_def* op = &gFileDevice.operations[slot];
    if (OperationKind(op->id) != FILESYS_OP_FREE) continue;
    ZeroOperation(op);
    g_sequence = g_sequence >= 0xFFFF ? 1 : g_sequence + 1;
    op->id = (g_sequence << 16) | (uint32_t{FILESYS_OP_RESERVED} << 8) | static_cast<uint32_t>(slot);
    found = op;
    break;
  }
  FileUnlock();
  return found;
}

FILEOPERATION_def* reserveopfor(const char* caller, HANDLE_def* handle, int32_t priority,
                                void* user) {
  FILEOPERATION_def* op = reserveop();
  if (op == nullptr) {
    OSReport("%s - no free operation record.\n", caller);
    return nullptr;
  }
  op->handle = handle;
  op->priority = priority;
  op->user = user;
  return op;
}

uint32_t setopkind(FILEOPERATION_def* op, int32_t kind) {
  FileLock();
  op->id = (op->id & 0xFFFF00FFu) | (static_cast<uint32_t>(kind) << 8);
  const uint32_t id = op->id;
  FileUnlock();
  return id;
}

uint32_t postop(FILEOPERATION_def* op, int32_t kind) {
  const uint32_t id = setopkind(op, kind);
  iFILE_ExecCommand(op);
  return id;
}

HANDLE_def* reservehandle() {
  FileLock();
  HANDLE_def* found = nullptr;
  for (int32_t i = 0; i < gFileDevice.handleCount; ++i) {
    HANDLE_def* handle = &gFileDevice.handles[i];
    if (handle->inUse) continue;
    *handle = HANDLE_def{};
    handle->inUse = 1;
    found = handle;
    break;
  }
  FileUnlock();
  return found;
}

FILEOPERATION_def* findop(uint32_t id) {
  if (id == 0 || gFileDevice.operations == nullptr) return nullptr;
  const uint32_t slot = id & 0xFF;
  if (slot >= static_cast<uint32_t>(gFileDevice.operationCount)) return nullptr;
  FILEOPERATION_def* op = &gFileDevice.operations[slot];
  if ((op->id >> 16) != (id >> 16) || OperationKind(op->id) == FILESYS_OP_FREE) return nullptr;
  return op;
}

bool handlevalid(const HANDLE_def* handle) {
  if (handle == nullptr || gFileDevice.handles == nullptr) return false;
  const HANDLE_def* first = gFileDevice.handles;
  if (handle < first || handle >= first + gFileDevice.handleCount) return false;
  return handle->inUse != 0 && handle->kind != HANDLE_FREE;
}

void releasehandle(HANDLE_def* handle) {
  if (handle == nullptr) return;
  if (handle->kind == HANDLE_DISC || handle->kind == HANDLE_HOST) closefile(handle);
  FileLock();
  *handle = HANDLE_def{};
  FileUnlock();
}

void iFILE_ExecCommand(FILEOPERATION_def* op) {
  FileLock();
  if (op != nullptr) InsertPending(op);
  FILEOPERATION_def* next = gFileDevice.pending;
  if (gFileDevice.current != nullptr || next == nullptr || next->priority > gFileDevice.ceiling) {
    FileUnlock();
    return;
  }
  gFileDevice.pending = next->next;
  next->next = nullptr;
  --gFileDevice.pendingCount;
  gFileDevice.current = next;
  FileUnlock();
  ExecuteOperation(next);
}

void iFILE_CommandCompleteCallback(int32_t ok) {
  FileLock();
  FILEOPERATION_def* op = gFileDevice.current;
  if (op == nullptr) {
    FileUnlock();
    return;
  }
  const int32_t status =
      op->cancel ? FILESYS_STATUS_CANCELLED : ok ? FILESYS_STATUS_DONE : FILESYS_STATUS_FAILED;
  const FILEOPCALLBACK callback = op->callback;
  const uint32_t id = op->id;
  void* const user = op->user;
  // Marked before the status shows, so that no waiter sees it finished early.
  if (callback != nullptr) MarkCompleting(op);
  op->status = status;
  gFileDevice.current = nullptr;
  FileUnlock();
  if (callback != nullptr) RunMarkedCallback(op, callback, id, status, user);
  FileLock();
  const bool dispatch = gFileDevice.callbackDepth == 0;
  FileUnlock();
  if (dispatch) iFILE_ExecCommand(nullptr);
}

int32_t FILESYS_overhead(int32_t handles, int32_t, int32_t operations) {
  if (handles <= 0) handles = kFileDefaultHandles;
  if (operations <= 0) operations = kFileDefaultOperations;
  return operations * static_cast<int32_t>(sizeof(FILEOPERATION_def)) +
         handles * static_cast<int32_t>(sizeof(HANDLE_def));
}

int32_t FILESYS_initadr(int32_t handles, int32_t ignored, int32_t operations, void* memory) {
  if (gFileDevice.operationCount != 0 || memory == nullptr) return 0;
  if (handles <= 0) handles = kFileDefaultHandles;
  if (operations <= 0) operations = kFileDefaultOperations;
  if (operations > 256) {
    // The slot index is the low byte of an id.
    OSReport("FILESYS_initadr - %d operations asked, 256 used.\n", operations);
    operations = 256;
  }
  if (!g_mutexReady) {
    OSInitMutex(&FileMutex);
    g_mutexReady = true;
  }
  FileLock();
  std::memset(memory, 0, static_cast<size_t>(FILESYS_overhead(handles, ignored, operations)));
  gFileDevice = FileDevice{};
  gFileDevice.operationCount = operations;
  gFileDevice.handleCount = handles;
  gFileDevice.ceiling = kFileMaxPriority;
  gFileDevice.operations = static_cast<FILEOPERATION_def*>(memory);
  gFileDevice.handles = reinterpret_cast<HANDLE_def*>(gFileDevice.operations + operations);
  FileUnlock();
  initfiledev();
  return 1;
}

int32_t FILESYS_init(int32_t handles, int32_t ignored, int32_t operations) {
  if (gFileSysOpts.malloc == nullptr) {
    gFileSysOpts.malloc = DefaultFILE_malloc;
    gFileSysOpts.mfree = DefaultFILE_mfree;
  }
  if (gFileDevice.operationCount != 0) return 0;
  void* memory =
      gFileSysOpts.malloc("File Sys", FILESYS_overhead(handles, ignored, operations), 0);
  if (memory == nullptr) return 0;
  return FILESYS_initadr(handles, ignored, operations, memory);
}

void FILESYS_setmemcallbacks(FILEMALLOC allocate, FILEMFREE release) {
  gFileSysOpts.malloc = allocate;
  gFileSysOpts.mfree = release;
}

int32_t FILESYS_getopts(FILESYSOPTS* block) {
  if (block == nullptr) return 0;
  const int32_t size = block->size;
  if (size > static_cast<int32_t>(sizeof(FILESYSOPTS))) std::memset(block, 0, static_cast<size_t>(size));
  const FILESYSOPTS copy = gFileSysOpts;
  const size_t bytes = size < 0 ? 0 : std::min(static_cast<size_t>(size), sizeof(FILESYSOPTS));
  std::memcpy(block, &copy, bytes);
  return 1;
}

bool FILESYS_isinitialised() { return gFileDevice.operationCount != 0; }

uint32_t FILESYS_open(const char* path, int32_t mode, int32_t priority, void* user) {
  return PostOpenLike("FILESYS_open", FILESYS_OP_OPEN, path, mode, priority, user);
}

uint32_t FILESYS_exists(const char* path, int32_t priority, void* user) {
  return PostOpenLike("FILESYS_exists", FILESYS_OP_EXISTS, path, FILESYS_MODE_READ, priority, user);
}

uint32_t FILESYS_close(HANDLE_def* handle, int32_t priority, void* user) {
  FILEOPERATION_def* op = reserveopfor("FILESYS_close", handle, priority, user);
  return op != nullptr ? postop(op, FILESYS_OP_CLOSE) : 0;
}

uint32_t FILESYS_read(HANDLE_def* handle, int32_t offset, void* buffer, int32_t length,
                      int32_t priority, void* user) {
  FILEOPERATION_def* op = reserveopfor("FILESYS_read", handle, priority, user);
  if (op == nullptr) return 0;
  op->argument = offset;
  op->buffer = buffer;
  FileLock();
  const int32_t size = handlevalid(handle) ? handle->size : 0;
  FileUnlock();
  if (offset < 0 || length < 0 || (length > 0 && buffer == nullptr)) {
    OSReport("FILESYS_read - %d bytes at offset %d into %p refused.\n", length, offset, buffer);
    op->error = 1;
  }
  // Clipped to the file; a read at or past its end has nothing to read (never a
  // negative count).
  const int64_t end = int64_t{offset} + length;
  if (end > size) length = offset >= size ? 0 : size - offset;
  op->length = length < 0 ? 0 : length;
  return postop(op, FILESYS_OP_READ);
}

uint32_t FILESYS_size(HANDLE_def* handle, int32_t priority, void* user) {
  FILEOPERATION_def* op = reserveopfor("FILESYS_size", handle, priority, user);
  return op != nullptr ? postop(op, FILESYS_OP_SIZE) : 0;
}

int32_t FILESYS_opstatus(uint32_t id) {
  if (!FILESYS_isinitialised()) return FILESYS_STATUS_INVALID;
  FileLock();
  const FILEOPERATION_def* op = findop(id);
  const int32_t status = op != nullptr ? op->status : FILESYS_STATUS_INVALID;
  FileUnlock();
  return status;
}

int32_t FILESYS_waitop(uint32_t id) {
  if (!FILESYS_isinitialised()) return FILESYS_STATUS_INVALID;
  const bool mainThread = THREAD_iscurrent(nullptr);
  OSThread* const self = OSGetCurrentThread();
  for (;;) {
    // The read and its callbacks run on other threads: headless, the status is read
    // only once they have gone as far as they can at this instant, so whether the
    // wait sleeps does not hang on which thread the host ran first.
    OSWaitForOtherThreads();
    FileLock();
    const FILEOPERATION_def* op = findop(id);
    const int32_t status = op != nullptr ? op->status : FILESYS_STATUS_INVALID;
    const bool callbackRunning = op != nullptr && op->completing && op->completingThread != self;
    FileUnlock();
    if (op == nullptr) return FILESYS_STATUS_INVALID;
    if (status != FILESYS_STATUS_PENDING && !callbackRunning) return status;
    if (mainThread) {
      // The drive check and the other synchronous tasks keep running while the main
      // thread waits. The short sleep lets the clock move (a drive error resolves
      // in time) and costs no real time when nothing else is due.
      SYNCTASK_run(0);
      THREAD_yield(1);
    } else {
      THREAD_yield(10);
    }
  }
}

intptr_t FILESYS_completeop(uint32_t id) {
  if (!FILESYS_isinitialised()) return 0;
  FileLock();
  FILEOPERATION_def* op = findop(id);
  if (op == nullptr || op->status == FILESYS_STATUS_PENDING) {
    // Only finished operations are collected; a pending one stays in its queue.
    FileUnlock();
    if (op != nullptr) OSReport("FILESYS_completeop - operation %08x has not finished.\n", id);
    return 0;
  }
  const int32_t kind = OperationKind(op->id);
  intptr_t result = 0;
  HANDLE_def* toRelease = nullptr;
  if (op->status == FILESYS_STATUS_DONE) {
    switch (kind) {
      case FILESYS_OP_OPEN:
      case FILESYS_OP_ADDBIG: result = reinterpret_cast<intptr_t>(op->handle); break;
      case FILESYS_OP_CLOSE:
      case FILESYS_OP_DELBIG: result = 1; break;
      case FILESYS_OP_READ: result = op->length; break;
      case FILESYS_OP_SIZE:
      case FILESYS_OP_EXISTS: result = op->argument; break;
      default: break;
    }
  } else if (kind == FILESYS_OP_OPEN || (kind == FILESYS_OP_ADDBIG && !ismountedarchive(op->handle))) {
    // A failed or cancelled open or mount gives its handle back (a cancelled open
    // that had found its file closes it). A mounted archive's handle stays.
    toRelease = op->handle;
  }
  ZeroOperation(op);
  FileUnlock();
  releasehandle(toRelease);
  return result;
}

HANDLE_def* FILESYS_completeopenop(uint32_t id) {
  return reinterpret_cast<HANDLE_def*>(FILESYS_completeop(id));
}

int32_t FILESYS_callbackop(uint32_t id, FILEOPCALLBACK callback) {
  if (!FILESYS_isinitialised()) return 0;
  FileLock();
  FILEOPERATION_def* op = findop(id);
  if (op == nullptr) {
    FileUnlock();
    OSReport("FILESYS_callbackop - invalid operation id %08x.\n", id);
    return 0;
  }
  op->callback = callback;
  const int32_t status = op->status;
  void* const user = op->user;
  FileUnlock();
  if (status != FILESYS_STATUS_PENDING && callback != nullptr) {
    CallFinishedCallback(op, callback, id, status, user);
  }
  return 1;
}

int32_t FILESYS_priorityop(uint32_t id, int32_t priority) {
  if (!FILESYS_isinitialised()) return 0;
  FileLock();
  FILEOPERATION_def* op = findop(id);
  if (op == nullptr) {
    FileUnlock();
    return 0;
  }
  const bool changed = op->priority != priority;
  op->priority = priority;
  if (changed && gFileDevice.pendingCount >= 2 && op != gFileDevice.current &&
      op->status == FILESYS_STATUS_PENDING && UnlinkPending(op)) {
    InsertPending(op);
  }
  FileUnlock();
  return 1;
}

void FILESYS_cancelop(uint32_t id) {
  if (!FILESYS_isinitialised()) return;
  FileLock();
  FILEOPERATION_def* op = findop(id);
  const int32_t kind = op != nullptr ? OperationKind(op->id) : FILESYS_OP_FREE;
  if (op != nullptr && kind != FILESYS_OP_CLOSE && kind != FILESYS_OP_DELBIG) {
    if (op == gFileDevice.current) {
      op->cancel = 1;
    } else if (op->status == FILESYS_STATUS_DONE) {
      op->status = FILESYS_STATUS_CANCELLED;
    } else if (op->status == FILESYS_STATUS_PENDING && IsPending(op)) {
      UnlinkPending(op);
      op->status = FILESYS_STATUS_CANCELLED;
      // Called with the lock held: the callback may post (the lock is recursive).
      if (op->callback != nullptr) op->callback(op->id, FILESYS_STATUS_CANCELLED, op->user);
    }
  }
  FileUnlock();
}

int32_t FILESYS_atomic(FILEATOMICFUNC function, int32_t, int32_t priority, void* argument) {
  if (function == nullptr) return 0;
  if (!FILESYS_isinitialised()) return function(priority, argument);
  FileLock();
  const bool pushed = g_atomicCount < kMaxAtomicSections;
  if (pushed) {
    g_atomicCeilings[g_atomicCount++] = priority;
    RefreshCeiling();
  } else {
    OSReport("FILESYS_atomic - sections nested too deeply; ceiling left as it is.\n");
  }
  FileUnlock();
  const int32_t result = function(priority, argument);
  FileLock();
  if (pushed) {
    // Remove this section's entry: the innermost one of this priority.
    for (int i = g_atomicCount - 1; i >= 0; --i) {
      if (g_atomicCeilings[i] != priority) continue;
      for (int j = i; j + 1 < g_atomicCount; ++j) g_atomicCeilings[j] = g_atomicCeilings[j + 1];
      --g_atomicCount;
      break;
    }
    RefreshCeiling();
  }
  FileUnlock();
  iFILE_ExecCommand(nullptr);
  return result;
}

const char* FILESYS_handlename(const HANDLE_def* handle) {
  return handle != nullptr ? handle->name : nullptr;
}
