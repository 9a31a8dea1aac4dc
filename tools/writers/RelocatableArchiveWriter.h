#pragma once
// Writes relocatable archives: a buffer whose entry table gives, for each numeric id,
// the offset and size of a sub-block inside the buffer. Layout (big-endian): bytes
// 0-15 zero, int32 entry count at 16, 4 zero bytes, 12-byte entries {int32 id,
// uint32 offset, int32 size} from byte 24 in ascending id order, then the sub-blocks,
// each at the next multiple of the alignment.

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::tools {

struct RelocatableBlock {
  int32_t id = 0;
  std::vector<uint8_t> data;
};

// Builds the archive, entries sorted by id. False, with a reason in `error`, for two
// blocks with the same id, an alignment of 0, or an archive beyond 32-bit offsets.
bool WriteRelocatableArchive(std::vector<RelocatableBlock> blocks, uint32_t alignment,
                             std::vector<uint8_t>& archive, std::string& error);

}  // namespace kestrel::tools
