#pragma once
// Where a level resource stream's bytes come from. The parser keeps at most one read
// in flight and polls it from the thread that calls ReadStream (the main thread); a
// source may fill the destination on another thread (the file system's disc-reading
// thread does) but must not touch it once the read has been collected or abandoned.
//
// Operation ids and status words follow the file system's: a posted read has a
// nonzero id; its status is 0 while pending, 1 when done, -1 cancelled, -2 failed,
// -3 for an id the source does not know.

#include <cstdint>

#include "core/ClassAllocation.h"
#include "core/MemoryLibrary.h"

struct HANDLE_def;

namespace Vantor::ResourceManager {

class StreamSource {
  CORE_CLASS_ALLOCATION(MEMFLAG_CLASS_ALIGN)

 public:
  virtual ~StreamSource() = default;
  // Posts a read of up to `length` bytes at stream offset `offset` into
  // `destination`. Returns the operation id, or 0 when no read could be posted.
  virtual uint32_t PostRead(int32_t offset, void* destination, int32_t length) = 0;
  virtual int32_t Status(uint32_t operation) = 0;
  // Collects a finished read: the bytes delivered, fewer than asked at the end of the
  // stream, negative when the read began past the end. Frees the operation.
  virtual int32_t Collect(uint32_t operation) = 0;
  // Stops a read that is no longer wanted: after this call the source no longer
  // writes into its destination and the operation is freed.
  virtual void Abandon(uint32_t operation) = 0;
  // The file's name, for messages.
  virtual const char* GetName() const = 0;
  // The stream's size in bytes; -1 while it is not known.
  virtual int64_t GetSize() = 0;
};

// A stream held in memory by the caller. Each read is done when it is posted.
class MemoryStreamSource : public StreamSource {
 public:
  MemoryStreamSource(const void* bytes, int32_t size, const char* name);

  uint32_t PostRead(int32_t offset, void* destination, int32_t length) override;
  int32_t Status(uint32_t operation) override;
  int32_t Collect(uint32_t operation) override;
  void Abandon(uint32_t operation) override;
  const char* GetName() const override { return m_name; }
  int64_t GetSize() override { return m_size; }

  int32_t GetReadCount() const { return m_readCount; }

 protected:
  const uint8_t* m_bytes;
  int32_t m_size;
  const char* m_name;
  uint32_t m_operation = 0;  // the read posted last, until collected
  int32_t m_result = 0;      // its bytes delivered (negative: began past the end)
  uint32_t m_sequence = 0;
  int32_t m_readCount = 0;
};

// An open file of the file system. Reads run at priority 100 on the disc-reading
// thread. The file system clips a read past the end of the file to nothing; so that a
// skip past the end shows as one, the file's size is asked for with the same priority
// just before the first read (it is served first and needs no disc access) and a read
// that begins past it is collected as a negative count.
class FileStreamSource : public StreamSource {
 public:
  static constexpr int32_t kReadPriority = 100;

  FileStreamSource(HANDLE_def* file, const char* name);
  ~FileStreamSource() override;

  uint32_t PostRead(int32_t offset, void* destination, int32_t length) override;
  int32_t Status(uint32_t operation) override;
  int32_t Collect(uint32_t operation) override;
  void Abandon(uint32_t operation) override;
  const char* GetName() const override { return m_name; }
  // Known once the size query (posted with the first read, and served before it) has
  // been collected; -1 before, or when the query failed.
  int64_t GetSize() override;

 private:
  // The file's size once the size query has been collected; -1 while unknown.
  int32_t FileSize();

  HANDLE_def* m_file;
  uint32_t m_sizeOperation = 0;
  int32_t m_size = -1;
  bool m_sizeQueryFailed = false;
  int32_t m_lastOffset = 0;  // offset of the read posted last
  char m_name[256] = {};  // a copy: the caller's text need not outlive the stream
};

}  // namespace Vantor::ResourceManager
