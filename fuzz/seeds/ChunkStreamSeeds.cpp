// Seeds of ChunkStream_fuzz: 8 bytes of settings (end id, filter mask and value, ring
// size, tap choice), then chunk data from the writer: small and large chunks, one
// routed to the second tap, data without an end chunk, and data using the ring's own
// marker ids.

#include <cstring>
#include <string>
#include <vector>

#include "core/ChunkStream.h"
#include "fuzz/seeds/SeedMaker.h"
#include "platform/arena/ByteSwap.h"
#include "tools/writers/ChunkStreamWriter.h"

namespace {

using kestrel::tools::AppendChunk;

std::vector<uint8_t> Settings(uint32_t endId, uint8_t mask, uint8_t value, uint8_t ring, uint8_t tap) {
  std::vector<uint8_t> bytes(8);
  kestrel::StoreLE32(bytes.data(), endId);
  bytes[4] = mask;
  bytes[5] = value;
  bytes[6] = ring;
  bytes[7] = tap;
  return bytes;
}

void Add(std::vector<uint8_t>& stream, uint32_t id, size_t bytes) {
  const std::vector<uint8_t> data(bytes, uint8_t(id));
  AppendChunk(stream, id, data.data(), data.size());
}

void MakeChunkStreamSeeds(const std::string& folder) {
  std::vector<uint8_t> small = Settings(0xE0D, 0xFF, 0x01, 0, 1);
  for (uint32_t i = 0; i < 40; ++i) Add(small, 0x100 + (i % 3), 10 + i * 13);
  Add(small, 0xE0D, 0);
  kestrel::fuzz::WriteSeed(folder, "small_chunks", small.data(), small.size());

  std::vector<uint8_t> large = Settings(0xE0D, 0, 0, 7, 0);
  for (uint32_t i = 0; i < 6; ++i) Add(large, i, 3000 + 500 * i);
  Add(large, 0xE0D, 4);
  kestrel::fuzz::WriteSeed(folder, "large_chunks", large.data(), large.size());

  std::vector<uint8_t> endless = Settings(0xE0D, 0x0F, 0x02, 2, 1);
  for (uint32_t i = 0; i < 20; ++i) Add(endless, i, 100);
  kestrel::fuzz::WriteSeed(folder, "no_end_chunk", endless.data(), endless.size());

  // Data using the ring's own marker ids: as chunk ids (each ends its request) and as
  // the end id (refused).
  for (uint32_t marker : {kStreamWrapId, kStreamConsumedId}) {
    const std::string suffix = marker == kStreamWrapId ? "wrap" : "consumed";
    std::vector<uint8_t> chunks = Settings(0xE0D, 0, 0, 1, 1);
    Add(chunks, 0x101, 40);
    Add(chunks, marker, 24);
    Add(chunks, 0x102, 40);
    Add(chunks, 0xE0D, 0);
    kestrel::fuzz::WriteSeed(folder, "marker_chunk_" + suffix, chunks.data(), chunks.size());
    std::vector<uint8_t> end = Settings(marker, 0, 0, 1, 1);
    Add(end, 0x101, 40);
    Add(end, marker, 0);
    kestrel::fuzz::WriteSeed(folder, "marker_end_" + suffix, end.data(), end.size());
  }
}

}  // namespace

KESTREL_FUZZ_SEEDS(g_chunkStreamSeeds, "ChunkStream", MakeChunkStreamSeeds);
