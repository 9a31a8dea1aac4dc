#pragma once
// The directory of a packed resource archive ("BRGR"), as read from the file and as
// kept in memory by an archive slot.
//
// File (little-endian; offsets from the archive base):
//   header, 24 bytes: "BRGR", group count, directory size in bytes, 12 bytes unused;
//   directory, directory-size bytes after the header: groups back to back (an 8-byte
//   group header {first resource index, entry count} and that many 16-byte entries
//   {data offset, unpacked size, attributes, stored size}), then the names, texts
//   ended by a zero byte.
//   Attributes: bits 0-18 the name's offset from the start of the directory (0: no
//   name), bits 19-20 the storage method (0 stored, 1 LZSS, 2 RLE, 3 no decoder).
//
// In memory every entry gains the console address of its synchronously loaded
// block, so the directory takes its size + 4 bytes per entry, and each entry keeps
// its reference count in bits 24-31 of its attributes. Names follow the entries,
// moved by 4 bytes per entry.
//
// Everything here is checked against the file when the directory is built, so the
// lookups below trust it.

#include <cstdint>

#include "core/BigEndian.h"
#include "platform/arena/ConsoleAddress.h"

inline constexpr uint32_t kRezMagic = 0x52475242;  // "BRGR" read little-endian
inline constexpr uint32_t kRezHeaderSize = 24;
inline constexpr uint32_t kRezGroupHeaderSize = 8;
inline constexpr uint32_t kRezFileEntrySize = 16;
inline constexpr uint32_t kRezNameOffsetMask = 0x7FFFF;  // bits 0-18
inline constexpr uint32_t kRezMethodShift = 19;
inline constexpr uint32_t kRezRefCountShift = 24;
inline constexpr uint32_t kRezRefCountMax = 0xFF;

enum RezMethod : uint32_t { kRezStored = 0, kRezLZSS = 1, kRezRLE = 2, kRezNoDecoder = 3 };

struct RezFileHeader_t {
  uint8_t magic[4];
  kestrel::le_u32 groupCount;
  kestrel::le_u32 directorySize;
  uint8_t unused[12];
};
static_assert(sizeof(RezFileHeader_t) == kRezHeaderSize);

// In-memory group header and entry (host order; the slot's own memory).
struct RezGroup {
  uint32_t firstIndex;
  uint32_t count;
};
struct RezEntry {
  uint32_t dataOffset;  // from the start of the file; 0: the resource has no data
  uint32_t unpackedSize;
  uint32_t attributes;  // name offset, method, reference count in bits 24-31
  uint32_t storedSize;
  kestrel::ConsolePtr<uint8_t> block;  // the synchronous load's block, if any
};
static_assert(sizeof(RezGroup) == kRezGroupHeaderSize);
static_assert(sizeof(RezEntry) == kRezFileEntrySize + 4);

struct RezCRC_t {
  uint32_t crc;  // ZQ::CRC32::CalcIString of the name
  uint32_t index;
};

struct RezDirectory {
  uint8_t* memory = nullptr;  // groups with their entries, then the names
  uint32_t memorySize = 0;
  uint32_t namesStart = 0;  // where the names begin in memory
  uint32_t groupCount = 0;
  uint32_t entryCount = 0;
  uint32_t namedCount = 0;
  RezCRC_t* crcIndex = nullptr;  // namedCount pairs, by CRC ascending
};

inline uint32_t RezEntryMethod(const RezEntry& entry) {
  return (entry.attributes >> kRezMethodShift) & 3;
}
inline uint32_t RezEntryRefCount(const RezEntry& entry) {
  return entry.attributes >> kRezRefCountShift;
}

// Checks the 24-byte header of a file of fileSize bytes (from base to its end) and
// gives its group count and directory size. Prints what is wrong, naming the file.
bool RezReadHeader(const char* fileName, const uint8_t* header, uint64_t fileSize,
                   uint32_t* groupCount, uint32_t* directorySize);

// Checks the directory read from the file (directorySize bytes) against the file's
// size and builds the in-memory directory and its CRC index (labelled allocations,
// flags 0x580). `base` is the archive's offset in the file; data offsets become
// base + offset. On failure prints what is wrong, naming the file, allocates
// nothing and returns false.
bool RezBuildDirectory(const char* fileName, const uint8_t* raw, uint32_t directorySize,
                       uint32_t groupCount, uint32_t base, uint64_t fileSize,
                       RezDirectory* directory);

// Releases the directory and the index (not the entries' blocks) and zeroes it.
void RezReleaseDirectory(RezDirectory* directory);

// The entry of a resource index, or null.
RezEntry* RezFindEntry(const RezDirectory& directory, uint32_t index);
// Binary search of the CRC index; false when no name has that CRC.
bool RezFindCRC(const RezDirectory& directory, uint32_t crc, RezCRC_t* pair);
// The entry's name, or null for a nameless entry.
const char* RezEntryName(const RezDirectory& directory, const RezEntry& entry);

// Calls visit(index, entry) for every entry, in directory order.
template <typename Visit>
void RezForEachEntry(const RezDirectory& directory, Visit&& visit) {
  uint8_t* at = directory.memory;
  for (uint32_t g = 0; g < directory.groupCount; ++g) {
    auto* group = reinterpret_cast<RezGroup*>(at);
    auto* entries = reinterpret_cast<RezEntry*>(at + sizeof(RezGroup));
    for (uint32_t i = 0; i < group->count; ++i) visit(group->firstIndex + i, entries[i]);
    at += sizeof(RezGroup) + group->count * sizeof(RezEntry);
  }
}
