#pragma once
// Writes chunk-stream data that core/ChunkStream.h reads: little-endian chunks of a
// 32-bit id, a 32-bit size (including these 8 bytes), then the data.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::tools {

// Appends one chunk; false (nothing appended) when the chunk would reach 16 MiB.
bool AppendChunk(std::vector<uint8_t>& stream, uint32_t id, const uint8_t* data, size_t size);

// Reads the readable source:
//   # comment
//   chunk ID HEX...    a chunk: its id and its data as hex pairs ("chunk 7" has none)
//   text ID WORDS      a chunk whose data are the bytes of the rest of the line
//   fill ID N BYTE     a chunk of N data bytes, each BYTE
// False with "line N: what" in `error` for a malformed line.
bool ParseChunkSource(const std::string& text, std::vector<uint8_t>& stream, std::string& error);

}  // namespace kestrel::tools
