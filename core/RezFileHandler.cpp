#include "core/RezFileHandler.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/CoreThread.h"
#include "core/FileSystem.h"
#include "core/ORVOFileSystem.h"
#include "core/Print.h"
#include "core/Services.h"
#include "core/UpdateVESK.h"
#include "core/VOP.h"
#include "platform/host/MessageText.h"

constinit RezFileHandler g_RezFile[kRezFileSlots];

namespace {

constexpr uint32_t kRawDirectoryFlags = 0x480;
constexpr uint32_t kBlockFlags = 0x400;
constexpr uint32_t kInputFlags = 0x400;
constexpr int32_t kOpenFlags = 0x21;  // read
constexpr uint32_t kBlockHeaderSize = 16;

bool ValidSlot(int slot) { return slot >= 0 && slot < kRezFileSlots; }

void Lock(RezFileHandler& file) {
  OSLockMutex(&file.lock);
  ++file.lockDepth;
}
void Unlock(RezFileHandler& file) {
  --file.lockDepth;
  OSUnlockMutex(&file.lock);
}

class SlotLock {
 public:
  explicit SlotLock(RezFileHandler& file) : file_(file) { Lock(file_); }
  ~SlotLock() { Unlock(file_); }
  SlotLock(const SlotLock&) = delete;
  SlotLock& operator=(const SlotLock&) = delete;

 private:
  RezFileHandler& file_;
};

int SlotOf(const RezFileHandler* file) { return static_cast<int>(file - g_RezFile); }

void Report(const RezFileHandler& file, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
void Report(const RezFileHandler& file, const char* format, ...) {
  char what[200];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(what, sizeof what, format, arguments);
  va_end(arguments);
  PRINT_string(PRINT_CHANNEL_ALERT, "Packed archive %s: %s\n", kestrel::host::PathForMessage(file.path).c_str(), what);
}

// An operation of the slot is on its way: blocking steps wait for it.
bool Busy(const AsyncState& async) {
  return async.state != kRezIdle && async.state != kRezError && async.operation != 0;
}

// Main thread, without the slot lock: waits until the slot's operation has finished.
void WaitSlot(RezFileHandler& file) {
  for (;;) {
    {
      SlotLock lock(file);
      if (!Busy(file.async)) return;
    }
    RezWaitPass();
  }
}

// Collects an operation that the slot no longer waits for (one posted before the
// slot was reset, or a close not waited for).
void CollectOnly(uint32_t id, int32_t, void*) { FILESYS_completeop(id); }

// Attaches the completion to a freshly posted operation. When the operation has
// finished already, the completion runs now, on this thread.
void Attach(AsyncState& async, uint32_t id, FILEOPCALLBACK completion) {
  async.operation = id;
  FILESYS_callbackop(id, completion);
}

// --- Callbacks of finished loads, called outside the lock ------------------------

void QueueFinished(RezFileHandler& file, RezLoadCallback callback, void* buffer, uint32_t length,
                   bool ok) {
  if (callback == nullptr) return;
  constexpr uint32_t capacity = sizeof file.finished / sizeof file.finished[0];
  if (file.finishedCount == capacity) {
    // Cannot happen with 32 requests; a completion is never dropped all the same.
    callback(buffer, length, ok);
    return;
  }
  file.finished[(file.finishedHead + file.finishedCount) % capacity] = {callback, buffer, length, ok};
  ++file.finishedCount;
}

void RunFinished(RezFileHandler& file) {
  constexpr uint32_t capacity = sizeof file.finished / sizeof file.finished[0];
  for (;;) {
    RezFinishedLoad load;
    {
      SlotLock lock(file);
      // Inside another locked step of this thread (a completion that ran at once
      // while posting): that step calls them once it has let go of the lock.
      if (file.finishedCount == 0 || file.lockDepth > 1) return;
      load = file.finished[file.finishedHead];
      file.finishedHead = (file.finishedHead + 1) % capacity;
      --file.finishedCount;
    }
    load.callback(load.buffer, load.length, load.ok);
  }
}

// --- Reads (under the slot lock) ------------------------------------------------

bool PostPiece(RezFileHandler& file, uint32_t length) {
  AsyncState& async = file.async;
  async.pieceLength = length;
  const uint32_t id = FILESYS_read(async.handle, static_cast<int32_t>(async.offset),
                                   async.destination, static_cast<int32_t>(length),
                                   kRezFilePriority, &file);
  if (id == 0) {
    async.state = kRezError;
    async.error = kRezOtherFailure;
    Report(file, "no file operation free for a read of %u bytes at %u", length, async.offset);
    return false;
  }
  Attach(async, id, AsyncState::ASyncRead);
  return true;
}

// Starts a read (the slot must not be busy). False when it could not be posted: the
// chunk function is then not called. Once posted, the chunk function hears of every
// outcome, possibly before this returns (a read that finished at once).
bool StartRead(RezFileHandler& file, void* destination, uint32_t length, uint32_t offset,
               RezChunkFunction chunkFunction, void* context, uint32_t chunkSize) {
  AsyncState& async = file.async;
  ++async.readSerial;
  if (async.handle == nullptr) {
    async.state = kRezError;
    async.error = kRezOtherFailure;
    return false;
  }
  async.error = kRezNoError;
  async.state = kRezReading;
  async.destination = static_cast<uint8_t*>(destination);
  async.length = length;
  async.read = 0;
  async.offset = offset;
  async.chunkSize = chunkSize;
  async.chunkFunction = chunkFunction;
  async.context = context;
  return PostPiece(file, std::min(chunkSize, length));
}

// Main thread: a whole read into memory, waited for. False after printing why.
bool ReadAndWait(RezFileHandler& file, void* destination, uint32_t length, uint32_t offset) {
  // The outcome is read from the slot once the read is over (it may be over already).
  AsyncState::Read(SlotOf(&file), destination, length, offset, nullptr, nullptr, kRezPieceSize);
  WaitSlot(file);
  SlotLock lock(file);
  return file.async.state == kRezIdle && file.async.error == kRezNoError &&
         file.async.read == length;
}

// --- Requests (under the slot lock) ---------------------------------------------

void ResourceNext(RezFileHandler& file);

// The completion path of a request: release its input buffer, free it, start the
// next one; its callback is called once the lock is released. (Queued before the
// next request starts, so that callbacks keep the order in which loads finished even
// when the next read finishes at once.)
void FinishRequest(RezFileHandler& file, RezRequest& request, bool ok) {
  if (request.input != nullptr) VOP_free(request.input);
  QueueFinished(file, request.callback, ok ? request.buffer : nullptr,
                ok ? request.unpackedSize : 0, ok);
  request = RezRequest{};
  if (file.active == &request) file.active = nullptr;
  ResourceNext(file);
}

void ResourceNocompress(uint8_t* data, uint32_t, void* context) {
  auto& request = *static_cast<RezRequest*>(context);
  FinishRequest(g_RezFile[request.slot], request, data != nullptr);
}

void ResourceCompress(uint8_t* data, uint32_t length, void* context) {
  auto& request = *static_cast<RezRequest*>(context);
  RezFileHandler& file = g_RezFile[request.slot];
  if (data == nullptr) {
    FinishRequest(file, request, false);
    return;
  }
  const RezDecodeResult result = request.decoder(request.decode, data, length);
  if (result == RezDecodeResult::kCorrupt) {
    Report(file, "resource %u: packed data refers before the start of its output", request.index);
    FinishRequest(file, request, false);
    return;
  }
  request.consumed += length;
  request.dataOffset += length;
  if (request.consumed < request.storedSize) {
    const uint32_t piece = std::min(request.storedSize - request.consumed, request.inputSize);
    if (!StartRead(file, request.input, piece, request.dataOffset, ResourceCompress, &request,
                   request.inputSize)) {
      FinishRequest(file, request, false);
    }
    return;
  }
  if (result != RezDecodeResult::kDone) {
    Report(file, "resource %u: packed data ends before its %u bytes", request.index,
           request.unpackedSize);
  }
  FinishRequest(file, request, result == RezDecodeResult::kDone);
}

// An input buffer for a compressed request: at most 64 KiB, halved after each
// failure while it stays at least 1 KiB. Null when none can be had.
uint8_t* AllocateInput(uint32_t storedSize, uint32_t* size) {
  uint32_t want = std::max<uint32_t>(1, std::min(storedSize, kRezPieceSize));
  for (;;) {
    auto* input = static_cast<uint8_t*>(
        VOP_alloc("ResourceNext input buffer", static_cast<int32_t>(want), kInputFlags));
    if (input != nullptr) {
      *size = want;
      return input;
    }
    if (want / 2 < kRezSmallestPiece) return nullptr;
    want /= 2;
  }
}

// Starts the first queued request that can start, when none is being read.
void ResourceNext(RezFileHandler& file) {
  if (!file.valid || file.active != nullptr || Busy(file.async)) return;
  for (RezRequest& request : file.requests) {
    if (!request.inUse) continue;
    bool started;
    if (request.decoder == nullptr) {
      file.active = &request;
      started = StartRead(file, request.buffer, request.unpackedSize, request.dataOffset,
                          ResourceNocompress, &request, request.unpackedSize);
    } else {
      request.input = AllocateInput(request.storedSize, &request.inputSize);
      if (request.input == nullptr) continue;  // stays queued
      request.consumed = 0;
      RezDecodeBegin(request.decode, request.buffer, request.unpackedSize);
      file.active = &request;
      started = StartRead(file, request.input, std::min(request.storedSize, request.inputSize),
                          request.dataOffset, ResourceCompress, &request, request.inputSize);
    }
    if (started) return;
    // The read could not be posted: the request fails (FinishRequest moves on).
    FinishRequest(file, request, false);
    return;
  }
}

// Cancels the read of the active request and waits until its completion has run
// (which fails the request). Called on the main thread with the lock held once; the
// lock is released while waiting.
int32_t CancelStep(int32_t, void* argument) {
  auto& file = *static_cast<RezFileHandler*>(argument);
  SlotLock lock(file);
  if (file.async.operation != 0) FILESYS_cancelop(file.async.operation);
  return 0;
}

void CancelActiveRead(RezFileHandler& file) {
  AsyncState& async = file.async;
  const uint32_t cancelled = async.operation;
  async.state = kRezCancelling;
  // Nothing else starts while the cancellation is made: a read still queued is
  // cancelled and its completion runs here; one already executing finishes with
  // the cancelled status on the disc-reading thread.
  FILESYS_atomic(CancelStep, 0, 0, &file);
  while (async.operation == cancelled) {
    Unlock(file);
    RezWaitPass();
    Lock(file);
  }
}

}  // namespace

// --- AsyncState -----------------------------------------------------------------

int32_t AsyncState::Read(int slot, void* destination, uint32_t length, uint32_t offset,
                         RezChunkFunction chunkFunction, void* context, uint32_t chunkSize) {
  if (!ValidSlot(slot)) return kRezOtherFailure;
  RezFileHandler& file = g_RezFile[slot];
  for (;;) {
    {
      SlotLock lock(file);
      if (!Busy(file.async)) {
        StartRead(file, destination, length, offset, chunkFunction, context, chunkSize);
        return file.async.state == kRezReading ? 1 : file.async.error;
      }
    }
    RezWaitPass();
  }
}

void AsyncState::ASyncRead(uint32_t id, int32_t status, void* user) {
  auto& file = *static_cast<RezFileHandler*>(user);
  {
    SlotLock lock(file);
    AsyncState& async = file.async;
    if (id == 0 || id != async.operation) {
      FILESYS_completeop(id);
      return;
    }
    const intptr_t n = FILESYS_completeop(id);
    async.operation = 0;
    if (async.state == kRezCancelling || status == FILESYS_STATUS_CANCELLED) {
      async.state = kRezIdle;
      async.error = kRezNoError;
      if (async.chunkFunction != nullptr) async.chunkFunction(nullptr, 0, async.context);
    } else if (async.state != kRezReading) {
      // Not waited for any more.
    } else if (status != FILESYS_STATUS_DONE || n != static_cast<intptr_t>(async.pieceLength)) {
      async.state = kRezError;
      async.error = kRezOtherFailure;
      Report(file, "read of %u bytes at %u failed (status %d, %ld bytes)", async.pieceLength,
             async.offset, status, static_cast<long>(n));
      if (async.chunkFunction != nullptr) async.chunkFunction(nullptr, 0, async.context);
    } else {
      uint8_t* piece = async.destination;
      const uint32_t bytes = async.pieceLength;
      async.destination += bytes;
      async.offset += bytes;
      async.read += bytes;
      const uint32_t serial = async.readSerial;
      if (async.chunkFunction != nullptr) async.chunkFunction(piece, bytes, async.context);
      // A chunk function that started a new read owns the slot now.
      if (async.readSerial == serial && async.state == kRezReading) {
        if (async.read < async.length) {
          if (!PostPiece(file, std::min(async.chunkSize, async.length - async.read)) &&
              async.chunkFunction != nullptr) {
            async.chunkFunction(nullptr, 0, async.context);
          }
        } else {
          async.state = kRezIdle;
        }
      }
    }
  }
  RunFinished(file);
}

namespace {

void ASyncOpen(uint32_t id, int32_t status, void* user) {
  auto& file = *static_cast<RezFileHandler*>(user);
  SlotLock lock(file);
  AsyncState& async = file.async;
  HANDLE_def* handle = FILESYS_completeopenop(id);
  if (id == 0 || id != async.operation) {
    if (handle != nullptr) FILESYS_callbackop(FILESYS_close(handle, kRezFilePriority, nullptr), CollectOnly);
    return;
  }
  async.operation = 0;
  if (status == FILESYS_STATUS_DONE && handle != nullptr) {
    async.handle = handle;
    async.state = kRezIdle;
  } else if (status == FILESYS_STATUS_FAILED) {
    async.state = kRezError;
    async.error = kRezOpenFailed;
  } else if (status == FILESYS_STATUS_CANCELLED) {
    async.state = kRezIdle;
  } else {
    async.state = kRezError;
    async.error = kRezOtherFailure;
  }
}

void ASyncClose(uint32_t id, int32_t status, void* user) {
  auto& file = *static_cast<RezFileHandler*>(user);
  SlotLock lock(file);
  AsyncState& async = file.async;
  FILESYS_completeop(id);
  if (id == 0 || id != async.operation) return;
  async.operation = 0;
  if (status == FILESYS_STATUS_DONE) {
    async.handle = nullptr;
    async.state = kRezIdle;
  } else if (status == FILESYS_STATUS_CANCELLED) {
    async.state = kRezIdle;
  } else {
    async.state = kRezError;
    async.error = kRezOtherFailure;
  }
}

void ASyncSize(uint32_t id, int32_t status, void* user) {
  auto& file = *static_cast<RezFileHandler*>(user);
  SlotLock lock(file);
  AsyncState& async = file.async;
  const intptr_t size = FILESYS_completeop(id);
  if (id == 0 || id != async.operation) return;
  async.operation = 0;
  if (status == FILESYS_STATUS_DONE && size >= 0) {
    async.fileSize = size;
    async.state = kRezIdle;
  } else {
    async.state = kRezError;
    async.error = kRezOtherFailure;
  }
}

// Posts the close of the slot's file, not waited for. Under the lock.
void PostClose(RezFileHandler& file) {
  AsyncState& async = file.async;
  if (async.handle == nullptr) return;
  const uint32_t id = ORVOFileSystem::FileAsync_Close(async.handle, kRezFilePriority, &file);
  if (id == 0) {
    Report(file, "no file operation free to close the file");
    return;
  }
  async.state = kRezClosing;
  Attach(async, id, ASyncClose);
}

// Posts an operation under the lock and waits for it. False when it failed.
template <typename Post>
bool PostAndWait(RezFileHandler& file, int32_t busyState, FILEOPCALLBACK completion, Post post) {
  {
    SlotLock lock(file);
    const uint32_t id = post();
    if (id == 0) {
      file.async.state = kRezError;
      file.async.error = kRezOtherFailure;
      return false;
    }
    file.async.state = busyState;
    Attach(file.async, id, completion);
  }
  WaitSlot(file);
  SlotLock lock(file);
  return file.async.state == kRezIdle && file.async.error == kRezNoError;
}

// Opens the file and learns its size, header and directory. Main thread.
bool OpenAndReadDirectory(RezFileHandler& file, const char* path, uint32_t base) {
  if (!PostAndWait(file, kRezOpening, ASyncOpen, [&] {
        return ORVOFileSystem::FileAsync_Open(path, kOpenFlags, kRezFilePriority, &file);
      }) ||
      file.async.handle == nullptr) {
    Report(file, "cannot be opened");
    return false;
  }
  if (!PostAndWait(file, kRezReading, ASyncSize, [&] {
        return FILESYS_size(file.async.handle, kRezFilePriority, &file);
      })) {
    Report(file, "its size cannot be read");
    return false;
  }
  const int64_t available = file.async.fileSize > base ? file.async.fileSize - base : 0;
  uint8_t header[kRezHeaderSize] = {};
  uint32_t groupCount = 0;
  uint32_t directorySize = 0;
  if (available >= kRezHeaderSize && !ReadAndWait(file, header, kRezHeaderSize, base)) return false;
  if (!RezReadHeader(file.path, header, static_cast<uint64_t>(available), &groupCount,
                     &directorySize)) {
    return false;
  }

  uint8_t* raw = nullptr;
  if (directorySize != 0) {
    raw = static_cast<uint8_t*>(VOP_alloc("ResourceInit directory",
                                          static_cast<int32_t>(directorySize), kRawDirectoryFlags));
    if (raw == nullptr) {
      Report(file, "no memory for its %u-byte directory", directorySize);
      return false;
    }
    if (!ReadAndWait(file, raw, directorySize, base + kRezHeaderSize)) {
      VOP_free(raw);
      return false;
    }
  }
  RezDirectory directory;
  const bool built = RezBuildDirectory(file.path, raw, directorySize, groupCount, base,
                                       static_cast<uint64_t>(file.async.fileSize), &directory);
  if (raw != nullptr) VOP_free(raw);
  if (!built) return false;
  SlotLock lock(file);
  file.directory = directory;
  file.valid = true;
  return true;
}

RezEntry* FindEntry(RezFileHandler& file, uint32_t index) {
  return file.valid ? RezFindEntry(file.directory, index) : nullptr;
}

void ReleaseBlock(RezEntry& entry) {
  if (entry.block) VOP_free(entry.block.get());
  entry.block = nullptr;
}

// Reads and decodes an entry into the data part of a block. Main thread, no lock.
bool LoadEntryData(RezFileHandler& file, uint32_t index, const RezEntry& entry,
                   RezDecodeFunction decoder, uint8_t* data) {
  if (decoder == nullptr) return ReadAndWait(file, data, entry.unpackedSize, entry.dataOffset);
  uint32_t inputSize = std::max<uint32_t>(1, std::min(entry.storedSize, kRezPieceSize));
  auto* input = static_cast<uint8_t*>(
      VOP_alloc("ResourceLoadHandle input buffer", static_cast<int32_t>(inputSize), kInputFlags));
  if (input == nullptr) return false;
  RezDecodeState decode;  // this load's own: never shared with the asynchronous loads
  RezDecodeBegin(decode, data, entry.unpackedSize);
  RezDecodeResult result = decode.result;
  uint32_t consumed = 0;
  bool ok = true;
  while (ok && consumed < entry.storedSize) {
    const uint32_t piece = std::min(inputSize, entry.storedSize - consumed);
    ok = ReadAndWait(file, input, piece, entry.dataOffset + consumed);
    if (!ok) break;
    result = decoder(decode, input, piece);
    consumed += piece;
    if (result == RezDecodeResult::kCorrupt) {
      Report(file, "resource %u: packed data refers before the start of its output", index);
      ok = false;
    }
  }
  if (ok && result != RezDecodeResult::kDone) {
    Report(file, "resource %u: packed data ends before its %u bytes", index, entry.unpackedSize);
    ok = false;
  }
  VOP_free(input);
  return ok;
}

}  // namespace

// --- Slot functions -------------------------------------------------------------

void RezWaitPass() {
  UpdateVESK();
  if (kestrel::core::g_services.soundSync != nullptr) kestrel::core::g_services.soundSync(0.0f);
  // The console yielded for a few processor ticks here; the host sleeps, so the
  // clock (virtual when headless) can move on to the read's completion.
  THREAD_yield(1);
}

int32_t ResourceInit(int slot, const char* path, uint32_t base) {
  if (!ValidSlot(slot)) return 0;
  RezFileHandler& file = g_RezFile[slot];
  if (file.valid) ResourceDestroy(slot);
  {
    SlotLock lock(file);
    file.async = AsyncState{};
    for (RezRequest& request : file.requests) request = RezRequest{};
    std::fill(std::begin(file.decoders), std::end(file.decoders), nullptr);
    file.active = nullptr;
    file.directory = RezDirectory{};
    file.valid = false;
    std::snprintf(file.path, sizeof file.path, "%s", path != nullptr ? path : "(null)");
    file.finishedHead = 0;
    file.finishedCount = 0;
  }
  if (path != nullptr && OpenAndReadDirectory(file, path, base)) return 1;

  WaitSlot(file);
  SlotLock lock(file);
  file.async.error = kRezNoError;
  file.async.state = kRezIdle;
  PostClose(file);
  return 0;
}

void ResourceDestroy(int slot) {
  if (!ValidSlot(slot)) return;
  RezFileHandler& file = g_RezFile[slot];
  {
    SlotLock lock(file);
    file.valid = false;  // nothing new starts
    for (RezRequest& request : file.requests) {
      if (request.inUse && &request != file.active) request = RezRequest{};
    }
    if (file.active != nullptr && file.async.state == kRezReading && file.async.operation != 0) {
      CancelActiveRead(file);
    }
  }
  RunFinished(file);
  WaitSlot(file);
  {
    SlotLock lock(file);
    file.async.error = kRezNoError;
    PostClose(file);
    if (file.directory.memory != nullptr) {
      RezForEachEntry(file.directory, [](uint32_t, RezEntry& entry) { ReleaseBlock(entry); });
    }
    RezReleaseDirectory(&file.directory);
  }
}

bool ResourceFindCRC(int slot, uint32_t crc, RezCRC_t* pair) {
  if (!ValidSlot(slot)) return false;
  RezFileHandler& file = g_RezFile[slot];
  SlotLock lock(file);
  return file.valid && RezFindCRC(file.directory, crc, pair);
}

uint8_t* ResourceLoadHandle(int slot, uint32_t index, void*, bool* loaded) {
  if (loaded != nullptr) *loaded = false;
  if (!ValidSlot(slot)) return nullptr;
  RezFileHandler& file = g_RezFile[slot];
  RezEntry* entry;
  RezDecodeFunction decoder = nullptr;
  {
    SlotLock lock(file);
    entry = FindEntry(file, index);
    if (entry == nullptr) return nullptr;
    if (RezEntryRefCount(*entry) < kRezRefCountMax) entry->attributes += 1u << kRezRefCountShift;
    if (entry->block) return entry->block.get();
    const uint32_t method = RezEntryMethod(*entry);
    decoder = file.decoders[method];
    if (entry->dataOffset == 0 || (method != kRezStored && decoder == nullptr)) {
      Report(file, "resource %u cannot be loaded (%s)", index,
             entry->dataOffset == 0 ? "it has no data" : "no decoder for its storage method");
      entry->attributes &= (1u << kRezRefCountShift) - 1;
      return nullptr;
    }
  }

  auto* block = static_cast<uint8_t*>(VOP_alloc(
      "ResourceLoadHandle block", static_cast<int32_t>(entry->unpackedSize + kBlockHeaderSize),
      kBlockFlags));
  const bool ok = block != nullptr &&
                  LoadEntryData(file, index, *entry, decoder, block + kBlockHeaderSize);
  SlotLock lock(file);
  if (!ok) {
    if (block != nullptr) VOP_free(block);
    entry->block = nullptr;
    entry->attributes &= (1u << kRezRefCountShift) - 1;
    return nullptr;
  }
  // The block's header: the data's address and the unpacked size, as console words.
  kestrel::StoreBE32(block, kestrel::ToConsole(block + kBlockHeaderSize));
  kestrel::StoreBE32(block + 4, entry->unpackedSize);
  entry->block = block;
  if (loaded != nullptr) *loaded = true;
  return block;
}

void ResourceDeref(int slot, uint32_t index) {
  if (!ValidSlot(slot)) return;
  RezFileHandler& file = g_RezFile[slot];
  SlotLock lock(file);
  RezEntry* entry = FindEntry(file, index);
  if (entry == nullptr) return;
  const uint32_t count = RezEntryRefCount(*entry);
  if (count == 0 || count == kRezRefCountMax) return;  // none held, or saturated: kept
  entry->attributes -= 1u << kRezRefCountShift;
  if (count == 1) ReleaseBlock(*entry);
}

int32_t ResourceLoadASyncInBuffer(int slot, uint32_t index, void* buffer,
                                  RezLoadCallback callback) {
  if (!ValidSlot(slot)) return kRezQueueFailed;
  RezFileHandler& file = g_RezFile[slot];
  {
    SlotLock lock(file);
    const RezEntry* entry = FindEntry(file, index);
    if (entry == nullptr || entry->dataOffset == 0 || buffer == nullptr) return kRezQueueFailed;
    const uint32_t method = RezEntryMethod(*entry);
    const RezDecodeFunction decoder = method == kRezStored ? nullptr : file.decoders[method];
    if (method != kRezStored && decoder == nullptr) return kRezQueueFailed;
    RezRequest* request = nullptr;
    for (RezRequest& r : file.requests) {
      if (!r.inUse) {
        request = &r;
        break;
      }
    }
    if (request == nullptr) return kRezQueueFailed;
    request->index = index;
    request->buffer = static_cast<uint8_t*>(buffer);
    request->unpackedSize = entry->unpackedSize;
    request->dataOffset = entry->dataOffset;
    request->decoder = decoder;
    request->callback = callback;
    request->slot = slot;
    request->storedSize = entry->storedSize;
    request->inUse = true;
    ResourceNext(file);
  }
  RunFinished(file);
  return 0;
}

void ResourceAbortLoad(int slot, uint32_t index) {
  if (!ValidSlot(slot)) return;
  RezFileHandler& file = g_RezFile[slot];
  {
    SlotLock lock(file);
    if (file.active != nullptr && file.active->index == index &&
        file.async.state == kRezReading && file.async.operation != 0) {
      CancelActiveRead(file);
    }
    for (RezRequest& request : file.requests) {
      if (!request.inUse || request.index != index) continue;
      if (&request == file.active && file.async.operation != 0) continue;  // still reading
      FinishRequest(file, request, false);
      break;
    }
  }
  RunFinished(file);
}

int32_t ResourceGetName(int slot, uint32_t index, char* buffer, uint32_t length) {
  if (!ValidSlot(slot) || buffer == nullptr || length == 0) return 1;
  RezFileHandler& file = g_RezFile[slot];
  SlotLock lock(file);
  const RezEntry* entry = FindEntry(file, index);
  const char* name = entry != nullptr ? RezEntryName(file.directory, *entry) : nullptr;
  if (name == nullptr) return 1;
  const size_t size = std::strlen(name);
  const size_t copied = std::min<size_t>(size, length - 1);
  std::memcpy(buffer, name, copied);
  buffer[copied] = '\0';
  return copied == size ? 0 : 1;
}
