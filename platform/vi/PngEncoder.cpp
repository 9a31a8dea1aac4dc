#include "platform/vi/PngEncoder.h"

#include <emmintrin.h>
#include <libdeflate.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/arena/ByteSwap.h"

namespace kestrel::vi {
namespace {

constexpr uint32_t kBytesPerPixel = 3;
// The rows compressed as one block: about what stays in the cache between filtering
// them and coding them, and enough for each block's codes to pay for themselves.
constexpr size_t kSliceBytes = 64 * 1024;
// A PNG's width and height are at most 2^31 - 1, and a chunk holds at most that many bytes.
constexpr uint32_t kMaxDimension = 0x7FFFFFFF;
constexpr size_t kMaxChunkData = 0x7FFFFFFF;

// Row filters. The first row is filtered with "sub" (each byte less the same
// component of the pixel to its left), every other with "paeth" (less whichever of
// left, above and above-left is nearest to left + above - above-left). One fixed
// filter, with no per-row search, keeps filtering a small part of the time, and
// paeth leaves game frames (flat areas, smooth shading, textures) mostly zeros and
// small numbers.
constexpr uint8_t kSubFilter = 1;
constexpr uint8_t kPaethFilter = 4;

void SubFilterRow(const uint8_t* in, size_t rowBytes, uint8_t* out) {
  out[0] = kSubFilter;
  ++out;
  const size_t first = std::min<size_t>(rowBytes, kBytesPerPixel);
  std::memcpy(out, in, first);
  size_t i = first;
  for (; i + 16 <= rowBytes; i += 16) {
    const __m128i now = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i - kBytesPerPixel));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_sub_epi8(now, left));
  }
  for (; i < rowBytes; ++i) out[i] = static_cast<uint8_t>(in[i] - in[i - kBytesPerPixel]);
}

uint8_t PaethPredictor(int left, int above, int aboveLeft) {
  const int toLeft = std::abs(above - aboveLeft);  // |estimate - left|
  const int toAbove = std::abs(left - aboveLeft);
  const int toAboveLeft = std::abs(left + above - 2 * aboveLeft);
  if (toLeft <= toAbove && toLeft <= toAboveLeft) return static_cast<uint8_t>(left);
  return static_cast<uint8_t>(toAbove <= toAboveLeft ? above : aboveLeft);
}

// The predictor for sixteen bytes at once, with the same choices as PaethPredictor,
// worked out in unsigned bytes: |above - aboveLeft| and |left - aboveLeft| fit a byte,
// and |left + above - 2 aboveLeft| is their sum when the two differences have the same
// sign (saturated at 255, which keeps every comparison it takes part in), else the
// difference of the two.
inline __m128i PaethPredictor16(__m128i left, __m128i above, __m128i aboveLeft) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i aboveUnder = _mm_subs_epu8(aboveLeft, above);  // nonzero: above < aboveLeft
  const __m128i leftUnder = _mm_subs_epu8(aboveLeft, left);
  const __m128i toLeft = _mm_or_si128(_mm_subs_epu8(above, aboveLeft), aboveUnder);
  const __m128i toAbove = _mm_or_si128(_mm_subs_epu8(left, aboveLeft), leftUnder);
  const __m128i sameSign = _mm_cmpeq_epi8(_mm_cmpeq_epi8(aboveUnder, zero), _mm_cmpeq_epi8(leftUnder, zero));
  const __m128i difference = _mm_or_si128(_mm_subs_epu8(toLeft, toAbove), _mm_subs_epu8(toAbove, toLeft));
  const __m128i toAboveLeft =
      _mm_or_si128(_mm_and_si128(sameSign, _mm_adds_epu8(toLeft, toAbove)), _mm_andnot_si128(sameSign, difference));
  auto atMost = [](__m128i x, __m128i y) { return _mm_cmpeq_epi8(_mm_min_epu8(x, y), x); };
  const __m128i useLeft = _mm_and_si128(atMost(toLeft, toAbove), atMost(toLeft, toAboveLeft));
  const __m128i useAbove = atMost(toAbove, toAboveLeft);
  const __m128i aboveOrAboveLeft =
      _mm_or_si128(_mm_and_si128(useAbove, above), _mm_andnot_si128(useAbove, aboveLeft));
  return _mm_or_si128(_mm_and_si128(useLeft, left), _mm_andnot_si128(useLeft, aboveOrAboveLeft));
}

void PaethFilterRow(const uint8_t* in, const uint8_t* above, size_t rowBytes, uint8_t* out) {
  out[0] = kPaethFilter;
  ++out;
  // The first pixel has nothing to its left: its predictor is the byte above.
  const size_t first = std::min<size_t>(rowBytes, kBytesPerPixel);
  for (size_t i = 0; i < first; ++i) out[i] = static_cast<uint8_t>(in[i] - PaethPredictor(0, above[i], 0));
  size_t i = first;
  auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  for (; i + 16 <= rowBytes; i += 16) {
    const __m128i predicted =
        PaethPredictor16(load(in + i - kBytesPerPixel), load(above + i), load(above + i - kBytesPerPixel));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_sub_epi8(load(in + i), predicted));
  }
  for (; i < rowBytes; ++i)
    out[i] = static_cast<uint8_t>(in[i] - PaethPredictor(in[i - kBytesPerPixel], above[i], above[i - kBytesPerPixel]));
}

}  // namespace

bool PngEncoder::Encode(const uint8_t* rgb, uint32_t width, uint32_t height) {
  if (width == 0 || height == 0 || width > kMaxDimension || height > kMaxDimension) return false;
  const size_t rowBytes = size_t{width} * kBytesPerPixel;
  const size_t filteredRowBytes = rowBytes + 1;
  rows_.resize(filteredRowBytes * height);
  const uint32_t sliceRows = static_cast<uint32_t>(std::max<size_t>(1, kSliceBytes / filteredRowBytes));
  deflate_.Begin();
  for (uint32_t y = 0; y < height;) {
    const uint32_t stop = y + std::min(sliceRows, height - y);
    for (; y < stop; ++y) {
      const uint8_t* row = rgb + rowBytes * y;
      uint8_t* out = rows_.data() + filteredRowBytes * y;
      if (y == 0) SubFilterRow(row, rowBytes, out);
      else PaethFilterRow(row, row - rowBytes, rowBytes, out);
    }
    deflate_.AddBlock(rows_.data(), filteredRowBytes * y, y == height);
  }

  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const size_t compressedSize = deflate_.OutputSize();
  file_.clear();
  file_.reserve(sizeof kSignature + 25 + compressedSize + 12 * (compressedSize / kMaxChunkData + 1) + 12);
  file_.insert(file_.end(), kSignature, kSignature + sizeof kSignature);
  uint8_t header[13];
  StoreBE32(header, width);
  StoreBE32(header + 4, height);
  const uint8_t kDepthColourCompressionFilterInterlace[5] = {8, 2, 0, 0, 0};  // 8-bit RGB
  std::memcpy(header + 8, kDepthColourCompressionFilterInterlace, 5);
  PutChunk("IHDR", header, sizeof header);
  // Image data larger than a chunk goes in several.
  for (size_t at = 0; at < compressedSize; at += kMaxChunkData)
    PutChunk("IDAT", deflate_.Output() + at, std::min(kMaxChunkData, compressedSize - at));
  PutChunk("IEND", nullptr, 0);
  return true;
}

// Appends one chunk: length, type, data, then the CRC of type and data.
void PngEncoder::PutChunk(const char (&type)[5], const uint8_t* data, size_t size) {
  uint8_t word[4];
  StoreBE32(word, static_cast<uint32_t>(size));
  file_.insert(file_.end(), word, word + 4);
  const size_t typeAt = file_.size();
  file_.insert(file_.end(), type, type + 4);
  file_.insert(file_.end(), data, data + size);
  StoreBE32(word, libdeflate_crc32(0, file_.data() + typeAt, 4 + size));
  file_.insert(file_.end(), word, word + 4);
}

}  // namespace kestrel::vi
