/*
 * Feeds a decoder from a movie held in memory. The decoder calls StaticGetChunk through the set-up
 * record, and GetChunk walks the raw chunks until the ring turns one into a record or the walk
 * ends. Handing out a record can call back into the decoder to bind a codec, so the codec may be
 * set before the pull returns.
 */
#include "ui/movies/MovieChunkPull.h"

#include <cstdio>

#include "ui/movies/MadCodec.h"
#include "ui/movies/Vp6Codec.h"

namespace Movra {

ChunkClass ClassifyChunk(uint32_t id) {
  if (MAD_CODEC_is_chunk_for_codec(id)) return CHUNK_MAD;
  if (VP6_CODEC_is_chunk_for_codec(id)) return CHUNK_VP6_FRAME;
  if (VP6_CODEC_is_head_chunk_for_codec(id)) return CHUNK_VP6_HEADER;
  return CHUNK_OTHER;
}

CHUNK* VideoChunkRing::HandOut(DECODER* decoder, const uint8_t* raw) {
  const ChunkClass kind = ClassifyChunk(ChunkIdAt(raw));
  if (kind == CHUNK_OTHER) return nullptr;
  // Starting from 0, the records are used in the order 1, 0, 1, so a record is overwritten by the
  // second hand-out after its own.
  m_index ^= 1;
  CHUNK* record = &m_records[m_index];
  record->start = raw;
  record->data = raw;
  record->size = geti(raw + 4, 4);
  if (!decoder->HasCodec()) {
    CODEC* codec = kind == CHUNK_MAD ? MAD_CODEC_create() : kind == CHUNK_VP6_HEADER ? VP6_CODEC_create() : nullptr;
    // ChooseCodec stores the codec before Init runs, so a refusal has to be undone here.
    if (codec != nullptr && decoder->ChooseCodec(codec, record) != CODEC::kAccepted) decoder->FreeChosenCodec();
  }
  return record;
}

MovieChunkPull::MovieChunkPull(const uint8_t* data, size_t size, const char* name)
    : m_data(data), m_size(size), m_name(name) {}

CODEC_IDATA MovieChunkPull::Setup(uint32_t framePool) const {
  CODEC_IDATA setup;
  setup.streamer = const_cast<MovieChunkPull*>(this);
  setup.getChunk = StaticGetChunk;
  setup.releaseChunk = StaticReleaseChunk;
  setup.framePool = framePool;
  setup.source = m_name;
  return setup;
}

void MovieChunkPull::StaticGetChunk(DECODER* decoder, void* streamer, CHUNK** chunk) {
  static_cast<MovieChunkPull*>(streamer)->GetChunk(decoder, chunk);
}

// The records belong to the ring and are reused in turn, so there is nothing to give back.
void MovieChunkPull::StaticReleaseChunk(DECODER*, void*, CHUNK*) {}

const uint8_t* MovieChunkPull::NextRawChunk() {
  if (m_damaged || m_offset >= m_size) return nullptr;
  const size_t left = m_size - m_offset;
  const uint8_t* chunk = m_data + m_offset;
  const uint32_t size = left >= kChunkHeaderBytes ? geti(chunk + 4, 4) : 0;
  // A tail under 8 bytes has no size field to read and fails here; the lower bound of 8 also
  // guarantees that m_offset advances.
  if (left < kChunkHeaderBytes || size < kChunkHeaderBytes || size > left || size >= kChunkSizeLimit) {
    char what[96];
    std::snprintf(what, sizeof(what), "the chunk at byte %zu has a size below 8 or past the end of the file",
                  m_offset);
    ReportDamagedMovie(m_name, what);
    m_damaged = true;
    return nullptr;
  }
  m_offset += size;
  return chunk;
}

void MovieChunkPull::GetChunk(DECODER* decoder, CHUNK** out) {
  *out = nullptr;
  while (*out == nullptr) {
    const uint8_t* raw = NextRawChunk();
    if (raw == nullptr) return;
    *out = m_ring.HandOut(decoder, raw);
  }
}

}  // namespace Movra
