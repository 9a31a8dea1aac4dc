#include "core/FileFunctions.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "core/BIG.h"
#include "core/CoreThread.h"
#include "core/Mutex.h"
#include "platform/os/OSReport.h"

namespace {

constexpr int32_t kFollowUpPriority = sync_priority - 1;  // later steps of a FILE_ sequence
constexpr int32_t kBigHeaderRead = 2704;                   // bytes FILE_loadbigheader reads first
constexpr uint32_t kRoundToSectors = 0x40;                 // memory flag: buffer in 2048-byte units

FILESYSOPTS Options() {
  FILESYSOPTS options{};
  options.size = static_cast<int32_t>(sizeof options);
  FILESYS_getopts(&options);
  return options;
}

void* Allocate(const char* label, int32_t size, uint32_t flags) {
  const FILESYSOPTS options = Options();
  return options.malloc != nullptr ? options.malloc(label, size, flags) : nullptr;
}

void Release(void* block) {
  const FILESYSOPTS options = Options();
  if (block != nullptr && options.mfree != nullptr) options.mfree(block);
}

// Waits for one posted operation and collects it. `status` gets the final status.
intptr_t WaitAndCollect(uint32_t id, int32_t* status) {
  *status = id != 0 ? FILESYS_waitop(id) : FILESYS_STATUS_INVALID;
  return id != 0 ? FILESYS_completeop(id) : 0;
}

// ---- Blocking block transfer -------------------------------------------------------

// On the caller's stack for the length of FILESYS_readsync; the piece callbacks run on
// the disc-reading thread.
struct SyncBlock {
  int32_t priority;
  HANDLE_def* handle;
  int32_t offset;
  int32_t remaining;
  int32_t done;
  int32_t piece;
  uint8_t* position;
  std::atomic<uint32_t> inFlight;  // the piece in flight, 0 when none
};

void synccallback(uint32_t id, int32_t status, void* user);

// Posts the next piece; one that cannot be posted ends the transfer (id 0).
void PostPiece(SyncBlock* block) {
  block->piece = std::min(block->remaining, kSyncPieceBytes);
  const uint32_t id = FILESYS_read(block->handle, block->offset, block->position, block->piece,
                                   block->priority, block);
  block->inFlight = id;
  if (id != 0) FILESYS_callbackop(id, synccallback);
}

void synccallback(uint32_t id, int32_t status, void* user) {
  auto* block = static_cast<SyncBlock*>(user);
  const auto bytes = static_cast<int32_t>(FILESYS_completeop(id));
  if (status != FILESYS_STATUS_DONE) {
    block->inFlight = 0;  // a failed piece ends the transfer
    return;
  }
  block->offset += bytes;
  block->position += bytes;
  block->done += bytes;
  if (bytes < block->piece) {
    block->inFlight = 0;  // the file ended
    return;
  }
  block->remaining -= bytes;
  if (block->remaining <= 0) {
    block->inFlight = 0;
    return;
  }
  PostPiece(block);
}

// ---- FILE_ sequences ----------------------------------------------------------------

struct SizeSequence {
  const char* path;
  int32_t size;
};

int32_t SizeSteps(int32_t priority, void* argument) {
  auto* s = static_cast<SizeSequence*>(argument);
  HANDLE_def* handle = nullptr;
  if (!FILESYS_opensync(s->path, FILESYS_MODE_READ, priority, &handle)) return 0;
  s->size = FILESYS_sizesync(handle, priority - 1);
  FILESYS_closesync(handle, priority - 1);
  return s->size;
}

struct LoadSequence {
  const char* path;
  uint32_t flags;
  int32_t size;
  void* buffer;
};

int32_t LoadSteps(int32_t priority, void* argument) {
  auto* s = static_cast<LoadSequence*>(argument);
  HANDLE_def* handle = nullptr;
  const int32_t mode = FILESYS_MODE_READ | static_cast<int32_t>(s->flags & kRoundToSectors);
  if (!FILESYS_opensync(s->path, mode, priority, &handle)) return 0;
  const int32_t size = FILESYS_sizesync(handle, priority - 1);
  int32_t allocation = size;
  if (s->flags & kRoundToSectors) {
    allocation = static_cast<int32_t>(std::min<int64_t>((int64_t{size} + 2047) & ~int64_t{2047}, INT32_MAX));
  }
  void* buffer = Allocate(s->path, allocation, s->flags);
  if (buffer == nullptr) {
    FILESYS_closesync(handle, priority - 1);
    return 0;
  }
  // The read asks for the whole allocation; the file system clips it to the file.
  const int32_t read = FILESYS_readsync(handle, 0, buffer, allocation, priority - 1);
  FILESYS_closesync(handle, priority - 1);
  if (read != size) {
    OSReport("FILE_loadsizez - %s: read %d of %d bytes.\n", s->path, read, size);
    Release(buffer);
    return 0;
  }
  s->size = size;
  s->buffer = buffer;
  return 1;
}

struct BigHeaderSequence {
  const char* path;
  uint32_t flags;
  void* buffer;
};

int32_t BigHeaderSteps(int32_t priority, void* argument) {
  auto* s = static_cast<BigHeaderSequence*>(argument);
  HANDLE_def* handle = nullptr;
  if (!FILESYS_opensync(s->path, FILESYS_MODE_READ, priority, &handle)) return 0;
  auto* buffer = static_cast<uint8_t*>(Allocate(s->path, kBigHeaderRead, s->flags));
  if (buffer == nullptr) {
    FILESYS_closesync(handle, priority - 1);
    return 0;
  }
  const int32_t size = FILESYS_sizesync(handle, priority - 1);
  int32_t held = FILESYS_readsync(handle, 0, buffer, kBigHeaderRead, priority - 1);
  bool ok = held == std::min(size, kBigHeaderRead) &&
            BIG_typeofheader(buffer, static_cast<size_t>(held)) != 0;
  const uint32_t headerSize = ok ? BIG_sizeofheader(buffer, static_cast<size_t>(held)) : 0;
  if (ok && headerSize > static_cast<uint32_t>(kBigHeaderRead)) {
    auto* whole = headerSize <= static_cast<uint32_t>(size)
                      ? static_cast<uint8_t*>(Allocate(s->path, static_cast<int32_t>(headerSize), s->flags))
                      : nullptr;
    if (whole != nullptr) {
      std::memcpy(whole, buffer, kBigHeaderRead);
      const auto rest = static_cast<int32_t>(headerSize) - kBigHeaderRead;
      held += FILESYS_readsync(handle, kBigHeaderRead, whole + kBigHeaderRead, rest, priority - 1);
    }
    Release(buffer);
    buffer = whole;
    ok = whole != nullptr;
  }
  FILESYS_closesync(handle, priority - 1);
  // The callers trust the header's directory: check it once, here.
  if (ok && BIG_checkheader(buffer, static_cast<size_t>(held), s->path) != BigHeaderStatus::Ok) {
    ok = false;
  }
  if (!ok) {
    Release(buffer);
    return 0;
  }
  s->buffer = buffer;
  return 1;
}

// ---- Whole-file loader ------------------------------------------------------------

struct REQUESTSTRUCTtag {
  uint32_t id;  // counter (steps of 256) | slot
  REQUESTSTRUCTtag* next;
  int32_t loaded;
  int32_t releaseWaiting;
  int32_t cancelled;
  int32_t failed;        // a step failed: the release reports it
  int32_t ownsBuffer;    // the loader allocates (and owns) the buffer
  void* ownedBuffer;
  uint32_t inFlight;     // the core operation in flight, 0 when none
  HANDLE_def* handle;
  int32_t offset;
  int32_t remaining;
  uint32_t memoryFlags;
  uint8_t* position;     // where the next read lands
};

struct REQUESTQUEUE {
  REQUESTSTRUCTtag* head;
  REQUESTSTRUCTtag* tail;
};

// The "ASYNCFILE" lock guards the free list and every request's fields. It is never
// held while calling into the file system (whose cancel path calls back into the
// chain with its own lock held).
MUTEX g_asyncMutex;
REQUESTSTRUCTtag* g_requests = nullptr;
int32_t g_requestCount = 0;
REQUESTQUEUE g_freeRequests{};
uint32_t g_requestCounter = 0;

void AsyncLock() { MUTEX_lock(&g_asyncMutex); }
void AsyncUnlock() { MUTEX_unlock(&g_asyncMutex); }

// Under the lock.
REQUESTSTRUCTtag* FindRequest(uint32_t id) {
  if (id < 256 || g_requests == nullptr) return nullptr;
  const uint32_t slot = id & 0xFF;
  if (slot >= static_cast<uint32_t>(g_requestCount)) return nullptr;
  REQUESTSTRUCTtag* request = &g_requests[slot];
  return request->id == id ? request : nullptr;
}

// Returns the request to the tail of the free list; its id keeps only the slot, so
// the old id no longer matches. Under the lock. Gives back the buffer to free.
void* FreeRequest(REQUESTSTRUCTtag* request, bool freeOwnedBuffer) {
  void* toFree = freeOwnedBuffer ? request->ownedBuffer : nullptr;
  const uint32_t slot = request->id & 0xFF;
  *request = REQUESTSTRUCTtag{};
  request->id = slot;
  if (g_freeRequests.tail != nullptr) g_freeRequests.tail->next = request;
  else g_freeRequests.head = request;
  g_freeRequests.tail = request;
  return toFree;
}

void AsyncStepCallback(uint32_t id, int32_t status, void* user);

enum class Step { Open, Size, Read, Close };

void EndRequest(REQUESTSTRUCTtag* request);

// Records the posted operation as the one in flight and attaches the chain's
// callback; a post that failed (no operation record free) ends the request as failed.
void Continue(REQUESTSTRUCTtag* request, uint32_t id) {
  if (id == 0) {
    OSReport("ASYNCFILE - no free operation record; the load of %s fails.\n",
             FILESYS_handlename(request->handle) ? FILESYS_handlename(request->handle) : "a file");
    AsyncLock();
    request->failed = 1;
    AsyncUnlock();
    EndRequest(request);
    return;
  }
  AsyncLock();
  request->inFlight = id;
  AsyncUnlock();
  FILESYS_callbackop(id, AsyncStepCallback);
}

void PostClose(REQUESTSTRUCTtag* request) {
  Continue(request, FILESYS_close(request->handle, kFollowUpPriority, request));
}

void PostRead(REQUESTSTRUCTtag* request) {
  AsyncLock();
  HANDLE_def* handle = request->handle;
  const int32_t offset = request->offset;
  uint8_t* position = request->position;
  const int32_t length = std::min(request->remaining, kSyncPieceBytes);
  AsyncUnlock();
  Continue(request, FILESYS_read(handle, offset, position, length, kFollowUpPriority, request));
}

// The chain has ended: nothing is in flight. A cancelled request nobody will release
// goes back to the free list at once.
void EndRequest(REQUESTSTRUCTtag* request) {
  AsyncLock();
  request->inFlight = 0;
  void* toFree = nullptr;
  if (request->cancelled && !request->releaseWaiting) toFree = FreeRequest(request, true);
  AsyncUnlock();
  Release(toFree);
}

void AfterOpen(REQUESTSTRUCTtag* request, HANDLE_def* handle) {
  AsyncLock();
  request->handle = handle;
  const bool cancelled = request->cancelled;
  const bool owns = request->ownsBuffer;
  AsyncUnlock();
  if (handle == nullptr) {
    EndRequest(request);
  } else if (cancelled) {
    PostClose(request);
  } else if (owns) {
    Continue(request, FILESYS_size(handle, kFollowUpPriority, request));
  } else {
    PostRead(request);
  }
}

void AfterSize(REQUESTSTRUCTtag* request, int32_t status, int32_t size) {
  AsyncLock();
  const bool cancelled = request->cancelled;
  const uint32_t flags = request->memoryFlags;
  AsyncUnlock();
  if (cancelled || status != FILESYS_STATUS_DONE) {
    if (!cancelled) {
      AsyncLock();
      request->failed = 1;
      AsyncUnlock();
    }
    PostClose(request);
    return;
  }
  void* buffer = Allocate("ASYNCFILEBUF", size, flags);
  AsyncLock();
  request->remaining = size;
  request->ownedBuffer = buffer;
  request->position = static_cast<uint8_t*>(buffer);
  if (buffer == nullptr) request->failed = 1;  // no memory: the load finishes with nothing
  AsyncUnlock();
  if (buffer == nullptr) {
    OSReport("ASYNCFILE - no memory for %d bytes of %s.\n", size, FILESYS_handlename(request->handle));
    PostClose(request);
  } else {
    PostRead(request);
  }
}

void AfterRead(REQUESTSTRUCTtag* request, int32_t status, int32_t bytes) {
  AsyncLock();
  bool close = request->cancelled != 0;
  if (!close && status != FILESYS_STATUS_DONE) {
    request->failed = 1;  // reported by the release, never handed over as data
    close = true;
  }
  if (!close) {
    request->loaded += bytes;
    request->position += bytes;
    if (bytes < kSyncPieceBytes) {
      close = true;
    } else {
      request->remaining -= bytes;
      request->offset += bytes;
    }
  }
  AsyncUnlock();
  if (close) PostClose(request);
  else PostRead(request);
}

void AsyncStepCallback(uint32_t id, int32_t status, void* user) {
  auto* request = static_cast<REQUESTSTRUCTtag*>(user);
  const int32_t kind = static_cast<int32_t>((id >> 8) & 0xFF);
  const intptr_t result = FILESYS_completeop(id);
  switch (kind) {
    case FILESYS_OP_OPEN: AfterOpen(request, reinterpret_cast<HANDLE_def*>(result)); break;
    case FILESYS_OP_SIZE: AfterSize(request, status, static_cast<int32_t>(result)); break;
    case FILESYS_OP_READ: AfterRead(request, status, static_cast<int32_t>(result)); break;
    default: EndRequest(request); break;  // the close
  }
}

uint32_t StartLoad(const char* path, bool owns, uint32_t flags, void* buffer, int32_t length) {
  AsyncLock();
  REQUESTSTRUCTtag* request = g_freeRequests.head;
  if (request == nullptr) {
    AsyncUnlock();
    return 0;
  }
  g_freeRequests.head = request->next;
  if (g_freeRequests.head == nullptr) g_freeRequests.tail = nullptr;
  const uint32_t slot = request->id & 0xFF;
  g_requestCounter += 256;
  if (g_requestCounter == 0) g_requestCounter = 256;
  *request = REQUESTSTRUCTtag{};
  request->id = g_requestCounter | slot;
  request->ownsBuffer = owns ? 1 : 0;
  request->memoryFlags = flags;
  request->position = static_cast<uint8_t*>(buffer);
  request->remaining = owns ? 0 : std::max(length, 0);
  const uint32_t id = request->id;
  request->inFlight = 1;  // held until the open's id is known
  AsyncUnlock();
  const uint32_t openId = FILESYS_open(path, FILESYS_MODE_READ, sync_priority, request);
  if (openId == 0) {
    EndRequest(request);
    return id;
  }
  Continue(request, openId);
  return id;
}

}  // namespace

// ---- Blocking wrappers --------------------------------------------------------------

bool FILESYS_opensync(const char* path, int32_t mode, int32_t priority, HANDLE_def** handle) {
  int32_t status;
  auto* opened = reinterpret_cast<HANDLE_def*>(
      WaitAndCollect(FILESYS_open(path, mode, priority, nullptr), &status));
  if (handle != nullptr) *handle = opened;
  return status == FILESYS_STATUS_DONE && opened != nullptr;
}

int32_t FILESYS_readsync(HANDLE_def* handle, int32_t offset, void* buffer, int32_t length,
                         int32_t priority) {
  SyncBlock block{};
  block.priority = priority;
  block.handle = handle;
  block.offset = offset;
  block.remaining = length;
  block.position = static_cast<uint8_t*>(buffer);
  block.inFlight = 0;
  // The first piece is posted before its callback is attached; the callback then runs
  // at once if it has finished already.
  block.piece = std::min(length, kSyncPieceBytes);
  const uint32_t first = FILESYS_read(handle, offset, buffer, block.piece, priority, &block);
  if (first == 0) return 0;
  block.inFlight = first;
  FILESYS_callbackop(first, synccallback);
  for (uint32_t inFlight = block.inFlight; inFlight != 0; inFlight = block.inFlight) {
    // Returns once the piece's callback has run (and posted the next piece).
    if (FILESYS_waitop(inFlight) == FILESYS_STATUS_INVALID && block.inFlight == inFlight) {
      THREAD_yield(1);
    }
  }
  return block.done;
}

bool FILESYS_closesync(HANDLE_def* handle, int32_t priority) {
  int32_t status;
  WaitAndCollect(FILESYS_close(handle, priority, nullptr), &status);
  return status == FILESYS_STATUS_DONE;
}

int32_t FILESYS_sizesync(HANDLE_def* handle, int32_t priority) {
  int32_t status;
  const intptr_t size = WaitAndCollect(FILESYS_size(handle, priority, nullptr), &status);
  return status == FILESYS_STATUS_DONE ? static_cast<int32_t>(size) : 0;
}

bool FILESYS_addbigsync(const char* path, uint32_t memoryFlags, int32_t priority,
                        HANDLE_def** handle) {
  int32_t status;
  auto* mounted = reinterpret_cast<HANDLE_def*>(
      WaitAndCollect(FILESYS_addbig(path, memoryFlags, priority, nullptr), &status));
  if (handle != nullptr) *handle = mounted;
  return status == FILESYS_STATUS_DONE && mounted != nullptr;
}

bool FILESYS_delbigsync(HANDLE_def* handle, int32_t priority) {
  int32_t status;
  WaitAndCollect(FILESYS_delbig(handle, priority, nullptr), &status);
  return status == FILESYS_STATUS_DONE;
}

bool FILESYS_existssync(const char* path, int32_t priority) {
  int32_t status;
  const intptr_t found = WaitAndCollect(FILESYS_exists(path, priority, nullptr), &status);
  return status == FILESYS_STATUS_DONE && found == 1;
}

// ---- Path functions -----------------------------------------------------------------

bool FILE_exists(const char* path) { return FILESYS_existssync(path, sync_priority); }

int32_t FILE_size(const char* path) {
  SizeSequence sequence{path, 0};
  FILESYS_atomic(SizeSteps, 0, sync_priority, &sequence);
  return sequence.size;
}

void* FILE_loadsizez(const char* path, int32_t* size, uint32_t memoryFlags) {
  LoadSequence sequence{path, memoryFlags, 0, nullptr};
  FILESYS_atomic(LoadSteps, 0, sync_priority, &sequence);
  if (size != nullptr) *size = sequence.buffer != nullptr ? sequence.size : 0;
  return sequence.buffer;
}

void* FILE_loadbigheader(const char* path, uint32_t memoryFlags) {
  BigHeaderSequence sequence{path, memoryFlags, nullptr};
  FILESYS_atomic(BigHeaderSteps, 0, sync_priority, &sequence);
  return sequence.buffer;
}

// ---- Whole-file loader ----------------------------------------------------------------

int32_t ASYNCFILE_init(int32_t count, uint32_t memoryFlags) {
  if (g_requests != nullptr) return 0;
  if (count <= 0 || count > kAsyncFileMaxRequests) {
    OSReport("ASYNCFILE_init - %d requests asked; 1 to %d allowed.\n", count, kAsyncFileMaxRequests);
    count = std::clamp(count, 1, kAsyncFileMaxRequests);
  }
  auto* table = static_cast<REQUESTSTRUCTtag*>(
      Allocate("ASYNCFILE", count * static_cast<int32_t>(sizeof(REQUESTSTRUCTtag)), memoryFlags));
  if (table == nullptr) return 0;
  MUTEX_create(&g_asyncMutex);
  AsyncLock();
  g_requests = table;
  g_requestCount = count;
  g_freeRequests = {};
  for (int32_t slot = 0; slot < count; ++slot) {
    table[slot] = REQUESTSTRUCTtag{};
    table[slot].id = static_cast<uint32_t>(slot);
    FreeRequest(&table[slot], false);
  }
  AsyncUnlock();
  return 1;
}

uint32_t ASYNCFILE_load(const char* path, uint32_t memoryFlags) {
  if (g_requests == nullptr) return 0;
  return StartLoad(path, true, memoryFlags, nullptr, 0);
}

uint32_t ASYNCFILE_loadat(const char* path, void* buffer, int32_t length) {
  if (g_requests == nullptr) return 0;
  return StartLoad(path, false, 0, buffer, length);
}

int32_t ASYNCFILE_getstatus(uint32_t id) {
  if (g_requests == nullptr) return -1;
  AsyncLock();
  const REQUESTSTRUCTtag* request = FindRequest(id);
  const int32_t status = request == nullptr ? -1 : request->inFlight != 0 ? 0 : 1;
  AsyncUnlock();
  return status;
}

int32_t ASYNCFILE_release(uint32_t id, void** buffer, int32_t* size) {
  if (buffer != nullptr) *buffer = nullptr;
  if (size != nullptr) *size = 0;
  if (g_requests == nullptr) return -1;
  AsyncLock();
  REQUESTSTRUCTtag* request = FindRequest(id);
  if (request == nullptr || request->cancelled) {
    AsyncUnlock();
    return -1;
  }
  request->releaseWaiting = 1;
  AsyncUnlock();
  for (;;) {
    AsyncLock();
    const uint32_t inFlight = request->inFlight;
    AsyncUnlock();
    if (inFlight == 0) break;
    // Returns once that step's callback has run; an id already collected (or the
    // placeholder before the open's id is known) only needs a moment.
    if (FILESYS_waitop(inFlight) == FILESYS_STATUS_INVALID) THREAD_yield(1);
  }
  AsyncLock();
  void* toFree = nullptr;
  int32_t result = 1;
  if (request->cancelled || request->failed) {
    toFree = FreeRequest(request, true);
    result = -1;
  } else {
    if (buffer != nullptr) {
      *buffer = request->position != nullptr ? request->position - request->loaded : nullptr;
    }
    if (size != nullptr) *size = request->loaded;
    FreeRequest(request, false);
  }
  AsyncUnlock();
  Release(toFree);
  return result;
}

int32_t ASYNCFILE_cancel(uint32_t id) {
  if (g_requests == nullptr) return -1;
  AsyncLock();
  REQUESTSTRUCTtag* request = FindRequest(id);
  if (request == nullptr || request->cancelled ||
      (request->inFlight == 0 && request->releaseWaiting)) {
    AsyncUnlock();
    return -1;
  }
  request->cancelled = 1;
  const uint32_t inFlight = request->inFlight;
  void* toFree = inFlight == 0 ? FreeRequest(request, true) : nullptr;
  AsyncUnlock();
  // The chain sees the flag at its next step, closes the file and frees the request.
  if (inFlight != 0) FILESYS_cancelop(inFlight);
  Release(toFree);
  return 1;
}
