#include "core/ChunkStream.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <new>

#include "core/CoreThread.h"
#include "core/FileFunctions.h"
#include "core/FileSystem.h"
#include "core/Mutex.h"
#include "core/Print.h"
#include "core/Signal.h"
#include "core/SyncTask.h"
#include "platform/arena/ByteSwap.h"

namespace {

using kestrel::LoadLE32;
using kestrel::StoreLE32;

constexpr uint32_t kStreamMagic = 0x4D525453;
constexpr uint32_t kTapShift = 24;
constexpr uint32_t kSizeMask = 0x00FFFFFF;
constexpr int32_t kNameBytes = 255;
constexpr int32_t kRingAlignment = 32;
constexpr int32_t kClosePriority = 100;
// While the main thread waits for a stream's reads to stop, the synchronous tasks run
// at least this often.
constexpr int kDestroyTaskMilliseconds = 10;

enum : int32_t { kRequestFree = 0, kRequestQueued = 1, kRequestReading = 2, kRequestRead = 3, kRequestCancelled = 4 };
enum : int32_t { kRequestFile = 0, kRequestMemory = 1 };

struct STREAMHEADERtag;

}  // namespace

struct TAPSTRUCTtag {
  STREAMHEADERtag* stream;
  int32_t number;     // 1-based
  int32_t buffered;   // bytes of the chunks waiting for this tap
  uint8_t* next;      // the next chunk waiting for this tap, or null
};

namespace {

struct REQUESTSTRUCTtag {
  uint32_t id;
  int32_t state;
  REQUESTSTRUCTtag* older;
  REQUESTSTRUCTtag* newer;
  int32_t kind;
  char name[kNameBytes];
  const uint8_t* memory;  // memory request: the next byte to copy
  int32_t startOrLength;  // file: start offset; memory: length
  int32_t delivered;      // memory request: bytes copied
  uint32_t endId;
  uint8_t* start;         // where the request's data begins in the ring
  bool failed;            // the request can give no more data (open or read failed)
};

struct FILTERtag {
  uint32_t mask;
  uint32_t value;
  int32_t tap;
};

struct STREAMHEADERtag {
  uint32_t magic;
  MUTEX mutex;
  REQUESTSTRUCTtag* requests;
  int32_t requestCount;
  FILTERtag* filters;
  int32_t filterCount;
  TAPSTRUCTtag* taps;
  int32_t tapCount;
  uint8_t* dataStart;     // 32-byte aligned
  uint8_t* currentStart;  // dataStart or up to 31 bytes after it
  uint8_t* end;           // the end of the ring, 32-byte aligned
  int32_t state;
  std::atomic<int32_t> normalPriority;  // read outside the mutex when posting
  std::atomic<int32_t> urgentPriority;
  int32_t greedyLevel;
  int32_t greedy;
  int32_t buffered;
  uint8_t* release;  // the oldest byte still held
  uint8_t* parse;    // the next chunk header to examine
  uint8_t* write;    // the end of the data read
  REQUESTSTRUCTtag* oldest;
  REQUESTSTRUCTtag* current;
  REQUESTSTRUCTtag* newest;
  REQUESTSTRUCTtag* freeList;
  uint32_t idCounter;
  char fileName[kNameBytes + 1];  // the open file ("" when none)
  HANDLE_def* file;
  int32_t fileOffset;
  uint32_t operation;  // the file operation in flight
  int32_t readLength;  // bytes asked of the read in flight
  int32_t readSize;
  int32_t error;
  // Set while STREAM_destroy waits for the stream to stop reading; `settled` is set
  // each time the state leaves STREAM_READING meanwhile.
  bool destroyWaits;
  SIGNAL settled;
};

class Lock {
 public:
  explicit Lock(STREAMHEADERtag* stream) : mMutex(&stream->mutex) { MUTEX_lock(mMutex); }
  ~Lock() { MUTEX_unlock(mMutex); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  MUTEX* mMutex;
};

STREAMHEADERtag* StreamOf(STREAMHANDLE handle) {
  if (handle == nullptr || handle->stream == nullptr || handle->stream->magic != kStreamMagic) return nullptr;
  return handle->stream;
}

uint32_t ChunkId(const uint8_t* chunk) { return LoadLE32(chunk); }
uint32_t ChunkSizeField(const uint8_t* chunk) { return LoadLE32(chunk + 4); }
uint32_t ChunkSize(const uint8_t* chunk) { return ChunkSizeField(chunk) & kSizeMask; }
uint32_t ChunkTap(const uint8_t* chunk) { return ChunkSizeField(chunk) >> kTapShift; }
void WriteChunkHeader(uint8_t* chunk, uint32_t id, uint32_t sizeField) {
  StoreLE32(chunk, id);
  StoreLE32(chunk + 4, sizeField);
}

// Every change of state out of STREAM_READING goes through here, so a destroyer
// waiting for the reads to stop is woken. Under the mutex.
void SetState(STREAMHEADERtag* s, int32_t state) {
  s->state = state;
  if (state != STREAM_READING && s->destroyWaits) SIGNAL_set(&s->settled);
}

uintptr_t Misalignment(const uint8_t* p) { return reinterpret_cast<uintptr_t>(p) % kRingAlignment; }

int32_t ReadSizeFor(int32_t dataBytes) {
  if (dataBytes < 16 * 1024) return 2048;
  if (dataBytes < 32 * 1024) return 4096;
  if (dataBytes < 64 * 1024) return 8192;
  if (dataBytes < 128 * 1024) return 16384;
  if (dataBytes < 256 * 1024) return 65536;
  return 131072;
}

// The largest chunk the ring can always bring together in one piece: after a wrap a
// chunk starts within 31 bytes of the ring's start, and reads stop one read short of
// the end less the 32 bytes kept for a marker.
uint32_t LargestChunk(const STREAMHEADERtag* s) {
  const int64_t room = (s->end - s->dataStart) - 2 * kRingAlignment - s->readSize;
  return room > 0 ? uint32_t(room) : 0;
}

const char* RequestName(const REQUESTSTRUCTtag* r) { return r->kind == kRequestFile ? r->name : "(memory)"; }

// The ring's own markers: no chunk of data may carry their ids, or the ring would take
// it for one of them.
bool IsMarkerId(uint32_t id) { return id == kStreamWrapId || id == kStreamConsumedId; }

// An end id that is a marker's could never end a request: refused, with a message.
bool RefusesEndId(const char* name, uint32_t endId) {
  if (!IsMarkerId(endId)) return false;
  PRINT_string(PRINT_CHANNEL_ALERT, "STREAM: %s: end id 0x%08X is one of the ring's marker ids; not queued\n", name,
               endId);
  return true;
}

void ReportError(STREAMHEADERtag* s, REQUESTSTRUCTtag* r, int32_t error, const char* what, uint32_t value) {
  PRINT_string(PRINT_CHANNEL_ALERT, "STREAM: %s: %s (%u); the request ends here\n", RequestName(r), what, value);
  s->error = error;
}

// ---- requests

// Frees a request: back to the free list with only its slot kept in the id. Under the
// mutex; the request is unlinked by the caller.
void FreeRequest(STREAMHEADERtag* s, REQUESTSTRUCTtag* r) {
  const uint32_t slot = r->id & 0xFF;
  *r = REQUESTSTRUCTtag{};
  r->id = slot;
  r->newer = s->freeList;
  s->freeList = r;
}

void Unlink(STREAMHEADERtag* s, REQUESTSTRUCTtag* r) {
  if (r->older != nullptr) r->older->newer = r->newer;
  else s->oldest = r->newer;
  if (r->newer != nullptr) r->newer->older = r->older;
  else s->newest = r->older;
  if (s->current == r) s->current = nullptr;
}

REQUESTSTRUCTtag* FindRequest(STREAMHEADERtag* s, uint32_t id) {
  const uint32_t slot = id & 0xFF;
  if (id < 256 || slot >= uint32_t(s->requestCount)) return nullptr;
  REQUESTSTRUCTtag* r = &s->requests[slot];
  return r->id == id && r->state != kRequestFree ? r : nullptr;
}

// True when p lies in the held region after the release position: (release, write].
bool HeldAfterRelease(const STREAMHEADERtag* s, const uint8_t* p) {
  if (s->release <= s->write) return p > s->release && p <= s->write;
  return p > s->release || p <= s->write;
}

// Frees, from the oldest end, every finished request whose data has all been
// released. Under the mutex.
void FreeReleasedRequests(STREAMHEADERtag* s) {
  while (REQUESTSTRUCTtag* r = s->oldest) {
    if (r == s->current || (r->state != kRequestRead && r->state != kRequestCancelled)) return;
    const REQUESTSTRUCTtag* next = r->newer;
    if (next == nullptr || next->state == kRequestQueued || HeldAfterRelease(s, next->start)) return;
    Unlink(s, r);
    FreeRequest(s, r);
  }
}

// ---- the ring

// Moves the release position over consumed chunks and wrap markers. Under the mutex.
void AdvanceRelease(STREAMHEADERtag* s) {
  while (s->release != s->parse) {
    const uint32_t id = ChunkId(s->release);
    if (id == kStreamWrapId) s->release = s->currentStart;
    else if (id == kStreamConsumedId) s->release += ChunkSize(s->release);
    else return;
  }
}

// The chunk after `chunk`, following a wrap marker. Under the mutex.
uint8_t* NextChunk(const STREAMHEADERtag* s, uint8_t* chunk) {
  uint8_t* next = chunk + ChunkSize(chunk);
  if (next != s->parse && ChunkId(next) == kStreamWrapId) next = s->currentStart;
  return next;
}

// The first chunk at or after `from` (before the parse position) waiting for tap
// `number`, or null. Under the mutex.
uint8_t* FindTapChunk(const STREAMHEADERtag* s, uint8_t* from, int32_t number) {
  uint8_t* p = from;
  while (p != s->parse) {
    if (ChunkId(p) == kStreamWrapId) {
      p = s->currentStart;
      continue;
    }
    if (ChunkId(p) != kStreamConsumedId && ChunkTap(p) == uint32_t(number)) return p;
    p += ChunkSize(p);
  }
  return nullptr;
}

void StartNextRequest(STREAMHEADERtag* s, int32_t priority);
void Refill(STREAMHEADERtag* s, int32_t priority);
void ReadDone(STREAMHEADERtag* s, int32_t bytes, bool exhausted);

void ReadCallback(uint32_t id, int32_t status, void* user) {
  auto* s = static_cast<STREAMHEADERtag*>(user);
  const auto bytes = static_cast<int32_t>(FILESYS_completeop(id));
  bool exhausted;
  {
    Lock lock(s);
    s->operation = 0;
    exhausted = bytes < s->readLength;
    if (status != FILESYS_STATUS_DONE && s->current != nullptr && s->current->state != kRequestCancelled) {
      ReportError(s, s->current, STREAM_ERROR_READ, "read failed at offset", uint32_t(s->fileOffset));
      s->current->failed = true;
    }
  }
  if (status != FILESYS_STATUS_DONE) {
    // Nothing arrived: the refill puts the end chunk in place of the data.
    Refill(s, s->urgentPriority);
    return;
  }
  ReadDone(s, bytes, exhausted);
}

void OpenCallback(uint32_t id, int32_t /*status*/, void* user) {
  auto* s = static_cast<STREAMHEADERtag*>(user);
  HANDLE_def* file = FILESYS_completeopenop(id);
  {
    Lock lock(s);
    s->operation = 0;
    s->file = file;
    if (file == nullptr) {
      s->fileName[0] = 0;
      if (s->current != nullptr && s->current->state != kRequestCancelled) {
        ReportError(s, s->current, STREAM_ERROR_OPEN, "cannot be opened, offset", uint32_t(s->current->startOrLength));
        s->current->failed = true;
      }
    }
  }
  Refill(s, s->urgentPriority);
}

void CloseCallback(uint32_t id, int32_t, void*) { FILESYS_completeop(id); }

// Step 3 of a refill: the bytes free at the write position, wrapping the ring when the
// end is too near. Returns -1 when the stream must wait for space. Under the mutex.
int64_t FreeSpace(STREAMHEADERtag* s, bool fileRequest) {
  if (s->release > s->write) return s->release - s->write - 33;
  int64_t space = s->end - s->write - kRingAlignment;
  if (space >= s->readSize) return space;
  const int64_t unparsed = s->write - s->parse;
  // With nothing held before the parse position the whole ring is free: the unparsed
  // bytes move to its start whatever their size, and no marker is needed to lead the
  // release position there. Otherwise the held bytes must stay where they are.
  const bool nothingHeld = s->release == s->parse;
  const int64_t room = (s->release - s->currentStart) - (fileRequest ? kRingAlignment : 0);
  if (!nothingHeld && room < unparsed + 1) return -1;
  uint8_t* start = s->dataStart;
  if (fileRequest && unparsed % kRingAlignment != 0) start += kRingAlignment - unparsed % kRingAlignment;
  uint8_t* oldParse = s->parse;
  std::memmove(start, oldParse, size_t(unparsed));
  if (!nothingHeld) WriteChunkHeader(oldParse, kStreamWrapId, kStreamChunkHeaderBytes);
  s->currentStart = start;
  s->parse = start;
  s->write = start + unparsed;
  if (s->current != nullptr && s->current->start == oldParse) s->current->start = start;
  if (s->release == oldParse) {
    s->release = start;
    space = s->end - s->write - kRingAlignment;
  } else {
    space = s->release - s->write - 1;
  }
  return space;
}

// Ends a request that can give no more data: an 8-byte end chunk at the write
// position. False when the ring has no room for it now (the caller tries again once space is
// freed). Under the mutex.
bool PutEndChunk(STREAMHEADERtag* s, int64_t space) {
  if (space < kRingAlignment) return false;
  WriteChunkHeader(s->write, s->current->endId, kStreamChunkHeaderBytes);
  return true;
}

void Refill(STREAMHEADERtag* s, int32_t priority) {
  enum class Next { Nothing, StartNext, EndChunk, Memory, Read } next = Next::Nothing;
  int32_t memoryBytes = 0;
  bool memoryDone = false;
  HANDLE_def* file = nullptr;
  int32_t offset = 0;
  uint8_t* target = nullptr;
  int32_t length = 0;
  int32_t urgent = 0;
  {
    Lock lock(s);
    REQUESTSTRUCTtag* r = s->current;
    if (r == nullptr) {
      // No request is left to read for.
      SetState(s, STREAM_IDLE);
      return;
    }
    urgent = s->urgentPriority;
    AdvanceRelease(s);
    FreeReleasedRequests(s);
    if (r->state == kRequestCancelled) {
      next = Next::StartNext;
    } else {
      const int64_t space = FreeSpace(s, r->kind == kRequestFile);
      if (r->failed) {
        if (!PutEndChunk(s, space)) {
          SetState(s, STREAM_WAITING);
          return;
        }
        next = Next::EndChunk;
      } else if (space < s->readSize) {
        SetState(s, STREAM_WAITING);
        return;
      } else if (r->kind == kRequestMemory) {
        memoryBytes = int32_t(std::min<int64_t>(space, r->startOrLength - r->delivered));
        std::memcpy(s->write, r->memory, size_t(memoryBytes));
        r->memory += memoryBytes;
        r->delivered += memoryBytes;
        memoryDone = r->delivered >= r->startOrLength;
        next = Next::Memory;
      } else {
        s->readLength = s->readSize;
        file = s->file;
        offset = s->fileOffset;
        target = s->write;
        length = s->readSize;
        next = Next::Read;
      }
    }
  }
  switch (next) {
    case Next::Nothing:
      return;
    case Next::StartNext:
      StartNextRequest(s, urgent);
      return;
    case Next::EndChunk:
      ReadDone(s, kStreamChunkHeaderBytes, true);
      return;
    case Next::Memory:
      ReadDone(s, memoryBytes, memoryDone);
      return;
    case Next::Read:
      break;
  }
  const uint32_t id = FILESYS_read(file, offset, target, length, priority, s);
  if (id != 0) {
    {
      Lock lock(s);
      s->operation = id;
    }
    FILESYS_callbackop(id, ReadCallback);
    return;
  }
  {
    Lock lock(s);
    if (s->current != nullptr) {
      ReportError(s, s->current, STREAM_ERROR_READ, "no file operation record free, offset", uint32_t(offset));
      s->current->failed = true;
    }
  }
  Refill(s, priority);
}

// Routes a whole chunk: the first matching filter's tap, or -1 to discard.
int32_t Route(const STREAMHEADERtag* s, uint32_t id) {
  for (int32_t i = 0; i < s->filterCount; ++i) {
    const FILTERtag& f = s->filters[i];
    if ((id & f.mask) == f.value) return f.tap > 0 ? f.tap : -1;
  }
  return -1;
}

enum class ParseResult { More, Complete, Cancelled };

// Parses the chunks that have arrived. Under the mutex.
ParseResult ParseChunks(STREAMHEADERtag* s, REQUESTSTRUCTtag* r) {
  while (s->write - s->parse >= int64_t{kStreamChunkHeaderBytes}) {
    uint8_t* chunk = s->parse;
    uint32_t id = ChunkId(chunk);
    uint32_t size = ChunkSizeField(chunk);
    // A size with its top byte set is how data marks its end; a size below the header
    // or one the ring can never hold is damage.
    const bool marksEnd = (size & ~kSizeMask) != 0;
    const bool markerId = IsMarkerId(id);
    if (marksEnd || markerId || size < kStreamChunkHeaderBytes || size > LargestChunk(s)) {
      if (markerId && r->state != kRequestCancelled) {
        ReportError(s, r, STREAM_ERROR_CHUNKID, "chunk id of one of the ring's markers", id);
      } else if (!marksEnd && r->state != kRequestCancelled) {
        if (size < kStreamChunkHeaderBytes) ReportError(s, r, STREAM_ERROR_CHUNKSIZE, "chunk size below its header", size);
        else ReportError(s, r, STREAM_ERROR_CHUNKRING, "chunk larger than the ring can hold", size);
      }
      id = r->endId;
      size = kStreamChunkHeaderBytes;
      WriteChunkHeader(chunk, id, size);
    }
    if (s->write - chunk < int64_t{size}) return ParseResult::More;
    const bool end = id == r->endId;
    if (end) {
      const uint32_t misalignment = uint32_t(Misalignment(chunk));
      size = ((size + misalignment + 31) & ~31u) - misalignment;
      StoreLE32(chunk + 4, size);
    }
    if (r->state == kRequestCancelled) return ParseResult::Cancelled;
    const int32_t tap = Route(s, id);
    if (tap < 0) {
      StoreLE32(chunk, kStreamConsumedId);
    } else {
      StoreLE32(chunk + 4, size | uint32_t(tap) << kTapShift);
      TAPSTRUCTtag& t = s->taps[tap - 1];
      if (t.buffered == 0) t.next = chunk;
      t.buffered += int32_t(size);
      const bool below = s->buffered < s->greedyLevel;
      s->buffered += int32_t(size);
      if (below && s->buffered >= s->greedyLevel) s->greedy = 0;
    }
    s->parse += size;
    if (end) return ParseResult::Complete;
  }
  return ParseResult::More;
}

// The read completion: `bytes` arrived at the write position.
void ReadDone(STREAMHEADERtag* s, int32_t bytes, bool exhausted) {
  ParseResult result;
  {
    Lock lock(s);
    REQUESTSTRUCTtag* r = s->current;
    if (r == nullptr) {
      SetState(s, STREAM_IDLE);
      return;
    }
    s->fileOffset += bytes;
    s->write += bytes;
    result = ParseChunks(s, r);
    if (r->state == kRequestCancelled) result = ParseResult::Cancelled;
    if (result == ParseResult::More && !exhausted) {
      // refill below
    } else if (result != ParseResult::Cancelled) {
      r->state = kRequestRead;
    }
    if (result == ParseResult::More && exhausted) result = ParseResult::Complete;
  }
  if (result == ParseResult::More) Refill(s, s->urgentPriority - 1);
  else StartNextRequest(s, s->urgentPriority);
}

void StartNextRequest(STREAMHEADERtag* s, int32_t priority) {
  bool openFile = false;
  bool closeFirst = false;
  HANDLE_def* toClose = nullptr;
  char name[kNameBytes + 1] = {};
  {
    Lock lock(s);
    REQUESTSTRUCTtag* r = s->current;
    if (r == nullptr || r->state != kRequestQueued) {
      r = r != nullptr ? r->newer : s->oldest;
      while (r != nullptr && r->state != kRequestQueued) r = r->newer;
      s->current = r;
    }
    if (r == nullptr) {
      SetState(s, STREAM_IDLE);
      return;
    }
    r->state = kRequestReading;
    r->start = s->parse;
    s->write = s->parse;
    if (r->kind == kRequestFile) {
      s->fileOffset = r->startOrLength;
      if (std::strcmp(r->name, s->fileName) != 0 || s->file == nullptr) {
        std::memcpy(s->fileName, r->name, sizeof r->name);
        s->fileName[kNameBytes] = 0;
        std::memcpy(name, s->fileName, sizeof name);
        toClose = s->file;
        closeFirst = toClose != nullptr;
        s->file = nullptr;
        openFile = true;
      }
    }
  }
  if (!openFile) {
    Refill(s, priority);
    return;
  }
  if (closeFirst) {
    const uint32_t close = FILESYS_close(toClose, s->urgentPriority, s);
    if (close != 0) FILESYS_callbackop(close, CloseCallback);
  }
  const uint32_t open = FILESYS_open(name, FILESYS_MODE_READ, closeFirst ? s->urgentPriority.load() : priority, s);
  if (open == 0) {
    OpenCallback(0, FILESYS_STATUS_FAILED, s);
    return;
  }
  {
    Lock lock(s);
    s->operation = open;
  }
  FILESYS_callbackop(open, OpenCallback);
}

uint32_t Queue(STREAMHEADERtag* s, int32_t kind, const char* name, const void* memory, int32_t value, uint32_t endId) {
  bool start = false;
  int32_t priority = 0;
  uint32_t id;
  {
    Lock lock(s);
    REQUESTSTRUCTtag* r = s->freeList;
    if (r == nullptr) return 0;
    s->freeList = r->newer;
    const uint32_t slot = r->id & 0xFF;
    s->idCounter += 256;
    if (s->idCounter == 0) s->idCounter = 256;
    *r = REQUESTSTRUCTtag{};
    r->id = s->idCounter | slot;
    r->state = kRequestQueued;
    r->kind = kind;
    if (name != nullptr) std::strncpy(r->name, name, kNameBytes - 1);
    r->memory = static_cast<const uint8_t*>(memory);
    r->startOrLength = value;
    r->endId = endId;
    r->older = s->newest;
    if (s->newest != nullptr) s->newest->newer = r;
    else s->oldest = r;
    s->newest = r;
    id = r->id;
    if (s->state == STREAM_IDLE) {
      s->state = STREAM_READING;
      start = true;
      priority = kind == kRequestMemory ? 0 : (s->greedy != 0 ? s->urgentPriority.load() : s->normalPriority.load());
    }
  }
  if (start) StartNextRequest(s, priority);
  return id;
}

// Length of a memory request up to and including its end chunk; a size below 8 or
// with its top byte set ends the measure there (that chunk becomes the end chunk).
int32_t MeasureMemory(const uint8_t* memory, uint32_t endId) {
  int64_t length = 0;
  for (;;) {
    const uint32_t id = LoadLE32(memory + length);
    const uint32_t size = LoadLE32(memory + length + 4);
    if (size < kStreamChunkHeaderBytes || (size & ~kSizeMask) != 0) return int32_t(length + kStreamChunkHeaderBytes);
    length += size;
    if (id == endId || length > INT32_MAX - int64_t{kSizeMask}) return int32_t(length);
  }
}

// Discards, in place, every chunk waiting for tap t in [from, to). Under the mutex.
void DiscardTapChunks(STREAMHEADERtag* s, TAPSTRUCTtag& t, uint8_t* from, uint8_t* to) {
  bool nextInside = false;
  for (uint8_t* p = from; p != to && p != s->parse;) {
    if (ChunkId(p) == kStreamWrapId) {
      p = s->currentStart;
      continue;
    }
    if (ChunkId(p) != kStreamConsumedId && ChunkTap(p) == uint32_t(t.number)) {
      if (p == t.next) nextInside = true;
      const int32_t size = int32_t(ChunkSize(p));
      StoreLE32(p, kStreamConsumedId);
      StoreLE32(p + 4, uint32_t(size));
      t.buffered -= size;
      s->buffered -= size;
    }
    p += ChunkSize(p);
  }
  if (t.buffered <= 0) {
    t.buffered = 0;
    t.next = nullptr;
  } else if (nextInside) {
    t.next = FindTapChunk(s, to, t.number);
  }
}

// Greedy bookkeeping after the buffered bytes fell: returns the operation to raise to
// the urgent priority, or 0. Under the mutex.
uint32_t AfterBufferedFell(STREAMHEADERtag* s, int32_t before) {
  if (before >= s->greedyLevel && s->buffered < s->greedyLevel) {
    s->greedy = 1;
    if (s->state == STREAM_READING) return s->operation;
  }
  return 0;
}

}  // namespace

namespace {

// The filter table's bytes, padded so that the taps after it are aligned.
int32_t FilterTableBytes(int32_t filters) {
  const int32_t bytes = filters * int32_t(sizeof(FILTERtag));
  constexpr int32_t kAlign = int32_t(alignof(TAPSTRUCTtag));
  return (bytes + kAlign - 1) / kAlign * kAlign;
}

}  // namespace

int32_t STREAM_overhead(int32_t requests, int32_t filters, int32_t taps) {
  return int32_t(sizeof(STREAMHEADERtag)) + kRingAlignment + requests * int32_t(sizeof(REQUESTSTRUCTtag)) +
         FilterTableBytes(filters) + taps * int32_t(sizeof(TAPSTRUCTtag));
}

STREAMHANDLE STREAM_create(int32_t requests, int32_t filters, int32_t taps, void* memory, int32_t size) {
  if (memory == nullptr || reinterpret_cast<uintptr_t>(memory) % alignof(STREAMHEADERtag) != 0 || requests < 2 || requests > 256 || filters < 1 || filters > 16 || taps < 1 || taps > filters)
    return nullptr;
  const int32_t data = size - STREAM_overhead(requests, filters, taps);
  if (data < kStreamMinimumData) return nullptr;
  auto* bytes = static_cast<uint8_t*>(memory);
  auto* s = new (bytes) STREAMHEADERtag{};
  s->requests = new (bytes + sizeof(STREAMHEADERtag)) REQUESTSTRUCTtag[requests]{};
  s->filters = new (reinterpret_cast<uint8_t*>(s->requests + requests)) FILTERtag[filters]{};
  s->taps = new (reinterpret_cast<uint8_t*>(s->filters) + FilterTableBytes(filters)) TAPSTRUCTtag[taps]{};
  uint8_t* tapsEnd = reinterpret_cast<uint8_t*>(s->taps + taps);
  s->requestCount = requests;
  s->filterCount = filters;
  s->tapCount = taps;
  s->dataStart = tapsEnd - Misalignment(tapsEnd) + kRingAlignment;
  uint8_t* end = bytes + size;
  s->end = end - Misalignment(end);
  s->currentStart = s->release = s->parse = s->write = s->dataStart;
  s->readSize = ReadSizeFor(data);
  s->normalPriority = 150;
  s->urgentPriority = 50;
  s->idCounter = 0;
  for (int32_t i = requests - 1; i >= 0; --i) {
    s->requests[i].id = uint32_t(i);
    s->requests[i].newer = s->freeList;
    s->freeList = &s->requests[i];
  }
  for (int32_t i = 0; i < filters; ++i) s->filters[i] = FILTERtag{0, 0, 1};
  for (int32_t i = 0; i < taps; ++i) s->taps[i] = TAPSTRUCTtag{s, i + 1, 0, nullptr};
  MUTEX_create(&s->mutex);
  SIGNAL_create(&s->settled);
  s->magic = kStreamMagic;
  return &s->taps[0];
}

STREAMHANDLE STREAM_taphandle(STREAMHANDLE handle, int32_t tap) {
  STREAMHEADERtag* s = StreamOf(handle);
  if (s == nullptr || tap < 1 || tap > s->tapCount) return nullptr;
  return &s->taps[tap - 1];
}

int32_t STREAM_setfilter(STREAMHANDLE handle, int32_t n, uint32_t mask, uint32_t value, int32_t tap) {
  STREAMHEADERtag* s = StreamOf(handle);
  if (s == nullptr) return 0;
  Lock lock(s);
  if (s->state != STREAM_IDLE || n < 1 || n > s->filterCount) return 0;
  if (n == s->filterCount && (mask != 0 || value != 0)) return 0;
  if (!((tap >= 1 && tap <= s->tapCount) || tap == STREAM_DISCARD || tap == STREAM_DISCARD2)) return 0;
  s->filters[n - 1] = FILTERtag{mask, value, tap};
  return 1;
}

void STREAM_setpriority(STREAMHANDLE handle, int32_t normal, int32_t urgent) {
  STREAMHEADERtag* s = StreamOf(handle);
  if (s == nullptr) return;
  Lock lock(s);
  s->normalPriority = normal;
  s->urgentPriority = urgent;
}

void STREAM_setgreedystate(STREAMHANDLE handle, int32_t on) {
  STREAMHEADERtag* s = StreamOf(handle);
  if (s == nullptr) return;
  uint32_t raise = 0;
  int32_t urgent;
  {
    Lock lock(s);
    const bool turnsOn = on != 0 && s->greedy == 0;
    s->greedy = on != 0 ? 1 : 0;
    if (turnsOn && s->state == STREAM_READING) raise = s->operation;
    urgent = s->urgentPriority;
  }
  if (raise != 0) FILESYS_priorityop(raise, urgent);
}

void STREAM_setgreedylevel(STREAMHANDLE handle, int32_t level) {
  STREAMHEADERtag* s = StreamOf(handle);
  if (s == nullptr) return;
  bool change;
  bool below;
  {
    Lock lock(s);
    const bool wasBelow = s->buffered < s->greedyLevel;
    s->greedyLevel = level;
    below = s->buffered < level;
    change = below != wasBelow;
  }
  if (change) STREAM_setgreedystate(handle, below ? 1 : 0);
}

uint32_t STREAM_queuefile(STREAMHANDLE handle, const char* name, int32_t offset, uint32_t endId) {
  STREAMHEADERtag* s = StreamOf(handle);
  if (s == nullptr || name == nullptr || std::strlen(name) >= size_t(kNameBytes) || offset < 0) return 0;
  if (RefusesEndId(name, endId)) return 0;
  return Queue(s, kRequestFile, name, nullptr, offset, endId);
}

uint32_t STREAM_queuemem(STREAMHANDLE handle, const void* memory, int32_t length, uint32_t endId) {
  STREAMHEADERtag* s = StreamOf(handle);
  if (s == nullptr || memory == nullptr || length < 0) return 0;
  if (RefusesEndId("(memory)", endId)) return 0;
  if (length == 0) length = MeasureMemory(static_cast<const uint8_t*>(memory), endId);
  return Queue(s, kRequestMemory, nullptr, memory, length, endId);
}

void* STREAM_get(STREAMHANDLE handle) {
  STREAMHEADERtag* s = StreamOf(handle);
  if (s == nullptr) return nullptr;
  Lock lock(s);
  uint8_t* chunk = handle->next;
  if (handle->buffered == 0 || chunk == nullptr) return nullptr;
  const uint32_t size = ChunkSize(chunk);
  StoreLE32(chunk + 4, size);
  handle->buffered -= int32_t(size);
  handle->next = handle->buffered > 0 ? FindTapChunk(s, NextChunk(s, chunk), handle->number) : nullptr;
  return chunk;
}

void STREAM_release(STREAMHANDLE handle, void* chunkMemory) {
  STREAMHEADERtag* s = StreamOf(handle);
  if (s == nullptr) return;
  auto* chunk = static_cast<uint8_t*>(chunkMemory);
  uint32_t raise = 0;
  bool refill = false;
  int32_t priority = 0;
  int32_t urgent = 0;
  {
    Lock lock(s);
    if (chunk < s->dataStart || chunk + kStreamChunkHeaderBytes > s->end || ChunkId(chunk) == kStreamConsumedId ||
        ChunkId(chunk) == kStreamWrapId)
      return;
    urgent = s->urgentPriority;
    const int32_t before = s->buffered;
    StoreLE32(chunk, kStreamConsumedId);
    s->buffered -= int32_t(ChunkSize(chunk));
    raise = AfterBufferedFell(s, before);
    if (s->state == STREAM_WAITING) {
      s->state = STREAM_READING;
      refill = true;
      priority = s->greedy != 0 ? s->urgentPriority.load() : s->normalPriority.load();
    }
  }
  if (raise != 0) FILESYS_priorityop(raise, urgent);
  if (refill) Refill(s, priority);
}

namespace {

enum class WaitingStream { Restart, StayWaiting };

// Cancels one request. When the cancelled one is current and the stream waits for
// space (no read or open is in flight to notice the cancel), `waiting` says what
// follows: Restart turns the stream to reading and returns true, and the caller must
// start its next request; StayWaiting leaves it waiting for the caller to settle.
bool Cancel(STREAMHEADERtag* s, uint32_t id, WaitingStream waiting) {
  Lock lock(s);
  REQUESTSTRUCTtag* r = FindRequest(s, id);
  if (r == nullptr || r->state == kRequestCancelled) return false;
  if (r->state == kRequestQueued) {
    Unlink(s, r);
    FreeRequest(s, r);
    return false;
  }
  r->state = kRequestCancelled;
  uint8_t* from = r != s->oldest && HeldAfterRelease(s, r->start) ? r->start : s->release;
  uint8_t* to = s->parse;
  for (const REQUESTSTRUCTtag* n = r->newer; n != nullptr; n = n->newer)
    if (n->state != kRequestQueued) {
      to = n->start;
      break;
    }
  const int32_t before = s->buffered;
  for (int32_t i = 0; i < s->tapCount; ++i)
    if (s->taps[i].buffered > 0) DiscardTapChunks(s, s->taps[i], from, to);
  AfterBufferedFell(s, before);
  if (r == s->current && s->state == STREAM_WAITING && waiting == WaitingStream::Restart) {
    s->state = STREAM_READING;
    return true;
  }
  return false;
}

}  // namespace

void STREAM_cancelrequest(STREAMHANDLE handle, uint32_t id) {
  STREAMHEADERtag* s = StreamOf(handle);
  if (s != nullptr && Cancel(s, id, WaitingStream::Restart)) StartNextRequest(s, s->urgentPriority);
}

void STREAM_kill(STREAMHANDLE handle) {
  STREAMHEADERtag* s = StreamOf(handle);
  if (s == nullptr) return;
  for (;;) {
    uint32_t id;
    {
      Lock lock(s);
      REQUESTSTRUCTtag* newest = s->newest;
      if (newest == nullptr || (newest->state != kRequestQueued && newest->state != kRequestReading)) break;
      id = newest->id;
    }
    // A stream waiting for space stays waiting: nothing is in flight, and below it
    // starts again empty.
    Cancel(s, id, WaitingStream::StayWaiting);
  }
  Lock lock(s);
  while (s->oldest != nullptr && s->oldest != s->current) {
    REQUESTSTRUCTtag* r = s->oldest;
    Unlink(s, r);
    FreeRequest(s, r);
  }
  if (s->current != nullptr) s->current->state = kRequestCancelled;
  for (int32_t i = 0; i < s->tapCount; ++i) {
    s->taps[i].buffered = 0;
    s->taps[i].next = nullptr;
  }
  s->buffered = 0;
  for (uint8_t* p = s->release; p != s->parse;) {
    if (ChunkId(p) == kStreamWrapId) {
      p = s->currentStart;
      continue;
    }
    StoreLE32(p, kStreamConsumedId);
    StoreLE32(p + 4, ChunkSize(p));
    p += ChunkSize(p);
  }
  if (s->state == STREAM_WAITING) {
    // Nothing is in flight and nothing is held: the ring starts again empty.
    SetState(s, STREAM_IDLE);
    if (s->current != nullptr) {
      REQUESTSTRUCTtag* r = s->current;
      Unlink(s, r);
      FreeRequest(s, r);
    }
    s->currentStart = s->release = s->parse = s->write = s->dataStart;
  }
}

void STREAM_destroy(STREAMHANDLE handle) {
  STREAMHEADERtag* s = StreamOf(handle);
  if (s == nullptr) return;
  STREAM_kill(handle);
  // A read or open still in flight lands in the ring and calls back into the stream:
  // it is cancelled, and its completion (on the file system's thread, which needs only
  // the stream's mutex) is waited for. The completion sets `settled` as the stream
  // stops reading, so the wait cannot miss it. The main thread keeps the synchronous
  // tasks (the drive's error screens) running meanwhile, as every file wait does.
  const bool mainThread = THREAD_iscurrent(nullptr);
  for (;;) {
    uint32_t inFlight;
    {
      Lock lock(s);
      if (s->state != STREAM_READING) break;
      s->destroyWaits = true;
      inFlight = s->operation;
    }
    if (inFlight != 0) FILESYS_cancelop(inFlight);
    if (mainThread) {
      SYNCTASK_run(0);
      SIGNAL_waitticks(&s->settled, OSMillisecondsToTicks(kDestroyTaskMilliseconds));
    } else {
      SIGNAL_wait(&s->settled);
    }
  }
  HANDLE_def* file;
  {
    Lock lock(s);
    s->magic = 0;
    s->destroyWaits = false;
    file = s->file;
    s->file = nullptr;
  }
  MUTEX_destroy(&s->mutex);
  if (file != nullptr) FILESYS_closesync(file, kClosePriority);
}

int32_t STREAM_gettable(STREAMHANDLE handle) {
  STREAMHEADERtag* s = StreamOf(handle);
  if (s == nullptr) return 0;
  Lock lock(s);
  return handle->buffered;
}

int32_t STREAM_state(STREAMHANDLE handle) {
  STREAMHEADERtag* s = StreamOf(handle);
  if (s == nullptr) return 0;
  Lock lock(s);
  return s->state;
}

int32_t STREAM_isendofstream(STREAMHANDLE handle) {
  STREAMHEADERtag* s = StreamOf(handle);
  if (s == nullptr) return 0;
  Lock lock(s);
  return s->state == STREAM_IDLE && handle->buffered == 0 ? 1 : 0;
}

int32_t STREAM_buffersize(STREAMHANDLE handle) {
  STREAMHEADERtag* s = StreamOf(handle);
  return s != nullptr ? int32_t(s->end - s->dataStart) : 0;
}

int32_t STREAM_readsize(STREAMHANDLE handle) {
  STREAMHEADERtag* s = StreamOf(handle);
  return s != nullptr ? s->readSize : 0;
}

int32_t STREAM_geterror(STREAMHANDLE handle) {
  STREAMHEADERtag* s = StreamOf(handle);
  if (s == nullptr) return 0;
  Lock lock(s);
  return s->error;
}
