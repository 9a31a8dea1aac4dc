/*
 * Turns MAD chunks into pooled frames. GetFrame takes the next chunk, drops some when the caller
 * is behind, and passes the chosen one to DecodeChunk, which sets up the bit reader and rebuilds
 * the picture macroblock by macroblock. The first chunk must be read before the others, because it
 * fixes the picture size and allocates the pool. Predicted frames copy pixels from m_reference, so
 * reference counts decide when a pool frame may be overwritten.
 */
#include "ui/movies/MadCodec.h"

#include <cstring>

#include "ui/movies/MadBlockDecoder.h"
#include "ui/movies/MadTransform.h"

namespace Movra {

namespace {

constexpr uint32_t kMadOffsetPeriod = 12;
constexpr uint32_t kMadOffsetWidth = 16;
constexpr uint32_t kMadOffsetHeight = 18;
constexpr uint32_t kMadOffsetScale = 21;

// A pool frame is free when its count is 0. A kept frame (MADk, MADm) starts with 2, one for the
// caller and one for m_reference; a MADe frame starts with 1.
class MadCodecInternal final : public CountingCodec {
 public:
  ~MadCodecInternal() override {
    for (uint32_t i = 0; i < m_poolSize; ++i) Free(m_pool[i].pixels);
    Free(m_pool);
  }

  int Init(DECODER* decoder, CHUNK* chunk) override {
    m_reference = nullptr;
    return CountingCodec::Init(decoder, chunk);
  }

  FRAME* GetFrame(uint32_t frameNumber) override;
  float GetFrameRate() const override { return m_frameRate; }

 private:
  struct PoolFrame {
    FRAME frame;
    uint8_t* pixels;
  };

  FRAME* TakeFreeFrame(int32_t references);
  bool ReadFirstChunk(const CHUNK& chunk);
  FRAME* DecodeChunk(const CHUNK& chunk);
  bool DecodeMacroblock(int x, int y, FRAME* out);
  void EndStream() {
    if (m_reference != nullptr) ReleaseFrame(m_reference);
    m_reference = nullptr;
  }

  float m_frameRate = 0.0f;
  int32_t m_period = 0;
  // Stays true until a first chunk has been accepted; until then GetFrame drops nothing, since
  // that chunk carries the period and size.
  bool m_firstChunk = true;
  int32_t m_width = 0;
  int32_t m_height = 0;
  FRAME* m_reference = nullptr;
  PoolFrame* m_pool = nullptr;
  uint32_t m_poolSize = 0;
  MadBlockDecoder m_bits;
  // One macroblock in 16.16 work values centred on 0, collected here before being clamped into the
  // output planes.
  int32_t m_workY[16 * 16] = {};
  int32_t m_workU[8 * 8] = {};
  int32_t m_workV[8 * 8] = {};
};

FRAME* MadCodecInternal::TakeFreeFrame(int32_t references) {
  for (uint32_t i = 0; i < m_poolSize; ++i) {
    if (m_pool[i].frame.refCount == 0) {
      m_pool[i].frame.refCount = references;
      return &m_pool[i].frame;
    }
  }
  Refuse(references == 2 ? "MAD_CODEC_INTERNAL::CreateIorP() out of frames did you call CODEC::ReleaseFrame( FRAME *Frame )"
                         : "MAD_CODEC_INTERNAL::CreateB() out of frames did you call CODEC::ReleaseFrame( FRAME *Frame )");
  return nullptr;
}

bool MadCodecInternal::ReadFirstChunk(const CHUNK& chunk) {
  const int32_t period = static_cast<int32_t>(geti(chunk.data + kMadOffsetPeriod, 4));
  const int32_t width = static_cast<int32_t>(geti(chunk.data + kMadOffsetWidth, 2));
  const int32_t height = static_cast<int32_t>(geti(chunk.data + kMadOffsetHeight, 2));
  if (period <= 0) {
    Refuse("the first MAD chunk's frame period is not above 0");
    return false;
  }
  // Decoding writes whole 16x16 macroblocks without edge handling, so both sides must divide by
  // 16.
  if (width <= 0 || height <= 0 || width % 16 != 0 || height % 16 != 0 || width > kMadMaxDimension ||
      height > kMadMaxDimension) {
    Refuse("the first MAD chunk's picture size is 0, above 2048 or not a multiple of 16");
    return false;
  }
  m_period = period;
  m_frameRate = MadFrameRate(period);
  m_width = width;
  m_height = height;
  // One frame more than the decoder's pool, because m_reference can keep a frame in use after the
  // caller has released it.
  m_poolSize = m_decoder->FramePool() + 1;
  m_pool = static_cast<PoolFrame*>(Alloc("MAD_CODEC_INTERNAL::pool", sizeof(PoolFrame) * m_poolSize));
  if (m_pool == nullptr) {
    m_poolSize = 0;
    Refuse("no memory for the frame pool");
    return false;
  }
  // Y, U and V lie in one allocation. For 640x480, Y takes 307200 bytes, U starts at 307200, V at
  // 384000, and the total is 460800.
  const size_t planeBytes = static_cast<size_t>(width) * height;
  for (uint32_t i = 0; i < m_poolSize; ++i) {
    PoolFrame& p = m_pool[i];
    p.pixels = static_cast<uint8_t*>(Alloc("MAD_FRAME::m_Shape", planeBytes * 3 / 2, 128));
    if (p.pixels == nullptr) {
      Refuse("no memory for the frame pool");
      return false;
    }
    p.frame = FRAME{};
    p.frame.kind = FRAME::KIND_MAD;
    p.frame.width = width;
    p.frame.height = height;
    p.frame.plane[0] = p.pixels;
    p.frame.plane[1] = p.pixels + planeBytes;
    p.frame.plane[2] = p.pixels + planeBytes * 5 / 4;
    p.frame.stride[0] = width;
    p.frame.stride[1] = p.frame.stride[2] = width / 2;
  }
  m_firstChunk = false;
  return true;
}

FRAME* MadCodecInternal::GetFrame(uint32_t frameNumber) {
  if (m_failed) return nullptr;
  CHUNK* chunk = NextChunk();
  if (chunk != nullptr && !m_firstChunk) {
    // Signed 64-bit, so a frame number below the counter gives a negative result and drops
    // nothing.
    const int64_t behind = static_cast<int64_t>(frameNumber) - m_chunkCounter;
    if (behind > 2) {
      // Dropping a MADm chunk would break the predictions after it, so a long skip runs on to a
      // key frame. If none follows, the stream ends.
      while (chunk != nullptr && ChunkIdAt(chunk->data) != kChunkMadKey) {
        m_decoder->ReleaseChunk(chunk);
        chunk = NextChunk();
      }
    } else if (behind >= 1) {
      // Nothing predicts from a MADe frame, so these can go. The first chunk of another kind stays
      // current for the remaining turns: two behind with MADe, MADm drops the first and decodes
      // the second.
      for (int64_t i = 0; i < behind && chunk != nullptr; ++i) {
        if (ChunkIdAt(chunk->data) != kChunkMadPredicted) continue;
        m_decoder->ReleaseChunk(chunk);
        chunk = NextChunk();
      }
    }
  }
  if (chunk == nullptr) {
    EndStream();
    return nullptr;
  }
  FRAME* frame = DecodeChunk(*chunk);
  // Released after decoding, because the bit reader works directly on the chunk's bytes.
  m_decoder->ReleaseChunk(chunk);
  if (frame == nullptr) EndStream();
  return frame;
}

FRAME* MadCodecInternal::DecodeChunk(const CHUNK& chunk) {
  if (chunk.size < kMadHeaderBytes) {
    Refuse("a MAD chunk is shorter than its 24-byte header");
    return nullptr;
  }
  if (m_firstChunk && !ReadFirstChunk(chunk)) return nullptr;
  const uint32_t id = ChunkIdAt(chunk.data);
  if (!MAD_CODEC_is_chunk_for_codec(id)) {
    Refuse("a chunk of another codec reached the MAD codec");
    return nullptr;
  }
  const bool key = id == kChunkMadKey;
  // DecodeMacroblock reads m_reference without a null check and relies on this one.
  if (!key && m_reference == nullptr) {
    Refuse("a predicted MAD chunk has no key frame before it");
    return nullptr;
  }
  // A key frame reads no reference, so the old one is given up first and its pool slot may be
  // reused at once.
  if (key) EndStream();
  FRAME* frame = TakeFreeFrame(id == kChunkMadPredicted ? 1 : 2);
  if (frame == nullptr) return nullptr;
  const int32_t scale = static_cast<int8_t>(chunk.data[kMadOffsetScale]);
  m_bits.Begin(chunk.data + kMadHeaderBytes, chunk.size - kMadHeaderBytes, !key, scale);
  for (int y = 0; y < m_height; y += 16) {
    for (int x = 0; x < m_width; x += 16) {
      if (!DecodeMacroblock(x, y, frame) || m_bits.Damaged()) {
        // A kept frame was taken with two counts, so both must be given back.
        ReleaseFrame(frame);
        if (id != kChunkMadPredicted) ReleaseFrame(frame);
        Refuse(m_bits.Damaged() ? "a MAD bit stream ends mid-block or holds no code where one must be"
                                : "a MAD motion vector reads outside the reference picture");
        return nullptr;
      }
    }
  }
  // The old reference is released only now, since every macroblock of this frame could read from
  // it.
  if (!key && id == kChunkMadRef) EndStream();
  if (id != kChunkMadPredicted) m_reference = frame;
  return frame;
}

// A set mask bit means the block is copied from the reference, a clear one that it is coded as
// coefficients. Key frames keep mask 0. In predicted frames "1" copies all six blocks, "00" codes
// all six without a vector, and "01" is followed by the six mask bits: 01001111 gives 0x0F, copied
// luma and coded chroma.
bool MadCodecInternal::DecodeMacroblock(int x, int y, FRAME* out) {
  uint32_t mask = 0;
  int dx = 0, dy = 0;
  if (m_bits.Inter()) {
    bool moved = true;
    if (m_bits.PeekBits(1) == 1) {
      m_bits.Discard(1);
      mask = 0x3F;
    } else if (m_bits.PeekBits(2) == 0) {
      m_bits.Discard(2);
      moved = false;
    } else {
      mask = m_bits.TakeBits(8) & 0x3F;
    }
    if (moved) {
      dx = m_bits.GetDelta();
      dy = m_bits.GetDelta();
    }
  }
  const int cw = m_width / 2;
  const int cx = x / 2, cy = y / 2;
  // Blocks 0 to 3 are the luma quarters, left to right and then down; 4 is U and 5 is V.
  for (int block = 0; block < 6; ++block) {
    const bool luma = block < 4;
    const int bx = luma ? x + (block & 1) * 8 : cx;
    const int by = luma ? y + (block >> 1) * 8 : cy;
    int32_t* work = luma ? m_workY + (block >> 1) * 8 * 16 + (block & 1) * 8 : (block == 4 ? m_workU : m_workV);
    const int workStride = luma ? 16 : 8;
    if ((mask & (1u << block)) == 0) {
      if (m_bits.DecodeCoefficients() == 1) {
        m_bits.FillDc(work, workStride);
      } else {
        m_bits.Transform(work, workStride);
      }
      continue;
    }
    const int32_t d = m_bits.GetDelta();
    // Chroma planes are half size, so the vector is halved, rounding down: 3 becomes 1 and -3
    // becomes -2.
    const int sx = bx + (luma ? dx : (dx >> 1));
    const int sy = by + (luma ? dy : (dy >> 1));
    const int planeW = luma ? m_width : cw;
    const int planeH = luma ? m_height : m_height / 2;
    if (sx < 0 || sy < 0 || sx + 8 > planeW || sy + 8 > planeH) return false;
    const uint8_t* ref = m_reference->plane[luma ? 0 : block - 3] + sy * planeW + sx;
    for (int r = 0; r < 8; ++r) {
      // The delta counts in steps of two levels: pixel 100 with d = 3 gives -22, which ClampPixel
      // turns into 106. The extremes, -160 and 159, fit its 9-bit range.
      for (int c = 0; c < 8; ++c) work[r * workStride + c] = (ref[r * planeW + c] + 2 * d - 128) * 65536;
    }
  }
  uint8_t* outY = const_cast<uint8_t*>(out->plane[0]) + y * m_width + x;
  for (int r = 0; r < 16; ++r) {
    for (int c = 0; c < 16; ++c) outY[r * m_width + c] = MadTransform::ClampPixel(m_workY[r * 16 + c]);
  }
  uint8_t* outU = const_cast<uint8_t*>(out->plane[1]) + cy * cw + cx;
  uint8_t* outV = const_cast<uint8_t*>(out->plane[2]) + cy * cw + cx;
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) {
      outU[r * cw + c] = MadTransform::ClampPixel(m_workU[r * 8 + c]);
      outV[r * cw + c] = MadTransform::ClampPixel(m_workV[r * 8 + c]);
    }
  }
  return true;
}

}  // namespace

// The period must not be 0. A period of 2621400 is 40 ms, giving 25 frames a second.
float MadFrameRate(int32_t period) { return static_cast<float>(1000.0 / (period / 65535.0)); }

CODEC* MAD_CODEC_create() { return New<MadCodecInternal>("MAD_CODEC_INTERNAL"); }

bool MAD_CODEC_is_chunk_for_codec(uint32_t id) {
  return id == kChunkMadRef || id == kChunkMadPredicted || id == kChunkMadKey;
}

}  // namespace Movra
