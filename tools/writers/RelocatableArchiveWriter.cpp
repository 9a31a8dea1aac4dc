/*
 * Packs blocks into one big-endian buffer: it sorts them by id, works out where each will lie, and
 * then fills in the table and the data together. The offsets are settled before the buffer is
 * allocated, so a failure leaves `archive` untouched.
 */
#include "tools/writers/RelocatableArchiveWriter.h"

#include <algorithm>

#include "platform/arena/ByteSwap.h"

namespace kestrel::tools {

bool WriteRelocatableArchive(std::vector<RelocatableBlock> blocks, uint32_t alignment,
                             std::vector<uint8_t>& archive, std::string& error) {
  constexpr uint64_t kEntries = 24;
  constexpr uint64_t kEntrySize = 12;
  if (alignment == 0) {
    error = "alignment must be at least 1";
    return false;
  }
  std::stable_sort(
      blocks.begin(), blocks.end(),
      [](const RelocatableBlock& a, const RelocatableBlock& b) { return a.id < b.id; });
  // Sorting has put equal ids side by side, so comparing neighbours finds every duplicate.
  for (size_t i = 1; i < blocks.size(); ++i) {
    if (blocks[i].id == blocks[i - 1].id) {
      error = "two blocks have id " + std::to_string(blocks[i].id);
      return false;
    }
  }

  std::vector<uint64_t> offsets;
  uint64_t end = kEntries + kEntrySize * blocks.size();
  for (const RelocatableBlock& b : blocks) {
    // Rounds up to the alignment: two entries end at 24 + 2 * 12 = 48, and with alignment 32 the
    // first block starts at 64.
    end = (end + alignment - 1) / alignment * alignment;
    offsets.push_back(end);
    end += b.data.size();
  }
  if (end > UINT32_MAX || blocks.size() > INT32_MAX) {
    error = "archive of " + std::to_string(end) + " bytes exceeds 32-bit offsets";
    return false;
  }

  // The zero fill also supplies the unused header bytes and the padding between blocks.
  archive.assign(end, 0);
  StoreBE32(archive.data() + 16, static_cast<uint32_t>(blocks.size()));
  for (size_t i = 0; i < blocks.size(); ++i) {
    uint8_t* entry = archive.data() + kEntries + kEntrySize * i;
    StoreBE32(entry, static_cast<uint32_t>(blocks[i].id));
    StoreBE32(entry + 4, static_cast<uint32_t>(offsets[i]));
    StoreBE32(entry + 8, static_cast<uint32_t>(blocks[i].data.size()));
    std::copy(blocks[i].data.begin(), blocks[i].data.end(), archive.begin() + offsets[i]);
  }
  return true;
}

}  // namespace kestrel::tools
