#pragma once
// One level resource stream being parsed: its buffer, its read in flight and the step
// of the parse that runs next.
//
// The buffer is 32,768 bytes with a 128-byte lead-in before it. Unread bytes left at
// the end of the buffer when a record does not fit are carried into the lead-in
// (DeviceWrap) and the rest of the buffer is refilled behind them, so a record of up
// to 32,768 bytes is always contiguous. Reads land on 128-byte boundaries.
//
// Pacing: every ReadStream call first looks at the read in flight. While it is
// pending nothing happens; when it has finished its bytes are taken in and the
// pending step runs. A step consumes at most one record and ends by asking for the
// bytes of the next one (which may start a read); a step whose bytes are already
// buffered still waits for the next call. So each call parses at most one record.
//
// A stream ends complete (every resource parsed) or failed (a read failed, the file
// ended early, a count or size in it is impossible, or memory ran out). A failed
// stream is never complete; GetError names the file and what is wrong.
//
// Main thread only, except the bytes a posted read writes, which belong to the
// source's thread until the read is collected.

#include <cstdint>

#include "core/ClassAllocation.h"
#include "core/MemoryLibrary.h"
#include "core/ResourceManager.h"

namespace Vantor::ResourceManager {

class StreamInstance {
  CORE_CLASS_ALLOCATION(MEMFLAG_CLASS_ALIGN)

 public:
  static constexpr int32_t kLeadIn = 128;
  static constexpr int32_t kBlockSize = kStreamBufferSize + kLeadIn;  // 32,896
  static constexpr const char* kBufferLabel = "VN::ResourceManager";

  enum State : uint8_t {
    kStateCreated = 0,       // header requested
    kStateTypeEntries = 1,   // reading type entries
    kStateResource = 2,      // at a resource header
    kStateFields = 3,        // reading a resource's fields
    kStateComplete = 4,
  };

  // The sentinel: no file, no buffer, failed from the start.
  constexpr StreamInstance() = default;

  // A stream over the source, with its buffer; null when memory ran out. The source
  // is deleted with the stream when `ownsSource` is set.
  static StreamInstance* Create(StreamSource* source, bool ownsSource);
  // A stream that failed before it started (the file could not be opened); null when
  // memory ran out.
  static StreamInstance* CreateFailed(const char* message);
  static void Destroy(StreamInstance* stream);

  // Requests the first 32,768 bytes; the header is parsed at the first ReadStream
  // after they have arrived.
  void Start();
  // One ReadStream call.
  void Advance();

  bool IsComplete() const { return m_state == kStateComplete; }
  bool IsFailed() const { return m_failed; }
  const char* GetError() const { return m_error; }
  int GetBytesRemaining() const;
  State GetState() const { return m_state; }
  bool IsSentinel() const;

 private:
  // The parse steps. A pending step runs at the next ReadStream call; the others are
  // called directly by the step before them ("at once").
  enum class Step : uint8_t {
    None,
    ProcessStreamHeader,
    GetStreamHeaderEntry,
    ProcessStreamHeaderEntry,
    GetResourceHeader,
    ProcessResourceHeader,
    GetResourceFieldHeader,
    ProcessResourceFieldHeader,
    ProcessResourceField,
    ProcessAssetData,
    ProcessRemainingAssetData,
    ProcessEndStream,
  };

  // The resource header's five words.
  enum { kResourceId, kResourceType, kResourceSize, kResourceReserved, kResourceFields };

  void RunPendingStep();
  void TakeInRead(int32_t delivered);

  // Steps.
  void ProcessStreamHeader();
  void GetStreamHeaderEntry();
  void ProcessStreamHeaderEntry();
  void GetResourceHeader();
  void ProcessResourceHeader();
  void SkipResource();
  void GetResourceFieldHeader();
  void ProcessResourceFieldHeader();
  void ProcessResourceField();
  void ProcessAssetData();
  void GetRemainingAssetData(bool goOn);
  void ProcessRemainingAssetData();
  void ProcessEndAssetData(bool goOn);
  void ProcessEndStream();

  void ChooseHandler(uint32_t type);
  int ResourceArgument() const { return static_cast<int>(m_resourceHeader[kResourceId]); }

  // Buffer operations.
  int32_t GetAvailable() const { return static_cast<int32_t>(m_fillEnd - m_cursor); }
  void DeviceWrap();
  void DeviceRead();
  void Peek(int32_t bytes, const char* what);
  void Read(int32_t bytes, const char* what, int32_t* count = nullptr);
  void Copy(uint8_t* destination, int32_t bytes, int32_t* count);
  void Skip(int64_t bytes, const char* what);
  // True when the bytes the pending step asked for have all arrived; otherwise the
  // stream fails (the file ended inside a record).
  bool HaveRecord();

  void Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Report(const char* format, ...) __attribute__((format(printf, 2, 3)));
  const char* Name() const;

  StreamSource* m_source = nullptr;
  bool m_ownsSource = false;
  uint32_t m_readOperation = 0;    // the read in flight; 0 when none
  int64_t m_deviceOffset = 0;      // stream offset of the next device read
  int32_t m_lastReadSize = 0;      // bytes asked by the last read
  int32_t m_lastReadBytes = 0;     // bytes delivered by the last completed read
  int64_t m_totalSize = 0;         // the header's total size (bytes remaining = it - offset)
  uint8_t* m_cursor = nullptr;     // read cursor
  uint8_t* m_fillEnd = nullptr;    // end of valid bytes (of requested ones while reading)
  uint8_t* m_record = nullptr;     // the current record
  uint8_t* m_bufferStart = nullptr;
  uint8_t* m_bufferEnd = nullptr;
  uint8_t* m_readStart = nullptr;  // where the read in flight writes
  uint8_t* m_allocCursor = nullptr;  // where the next bulk chunk goes (allocating handler)
  void* m_block = nullptr;         // the buffer's memory block
  int64_t m_cursorOffset = 0;      // stream offset of the read cursor
  int32_t m_wanted = 0;            // bytes at m_record the pending step needs
  const char* m_wantedWhat = "";   // what they are, for messages
  bool m_atEnd = false;            // a read has come back short: the file ends at m_deviceOffset
  bool m_headerKnown = false;
  uint32_t m_streamHeader[6] = {};
  uint32_t m_resourceHeader[5] = {};
  bool m_failed = true;            // the sentinel has failed; Create clears it
  State m_state = kStateCreated;
  int64_t m_totalResources = 0;    // sum of the type entries' counts
  int64_t m_nextResource = 0;      // index of the current resource, from 1
  int32_t m_nextTypeEntry = 0;
  int32_t m_nextField = 0;
  uint32_t m_fieldId = 0;          // id of the current field, for messages
  bool m_allocating = false;       // DoesAllocate of the current bulk field's handler
  int32_t m_chunkSize = 0;
  ProcessParams m_params;          // the current bulk field; .remaining = bytes still unread
  Step m_pendingStep = Step::None;
  Handler* m_handler = nullptr;
  const Id* m_id = nullptr;        // the registry entry's id, or g_InternalId
  char m_error[256] = {};
};

// Returned by ProcessStream when not even a failed stream could be made.
extern constinit StreamInstance g_SentinelInstance;

}  // namespace Vantor::ResourceManager
