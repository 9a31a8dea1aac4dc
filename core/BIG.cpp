#include "core/BIG.h"

#include <cstring>

#include "core/Print.h"
#include "platform/arena/ByteSwap.h"

namespace {

constexpr uint32_t kForm3FixedHeader = 16;
constexpr uint32_t kForm1FixedHeader = 6;
constexpr uint32_t kTrailerLength = 8;

// Where the parts of a header lie, from its fixed fields. All positions are byte
// offsets from the header start.
struct Layout {
  const uint8_t* base = nullptr;
  size_t bytes = 0;         // bytes of the buffer that may be read
  uint32_t headerSize = 0;  // declared header region, trailer included
  uint32_t directoryStart = 0;
  uint32_t offsetWidth = 0;  // 1..8
  uint32_t sizeWidth = 0;    // 1..4
  uint32_t count = 0;
};

int TypeOf(const uint8_t* p, size_t bytes) {
  if (p == nullptr) return 0;
  if (bytes >= 3 && p[0] == 'B' && p[1] == 'I' && p[2] == 'G')
    return bytes >= kForm3FixedHeader ? 3 : 0;
  if (bytes >= kForm1FixedHeader && kestrel::LoadBE16(p) == 0xC0FB) return 1;
  return 0;
}

// 'F' and '4' mean 4-byte offsets; '1' to '8' give the width directly; 0 = unknown.
uint32_t OffsetWidthOf(uint8_t character) {
  if (character == 'F') return 4;
  if (character >= '1' && character <= '8') return character - '0';
  return 0;
}

// Reads the fixed header. False for an unrecognised form or an unknown width.
bool ReadFixedHeader(const void* header, size_t bytes, Layout& layout) {
  const auto* p = static_cast<const uint8_t*>(header);
  layout.base = p;
  layout.bytes = bytes;
  switch (TypeOf(p, bytes)) {
    case 3:
      layout.headerSize = kestrel::LoadBE32(p + 12);
      layout.count = kestrel::LoadBE32(p + 8);
      layout.directoryStart = kForm3FixedHeader;
      layout.offsetWidth = OffsetWidthOf(p[3]);
      layout.sizeWidth = layout.offsetWidth < 4 ? layout.offsetWidth : 4;
      return layout.offsetWidth != 0;
    case 1:
      layout.headerSize = uint32_t{kestrel::LoadBE16(p + 2)} + 4;
      layout.count = kestrel::LoadBE16(p + 4);
      layout.directoryStart = kForm1FixedHeader;
      layout.offsetWidth = 3;
      layout.sizeWidth = 3;
      return true;
    default:
      return false;
  }
}

bool IsLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// The trailer's first byte, or null. Needs the whole header region in the buffer.
const uint8_t* TrailerOf(const Layout& layout) {
  if (layout.headerSize < kTrailerLength || layout.headerSize > layout.bytes) return nullptr;
  const uint8_t* t = layout.base + layout.headerSize - kTrailerLength;
  if (IsLetter(t[0]) && IsDigit(t[1]) && IsDigit(t[2]) && IsDigit(t[3])) return t;
  return nullptr;
}

// A header whose directory can be walked: recognised, known width, the whole header
// region inside the buffer, and the region not ending inside the fixed header.
bool ReadDirectoryLayout(const void* header, size_t bytes, Layout& layout) {
  return ReadFixedHeader(header, bytes, layout) && layout.headerSize <= bytes &&
         layout.headerSize >= layout.directoryStart;
}

uint32_t DirectoryEnd(const Layout& layout) {
  return layout.headerSize - (TrailerOf(layout) != nullptr ? kTrailerLength : 0);
}

// Big-endian unsigned number of 1 to 8 bytes; of wider numbers only the low 32 bits.
uint32_t ReadNumber(const uint8_t* p, uint32_t width) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < width; ++i) value = (value << 8) | p[i];  // high bytes shift out
  return value;
}

struct Entry {
  uint32_t offset = 0;
  uint32_t size = 0;
  const char* name = nullptr;
  size_t nameLength = 0;
  uint32_t next = 0;  // position of the following entry
};

// Reads the entry at `position` (before the directory end). False when its fields or
// its name with terminator do not lie wholly inside the header region. An entry that
// starts before the directory end is read whole even where it runs on into the
// trailer's bytes: the last 8 bytes of a header without a trailer can look like one
// (a last name "A123xyz"), and its entry must still be found.
bool ReadEntry(const Layout& layout, uint32_t position, Entry& entry) {
  const uint32_t end = layout.headerSize;
  const uint64_t nameStart = uint64_t{position} + layout.offsetWidth + layout.sizeWidth;
  if (nameStart >= end) return false;
  const uint8_t* p = layout.base + position;
  const auto* name = reinterpret_cast<const char*>(layout.base + nameStart);
  const void* terminator = std::memchr(name, 0, end - nameStart);
  if (terminator == nullptr) return false;
  entry.offset = ReadNumber(p, layout.offsetWidth);
  entry.size = ReadNumber(p + layout.offsetWidth, layout.sizeWidth);
  entry.name = name;
  entry.nameLength = static_cast<size_t>(static_cast<const char*>(terminator) - name);
  entry.next = static_cast<uint32_t>(nameStart + entry.nameLength + 1);
  return true;
}

bool SameNameIgnoringCase(const char* stored, const char* wanted, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    unsigned char a = static_cast<unsigned char>(stored[i]);
    unsigned char b = static_cast<unsigned char>(wanted[i]);
    if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

// Counts the whole entries from the directory start, stopping at `limit`.
uint32_t CountWholeEntries(const Layout& layout, uint32_t limit) {
  const uint32_t end = DirectoryEnd(layout);
  uint32_t n = 0;
  Entry entry;
  for (uint32_t at = layout.directoryStart; n < limit && at < end; at = entry.next) {
    if (!ReadEntry(layout, at, entry)) break;
    ++n;
  }
  return n;
}

template <typename T>
void Store(T* out, T value) {
  if (out != nullptr) *out = value;
}

}  // namespace

int BIG2_typeofheader(const void* header, size_t bytes) {
  return TypeOf(static_cast<const uint8_t*>(header), bytes);
}

uint32_t BIG2_sizeofheader(const void* header, size_t bytes) {
  Layout layout;
  ReadFixedHeader(header, bytes, layout);  // the size stands even with an unknown width
  return layout.headerSize;
}

const char* BIG2_locateentryz(const void* header, size_t bytes, const char* name, int32_t index,
                              uint32_t* offset, uint32_t* size) {
  Store(offset, 0u);
  Store(size, 0u);
  Layout layout;
  if (!ReadDirectoryLayout(header, bytes, layout)) return nullptr;
  if (name == nullptr && index < 0) return nullptr;

  const size_t wantedLength = name != nullptr ? std::strlen(name) : 0;
  const uint32_t end = DirectoryEnd(layout);
  int32_t position = 0;
  Entry entry;
  for (uint32_t at = layout.directoryStart; at < end; at = entry.next, ++position) {
    if (!ReadEntry(layout, at, entry)) return nullptr;  // the rest of the directory is unreadable
    const bool match = name != nullptr ? entry.nameLength == wantedLength &&
                                             SameNameIgnoringCase(entry.name, name, wantedLength)
                                       : position == index;
    if (match) {
      Store(offset, entry.offset);
      Store(size, entry.size);
      return entry.name;
    }
  }
  return nullptr;
}

const char* BIG2_locateentry(const void* header, size_t bytes, const char* name, int32_t index,
                             uint32_t* offset, uint32_t* size) {
  return BIG2_locateentryz(header, bytes, name, index, offset, size);
}

int BIG2_debuginfo(const void* header, size_t bytes, int32_t* number, uint32_t* value) {
  Layout layout;
  if (!ReadFixedHeader(header, bytes, layout)) return 0;
  const uint8_t* t = TrailerOf(layout);
  if (t == nullptr) return 0;
  Store(number, int32_t{(t[1] - '0') * 100 + (t[2] - '0') * 10 + (t[3] - '0')});
  Store(value, kestrel::LoadBE32(t + 4));
  return static_cast<int>(kTrailerLength);
}

int BIG_typeofheader(const void* header, size_t bytes) { return BIG2_typeofheader(header, bytes); }

uint32_t BIG_sizeofheader(const void* header, size_t bytes) {
  return BIG2_sizeofheader(header, bytes);
}

int32_t BIG_count(const void* header, size_t bytes) {
  Layout layout;
  if (!ReadDirectoryLayout(header, bytes, layout)) return 0;
  if (CountWholeEntries(layout, layout.count) < layout.count) return 0;
  // Each entry takes at least 3 bytes of a region below 4 GiB, so the count fits.
  return static_cast<int32_t>(layout.count);
}

const char* BIG_locateentryz(const void* header, size_t bytes, const char* name, int32_t index,
                             uint32_t* offset, uint32_t* size) {
  return BIG2_locateentryz(header, bytes, name, index, offset, size);
}

uint32_t BIG_locateoffset(const void* header, size_t bytes, const char* name) {
  if (name == nullptr) return 0;
  uint32_t offset = 0;
  BIG2_locateentryz(header, bytes, name, 0, &offset, nullptr);
  return offset;
}

uint32_t BIG_locateoffsetz(const void* header, size_t bytes, const char* name) {
  return BIG_locateoffset(header, bytes, name);
}

const void* BIG_locate(const void* image, size_t bytes, const char* name) {
  if (name == nullptr) return nullptr;
  uint32_t offset = 0;
  uint32_t size = 0;
  if (BIG2_locateentryz(image, bytes, name, 0, &offset, &size) == nullptr || offset == 0)
    return nullptr;
  if (uint64_t{offset} + size > bytes) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "BIG: member \"%s\" (offset %u, %u bytes) lies outside the %zu-byte archive\n",
                 name, offset, size, bytes);
    return nullptr;
  }
  return static_cast<const uint8_t*>(image) + offset;
}

const void* BIG_locatez(const void* image, size_t bytes, const char* name) {
  return BIG_locate(image, bytes, name);
}

void* BIG_locate(void* image, size_t bytes, const char* name) {
  return const_cast<void*>(BIG_locate(static_cast<const void*>(image), bytes, name));
}

void* BIG_locatez(void* image, size_t bytes, const char* name) {
  return BIG_locate(image, bytes, name);
}

char* BIG_name(const void* header, size_t bytes, int32_t index, char* buffer, size_t capacity) {
  if (buffer == nullptr || capacity == 0) return nullptr;
  buffer[0] = '\0';
  if (index < 0) return nullptr;
  const char* name = BIG2_locateentryz(header, bytes, nullptr, index, nullptr, nullptr);
  if (name == nullptr) return nullptr;
  const size_t length = std::strlen(name);  // terminated inside the header (ReadEntry)
  if (length >= capacity) return nullptr;
  std::memcpy(buffer, name, length + 1);
  return buffer;
}

BigHeaderStatus BIG_checkheader(const void* header, size_t bytes, const char* fileName) {
  BigHeaderStatus status = BigHeaderStatus::Ok;
  Layout layout;
  const int type = TypeOf(static_cast<const uint8_t*>(header), bytes);
  if (type == 0) {
    status = BigHeaderStatus::NotAnArchive;
  } else if (!ReadFixedHeader(header, bytes, layout)) {
    status = BigHeaderStatus::BadOffsetWidth;
  } else if (layout.headerSize < layout.directoryStart) {
    status = BigHeaderStatus::HeaderSizeTooSmall;
  } else if (layout.headerSize > bytes) {
    status = BigHeaderStatus::HeaderIncomplete;
  } else {
    const uint32_t whole = CountWholeEntries(layout, layout.count);
    if (whole < layout.count) {
      // Tell a malformed entry from a directory that simply ends too early.
      const uint32_t end = DirectoryEnd(layout);
      uint32_t at = layout.directoryStart;
      Entry entry;
      for (uint32_t i = 0; i < whole; ++i) {
        ReadEntry(layout, at, entry);
        at = entry.next;
      }
      status = at < end ? BigHeaderStatus::EntryPastDirectory : BigHeaderStatus::CountPastDirectory;
    }
  }
  if (status != BigHeaderStatus::Ok && fileName != nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "BIG: %s: %s (header size %u, %zu bytes read)\n", fileName,
                 BIG_statustext(status), layout.headerSize, bytes);
  }
  return status;
}

const char* BIG_statustext(BigHeaderStatus status) {
  switch (status) {
    case BigHeaderStatus::Ok:
      return "sound archive header";
    case BigHeaderStatus::NotAnArchive:
      return "not an archive header";
    case BigHeaderStatus::BadOffsetWidth:
      return "unknown offset width character";
    case BigHeaderStatus::HeaderSizeTooSmall:
      return "header size ends inside the fixed header";
    case BigHeaderStatus::HeaderIncomplete:
      return "header is larger than the bytes read";
    case BigHeaderStatus::EntryPastDirectory:
      return "directory entry runs past the end of the header";
    case BigHeaderStatus::CountPastDirectory:
      return "member count exceeds the entries in the directory";
  }
  return "unknown status";
}
