/*
 * Holds one archive buffer, validates its big-endian entry table and finds sub-blocks in it by id.
 * SetArchiveBuffer attaches the buffer, Dearchive checks every entry once and remembers the
 * verdict, and GetRelocationTable searches the table in place. Lookups return pointers into the
 * buffer, so they last only until DeallocateArchiveBuffer releases it.
 */
#include "core/CRtcFile.h"

#include <cstdio>

#include "core/Print.h"
#include "platform/arena/ByteSwap.h"

namespace {

struct RtcEntry {
  int32_t id;
  uint32_t position;
  int32_t size;
};

// Makes no range test: index must be below a count that EntryTableFits has accepted. Entry 2, for
// example, starts at byte 24 + 2 * 12 = 48.
RtcEntry ReadRtcEntry(const uint8_t* buffer, uint32_t index) {
  const uint8_t* p = buffer + CRtcFile::kEntriesOffset + uint64_t{index} * CRtcFile::kEntrySize;
  return {static_cast<int32_t>(kestrel::LoadBE32(p)), kestrel::LoadBE32(p + 4),
          static_cast<int32_t>(kestrel::LoadBE32(p + 8))};
}

bool SubBlockFits(const RtcEntry& entry, uint32_t bufferSize) {
  // The sign test comes first so that the cast keeps the value. The 64-bit sum cannot wrap:
  // position 0xFFFFFFF0 with size 0x20 would come to 0x10 in 32 bits and pass. An empty block at
  // the very end fits.
  return entry.size >= 0 && uint64_t{entry.position} + uint32_t(entry.size) <= bufferSize;
}

}  // namespace

CRtcFile::~CRtcFile() { DeallocateArchiveBuffer(); }

void CRtcFile::SetArchiveBuffer(void* buffer, uint32_t size, ReleaseFunction release,
                                const char* fileName) {
  if (m_archiveBuffer != nullptr || buffer == nullptr) return;
  m_archiveBuffer = static_cast<uint8_t*>(buffer);
  m_bufferSize = size;
  m_release = release;
  m_notDearchived = true;
  m_refused = false;
  // Longer names are cut to 63 characters and stay zero-terminated.
  std::snprintf(m_fileName, sizeof m_fileName, "%s",
                fileName != nullptr ? fileName : "relocation archive");
}

// The count and the entry table against the buffer size.
bool CRtcFile::EntryTableFits(uint32_t& count) const {
  if (m_bufferSize < kEntriesOffset) return false;
  const int32_t declared = static_cast<int32_t>(kestrel::LoadBE32(m_archiveBuffer + kCountOffset));
  if (declared < 0) return false;
  // Three entries need 24 + 36 = 60 bytes. The product is 64-bit, so a huge count cannot wrap to a
  // small one.
  if (kEntriesOffset + uint64_t(declared) * kEntrySize > m_bufferSize) return false;
  count = static_cast<uint32_t>(declared);
  return true;
}

bool CRtcFile::CheckEntries() const {
  uint32_t count = 0;
  if (!EntryTableFits(count)) {
    // Repeats the length test to pick the message; the count may be read again only when the
    // buffer reaches past it.
    if (m_bufferSize < kEntriesOffset) {
      PRINT_string(PRINT_CHANNEL_ALERT,
                   "CRtcFile: %s: %u bytes is too short for the entry table at byte %u\n",
                   m_fileName, m_bufferSize, kEntriesOffset);
    } else {
      PRINT_string(PRINT_CHANNEL_ALERT,
                   "CRtcFile: %s: entry count %d is negative or does not fit the %u-byte buffer\n",
                   m_fileName,
                   static_cast<int32_t>(kestrel::LoadBE32(m_archiveBuffer + kCountOffset)),
                   m_bufferSize);
    }
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const RtcEntry entry = ReadRtcEntry(m_archiveBuffer, i);
    if (!SubBlockFits(entry, m_bufferSize)) {
      PRINT_string(PRINT_CHANNEL_ALERT,
                   "CRtcFile: %s: entry %u (id %d) at %u, %d bytes lies outside the %u-byte "
                   "buffer\n",
                   m_fileName, i, entry.id, entry.position, entry.size, m_bufferSize);
      return false;
    }
    // Lookups search the table by halves: ids out of order would hide entries.
    if (i > 0 && ReadRtcEntry(m_archiveBuffer, i - 1).id > entry.id) {
      PRINT_string(PRINT_CHANNEL_ALERT,
                   "CRtcFile: %s: entry %u (id %d) is out of ascending id order\n", m_fileName, i,
                   entry.id);
      return false;
    }
  }
  return true;
}

bool CRtcFile::Dearchive() {
  if (m_archiveBuffer == nullptr) return false;
  if (m_notDearchived) {
    m_refused = !CheckEntries();
    // Cleared on refusal too, so the check and its message happen once. IsDearchived is then true
    // for a refused buffer as well; the return value tells them apart.
    m_notDearchived = false;
  }
  return !m_refused;
}

bool CRtcFile::GetRelocationTable(RelocationTable& table) const {
  table.data = nullptr;
  table.size = 0;
  uint32_t count = 0;
  if (m_archiveBuffer == nullptr || m_refused || !EntryTableFits(count)) return false;

  // The first entry whose id is not less than the wanted id.
  uint32_t low = 0;
  uint32_t high = count;
  // Entries before low have smaller ids, and those from high on do not. For ids 3, 7, 7, 9 and
  // wanted id 7, high goes 4, 2, 1, then low becomes 1: the first 7.
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    if (ReadRtcEntry(m_archiveBuffer, middle).id < table.id)
      low = middle + 1;
    else
      high = middle;
  }
  if (low == count) return false;
  const RtcEntry entry = ReadRtcEntry(m_archiveBuffer, low);
  // The search may stop at a larger id, which means the wanted one is absent. The fit is tested
  // again because Dearchive may not have run yet.
  if (entry.id != table.id || !SubBlockFits(entry, m_bufferSize)) return false;
  table.data = m_archiveBuffer + entry.position;
  table.size = entry.size;
  return true;
}

void CRtcFile::DeallocateArchiveBuffer() {
  if (m_archiveBuffer == nullptr) return;
  // Without a release function the buffer is only forgotten here, so its owner must still hold the
  // pointer.
  if (m_release != nullptr) m_release(m_archiveBuffer);
  m_release = nullptr;
  m_archiveBuffer = nullptr;
  m_bufferSize = 0;
  m_notDearchived = false;
  m_refused = false;
  m_fileName[0] = '\0';
}
