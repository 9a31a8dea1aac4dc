#pragma once
// A loaded relocatable archive: one buffer whose table of entries gives, for each
// numeric id, the offset and size of a sub-block inside the same buffer. The world's
// compartments and the static meshes keep their model modules' relocation data in
// such archives and release the whole buffer at once when they unload.
//
// Buffer layout (big-endian): int32 entry count at byte 16; from byte 24, entries of
// 12 bytes {int32 id, uint32 position, int32 size} sorted by id in ascending signed
// order. Bytes 0-15 and 20-23 are not read.
//
// The buffer is outside input. The owner gives its size; Dearchive checks the count,
// the entry table and every entry's position and size against it (and the id order),
// and refuses a bad buffer with a message naming the file. Positions stay 32-bit
// offsets from the buffer start in the buffer itself: the address of a sub-block is
// computed on each lookup, so the buffer holds no host addresses.
//
// Not thread-safe: one owner uses it (the main thread, or the background worker
// during a level's fix-up phases).

#include <cstdint>

#include "core/ClassAllocation.h"

// The query record of CRtcFile::GetRelocationTable.
struct RelocationTable {
  int32_t id = 0;        // the wanted id (input)
  void* data = nullptr;  // the sub-block inside the archive buffer (output)
  int32_t size = 0;      // its size in bytes (output)
};

class CRtcFile {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  using ReleaseFunction = void (*)(void* buffer);

  static constexpr uint32_t kCountOffset = 16;
  static constexpr uint32_t kEntriesOffset = 24;
  static constexpr uint32_t kEntrySize = 12;

  CRtcFile() = default;
  CRtcFile(const CRtcFile&) = delete;
  CRtcFile& operator=(const CRtcFile&) = delete;
  ~CRtcFile();

  // Attaches a buffer of `size` bytes and the function that releases it; ignored while
  // a buffer is attached (the first buffer and its release function stay). Without a
  // release function the owner keeps the buffer and frees it after detaching it.
  // `fileName` names the archive in messages (copied; may be null).
  void SetArchiveBuffer(void* buffer, uint32_t size, ReleaseFunction release,
                        const char* fileName = nullptr);

  // Checks the attached buffer once (later calls change nothing and give the first
  // result). False, with a message naming the file, when the buffer is too short for
  // its count, an entry's sub-block lies outside the buffer, a size is negative or the
  // ids are out of order; a refused buffer answers no lookups.
  bool Dearchive();

  // True when an entry with the table's id exists: fills the sub-block's address and
  // its size. Otherwise false with data and size cleared (also with no buffer, or a
  // buffer Dearchive refused). Before Dearchive the entry found is checked on its own.
  bool GetRelocationTable(RelocationTable& table) const;

  // Releases the buffer through the release function, when there is one, and detaches
  // it; the object can then take a new buffer.
  void DeallocateArchiveBuffer();

  const void* GetArchiveBuffer() const { return m_archiveBuffer; }
  bool IsDearchived() const { return m_archiveBuffer != nullptr && !m_notDearchived; }

 private:
  bool CheckEntries() const;
  bool EntryTableFits(uint32_t& count) const;

  uint8_t* m_archiveBuffer = nullptr;
  bool m_notDearchived = false;
  ReleaseFunction m_release = nullptr;
  uint32_t m_bufferSize = 0;
  bool m_refused = false;  // Dearchive found the buffer bad
  char m_fileName[64] = {};
};
