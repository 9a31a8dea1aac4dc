/*
 * Compresses YUV 4:2:0 pictures into MAD chunks, working through 16x16 macroblocks of four luma
 * and two chroma blocks. Key frames code all six blocks; in other frames a small motion search
 * against m_reference comes first, and each block is then copied or coded. CodeMadBlock applies a
 * numerically inverted decoder transform, quantises, writes the codes and rebuilds the pixels from
 * the quantised levels, so coding errors do not build up between frames. The rebuilt picture goes
 * to m_last and also becomes m_reference for key and reference frames, which is why a key frame
 * has to come first.
 */
#include "tools/writers/MadEncoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "ui/movies/MadTransform.h"

namespace kestrel::tools {

namespace {

// 16-bit little-endian words, bits most significant first within each word.
class MadBitWriter {
 public:
  // Only the lowest `count` bits of `bits` are used, the highest of those first: Put(5, 3) writes
  // 1, 0, 1.
  void Put(uint32_t bits, int count) {
    for (int i = count - 1; i >= 0; --i) {
      m_word = static_cast<uint16_t>((m_word << 1) | ((bits >> i) & 1u));
      if (++m_used == 16) Flush();
    }
  }
  // Early bits belong at the top of a word, so a part-filled one is shifted up and padded with
  // zeros below: 5 pending bits move up by 11. A stream ending on a word boundary gets no extra
  // word.
  std::vector<uint8_t> Finish() {
    if (m_used != 0) {
      m_word = static_cast<uint16_t>(m_word << (16 - m_used));
      Flush();
    }
    return m_bytes;
  }

 private:
  void Flush() {
    m_bytes.push_back(static_cast<uint8_t>(m_word & 0xFF));
    m_bytes.push_back(static_cast<uint8_t>(m_word >> 8));
    m_word = 0;
    m_used = 0;
  }
  std::vector<uint8_t> m_bytes;
  uint16_t m_word = 0;
  int m_used = 0;
};

// Codes a value from -16 to 16: one bit for zero, else two prefix bits and four value bits. 3
// becomes 10 0010 and -3 becomes 11 1101 (-3 + 16 = 13). Put keeps just four value bits, so
// callers must stay in range.
void PutMadDelta(MadBitWriter& out, int32_t d) {
  if (d == 0) {
    out.Put(0, 1);
  } else if (d > 0) {
    out.Put(0b10, 2);
    out.Put(static_cast<uint32_t>(d - 1), 4);
  } else {
    out.Put(0b11, 2);
    out.Put(static_cast<uint32_t>(d + 16), 4);
  }
}

// The forward transform: the inverse of the decoder's transform, found once from the
// transform's response to each coefficient, so coded blocks land where the decoder puts
// them.
struct MadForward {
  std::array<double, 64 * 64> inverse{};  // [pixel][coefficient]
  MadForward() {
    std::array<double, 64 * 128> m{};  // [pixel row][basis | identity]
    for (int p = 0; p < 64; ++p) {
      double coeff[64] = {};
      coeff[p] = 1.0;
      double out[64];
      // A lone coefficient of 1.0 at p gives column p of the matrix. The lambda removes the 65536
      // scale of the transform's constants, so the matrix is built in floating point.
      MadTransform::Idct(coeff, out, 8, [](double x, int32_t c) { return x * c / 65536.0; });
      for (int pix = 0; pix < 64; ++pix) m[pix * 128 + p] = out[pix];
    }
    // Solve out = coeff * B for coeff: invert the 64x64 matrix by Gauss-Jordan elimination.
    for (int i = 0; i < 64; ++i) m[i * 128 + 64 + i] = 1.0;
    for (int col = 0; col < 64; ++col) {
      // Taking the largest remaining entry of the column as pivot keeps the division below well
      // away from tiny values and limits rounding error.
      int pivot = col;
      for (int r = col + 1; r < 64; ++r) {
        if (std::fabs(m[r * 128 + col]) > std::fabs(m[pivot * 128 + col])) pivot = r;
      }
      for (int c = 0; c < 128; ++c) std::swap(m[col * 128 + c], m[pivot * 128 + c]);
      const double scale = 1.0 / m[col * 128 + col];
      for (int c = 0; c < 128; ++c) m[col * 128 + c] *= scale;
      // Rows above the pivot are cleared as well as those below, so the left half ends as the
      // identity and no back substitution is needed.
      for (int r = 0; r < 64; ++r) {
        if (r == col) continue;
        const double f = m[r * 128 + col];
        if (f == 0.0) continue;
        for (int c = 0; c < 128; ++c) m[r * 128 + c] -= f * m[col * 128 + c];
      }
    }
    // m's right half is B^-1 with B[pixel][coeff]; coeff = B^-1 * out.
    for (int p = 0; p < 64; ++p) {
      for (int pix = 0; pix < 64; ++pix) inverse[pix * 64 + p] = m[p * 128 + 64 + pix];
    }
  }
};

// The 64x64 inversion runs on the first call only; later blocks share the result.
const MadForward& MadForwardTransform() {
  static const MadForward forward;
  return forward;
}

// The code of each (run, level) pair the table holds; -1 where the escape is needed.
struct MadCodeLookup {
  // Holds positions in kCodes by zero run and level magnitude (0-40). The sign is left out because
  // CodeMadBlock writes it as a bit of its own.
  int16_t index[64][41];
  MadCodeLookup() {
    for (auto& row : index) std::fill(std::begin(row), std::end(row), int16_t{-1});
    for (size_t i = 0; i < std::size(MadTransform::kCodes); ++i) {
      const MadTransform::Code& c = MadTransform::kCodes[i];
      index[c.run][c.level] = static_cast<int16_t>(i);
    }
  }
};

const MadCodeLookup& MadCodes() {
  static const MadCodeLookup lookup;
  return lookup;
}

// One 8x8 block of a plane: where it is and its stride.
struct MadBlockRef {
  uint8_t* pixels;
  int stride;
};

// Codes one block of `source` into `out` and writes the decoder's reconstruction.
void CodeMadBlock(const uint8_t* source, int sourceStride, const int32_t dequant[64], MadBitWriter& out,
                  MadBlockRef recon) {
  const MadForward& forward = MadForwardTransform();
  double target[64];
  for (int r = 0; r < 8; ++r) {
    // Aims for the middle of the pixel's 65536-wide step rather than its lower edge, so small
    // errors either way still give the same pixel. A source value of 130 becomes 2.5 * 65536 =
    // 163840.
    for (int c = 0; c < 8; ++c) target[r * 8 + c] = (source[r * sourceStride + c] - 128) * 65536.0 + 32768.0;
  }
  int32_t levels[64] = {};
  for (int p = 0; p < 64; ++p) {
    double coeff = 0.0;
    for (int pix = 0; pix < 64; ++pix) coeff += target[pix] * forward.inverse[pix * 64 + p];
    // A zero step cannot be divided by; the level stays 0.
    if (dequant[p] == 0) continue;
    const int32_t level = static_cast<int32_t>(std::lround(coeff / dequant[p]));
    // The limits match the field widths below: the first level is written in 8 bits, and an
    // escaped level is masked to 10.
    levels[p] = p == 0 ? std::clamp(level, -128, 127) : std::clamp(level, -512, 511);
  }
  out.Put(static_cast<uint32_t>(levels[0]) & 0xFF, 8);
  int run = 0;
  bool ac = false;
  for (int k = 1; k < 64; ++k) {
    const int32_t level = levels[MadTransform::kZigzag[k]];
    // Zeros are only counted here and written as the run of the next nonzero level. Zeros after
    // the last nonzero level are never written; the end-of-block code stands for them.
    if (level == 0) {
      ++run;
      continue;
    }
    ac = true;
    const int magnitude = std::abs(level);
    const int code = magnitude <= 40 ? MadCodes().index[run][magnitude] : -1;
    if (code >= 0) {
      const MadTransform::Code& c = MadTransform::kCodes[code];
      out.Put(c.code, c.bits);
      out.Put(level < 0 ? 1 : 0, 1);
    } else {
      out.Put(MadTransform::kEscape, MadTransform::kEscapeBits);
      out.Put(static_cast<uint32_t>(level) & 0x3FF, MadTransform::kEscapeLevelBits);
      out.Put(static_cast<uint32_t>(run), MadTransform::kEscapeRunBits);
    }
    run = 0;
  }
  out.Put(MadTransform::kEndOfBlock, MadTransform::kEndOfBlockBits);
  int32_t coeff[64];
  // Rebuilding starts from the clamped, rounded levels, not from the exact coefficients, because
  // the levels are what the stream carries.
  for (int p = 0; p < 64; ++p) coeff[p] = levels[p] * dequant[p];
  int32_t work[64];
  // With no level beyond the first, the block is filled flat with that coefficient and the integer
  // transform is skipped.
  if (!ac) {
    std::fill(std::begin(work), std::end(work), coeff[0]);
  } else {
    MadTransform::IdctFixed(coeff, work, 8);
  }
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) recon.pixels[r * recon.stride + c] = MadTransform::ClampPixel(work[r * 8 + c]);
  }
}

// The squared error of a block against the source.
int64_t MadBlockError(const uint8_t* a, int strideA, const uint8_t* b, int strideB) {
  int64_t sum = 0;
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) {
      const int d = a[r * strideA + c] - b[r * strideB + c];
      sum += d * d;
    }
  }
  return sum;
}

// The brightness delta that best matches a reference block to the source.
int32_t MadBestDelta(const uint8_t* source, int sourceStride, const uint8_t* ref, int refStride) {
  int sum = 0;
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) sum += source[r * sourceStride + c] - ref[r * refStride + c];
  }
  // CopyMadBlock adds twice the delta, so this is half the mean difference: a source 6 brighter on
  // all 64 pixels sums to 384, and 384 / 128 gives 3.
  const int d = static_cast<int>(std::lround(sum / 128.0));
  return std::clamp(d, MadTransform::kDeltaMin, MadTransform::kDeltaMax);
}

void CopyMadBlock(const uint8_t* ref, int refStride, int32_t d, MadBlockRef recon) {
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) {
      recon.pixels[r * recon.stride + c] = MadTransform::ClampPixel((ref[r * refStride + c] + 2 * d - 128) * 65536);
    }
  }
}

void PutLe(std::vector<uint8_t>& out, size_t at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

int32_t MadPeriodForRate(double framesPerSecond) {
  // At 25 frames per second a frame lasts 40 ms, giving 40 * 65535 = 2621400. The rate must be
  // above zero.
  return static_cast<int32_t>(std::lround(1000.0 / framesPerSecond * 65535.0));
}

MadEncoder::MadEncoder(int32_t width, int32_t height, int32_t period, int32_t scale)
    : m_width(width), m_height(height), m_period(period), m_scale(scale), m_reference(width, height),
      m_last(width, height) {
  // Multiples of 16 let whole macroblocks tile the picture, and 8x8 chroma blocks tile the
  // half-size planes, so the loops in Encode need no edge handling.
  if (width <= 0 || height <= 0 || width % 16 != 0 || height % 16 != 0) {
    throw std::invalid_argument("MAD pictures are a positive multiple of 16 in each direction");
  }
}

std::vector<uint8_t> MadEncoder::Encode(const YuvPicture& picture, MadFrameKind kind) {
  if (picture.width != m_width || picture.height != m_height) throw std::invalid_argument("picture size");
  if (kind != MadFrameKind::Key && !m_haveReference) throw std::invalid_argument("no key frame yet");
  int32_t dequant[64];
  MadTransform::BuildDequant(m_scale, dequant);
  MadBitWriter bits;
  // Pixels are rebuilt straight into m_last. m_reference is a separate picture, so motion copies
  // keep reading the previous reference while this frame is being written.
  YuvPicture& recon = m_last;
  const int cw = m_width / 2;
  const int ch = m_height / 2;
  const bool inter = kind != MadFrameKind::Key;
  for (int y = 0; y < m_height; y += 16) {
    for (int x = 0; x < m_width; x += 16) {
      const uint8_t* srcPlane[3] = {picture.y.data(), picture.u.data(), picture.v.data()};
      uint8_t* outPlane[3] = {recon.y.data(), recon.u.data(), recon.v.data()};
      const uint8_t* refPlane[3] = {m_reference.y.data(), m_reference.u.data(), m_reference.v.data()};
      // Maps block 0-3 to the luma quarters in reading order, and 4 and 5 to planes 1 and 2 at
      // half position and half offset. With x = 16 and dx = -6, block 1 starts at column 18 and
      // the chroma blocks at column 5.
      auto blockAt = [&](int block, int dx, int dy, int& plane, int& bx, int& by, int& stride) {
        plane = block < 4 ? 0 : block - 3;
        stride = block < 4 ? m_width : cw;
        bx = (block < 4 ? x + (block & 1) * 8 : x / 2) + (block < 4 ? dx : (dx >> 1));
        by = (block < 4 ? y + (block >> 1) * 8 : y / 2) + (block < 4 ? dy : (dy >> 1));
      };
      uint32_t mask = 0;
      int mvx = 0, mvy = 0;
      int32_t deltas[6] = {};
      if (inter) {
        // The motion vector with the smallest luma error whose every block stays inside
        // the reference, within the delta code's range.
        int64_t best = -1;
        // Steps of two keep the halved chroma offsets whole. The zero vector always fits inside
        // the picture, so a candidate is always found; on equal error the earlier one stays.
        for (int dy = -8; dy <= 8; dy += 2) {
          for (int dx = -8; dx <= 8; dx += 2) {
            if (x + dx < 0 || y + dy < 0 || x + dx + 16 > m_width || y + dy + 16 > m_height) continue;
            const int cx = x / 2 + (dx >> 1), cy = y / 2 + (dy >> 1);
            if (cx < 0 || cy < 0 || cx + 8 > cw || cy + 8 > ch) continue;
            int64_t e = 0;
            for (int b = 0; b < 4; ++b) {
              int plane, bx, by, stride;
              blockAt(b, dx, dy, plane, bx, by, stride);
              const int sx = x + (b & 1) * 8, sy = y + (b >> 1) * 8;
              e += MadBlockError(srcPlane[0] + sy * m_width + sx, m_width, refPlane[0] + by * stride + bx, stride);
            }
            if (best < 0 || e < best) best = e, mvx = dx, mvy = dy;
          }
        }
        for (int b = 0; b < 6; ++b) {
          int plane, bx, by, stride;
          blockAt(b, mvx, mvy, plane, bx, by, stride);
          int sx, sy;
          int unusedPlane, unusedStride;
          blockAt(b, 0, 0, unusedPlane, sx, sy, unusedStride);
          const uint8_t* src = srcPlane[plane] + sy * stride + sx;
          const uint8_t* ref = refPlane[plane] + by * stride + bx;
          deltas[b] = MadBestDelta(src, stride, ref, stride);
          uint8_t predicted[64];
          CopyMadBlock(ref, stride, deltas[b], MadBlockRef{predicted, 8});
          // A copied block is cheap: it is taken unless it is clearly worse than coding.
          const int64_t copyError = MadBlockError(src, stride, predicted, 8);
          // The limit is a fixed 1536, a mean squared error of 24 per pixel. A copy that is off by
          // 4 everywhere scores 1024 and is taken; off by 5 scores 1600 and the block is coded.
          if (copyError <= 64 * 24) mask |= 1u << b;
        }
        // The three forms cannot be confused: 00 means no copies, a leading 1 means six copies,
        // and 01 is followed by the six mask bits, block 5 first. Copying blocks 0 and 2 gives 01
        // 000101.
        if (mask == 0) {
          bits.Put(0b00, 2);
        } else if (mask == 0x3F) {
          bits.Put(1, 1);
        } else {
          bits.Put(0x40 | mask, 8);
        }
        // The vector is written only when some block uses it.
        if (mask != 0) {
          PutMadDelta(bits, mvx);
          PutMadDelta(bits, mvy);
        }
      }
      for (int b = 0; b < 6; ++b) {
        int plane, sx, sy, stride;
        blockAt(b, 0, 0, plane, sx, sy, stride);
        MadBlockRef out{outPlane[plane] + sy * stride + sx, stride};
        // In key frames the mask stays 0 and is not written, so all blocks take this path.
        if ((mask & (1u << b)) == 0) {
          CodeMadBlock(srcPlane[plane] + sy * stride + sx, stride, dequant, bits, out);
          continue;
        }
        int bx, by;
        blockAt(b, mvx, mvy, plane, bx, by, stride);
        PutMadDelta(bits, deltas[b]);
        CopyMadBlock(refPlane[plane] + by * stride + bx, stride, deltas[b], out);
      }
    }
  }
  // Runs after the last macroblock, so the new reference is a complete picture. A Predicted frame
  // leaves the old one in place for the frames that follow.
  if (kind != MadFrameKind::Predicted) {
    m_reference = recon;
    m_haveReference = true;
  }
  const std::vector<uint8_t> stream = bits.Finish();
  // The header takes 24 bytes, and the size field at offset 4 counts them too. Header bytes not
  // set below stay zero.
  std::vector<uint8_t> chunk(24 + stream.size(), 0);
  const char* id = kind == MadFrameKind::Key ? "MADk" : kind == MadFrameKind::Reference ? "MADm" : "MADe";
  std::copy(id, id + 4, chunk.begin());
  PutLe(chunk, 4, static_cast<uint32_t>(chunk.size()), 4);
  PutLe(chunk, 12, static_cast<uint32_t>(m_period), 4);
  PutLe(chunk, 16, static_cast<uint32_t>(m_width), 2);
  PutLe(chunk, 18, static_cast<uint32_t>(m_height), 2);
  chunk[21] = static_cast<uint8_t>(static_cast<int8_t>(m_scale));
  std::copy(stream.begin(), stream.end(), chunk.begin() + 24);
  return chunk;
}

}  // namespace kestrel::tools
