#pragma once
// The two packed resource archive slots (`g_RezFile`) and the functions below the
// StreamManager facade. A slot holds one open archive: its file, its directory and
// CRC index (core/RezDirectory.h), one read at a time (`AsyncState`) and a queue of
// 32 asynchronous load requests into caller buffers.
//
// Threads: the facade, opening, closing and synchronous loads run on the main
// thread; read completions, decoding, the completion path of a request and the
// clients' callbacks run on the file system's disc-reading thread (or, for a read
// cancelled while still queued, on the thread that cancels). Each slot's state is
// guarded by its own lock (`RezFileHandler::lock`); clients' callbacks are called
// with no lock held, in the order the loads finished.
//
// Blocking steps wait by running the synchronous tasks (UpdateVESK), the sound
// housekeeping hook (SoundSync with 0) and sleeping a millisecond, until the slot's
// file operation has finished.

#include <cstdint>

#include "core/RezDecoders.h"
#include "core/RezDirectory.h"
#include "platform/os/OSMutex.h"

struct HANDLE_def;

inline constexpr int kRezFileSlots = 2;
inline constexpr int kRezRequests = 32;
inline constexpr uint32_t kRezPieceSize = 0x10000;      // 64 KiB: largest input buffer / read piece
inline constexpr uint32_t kRezSmallestPiece = 1024;     // input buffers halve down to this
inline constexpr int32_t kRezFilePriority = 100;
inline constexpr int32_t kRezQueueFailed = 66;          // ResourceLoadASyncInBuffer refused the load

// A finished asynchronous load: (buffer, unpacked size, true), or (null, 0, false)
// after a read failure, corrupt data or a cancellation, or (buffer, 0, false) at
// once when the load could not be queued.
using RezLoadCallback = void (*)(void* buffer, uint32_t length, bool ok);
// Called after each piece of a read with the piece's bytes, or (null, 0) when the
// read failed or was cancelled.
using RezChunkFunction = void (*)(uint8_t* data, uint32_t length, void* context);

enum RezAsyncStateValue : int32_t {
  kRezIdle = 0,
  kRezOpening = 1,
  kRezReading = 2,
  kRezClosing = 3,
  kRezCancelling = 4,
  kRezError = 5,
};
enum RezAsyncError : int32_t { kRezNoError = 0, kRezOpenFailed = 2, kRezOtherFailure = 3 };

// The slot's one file operation at a time. Every field is guarded by the slot lock.
struct AsyncState {
  HANDLE_def* handle = nullptr;
  uint32_t operation = 0;  // the file operation in flight, 0 when none
  RezChunkFunction chunkFunction = nullptr;
  void* context = nullptr;
  uint8_t* destination = nullptr;
  uint32_t length = 0;  // of the current read
  uint32_t read = 0;    // bytes of it read so far
  uint32_t chunkSize = 0;
  uint32_t offset = 0;       // file offset of the next piece
  uint32_t pieceLength = 0;  // bytes asked for by the piece in flight
  uint32_t readSerial = 0;   // counts reads started, so a chunk function's new read is seen
  int32_t state = kRezIdle;
  int32_t error = kRezNoError;
  int64_t fileSize = 0;

  // Starts a read of `length` bytes at `offset` into destination, in pieces of at
  // most chunkSize, calling chunkFunction(piece, n, context) after each. Waits for
  // the slot's previous operation first (from the main thread). Returns 1 while
  // reading, else the error code: 0 when the read has finished already, 3 without an
  // open file or when the read could not be posted.
  static int32_t Read(int slot, void* destination, uint32_t length, uint32_t offset,
                      RezChunkFunction chunkFunction, void* context, uint32_t chunkSize);
  // Completion of a piece (file system callback; user data: the slot).
  static void ASyncRead(uint32_t id, int32_t status, void* user);
};

// One asynchronous load into a caller's buffer.
struct RezRequest {
  uint32_t index = 0;
  uint8_t* buffer = nullptr;
  uint32_t unpackedSize = 0;
  uint32_t dataOffset = 0;
  RezDecodeFunction decoder = nullptr;  // null for a stored resource
  RezLoadCallback callback = nullptr;
  int slot = 0;
  uint32_t storedSize = 0;
  bool inUse = false;
  uint8_t* input = nullptr;  // compressed resources: the input buffer
  uint32_t inputSize = 0;
  uint32_t consumed = 0;  // stored bytes fed to the decoder so far
  RezDecodeState decode;  // this load's own decoder state
};

// A client callback waiting to be called outside the slot lock.
struct RezFinishedLoad {
  RezLoadCallback callback;
  void* buffer;
  uint32_t length;
  bool ok;
};

struct RezFileHandler {
  OSMutex lock{};  // guards everything below; never cleared (a zeroed OS mutex is free)
  uint32_t lockDepth = 0;  // how many times the holder has taken the lock
  AsyncState async;
  RezRequest requests[kRezRequests];
  RezDecodeFunction decoders[4] = {};  // by storage method: 1 DLZSS, 2 DRLE, 3 none
  RezRequest* active = nullptr;        // the request being read, at most one
  RezDirectory directory;
  bool valid = false;
  char path[256] = {};  // for messages
  // Callbacks of finished loads, called in order once the lock is released.
  RezFinishedLoad finished[2 * kRezRequests] = {};
  uint32_t finishedHead = 0;
  uint32_t finishedCount = 0;
};

extern RezFileHandler g_RezFile[kRezFileSlots];

// Opens the archive at path (its header at `base` in the file) into the slot and
// reads its directory: 1 on success; 0 after printing what failed. Waits.
int32_t ResourceInit(int slot, const char* path, uint32_t base);
// Aborts the running read, drops queued requests (without callbacks), posts the
// file's close (not waited for) and releases every loaded block, the directory and
// the index.
void ResourceDestroy(int slot);
bool ResourceFindCRC(int slot, uint32_t crc, RezCRC_t* pair);
// A synchronous load with a reference count: the 16-byte-headed block (word 0 the
// data's console address, word 1 the unpacked size, big-endian) or null. *loaded
// turns true when data was read. `destination` is not used (null).
uint8_t* ResourceLoadHandle(int slot, uint32_t index, void* destination, bool* loaded);
// Gives up one reference of a synchronous load; the block is released at 0. A count
// that reached 255 stays there: the block is then kept until the archive closes.
void ResourceDeref(int slot, uint32_t index);
// 0 when queued, kRezQueueFailed when the resource is absent, has no data, has no
// decoder or all requests are in use.
int32_t ResourceLoadASyncInBuffer(int slot, uint32_t index, void* buffer, RezLoadCallback callback);
// Aborts a running or queued load of the index; its callback gets (null, 0, false).
void ResourceAbortLoad(int slot, uint32_t index);
// 0 and the name when the index has one that fits in length bytes with its end;
// otherwise 1 (a name too long is cut short and terminated).
int32_t ResourceGetName(int slot, uint32_t index, char* buffer, uint32_t length);

// One pass of a blocking wait: synchronous tasks, sound housekeeping, a short sleep.
void RezWaitPass();
