#pragma once
// The chunk pull of a movie held whole in memory: it walks the chunks, hands video
// chunks to the decoder through a ring of two chunk records, skips every other chunk,
// and chooses the codec from the first video chunk ("MVhd" chooses VP6, a MAD frame
// chooses MAD; a VP6 frame before any header chooses nothing).
//
// A chunk whose size is below 8 or runs past the end of the file ends the movie with a
// message naming the file.

#include <cstddef>
#include <cstdint>

#include "ui/movies/MovieDecoder.h"

namespace Movra {

// What a chunk id is to the pull: 2 a MAD frame, 5 a VP6 frame, 4 the VP6 header, 0
// anything else.
enum ChunkClass : int { CHUNK_OTHER = 0, CHUNK_MAD = 2, CHUNK_VP6_HEADER = 4, CHUNK_VP6_FRAME = 5 };
ChunkClass ClassifyChunk(uint32_t id);

// The two chunk records video chunks are handed out in (a codec holds at most two), and
// the codec choice the first video chunk makes.
class VideoChunkRing {
 public:
  // The record for the video chunk at `raw` (its header already checked), choosing the
  // decoder's codec when it has none; none for a chunk that is not video.
  CHUNK* HandOut(DECODER* decoder, const uint8_t* raw);

 private:
  CHUNK m_records[2];
  int m_index = 0;
};

class MovieChunkPull {
 public:
  // `data` (not owned) must outlive the pull; `name` names the movie in messages.
  MovieChunkPull(const uint8_t* data, size_t size, const char* name);

  // The decoder's set-up record over this pull with the frame-pool parameter.
  CODEC_IDATA Setup(uint32_t framePool) const;
  // True when the walk stopped at a damaged chunk header.
  bool Damaged() const { return m_damaged; }

 private:
  static void StaticGetChunk(DECODER* decoder, void* streamer, CHUNK** chunk);
  static void StaticReleaseChunk(DECODER* decoder, void* streamer, CHUNK* chunk);
  void GetChunk(DECODER* decoder, CHUNK** out);
  // The next chunk's start, or none at the end of the file or at a damaged chunk.
  const uint8_t* NextRawChunk();

  const uint8_t* m_data;
  size_t m_size;
  size_t m_offset = 0;
  const char* m_name;
  bool m_damaged = false;
  VideoChunkRing m_ring;
};

}  // namespace Movra
