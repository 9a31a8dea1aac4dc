/*
 * Turns the raw directory bytes of an archive into a form that can be searched, and refuses bytes
 * that don't add up. RezReadHeader runs first and yields the two sizes RezBuildDirectory needs.
 * That function walks the raw bytes twice to check them, allocates once every check has passed,
 * then copies and indexes. The lookups do no bounds checks of their own and rely on those walks.
 * Nothing here takes a lock; callers guard the directory they share.
 */
#include "core/RezDirectory.h"

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/CRC32.h"
#include "core/Print.h"
#include "core/VOP.h"
#include "platform/host/MessageText.h"

namespace {

constexpr uint32_t kDirectoryFlags = 0x580;
// A synchronous load allocates the unpacked size plus a 16-byte header as one
// signed 32-bit request.
constexpr uint32_t kLargestUnpackedSize = INT32_MAX - 16;

// The three values are passed to snprintf as uint64_t, so each placeholder in `format` must be
// PRIu64; 32-bit arguments widen at the call. Values the format doesn't use are ignored, and a
// longer text is cut at 159 characters.
void Corrupt(const char* fileName, const char* format, uint64_t a = 0, uint64_t b = 0,
             uint64_t c = 0) {
  char what[160];
  std::snprintf(what, sizeof what, format, a, b, c);
  const std::string shown = fileName ? kestrel::host::PathForMessage(fileName) : "(unnamed)";
  PRINT_string(PRINT_CHANNEL_ALERT, "Packed archive %s: %s\n", shown.c_str(), what);
}

uint32_t Word(const uint8_t* raw, uint32_t offset) { return kestrel::LoadLE32(raw + offset); }

// Filled by CheckGroups and complete only when that returns true.
struct Layout {
  uint32_t entryCount = 0;
  uint32_t namesStart = 0;  // in the file's directory
};

// Walks the group headers; every group and its entries must lie inside the
// directory and its indices must not wrap.
bool CheckGroups(const char* fileName, const uint8_t* raw, uint32_t size, uint32_t groupCount,
                 Layout* layout) {
  uint32_t at = 0;
  for (uint32_t g = 0; g < groupCount; ++g) {
    // `at` never exceeds `size`, so the subtraction cannot wrap.
    if (size - at < kRezGroupHeaderSize) {
      Corrupt(fileName, "group %" PRIu64 " of %" PRIu64 " lies past the end of the %" PRIu64
                        "-byte directory", g, groupCount, size);
      return false;
    }
    const uint32_t first = Word(raw, at);
    const uint32_t count = Word(raw, at + 4);
    at += kRezGroupHeaderSize;
    // Must precede the index check below: with first and count both 0, first + count - 1 would
    // wrap.
    if (count == 0) {
      Corrupt(fileName, "group %" PRIu64 " has no entries", g);
      return false;
    }
    // Dividing avoids an overflow: 0x10000000 entries times 16 bytes is 0 in 32 bits and would
    // seem to fit.
    if (count > (size - at) / kRezFileEntrySize) {
      Corrupt(fileName, "group %" PRIu64 " has %" PRIu64 " entries, more than the directory holds",
              g, count);
      return false;
    }
    // The last index may be UINT32_MAX itself: from 0xFFFFFFFE two entries pass and three fail.
    if (uint64_t{first} + count - 1 > UINT32_MAX) {
      Corrupt(fileName, "group %" PRIu64 " indices from %" PRIu64 " overflow", g, first);
      return false;
    }
    at += count * kRezFileEntrySize;
    layout->entryCount += count;
  }
  layout->namesStart = at;
  return true;
}

// Checks one entry's name and data against the directory and the file.
bool CheckEntry(const char* fileName, const uint8_t* raw, uint32_t size, uint32_t namesStart,
                uint32_t base, uint64_t fileSize, uint32_t index, const uint8_t* entry) {
  const uint32_t dataOffset = Word(entry, 0);
  const uint32_t unpacked = Word(entry, 4);
  const uint32_t attributes = Word(entry, 8);
  const uint32_t stored = Word(entry, 12);
  const uint32_t nameOffset = attributes & kRezNameOffsetMask;
  if (nameOffset != 0) {
    // A name may not start within the groups, whose bytes Fill lays out differently; only the part
    // from namesStart on is copied unchanged.
    if (nameOffset < namesStart || nameOffset >= size) {
      Corrupt(fileName, "resource %" PRIu64 ": name offset %" PRIu64
                        " is outside the names (%" PRIu64 " onwards)", index, nameOffset, namesStart);
      return false;
    }
    // Callers use names as C strings, so the terminating zero has to lie within the directory.
    if (std::memchr(raw + nameOffset, 0, size - nameOffset) == nullptr) {
      Corrupt(fileName, "resource %" PRIu64 ": name at %" PRIu64 " has no end in the directory",
              index, nameOffset);
      return false;
    }
  }
  if (unpacked > kLargestUnpackedSize) {
    Corrupt(fileName, "resource %" PRIu64 ": unpacked size %" PRIu64 " is too large", index,
            unpacked);
    return false;
  }
  if (dataOffset != 0) {
    const uint32_t method = (attributes >> kRezMethodShift) & 3;
    // A stored resource is read by its unpacked size, so its stored size field goes unchecked; the
    // other methods read the stored size.
    const uint64_t length = method == kRezStored ? unpacked : stored;
    const uint64_t start = uint64_t{base} + dataOffset;
    // Testing start first keeps fileSize - start from wrapping. The last test is there because
    // Fill keeps base + dataOffset in 32 bits.
    if (start > fileSize || length > fileSize - start || start > UINT32_MAX) {
      Corrupt(fileName, "resource %" PRIu64 ": %" PRIu64 " bytes at %" PRIu64
                        " run past the end of the file", index, length, start);
      return false;
    }
  }
  return true;
}

// Copies the checked directory into its in-memory form.
void Fill(const uint8_t* raw, uint32_t size, uint32_t groupCount, const Layout& layout,
          uint32_t base, RezDirectory* directory) {
  // Two cursors, since an entry takes 16 bytes in the file and 20 in memory. CheckGroups must have
  // accepted the same bytes, as nothing is bounded here.
  uint32_t from = 0;
  uint8_t* to = directory->memory;
  for (uint32_t g = 0; g < groupCount; ++g) {
    auto* group = new (to) RezGroup{Word(raw, from), Word(raw, from + 4)};
    from += kRezGroupHeaderSize;
    to += sizeof(RezGroup);
    for (uint32_t i = 0; i < group->count; ++i) {
      auto* entry = new (to) RezEntry{};
      const uint32_t dataOffset = Word(raw, from);
      // 0 stays 0 whatever the base, so it still means that there is no data.
      entry->dataOffset = dataOffset == 0 ? 0 : base + dataOffset;
      entry->unpackedSize = Word(raw, from + 4);
      // Bits 24-31 are the loader's reference count, 0 whatever the file holds.
      entry->attributes = Word(raw, from + 8) & ((1u << kRezRefCountShift) - 1);
      entry->storedSize = Word(raw, from + 12);
      from += kRezFileEntrySize;
      to += sizeof(RezEntry);
    }
  }
  // A directory without names has no bytes after its groups (and may have no buffer).
  if (size > layout.namesStart) std::memcpy(to, raw + layout.namesStart, size - layout.namesStart);
}

// Needs the groups filled in and groupCount and entryCount set. It writes exactly namedCount
// pairs, because the count was taken with the same name offset test.
void BuildIndex(RezDirectory* directory) {
  uint32_t n = 0;
  RezForEachEntry(*directory, [&](uint32_t index, const RezEntry& entry) {
    const char* name = RezEntryName(*directory, entry);
    if (name != nullptr) directory->crcIndex[n++] = {ZQ::CRC32::CalcIString(name), index};
  });
  // Equal CRCs are ordered by index, so RezFindCRC gives the lowest one.
  std::sort(directory->crcIndex, directory->crcIndex + n, [](const RezCRC_t& a, const RezCRC_t& b) {
    return a.crc != b.crc ? a.crc < b.crc : a.index < b.index;
  });
}

}  // namespace

bool RezReadHeader(const char* fileName, const uint8_t* header, uint64_t fileSize,
                   uint32_t* groupCount, uint32_t* directorySize) {
  // Comes before any look at the header: for a shorter file the opener skips the read and passes
  // zeros.
  if (fileSize < kRezHeaderSize) {
    Corrupt(fileName, "%" PRIu64 " bytes, shorter than the 24-byte header", fileSize);
    return false;
  }
  if (Word(header, 0) != kRezMagic) {
    Corrupt(fileName, "no \"BRGR\" mark at its start");
    return false;
  }
  const uint32_t groups = Word(header, 4);
  const uint32_t size = Word(header, 8);
  if (size > fileSize - kRezHeaderSize) {
    Corrupt(fileName, "directory of %" PRIu64 " bytes runs past the end of the %" PRIu64
                      "-byte file", size, fileSize);
    return false;
  }
  // A cheap upper bound that ignores entries; CheckGroups does the exact walk.
  if (groups > size / kRezGroupHeaderSize) {
    Corrupt(fileName, "%" PRIu64 " groups cannot fit in a %" PRIu64 "-byte directory", groups,
            size);
    return false;
  }
  *groupCount = groups;
  *directorySize = size;
  return true;
}

bool RezBuildDirectory(const char* fileName, const uint8_t* raw, uint32_t directorySize,
                       uint32_t groupCount, uint32_t base, uint64_t fileSize,
                       RezDirectory* directory) {
  *directory = RezDirectory{};
  Layout layout;
  if (!CheckGroups(fileName, raw, directorySize, groupCount, &layout)) return false;

  uint32_t named = 0;
  uint32_t at = 0;
  uint32_t index = 0;
  // A second walk, because namesStart is known only once all groups have been passed.
  for (uint32_t g = 0; g < groupCount; ++g) {
    const uint32_t first = Word(raw, at);
    const uint32_t count = Word(raw, at + 4);
    at += kRezGroupHeaderSize;
    for (uint32_t i = 0; i < count; ++i, at += kRezFileEntrySize) {
      index = first + i;
      if (!CheckEntry(fileName, raw, directorySize, layout.namesStart, base, fileSize, index,
                      raw + at)) {
        return false;
      }
      if ((Word(raw, at + 8) & kRezNameOffsetMask) != 0) ++named;
    }
  }

  // Example: one group of 2 entries and 10 bytes of names is 8 + 32 + 10 = 50 bytes in the file
  // and 58 in memory, with the names moving from 40 to 48.
  const uint64_t memorySize = uint64_t{directorySize} + 4ull * layout.entryCount;
  if (memorySize > INT32_MAX) {
    Corrupt(fileName, "directory of %" PRIu64 " bytes is too large", directorySize);
    return false;
  }
  uint8_t* memory = static_cast<uint8_t*>(
      VOP_alloc("RezFile directory", static_cast<int32_t>(memorySize), kDirectoryFlags));
  RezCRC_t* crcIndex = nullptr;
  if (named != 0 && memory != nullptr) {
    crcIndex = static_cast<RezCRC_t*>(VOP_alloc(
        "RezFile CRC index", static_cast<int32_t>(named * sizeof(RezCRC_t)), kDirectoryFlags));
  }
  // A null index is a failure only when there are names to put in it.
  if (memory == nullptr || (named != 0 && crcIndex == nullptr)) {
    Corrupt(fileName, "no memory for a directory of %" PRIu64 " entries", layout.entryCount);
    if (memory != nullptr) VOP_free(memory);
    return false;
  }

  directory->memory = memory;
  directory->memorySize = static_cast<uint32_t>(memorySize);
  directory->namesStart = layout.namesStart + 4 * layout.entryCount;
  directory->groupCount = groupCount;
  directory->entryCount = layout.entryCount;
  directory->namedCount = named;
  directory->crcIndex = crcIndex;
  // Fill copies all that is kept, so the caller may free `raw` afterwards. BuildIndex reads the
  // copy and must follow.
  Fill(raw, directorySize, groupCount, layout, base, directory);
  BuildIndex(directory);
  return true;
}

// The entries' block pointers go with this memory, so blocks must be freed first, as
// ResourceDestroy does. A second call finds null pointers and does nothing.
void RezReleaseDirectory(RezDirectory* directory) {
  if (directory->memory != nullptr) VOP_free(directory->memory);
  if (directory->crcIndex != nullptr) VOP_free(directory->crcIndex);
  *directory = RezDirectory{};
}

RezEntry* RezFindEntry(const RezDirectory& directory, uint32_t index) {
  uint8_t* at = directory.memory;
  for (uint32_t g = 0; g < directory.groupCount; ++g) {
    auto* group = reinterpret_cast<RezGroup*>(at);
    // Subtracting instead of adding count to firstIndex keeps a group that ends at UINT32_MAX
    // working. With firstIndex 100 and count 5, index 103 gives entry 3.
    if (index >= group->firstIndex && index - group->firstIndex < group->count) {
      return reinterpret_cast<RezEntry*>(at + sizeof(RezGroup)) + (index - group->firstIndex);
    }
    at += sizeof(RezGroup) + group->count * sizeof(RezEntry);
  }
  return nullptr;
}

// On false `pair` is left untouched.
bool RezFindCRC(const RezDirectory& directory, uint32_t crc, RezCRC_t* pair) {
  const RezCRC_t* begin = directory.crcIndex;
  const RezCRC_t* end = begin + directory.namedCount;
  const RezCRC_t* found = std::lower_bound(
      begin, end, crc, [](const RezCRC_t& a, uint32_t value) { return a.crc < value; });
  if (found == end || found->crc != crc) return false;
  *pair = *found;
  return true;
}

// The result points into the directory's memory and is valid until RezReleaseDirectory.
const char* RezEntryName(const RezDirectory& directory, const RezEntry& entry) {
  const uint32_t offset = entry.attributes & kRezNameOffsetMask;
  if (offset == 0) return nullptr;
  // The names moved by 4 bytes for every entry in front of them.
  return reinterpret_cast<const char*>(directory.memory) + offset + 4 * directory.entryCount;
}
