#include "platform/vi/RunDeflate.h"

#include <emmintrin.h>
#include <libdeflate.h>

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

#include "platform/arena/ByteSwap.h"

namespace kestrel::vi {
namespace {

constexpr int kLiteralLengthSymbols = 286;
constexpr int kDistanceSymbols = 30;
constexpr int kLengthCodeSymbols = 19;
constexpr uint32_t kEndOfBlock = 256;
constexpr uint32_t kMinMatch = 3, kMaxMatch = 258;
constexpr size_t kMaxStoredBlock = 65535;
// A block is at most this long, which bounds the symbol list a block needs.
constexpr size_t kMaxBlockBytes = size_t{1} << 22;
// Shorter runs are left as literals: a few bytes of a frequent value (mostly zero)
// cost about what a run's length and distance codes do.
constexpr uint32_t kMinRun = 4;
// Runs are matches copying the byte before: distance 1, coded as distance symbol 0
// with no extra bits.
constexpr size_t kRunDistance = 1;
constexpr uint32_t kRunDistanceSymbol = 0;
// A symbol as FindRuns lists it: the literal/length symbol in the low bits, a match
// length's extra bits above.
constexpr uint32_t kExtraShift = 9;
constexpr uint32_t kSymbolMask = (1u << kExtraShift) - 1;
static_assert(kMinRun >= kMinMatch);

// The order in which a block header gives the code-length code's lengths.
constexpr uint8_t kLengthCodeOrder[kLengthCodeSymbols] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5,
                                                         11, 4, 12, 3, 13, 2, 14, 1, 15};
// Extra bits of the code-length code's repeat symbols 16, 17 and 18.
constexpr uint8_t kLengthCodeExtraBits[kLengthCodeSymbols] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                              0, 0, 0, 0, 0, 0, 2, 3, 7};

// Match lengths 3 to 258 as length symbols with their extra bits.
struct LengthCoding {
  uint16_t symbol[kMaxMatch + 1] = {};
  uint8_t extraBits[kMaxMatch + 1] = {};
  uint16_t extraValue[kMaxMatch + 1] = {};
  uint8_t symbolExtraBits[kLiteralLengthSymbols] = {};
};

constexpr LengthCoding MakeLengthCoding() {
  constexpr uint16_t kBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  constexpr uint8_t kExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  LengthCoding coding;
  for (int code = 0; code < 29; ++code) {
    coding.symbolExtraBits[257 + code] = kExtra[code];
    // 258 has a symbol of its own; the one before covers 227 to 257 only.
    const uint32_t last = code == 28 ? 258 : std::min<uint32_t>(kBase[code] + (1u << kExtra[code]) - 1, 257);
    for (uint32_t length = kBase[code]; length <= last; ++length) {
      coding.symbol[length] = static_cast<uint16_t>(257 + code);
      coding.extraBits[length] = kExtra[code];
      coding.extraValue[length] = static_cast<uint16_t>(length - kBase[code]);
    }
  }
  return coding;
}

constexpr LengthCoding kLengths = MakeLengthCoding();

// The length of the next match a run is cut into: at most 258, never leaving less
// than three bytes.
inline uint32_t NextMatch(uint32_t remaining) {
  if (remaining <= kMaxMatch) return remaining;
  return remaining - kMaxMatch >= kMinMatch ? kMaxMatch : remaining - kMinMatch;
}

// Bit k says whether p[k] equals p[k - distance], for k below 64.
inline uint64_t EqualMask64(const uint8_t* p, size_t distance) {
  uint64_t mask = 0;
  for (int part = 0; part < 4; ++part) {
    const __m128i now = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
    const __m128i back = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part - distance));
    mask |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(now, back)))} << (16 * part);
  }
  return mask;
}

// Where the run of bytes equal to the byte `distance` back, which starts at `at`, ends.
inline size_t RunEnd(const uint8_t* data, size_t at, size_t end, size_t distance) {
  while (at + 16 <= end) {
    const __m128i now = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    const __m128i back = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at - distance));
    const uint32_t differ = ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(now, back))) & 0xFFFF;
    if (differ != 0) return at + std::countr_zero(differ);
    at += 16;
  }
  while (at < end && data[at] == data[at - distance]) ++at;
  return at;
}

}  // namespace

void RunDeflate::Begin() {
  encoded_ = 0;
  adler_ = 1;
  outSize_ = 0;
  bitBuffer_ = 0;
  bitCount_ = 0;
  Reserve(2);
  // Deflate with a 32 KiB window, fastest level; the header check makes it a multiple of 31.
  out_[outSize_++] = 0x78;
  out_[outSize_++] = 0x01;
}

void RunDeflate::AddBlock(const uint8_t* data, size_t end, bool last) {
  assert(end >= encoded_);
  adler_ = libdeflate_adler32(adler_, data + encoded_, end - encoded_);
  do {
    const size_t begin = encoded_;
    const size_t stop = std::min(end, begin + kMaxBlockBytes);
    const bool lastBlock = last && stop == end;
    FindRuns(data, begin, stop);
    BuildCodes();
    Reserve(stop - begin + 8 * ((stop - begin) / kMaxStoredBlock + 1) + 64);
    if (CodedBits() < StoredBits(stop - begin)) {
      WriteHeader(lastBlock);
      WriteSymbols();
    } else {
      WriteStored(data, begin, stop, lastBlock);
    }
    encoded_ = stop;
  } while (encoded_ < end);
  if (last) {
    AlignToByte();
    Reserve(4);
    StoreBE32(out_.data() + outSize_, adler_);
    outSize_ += 4;
  }
}

void RunDeflate::FindRuns(const uint8_t* data, size_t begin, size_t end) {
  // At most one symbol a byte, and PutLiterals writes up to 15 past its last.
  if (symbols_.size() < end - begin + 16) symbols_.resize(end - begin + 16);
  uint16_t* out = symbols_.data();
  const size_t distance = kRunDistance;
  size_t literalStart = begin;
  // A run copies from `distance` back, so none starts before the stream's byte `distance`.
  size_t at = std::max(begin, distance);
  while (at + kMinRun <= end) {
    uint64_t equal = 0;
    size_t window = 64;
    if (at + 64 <= end) {
      equal = EqualMask64(data + at, distance);
    } else {
      window = end - at;
      for (size_t k = 0; k < window; ++k) equal |= uint64_t{data[at + k] == data[at + k - distance]} << k;
    }
    // Bit k: a run of at least kMinRun starts at k.
    uint64_t starts = equal;
    for (uint32_t k = 1; k < kMinRun; ++k) starts &= equal >> k;
    const size_t next = at + window - (kMinRun - 1);  // a run starting later may go on past the window
    while (starts != 0) {
      const uint32_t first = static_cast<uint32_t>(std::countr_zero(starts));
      // The run ends at the window's first unequal byte after its start; bits past a
      // short window's end are clear, so such a run ends at `end`.
      const uint64_t unequal = ~equal & (~uint64_t{0} << first);
      const size_t stop = unequal != 0 ? at + std::countr_zero(unequal) : RunEnd(data, at + 64, end, distance);
      out = PutLiterals(data + literalStart, at + first - literalStart, end - literalStart, out);
      out = PutRun(static_cast<uint32_t>(stop - at - first), out);
      literalStart = stop;
      if (stop >= at + window) break;
      starts &= ~uint64_t{0} << (stop - at);
    }
    at = std::max(next, literalStart);
  }
  out = PutLiterals(data + literalStart, end - literalStart, end - literalStart, out);
  symbolCount_ = static_cast<size_t>(out - symbols_.data());
  CountSymbols();
}

// Copies `count` literal bytes as symbols, sixteen at a time while `readable` allows.
uint16_t* RunDeflate::PutLiterals(const uint8_t* from, size_t count, size_t readable, uint16_t* out) {
  const __m128i zero = _mm_setzero_si128();
  size_t k = 0;
  for (; k < count && k + 16 <= readable; k += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_unpacklo_epi8(bytes, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k + 8), _mm_unpackhi_epi8(bytes, zero));
  }
  for (; k < count; ++k) out[k] = from[k];
  return out + count;
}

// Writes a run as matches: each a length symbol with its extra bits above bit 9.
uint16_t* RunDeflate::PutRun(uint32_t run, uint16_t* out) {
  for (uint32_t left = run; left != 0;) {
    const uint32_t length = NextMatch(left);
    *out++ = static_cast<uint16_t>(kLengths.symbol[length] | kLengths.extraValue[length] << kExtraShift);
    left -= length;
  }
  return out;
}

// Counts the symbols FindRuns listed, in four tables so that a repeated symbol does
// not wait for its own last count.
void RunDeflate::CountSymbols() {
  uint32_t tables[4][kLiteralLengthSymbols] = {};
  const uint16_t* symbols = symbols_.data();
  size_t i = 0;
  for (; i + 4 <= symbolCount_; i += 4) {
    ++tables[0][symbols[i] & kSymbolMask];
    ++tables[1][symbols[i + 1] & kSymbolMask];
    ++tables[2][symbols[i + 2] & kSymbolMask];
    ++tables[3][symbols[i + 3] & kSymbolMask];
  }
  for (; i < symbolCount_; ++i) ++tables[0][symbols[i] & kSymbolMask];
  uint32_t matches = 0;
  for (int s = 0; s < kLiteralLengthSymbols; ++s) {
    literalCounts_[s] = tables[0][s] + tables[1][s] + tables[2][s] + tables[3][s];
    if (s > static_cast<int>(kEndOfBlock)) matches += literalCounts_[s];
  }
  std::fill(std::begin(distanceCounts_), std::end(distanceCounts_), 0);
  distanceCounts_[kRunDistanceSymbol] = matches;
}

void RunDeflate::BuildCodes() {
  literalCounts_[kEndOfBlock] = 1;  // each block ends with one
  BuildCodeLengths(literalCounts_, kLiteralLengthSymbols, kMaxDeflateCodeLength, literal_.lengths);
  BuildCanonicalCodes(literal_.lengths, kLiteralLengthSymbols, literal_.codes);
  BuildCodeLengths(distanceCounts_, kDistanceSymbols, kMaxDeflateCodeLength, distance_.lengths);
  BuildCanonicalCodes(distance_.lengths, kDistanceSymbols, distance_.codes);
  literalSymbols_ = kLiteralLengthSymbols;
  while (literalSymbols_ > 257 && literal_.lengths[literalSymbols_ - 1] == 0) --literalSymbols_;
  distanceSymbols_ = kDistanceSymbols;
  while (distanceSymbols_ > 1 && distance_.lengths[distanceSymbols_ - 1] == 0) --distanceSymbols_;

  // Both codes' lengths in one sequence, with runs of a repeated length as symbol 16
  // (3 to 6 more of the previous length) and of zeros as 17 (3 to 10) or 18 (11 to 138).
  uint8_t sequence[kLiteralLengthSymbols + kDistanceSymbols];
  const int total = literalSymbols_ + distanceSymbols_;
  std::memcpy(sequence, literal_.lengths, literalSymbols_);
  std::memcpy(sequence + literalSymbols_, distance_.lengths, distanceSymbols_);
  lengthSymbols_.clear();
  lengthExtras_.clear();
  auto add = [&](uint8_t symbol, uint8_t extra) {
    lengthSymbols_.push_back(symbol);
    lengthExtras_.push_back(extra);
  };
  for (int i = 0; i < total;) {
    const uint8_t length = sequence[i];
    int repeat = 1;
    while (i + repeat < total && sequence[i + repeat] == length) ++repeat;
    i += repeat;
    if (length == 0) {
      for (; repeat >= 11; repeat -= std::min(repeat, 138)) add(18, static_cast<uint8_t>(std::min(repeat, 138) - 11));
      if (repeat >= 3) {
        add(17, static_cast<uint8_t>(repeat - 3));
        repeat = 0;
      }
    } else {
      add(length, 0);
      --repeat;
      for (; repeat >= 3; repeat -= std::min(repeat, 6)) add(16, static_cast<uint8_t>(std::min(repeat, 6) - 3));
    }
    for (; repeat > 0; --repeat) add(length, 0);
  }
  std::fill(std::begin(lengthSymbolCounts_), std::end(lengthSymbolCounts_), 0);
  for (uint8_t symbol : lengthSymbols_) ++lengthSymbolCounts_[symbol];
  BuildCodeLengths(lengthSymbolCounts_, kLengthCodeSymbols, kMaxCodeLengthCodeLength, lengthCode_.lengths);
  BuildCanonicalCodes(lengthCode_.lengths, kLengthCodeSymbols, lengthCode_.codes);
  lengthCodeSymbols_ = kLengthCodeSymbols;
  while (lengthCodeSymbols_ > 4 && lengthCode_.lengths[kLengthCodeOrder[lengthCodeSymbols_ - 1]] == 0)
    --lengthCodeSymbols_;
}

uint64_t RunDeflate::CodedBits() const {
  uint64_t bits = 3 + 5 + 5 + 4 + 3 * uint64_t(lengthCodeSymbols_);
  for (uint8_t symbol : lengthSymbols_) bits += lengthCode_.lengths[symbol] + kLengthCodeExtraBits[symbol];
  for (int s = 0; s < kLiteralLengthSymbols; ++s)
    bits += uint64_t{literalCounts_[s]} * (literal_.lengths[s] + kLengths.symbolExtraBits[s]);
  for (int s = 0; s < kDistanceSymbols; ++s) bits += uint64_t{distanceCounts_[s]} * distance_.lengths[s];
  return bits;
}

uint64_t RunDeflate::StoredBits(size_t size) const {
  // Each stored block: 3 header bits padded to a byte (at most 10 bits), then the
  // length and its complement.
  const uint64_t blocks = size / kMaxStoredBlock + 1;
  return blocks * (10 + 32) + 8 * uint64_t{size};
}

void RunDeflate::WriteHeader(bool last) {
  PutBits(last ? 1 : 0, 1);
  PutBits(2, 2);  // dynamic Huffman codes
  PutBits(literalSymbols_ - 257, 5);
  PutBits(distanceSymbols_ - 1, 5);
  PutBits(lengthCodeSymbols_ - 4, 4);
  FlushBits();
  for (int i = 0; i < lengthCodeSymbols_; ++i) {
    PutBits(lengthCode_.lengths[kLengthCodeOrder[i]], 3);
    FlushBits();
  }
  for (size_t i = 0; i < lengthSymbols_.size(); ++i) {
    const uint8_t symbol = lengthSymbols_[i];
    PutBits(lengthCode_.codes[symbol], lengthCode_.lengths[symbol]);
    PutBits(lengthExtras_[i], kLengthCodeExtraBits[symbol]);
    FlushBits();
  }
}

void RunDeflate::WriteSymbols() {
  // Everything a symbol puts, found with one load: the bits of its code and, for a
  // match, of the distance code after the room for the extra bits (bits 0-31); how
  // many bits in all (32-39); where the extra bits go (40-47).
  uint64_t table[kLiteralLengthSymbols];
  for (int s = 0; s < kLiteralLengthSymbols; ++s) {
    const bool match = s > static_cast<int>(kEndOfBlock);
    const uint32_t withExtra = literal_.lengths[s] + kLengths.symbolExtraBits[s];
    const uint32_t tailCode = match ? distance_.codes[kRunDistanceSymbol] : 0;
    const uint32_t tailLength = match ? distance_.lengths[kRunDistanceSymbol] : 0;
    table[s] = (literal_.codes[s] | tailCode << withExtra) | uint64_t{withExtra + tailLength} << 32 |
               uint64_t{literal_.lengths[s]} << 40;
  }
  // The hot loop keeps the bit writer in locals and puts two symbols a flush. A flush
  // leaves at most 7 bits, and a symbol puts at most 21: 15 of code, then for a match
  // 5 extra bits and 1 of distance code (the code of the one distance used).
  assert(distance_.lengths[kRunDistanceSymbol] == 1);
  uint8_t* out = out_.data() + outSize_;
  uint64_t buffer = bitBuffer_;
  uint32_t count = bitCount_;
  auto bitsOf = [&](uint16_t entry, uint32_t* length) {
    const uint64_t bits = table[entry & kSymbolMask];
    *length = static_cast<uint32_t>(bits >> 32) & 0xFF;
    return (bits & 0xFFFFFFFF) | static_cast<uint64_t>(entry >> kExtraShift) << ((bits >> 40) & 0xFF);
  };
  auto flush = [&] {
    StoreLE64(out, buffer);
    out += count >> 3;
    buffer >>= count & ~7u;
    count &= 7;
  };
  size_t i = 0;
  for (; i + 2 <= symbolCount_; i += 2) {
    uint32_t firstLength, secondLength;
    const uint64_t first = bitsOf(symbols_[i], &firstLength);
    const uint64_t second = bitsOf(symbols_[i + 1], &secondLength);
    buffer |= (first | second << firstLength) << count;
    count += firstLength + secondLength;
    flush();
  }
  for (; i < symbolCount_; ++i) {
    uint32_t length;
    buffer |= bitsOf(symbols_[i], &length) << count;
    count += length;
    flush();
  }
  outSize_ = static_cast<size_t>(out - out_.data());
  bitBuffer_ = buffer;
  bitCount_ = count;
  PutBits(literal_.codes[kEndOfBlock], literal_.lengths[kEndOfBlock]);
  FlushBits();
}

void RunDeflate::WriteStored(const uint8_t* data, size_t begin, size_t end, bool last) {
  do {
    const size_t size = std::min(end - begin, kMaxStoredBlock);
    PutBits(last && begin + size == end ? 1 : 0, 1);
    PutBits(0, 2);  // stored
    AlignToByte();
    StoreLE16(out_.data() + outSize_, static_cast<uint16_t>(size));
    StoreLE16(out_.data() + outSize_ + 2, static_cast<uint16_t>(~size));
    std::memcpy(out_.data() + outSize_ + 4, data + begin, size);
    outSize_ += 4 + size;
    begin += size;
  } while (begin < end);
}

void RunDeflate::FlushBits() {
  StoreLE64(out_.data() + outSize_, bitBuffer_);
  outSize_ += bitCount_ >> 3;
  bitBuffer_ >>= bitCount_ & ~7u;
  bitCount_ &= 7;
}

void RunDeflate::AlignToByte() {
  bitCount_ = (bitCount_ + 7) & ~7u;
  FlushBits();
}

void RunDeflate::Reserve(size_t more) {
  // The bit writer stores eight bytes at a time.
  const size_t needed = outSize_ + more + 8;
  if (out_.size() < needed) out_.resize(std::max(needed, out_.size() * 2));
}

}  // namespace kestrel::vi
