#include "ui/movies/MadBlockDecoder.h"

#include <algorithm>
#include <cstring>

#include "ui/movies/MadTransform.h"

namespace {

// A dequantised coefficient past the DC's own range (127 x 65536) is held there: a level
// times a large scale's dequantisation can pass 32 bits, and held coefficients keep the
// transform's sums inside 32 bits too. Streams the encoder writes never come near it.
constexpr int64_t kMadLargestCoefficient = int64_t{1} << 23;

int32_t HeldCoefficient(int64_t value) {
  return static_cast<int32_t>(std::clamp(value, -kMadLargestCoefficient, kMadLargestCoefficient));
}

// A code table word: bits 22..31 the level (signed 10-bit), 16..21 the run, 0..7 the
// number of bits to consume. Marker words (consume count above 9) stand in the prefix
// table where no short code ends.
constexpr uint32_t kMadMarkerLong9 = 0x0F;  // nine zero bits: the first long table
constexpr uint32_t kMadMarkerLong6 = 0x1F;  // six zeros then a 1 within three: the second
constexpr uint32_t kMadMarkerEscape = 0x2F;
constexpr uint32_t kMadMarkerEnd = 0x3F;

constexpr uint32_t MadCodeWord(int level, int run, int consume) {
  return (static_cast<uint32_t>(level & 0x3FF) << 22) | (static_cast<uint32_t>(run) << 16) |
         static_cast<uint32_t>(consume);
}
int32_t MadWordLevel(uint32_t word) { return static_cast<int32_t>(word) >> 22; }
int MadWordRun(uint32_t word) { return static_cast<int>((word >> 16) & 0x3F); }
int MadWordConsume(uint32_t word) { return static_cast<int>(word & 0xFF); }

struct MadCodeTables {
  uint32_t prefix[512] = {};
  uint32_t long9[256] = {};
  uint32_t long6[256] = {};
  uint32_t delta[64] = {};
};

// Fills every entry of `table` (indexed by `indexBits` bits) whose index begins with
// the `bits` bits of `code`.
void MadFill(uint32_t* table, int indexBits, uint32_t code, int bits, uint32_t word) {
  const int free = indexBits - bits;
  const uint32_t first = code << free;
  for (uint32_t i = 0; i < (1u << free); ++i) table[first + i] = word;
}

MadCodeTables BuildMadCodeTables() {
  MadCodeTables t;
  MadFill(t.prefix, 9, MadTransform::kEndOfBlock, MadTransform::kEndOfBlockBits, kMadMarkerEnd);
  MadFill(t.prefix, 9, MadTransform::kEscape, MadTransform::kEscapeBits, kMadMarkerEscape);
  for (uint32_t i = 1; i < 8; ++i) t.prefix[i] = kMadMarkerLong6;
  t.prefix[0] = kMadMarkerLong9;
  for (const MadTransform::Code& c : MadTransform::kCodes) {
    for (int sign = 0; sign < 2; ++sign) {
      const uint32_t code = (static_cast<uint32_t>(c.code) << 1) | static_cast<uint32_t>(sign);
      const int bits = c.bits + 1;
      const int level = sign != 0 ? -c.level : c.level;
      if (bits <= 9) {
        MadFill(t.prefix, 9, code, bits, MadCodeWord(level, c.run, bits));
      } else if (bits - 6 <= 8 && (code >> (bits - 9)) != 0) {
        // Six zeros, then a 1 among the next three: indexed by the 8 bits after them.
        MadFill(t.long6, 8, code & ((1u << (bits - 6)) - 1), bits - 6, MadCodeWord(level, c.run, bits - 6));
      } else {
        MadFill(t.long9, 8, code & ((1u << (bits - 9)) - 1), bits - 9, MadCodeWord(level, c.run, bits - 9));
      }
    }
  }
  for (uint32_t i = 0; i < 32; ++i) t.delta[i] = MadCodeWord(0, 0, 1);
  for (uint32_t i = 0; i < 16; ++i) {
    t.delta[32 + i] = MadCodeWord(static_cast<int>(i) + 1, 0, 6);
    t.delta[48 + i] = MadCodeWord(static_cast<int>(i) - 16, 0, 6);
  }
  return t;
}

const MadCodeTables& MadTables() {
  static const MadCodeTables tables = BuildMadCodeTables();
  return tables;
}

}  // namespace

MadBlockDecoder::MadBlockDecoder() { MadTables(); }

uint16_t MadBlockDecoder::NextWord() {
  uint16_t w = 0;
  if (m_next < m_end) w = m_next[0];
  if (m_next + 1 < m_end) w = static_cast<uint16_t>(w | (m_next[1] << 8));
  if (m_next < m_end) m_next += (m_end - m_next >= 2) ? 2 : 1;
  return w;
}

void MadBlockDecoder::Begin(const uint8_t* bytes, size_t size, bool inter, int32_t scale) {
  m_next = bytes;
  m_end = bytes + size;
  m_bitsLeft = static_cast<int64_t>(size) * 8;
  m_damaged = false;
  m_window = static_cast<uint32_t>(NextWord()) << 16;
  m_window |= NextWord();
  m_count = 32;
  m_inter = inter;
  MadTransform::BuildDequant(scale, m_dequant);
}

void MadBlockDecoder::Discard(int n) {
  m_bitsLeft -= n;
  m_window <<= n;
  m_count -= n;
  if (m_count < 16) {
    m_window |= static_cast<uint32_t>(NextWord()) << (16 - m_count);
    m_count += 16;
  }
}

uint32_t MadBlockDecoder::TakeBits(int n) {
  const uint32_t bits = PeekBits(n);
  Discard(n);
  return bits;
}

int32_t MadBlockDecoder::GetDelta() {
  const uint32_t entry = MadTables().delta[m_window >> 26];
  Discard(MadWordConsume(entry));
  return MadWordLevel(entry);
}

int MadBlockDecoder::DecodeCoefficients() {
  const MadCodeTables& tables = MadTables();
  m_coeff[0] = static_cast<int32_t>(static_cast<int8_t>(m_window >> 24)) * m_dequant[0];
  Discard(8);
  std::memset(m_coeff + 1, 0, sizeof(m_coeff) - sizeof(m_coeff[0]));
  int k = 1;
  // A damaged block (no code where one must be, runs past the last coefficient, bits
  // past the end) is marked and ends without writing outside the block.
  for (;;) {
    uint32_t entry = tables.prefix[m_window >> 23];
    int32_t level;
    int run;
    if (MadWordConsume(entry) > 9) {
      if (entry == kMadMarkerEnd) {
        Discard(MadTransform::kEndOfBlockBits);
        return k;
      }
      if (entry == kMadMarkerEscape) {
        Discard(MadTransform::kEscapeBits);
        const uint32_t field = TakeBits(MadTransform::kEscapeLevelBits + MadTransform::kEscapeRunBits);
        level = static_cast<int32_t>(field << 16) >> 22;
        run = static_cast<int>(field & 0x3F);
      } else {
        const bool six = entry == kMadMarkerLong6;
        Discard(six ? 6 : 9);
        const uint32_t* longTable = six ? tables.long6 : tables.long9;
        entry = longTable[m_window >> 24];
        if (entry == 0) {
          m_damaged = true;
          return k;
        }
        Discard(MadWordConsume(entry));
        level = MadWordLevel(entry);
        run = MadWordRun(entry);
      }
    } else {
      Discard(MadWordConsume(entry));
      level = MadWordLevel(entry);
      run = MadWordRun(entry);
    }
    k += run;
    if (k >= 64 || Damaged()) {
      m_damaged = true;
      return 64;
    }
    const int position = MadTransform::kZigzag[k];
    ++k;
    m_coeff[position] = HeldCoefficient(int64_t{level} * m_dequant[position]);
  }
  return k;
}

void MadBlockDecoder::FillDc(int32_t* out, int stride) const {
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) out[r * stride + c] = m_coeff[0];
  }
}

void MadBlockDecoder::Transform(int32_t* out, int stride) const { MadTransform::IdctFixed(m_coeff, out, stride); }
