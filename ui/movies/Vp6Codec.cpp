/*
 * Plays a VP6 movie one frame per GetFrame call. The first chunk is read as the header, which sets
 * up the decoding kit and a list of frames; later chunks are decoded into the kit's picture, and a
 * free frame from the list is pointed at its planes. Each chunk taken is given back to the movie
 * decoder before GetFrame returns, whether or not it decoded.
 */
#include "ui/movies/Vp6Codec.h"

#include "platform/video/Vp6Decoder.h"

namespace Movra {

namespace {

constexpr uint32_t kVp6OffsetWidth = 12;
constexpr uint32_t kVp6OffsetHeight = 14;
constexpr uint32_t kVp6OffsetNumerator = 24;
constexpr uint32_t kVp6OffsetDenominator = 28;
// Playback this many frames behind drops chunks up to the next key frame.
constexpr int64_t kVp6SkipToKeyBehind = 16;

class Vp6CodecInternal final : public CountingCodec {
 public:
  ~Vp6CodecInternal() override {
    Delete(m_kit);
    Free(m_frames);
  }

  FRAME* GetFrame(uint32_t frameNumber) override;
  float GetFrameRate() const override { return m_frameRate; }

 private:
  bool ReadHeader(const CHUNK& chunk);
  FRAME* DecodeChunk(const CHUNK& chunk);
  // Decodes a frame chunk into the kit's picture. A frame that does not decode ends the
  // movie: the frames after it are coded against it.
  bool DecodeInto(const CHUNK& chunk);
  static bool IsFrameChunk(const CHUNK& chunk) { return VP6_CODEC_is_chunk_for_codec(ChunkIdAt(chunk.data)); }

  Vp6::Decoder* m_kit = nullptr;
  bool m_firstCall = true;
  bool m_havePicture = false;
  float m_frameRate = 0.0f;
  FRAME* m_frames = nullptr;
  uint32_t m_frameCount = 0;
};

bool Vp6CodecInternal::ReadHeader(const CHUNK& chunk) {
  // The last field read, the two-byte denominator at 28, ends at byte 30, so a shorter chunk would
  // be read past its end.
  if (chunk.size < kVp6HeaderBytes) {
    Refuse("the VP6 header chunk is shorter than its 30 bytes");
    return false;
  }
  const int32_t width = static_cast<int32_t>(geti(chunk.data + kVp6OffsetWidth, 2));
  const int32_t height = static_cast<int32_t>(geti(chunk.data + kVp6OffsetHeight, 2));
  const uint32_t numerator = geti(chunk.data + kVp6OffsetNumerator, 4);
  const uint32_t denominator = geti(chunk.data + kVp6OffsetDenominator, 2);
  if (width == 0 || height == 0 || denominator == 0) {
    Refuse("the VP6 header gives a width, height or frame-rate denominator of 0");
    return false;
  }
  // A numerator of 30000 over a denominator of 1001 gives 29.97 frames per second.
  m_frameRate = static_cast<float>(numerator) / static_cast<float>(denominator);
  // One more than the pool, so an entry is still free while FramePool() frames are held.
  m_frameCount = m_decoder->FramePool() + 1;
  m_frames = static_cast<FRAME*>(Alloc("VP6_FRAME", sizeof(FRAME) * m_frameCount));
  m_kit = New<Vp6::Decoder>("Vp6::Decoder", width, height);
  if (m_frames == nullptr || m_kit == nullptr || !m_kit->Valid()) {
    Refuse("no VP6 decoder could be started");
    return false;
  }
  for (uint32_t i = 0; i < m_frameCount; ++i) {
    // Alloc runs no constructors, so each entry gets its starting values here, before DecodeChunk
    // looks for a free one.
    m_frames[i] = FRAME{};
    m_frames[i].kind = FRAME::KIND_VP6;
    m_frames[i].width = width;
    m_frames[i].height = height;
  }
  m_firstCall = false;
  return true;
}

FRAME* Vp6CodecInternal::GetFrame(uint32_t frameNumber) {
  if (m_failed) return nullptr;
  CHUNK* chunk = NextChunk();
  if (m_firstCall && chunk != nullptr) {
    const bool ok = ReadHeader(*chunk);
    m_decoder->ReleaseChunk(chunk);
    if (!ok) return nullptr;
    chunk = NextChunk();
  } else if (chunk != nullptr) {
    // Signed, so playback that is ahead gives a negative number and takes neither branch below.
    const int64_t behind = static_cast<int64_t>(frameNumber) - m_chunkCounter;
    if (behind > kVp6SkipToKeyBehind) {
      // Inter frames are dropped undecoded, since a key frame does not depend on them. At frame 40
      // with the counter at 20, 20 is over 16 and the skip starts; if the chunks run out first,
      // there is no frame.
      while (chunk != nullptr && ChunkIdAt(chunk->data) != kChunkVp6Key) {
        m_decoder->ReleaseChunk(chunk);
        chunk = NextChunk();
      }
    } else if (behind >= 1 && IsFrameChunk(*chunk)) {
      // Decoded for the frames after it, not shown.
      const bool decoded = DecodeInto(*chunk);
      // When 1 to 16 behind, a call uses up two chunks and shows the second, so the lag closes
      // step by step.
      m_decoder->ReleaseChunk(chunk);
      if (!decoded) return nullptr;
      chunk = NextChunk();
    }
  }
  if (chunk == nullptr) return nullptr;
  FRAME* frame = DecodeChunk(*chunk);
  m_decoder->ReleaseChunk(chunk);
  return frame;
}

bool Vp6CodecInternal::DecodeInto(const CHUNK& chunk) {
  if (m_kit->DecodeFrame(chunk.data + kChunkHeaderBytes, chunk.size - kChunkHeaderBytes)) return true;
  Refuse("a VP6 frame does not decode");
  return false;
}

FRAME* Vp6CodecInternal::DecodeChunk(const CHUNK& chunk) {
  FRAME* frame = nullptr;
  for (uint32_t i = 0; i < m_frameCount && frame == nullptr; ++i) {
    // The free frame is found before decoding, so a full list leaves the kit's picture untouched.
    if (m_frames[i].refCount == 0) frame = &m_frames[i];
  }
  if (frame == nullptr) {
    Refuse("VP6_CODEC_INTERNAL::GetFrameFromList() out of frames did you call CODEC::Release");
    return nullptr;
  }
  if (IsFrameChunk(chunk)) {
    if (!DecodeInto(chunk)) return nullptr;
    m_havePicture = true;
  }
  // Every frame shows the kit's last picture; there is none before the first.
  if (!m_havePicture) return nullptr;
  const Vp6::Picture& picture = m_kit->LastPicture();
  for (int p = 0; p < 3; ++p) {
    // Only the pointers are copied; the pixels stay in the kit's picture.
    frame->plane[p] = picture.plane[p];
    frame->stride[p] = picture.stride[p];
  }
  // Marks the entry as taken: the search above passes over it until its count is back at 0.
  frame->refCount = 1;
  return frame;
}

}  // namespace

CODEC* VP6_CODEC_create() { return New<Vp6CodecInternal>("VP6_CODEC_INTERNAL"); }

bool VP6_CODEC_is_head_chunk_for_codec(uint32_t id) { return id == kChunkVp6Header; }

bool VP6_CODEC_is_chunk_for_codec(uint32_t id) { return id == kChunkVp6Key || id == kChunkVp6Inter; }

}  // namespace Movra
