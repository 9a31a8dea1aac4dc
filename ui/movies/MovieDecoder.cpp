/*
 * Routes allocations through the installed hooks and passes chunks from the streamer to the codec.
 * The first GetFrame pulls a chunk, during which the streamer may call ChooseCodec; after that the
 * codec serves frames and pulls through GetChunk. A chunk pulled ahead of the codec waits in
 * m_pending.
 */
#include "ui/movies/MovieDecoder.h"

#include <cstring>

#include "core/Print.h"

namespace Movra {

Movra_SYSTEM movra_sys;

void* Alloc(const char* label, size_t size, int32_t alignment, int32_t offset) {
  // The hook takes a signed 32-bit size, so a larger request fails here instead of being narrowed.
  if (movra_sys.alloc == nullptr || size > static_cast<size_t>(INT32_MAX)) return nullptr;
  return movra_sys.alloc(label, static_cast<int32_t>(size), alignment, offset, movra_sys.memClass);
}

void Free(void* block) {
  if (block != nullptr && movra_sys.free != nullptr) movra_sys.free(block);
}

void ReportDamagedMovie(const char* source, const char* what) {
  PRINT_string(PRINT_CHANNEL_ALERT, "movie %s: %s; the movie ends here\n", source, what);
}

int CountingCodec::Init(DECODER* decoder, CHUNK*) {
  m_decoder = decoder;
  m_chunkCounter = 0;
  return kAccepted;
}

CHUNK* CountingCodec::NextChunk() {
  CHUNK* chunk = m_decoder->GetChunk();
  if (chunk != nullptr) ++m_chunkCounter;
  return chunk;
}

void CountingCodec::Refuse(const char* what) {
  ReportDamagedMovie(m_decoder->Source(), what);
  m_failed = true;
}

FRAME* DECODER::GetFrame(uint32_t frameNumber) {
  if (m_codec == nullptr && m_pending == nullptr) {
    CHUNK* chunk = nullptr;
    m_setup.getChunk(this, m_setup.streamer, &chunk);
    // ChooseCodec parks the chunk itself, so it is stored here only when no codec was bound.
    if (m_codec == nullptr) m_pending = chunk;
  }
  return m_codec != nullptr ? m_codec->GetFrame(frameNumber) : nullptr;
}

CHUNK* DECODER::GetChunk() {
  if (m_pending != nullptr) {
    CHUNK* chunk = m_pending;
    m_pending = nullptr;
    return chunk;
  }
  CHUNK* chunk = nullptr;
  m_setup.getChunk(this, m_setup.streamer, &chunk);
  return chunk;
}

void DECODER::ReleaseChunk(CHUNK* chunk) {
  if (chunk != nullptr) m_setup.releaseChunk(this, m_setup.streamer, chunk);
}

int DECODER::ChooseCodec(CODEC* codec, CHUNK* chunk) {
  m_codec = codec;
  // Parked before Init, so the codec's first GetChunk returns the chunk that chose it.
  m_pending = chunk;
  return codec->Init(this, chunk);
}

void DECODER::FreeChosenCodec() {
  Delete(m_codec);
  m_codec = nullptr;
}

}  // namespace Movra
