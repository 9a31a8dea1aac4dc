/*
 * Copies a rectangle of the embedded frame buffer into console memory, as a display image of luma
 * and chroma pairs or as a tiled texture. The setters store source, destination, filter, gamma and
 * clear values, and CopyDisplay and CopyTexture read them when called, so state must be set before
 * the copy it is meant for. A copy checks its destination, splits its rows into bands through
 * RunParts, and filters, converts and stores a row at a time. The clear of the source comes last,
 * because it overwrites the pixels the copy reads.
 */
#include "platform/gx/EfbCopy.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/arena/ConsoleAddress.h"
#include "platform/gx/Color8Lanes.h"
#include "platform/arena/ConsoleArena.h"
#include "platform/os/OSReport.h"

namespace kestrel::gx {
namespace {

// Refused destinations are reported once per copy kind, address and reason; a copy
// made every frame would otherwise fill the log. Guarded by g_reportLock.
constexpr size_t kRememberedRefusals = 64;
// Covers the table, its count and the overflow flag together, so that two threads refusing the
// same copy cannot both find it missing and report it twice.
std::mutex g_reportLock;
uint64_t g_reportedRefusals[kRememberedRefusals];
size_t g_reportedCount = 0;
// Set once the table is full, so that the closing message is printed a single time while later
// refusals stay silent.
bool g_reportedOverflow = false;

// The values index kReasons in ReportRefusal and are part of its key, so a new reason needs its
// text at the same position there. They start at 1, which leaves index 0 of that table as a
// placeholder.
enum RefusalReason : uint32_t { kNullAddress = 1, kOutsideArena, kPastBank, kNothingToCopy };

// Looks for the refusal in the table of those already reported, and logs and remembers it if it is
// new. The byte count is not part of the key: the same destination refused for the same reason
// with another size stays silent.
void ReportRefusal(const char* kind, uint32_t address, uint32_t bytes, RefusalReason reason) {
  static const char* const kReasons[] = {"", "null address", "not in console memory",
                                         "runs past the end of its memory bank",
                                         "empty source or destination"};
  // The address fills bits 0 to 31, bit 32 tells display from texture by the first letter of the
  // kind, and the reason starts at bit 40. A new kind beginning with another letter than d would
  // share its keys with texture copies.
  const uint64_t key = (uint64_t{reason} << 40) | (uint64_t{kind[0] == 'd'} << 32) | address;
  std::lock_guard<std::mutex> lock(g_reportLock);
  for (size_t i = 0; i < g_reportedCount; ++i)
    if (g_reportedRefusals[i] == key) return;
  // A full table ends reporting for new refusals. Those already in it were caught by the search
  // above, so they do not trigger the overflow message.
  if (g_reportedCount == kRememberedRefusals) {
    if (!g_reportedOverflow) OSReport("GX: further refused copies are not reported\n");
    g_reportedOverflow = true;
    return;
  }
  g_reportedRefusals[g_reportedCount++] = key;
  OSReport("GX: %s copy to 0x%08X (%u bytes) refused: %s\n", kind, address, bytes, kReasons[reason]);
}

// A copy may only write into the arena: the program image holds code and constants,
// and anything else is not console memory. The destination must lie wholly inside the
// bank its first byte lies in.
bool CheckDestination(const char* kind, uint32_t address, uint32_t bytes) {
  // The order of the tests picks the reported reason: an empty copy to a null address is reported
  // as empty. The size is tested first also because the bank test below needs a real range.
  if (bytes == 0) {
    ReportRefusal(kind, address, bytes, kNothingToCopy);
    return false;
  }
  if (address == 0) {
    ReportRefusal(kind, address, bytes, kNullAddress);
    return false;
  }
  const auto* p = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(address));
  if (!InConsoleArena(p)) {
    ReportRefusal(kind, address, bytes, kOutsideArena);
    return false;
  }
  // The first byte is known to be in the arena here, so a failure means that the range leaves the
  // bank it started in.
  if (!InConsoleArena(p, bytes)) {
    ReportRefusal(kind, address, bytes, kPastBank);
    return false;
  }
  return true;
}

// The clamp comes before the narrowing cast, which would otherwise wrap: 260 becomes 255 and not
// 4, and -3 becomes 0.
uint8_t Saturate8(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// Gamma tables: out = round(255 (in / 255)^(1 / gamma)), built once.
struct GammaTables {
  // The first index is the numeric value of CopyGamma, so the order of the gammas in the
  // constructor has to match that enumeration. With gamma 2.2, input 64 gives 255 x (64 / 255)^(1
  // / 2.2), which rounds to 136.
  uint8_t table[3][256];
  GammaTables() {
    const double gammas[3] = {1.0, 1.7, 2.2};
    for (int g = 0; g < 3; ++g)
      for (int i = 0; i < 256; ++i)
        table[g][i] = static_cast<uint8_t>(std::lround(255.0 * std::pow(i / 255.0, 1.0 / gammas[g])));
  }
};
// A function-local static is built on first use, and the language makes that initialisation safe
// when several copy parts reach it at the same time.
const GammaTables& Gamma() {
  static const GammaTables tables;
  return tables;
}

// Maps red, green and blue through the table and leaves alpha as it is. Gamma 1.0 returns early,
// as its table would give back the same values.
Color8 ApplyGamma(CopyGamma gamma, Color8 c) {
  if (gamma == CopyGamma::Gamma1_0) return c;
  const uint8_t* t = Gamma().table[static_cast<int>(gamma)];
  return {t[c.r], t[c.g], t[c.b], c.a};
}

// Writes row y of a tiled level `width` texels wide: values[x] is texel x's stored
// value, for x below `count`. The tile shape is a constant of each case, so the
// address of a texel is shifts and masks.
template <uint32_t kTileWidth, uint32_t kTileHeight, uint32_t kTileBytes, typename Store>
void StoreRowInTiles(uint8_t* base, uint32_t width, uint32_t y, uint32_t count, Store store) {
  // Rounded up, since a partly used tile still takes its full size. For 4x4 tiles of 32 bytes and
  // width 10 there are 3 tiles across; texel (6, 5) is in tile row 1 (96 bytes on), tile 1 (32
  // more), at index 4 + 2 = 6, so its two bytes start at offset 140.
  const uint32_t tilesAcross = (width + kTileWidth - 1) / kTileWidth;
  uint8_t* tileRow = base + size_t{y / kTileHeight} * tilesAcross * kTileBytes;
  const uint32_t rowInTile = (y % kTileHeight) * kTileWidth;
  for (uint32_t x = 0; x < count; ++x)
    store(tileRow + size_t{x / kTileWidth} * kTileBytes, rowInTile + x % kTileWidth, x);
}

// Stores values made by EncodeColorRow, or depth values, in the tile shape of the layout. Texels
// from count up to the level's width are not written and keep what memory held.
void StoreTexelRow(TextureFormat layout, uint8_t* base, uint32_t width, uint32_t y, const uint32_t* values,
                   uint32_t count) {
  switch (layout) {
    case TextureFormat::I4:
      StoreRowInTiles<8, 8, 32>(base, width, y, count, [values](uint8_t* t, uint32_t i, uint32_t x) {
        // Two texels share a byte, the even one in the high half, so the other half has to be kept
        // when one is stored. This read and write back is why a single destination row must not be
        // split between threads.
        uint8_t& byte = t[i / 2];
        byte = (i % 2 == 0) ? static_cast<uint8_t>((byte & 0x0F) | (values[x] << 4))
                            : static_cast<uint8_t>((byte & 0xF0) | (values[x] & 0x0F));
      });
      break;
    case TextureFormat::I8:
    case TextureFormat::IA4:
      StoreRowInTiles<8, 4, 32>(base, width, y, count, [values](uint8_t* t, uint32_t i, uint32_t x) {
        t[i] = static_cast<uint8_t>(values[x]);
      });
      break;
    case TextureFormat::RGBA8:
      StoreRowInTiles<4, 4, 64>(base, width, y, count, [values](uint8_t* t, uint32_t i, uint32_t x) {
        const uint32_t value = values[x];
        // A 64-byte tile is two halves of 32 bytes: the upper 16 bits of each value go to the
        // first half and the lower 16 bits to the same place in the second.
        t[i * 2] = static_cast<uint8_t>(value >> 24);
        t[i * 2 + 1] = static_cast<uint8_t>(value >> 16);
        t[32 + i * 2] = static_cast<uint8_t>(value >> 8);
        t[32 + i * 2 + 1] = static_cast<uint8_t>(value);
      });
      break;
    default:  // 16-bit layouts, big-endian
      StoreRowInTiles<4, 4, 32>(base, width, y, count, [values](uint8_t* t, uint32_t i, uint32_t x) {
        t[i * 2] = static_cast<uint8_t>(values[x] >> 8);
        t[i * 2 + 1] = static_cast<uint8_t>(values[x]);
      });
      break;
  }
}

// Writes row y of an RGBA8 level `width` texels wide from colours[0, count): a tile's
// row of four texels holds their alpha-red pairs, then 32 bytes on, their green-blue
// pairs (EncodeColor's RGBA8 value stored as StoreTexelRow stores it).
void StoreRGBA8Row(uint8_t* base, uint32_t width, uint32_t y, const Color8* colors, uint32_t count) {
  const uint32_t tilesAcross = (width + 3) / 4;
  // A row of a tile takes 8 bytes in each half (four texels of two bytes), hence the (y % 4) * 8
  // added once for the whole row.
  uint8_t* tileRow = base + size_t{y / 4} * tilesAcross * 64 + (y % 4) * 8;
  uint32_t x = 0;
#if defined(__SSE2__)
  // A colour's bytes r g b a are the 32-bit value p: a | r << 8 is its alpha-red pair
  // and (p >> 8) & 0xFFFF its green-blue pair. The pairs are packed to 16 bits less
  // 0x8000 (the pack saturates signed values) and the bias flipped back.
  const __m128i redByte = _mm_set1_epi32(0xFF00), low16 = _mm_set1_epi32(0xFFFF);
  // Without the bias a pair such as 0xFFFF would saturate to 0x7FFF in the signed pack. With it,
  // 0xFFFF becomes 0x7FFF, packs unchanged, and the final exclusive or turns it back into 0xFFFF.
  const __m128i bias32 = _mm_set1_epi32(0x8000), bias16 = _mm_set1_epi16(static_cast<int16_t>(0x8000));
  for (; x + 4 <= count; x += 4) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colors + x));
    const __m128i alphaRed = _mm_or_si128(_mm_srli_epi32(p, 24), _mm_and_si128(_mm_slli_epi32(p, 8), redByte));
    const __m128i greenBlue = _mm_and_si128(_mm_srli_epi32(p, 8), low16);
    const __m128i pairs =
        _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(alphaRed, bias32), _mm_sub_epi32(greenBlue, bias32)), bias16);
    uint8_t* tile = tileRow + size_t{x / 4} * 64;
    // The low eight bytes of pairs are the four alpha-red pairs and the high eight the green-blue
    // pairs, so the two stores fill this row of both tile halves.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(tile), pairs);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(tile + 32), _mm_unpackhi_epi64(pairs, pairs));
  }
#endif
  // Takes the last one to three texels, or the whole row without SSE2, and must write the same
  // bytes as the vector loop.
  for (; x < count; ++x) {
    uint8_t* pair = tileRow + size_t{x / 4} * 64 + (x % 4) * 2;
    const Color8 c = colors[x];
    pair[0] = c.a;
    pair[1] = c.r;
    pair[32] = c.g;
    pair[33] = c.b;
  }
}

// The stored value of one texel of a colour copy format.
uint32_t EncodeColor(CopyFormat format, Color8 c) {
  const uint32_t r = c.r, g = c.g, b = c.b, a = c.a;
  switch (format) {
    case CopyFormat::I4: return CopyIntensity(c) >> 4;
    case CopyFormat::I8: return CopyIntensity(c);
    case CopyFormat::IA4: return (a >> 4) << 4 | CopyIntensity(c) >> 4;
    case CopyFormat::IA8: return a << 8 | CopyIntensity(c);
    case CopyFormat::RGB565: return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
    // The top bit selects between two forms. Alpha of 224 or more (top three bits set) counts as
    // opaque and gives five bits a colour; below that, three bits of alpha and four a colour are
    // kept. Alpha 223 has 223 >> 5 = 6 and so stores 0x6000 plus its colour bits.
    case CopyFormat::RGB5A3:
      if (a >> 5 == 7) return 0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
      return (a >> 5) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4;
    case CopyFormat::RGBA8: return a << 24 | r << 16 | g << 8 | b;
    case CopyFormat::R4: return r >> 4;
    case CopyFormat::RA4: return (a >> 4) << 4 | r >> 4;
    case CopyFormat::RA8: return a << 8 | r;
    case CopyFormat::A8: return a;
    case CopyFormat::R8: return r;
    case CopyFormat::G8: return g;
    case CopyFormat::B8: return b;
    case CopyFormat::RG8: return r << 8 | g;
    case CopyFormat::GB8: return g << 8 | b;
    // Depth has no value that can be made from a colour. CopyTextureRows handles this format
    // itself before it would encode colours.
    case CopyFormat::Z24X8: break;
  }
  return 0;
}

// The format is a template argument so that the switch in EncodeColor can be resolved when
// compiling, and not once for each texel.
template <CopyFormat kFormat>
void EncodeRowAs(const Color8* colors, uint32_t count, uint32_t* values) {
  for (uint32_t x = 0; x < count; ++x) values[x] = EncodeColor(kFormat, colors[x]);
}

// The stored values of a row of colours: one loop per format, its conversion fixed.
void EncodeColorRow(CopyFormat format, const Color8* colors, uint32_t count, uint32_t* values) {
  switch (format) {
    case CopyFormat::I4: EncodeRowAs<CopyFormat::I4>(colors, count, values); break;
    case CopyFormat::I8: EncodeRowAs<CopyFormat::I8>(colors, count, values); break;
    case CopyFormat::IA4: EncodeRowAs<CopyFormat::IA4>(colors, count, values); break;
    case CopyFormat::IA8: EncodeRowAs<CopyFormat::IA8>(colors, count, values); break;
    case CopyFormat::RGB565: EncodeRowAs<CopyFormat::RGB565>(colors, count, values); break;
    case CopyFormat::RGB5A3: EncodeRowAs<CopyFormat::RGB5A3>(colors, count, values); break;
    case CopyFormat::RGBA8: EncodeRowAs<CopyFormat::RGBA8>(colors, count, values); break;
    case CopyFormat::R4: EncodeRowAs<CopyFormat::R4>(colors, count, values); break;
    case CopyFormat::RA4: EncodeRowAs<CopyFormat::RA4>(colors, count, values); break;
    case CopyFormat::RA8: EncodeRowAs<CopyFormat::RA8>(colors, count, values); break;
    case CopyFormat::A8: EncodeRowAs<CopyFormat::A8>(colors, count, values); break;
    case CopyFormat::R8: EncodeRowAs<CopyFormat::R8>(colors, count, values); break;
    case CopyFormat::G8: EncodeRowAs<CopyFormat::G8>(colors, count, values); break;
    case CopyFormat::B8: EncodeRowAs<CopyFormat::B8>(colors, count, values); break;
    case CopyFormat::RG8: EncodeRowAs<CopyFormat::RG8>(colors, count, values); break;
    case CopyFormat::GB8: EncodeRowAs<CopyFormat::GB8>(colors, count, values); break;
    case CopyFormat::Z24X8: std::fill_n(values, count, 0u); break;
  }
}

// The box filter over two rows of 2 x `columns` colours: each texel the rounded mean of
// its 2x2 block, component by component.
void BoxFilterRows(const Color8* upper, const Color8* lower, uint32_t columns, Color8* out) {
  uint32_t x = 0;
#if defined(__SSE2__)
  // Two texels (four source pixels of each row) at a time, in 16-bit lanes: the
  // block sums are at most 4 x 255.
  const __m128i zero = _mm_setzero_si128(), two = _mm_set1_epi16(2);
  for (; x + 2 <= columns; x += 2) {
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + 2 * x));
    const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + 2 * x));
    const __m128i first = _mm_add_epi16(_mm_unpacklo_epi8(u, zero), _mm_unpacklo_epi8(l, zero));
    const __m128i second = _mm_add_epi16(_mm_unpackhi_epi8(u, zero), _mm_unpackhi_epi8(l, zero));
    // After the two rows are added, each register holds two neighbouring column sums of four
    // components. Shifting by 8 bytes lines the right one up with the left, and the low halves are
    // then the sums of two blocks.
    const __m128i sums = _mm_unpacklo_epi64(_mm_add_epi16(first, _mm_srli_si128(first, 8)),
                                            _mm_add_epi16(second, _mm_srli_si128(second, 8)));
    const __m128i means = _mm_srli_epi16(_mm_add_epi16(sums, two), 2);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(means, means));
  }
#endif
  for (; x < columns; ++x) {
    const Color8 a = upper[2 * x], b = upper[2 * x + 1], c = lower[2 * x], d = lower[2 * x + 1];
    const auto mean = [](uint32_t p, uint32_t q, uint32_t r, uint32_t s) {
      return static_cast<uint8_t>((p + q + r + s + 2) / 4);
    };
    out[x] = {mean(a.r, b.r, c.r, d.r), mean(a.g, b.g, c.g, d.g), mean(a.b, b.b, c.b, d.b), mean(a.a, b.a, c.a, d.a)};
  }
}

}  // namespace

// SetTextureCopyDestination asks this before it casts a raw number to CopyFormat. A format added
// to the enumeration must be added here as well, or it is refused.
bool IsCopyFormat(uint32_t value) {
  switch (value) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6:
    case 0x16: case 0x20: case 0x22: case 0x23: case 0x27: case 0x28:
    case 0x29: case 0x2A: case 0x2B: case 0x2C:
      return true;
    default:
      return false;
  }
}

// Groups the copy formats by texel size and tile shape, whatever the channels mean: R4 is stored
// as I4 is, and depth as RGBA8 is. TextureCopyBytes sizes the destination by this and
// StoreTexelRow writes by it, so the two agree.
TextureFormat CopyFormatLayout(CopyFormat format) {
  switch (format) {
    case CopyFormat::I4: case CopyFormat::R4: return TextureFormat::I4;
    case CopyFormat::I8: case CopyFormat::A8: case CopyFormat::R8:
    case CopyFormat::G8: case CopyFormat::B8: return TextureFormat::I8;
    case CopyFormat::IA4: case CopyFormat::RA4: return TextureFormat::IA4;
    case CopyFormat::IA8: case CopyFormat::RA8: case CopyFormat::RG8:
    case CopyFormat::GB8: return TextureFormat::IA8;
    case CopyFormat::RGB565: return TextureFormat::RGB565;
    case CopyFormat::RGB5A3: return TextureFormat::RGB5A3;
    case CopyFormat::RGBA8: case CopyFormat::Z24X8: return TextureFormat::RGBA8;
  }
  return TextureFormat::RGBA8;
}

// Integer weights over 256, with 128 added for rounding. White gives (220 x 255 + 128) >> 8 = 219,
// plus 16 = 235 for y; black gives 16. Greys give 128 for both chroma values, as those weights sum
// to zero.
YCbCr RgbToYCbCr(Color8 c) {
  const int32_t r = c.r, g = c.g, b = c.b;
  // Arithmetic shifts of the biased sums round to nearest, halves up.
  return {Saturate8(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16),
          Saturate8(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128),
          Saturate8(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128)};
}

// Writes two bytes a pixel in the order y0, cb, y1, cr, a pair of pixels sharing the rounded mean
// of their chroma. The column count must be even, because the scalar loop reads line[x + 1];
// CopyDisplay sees to that.
void LineToYCbCr(const Color8* line, uint32_t columns, uint8_t* out) {
  uint32_t x = 0;
#if defined(__SSE2__)
  // RgbToYCbCr and the pair means for eight pixels at once: each sum of products is
  // made exactly in 32 bits (madd of component pairs), shifted as the scalar form
  // shifts.
  const auto weights = [](int16_t first, int16_t second) {
    return _mm_setr_epi16(first, second, first, second, first, second, first, second);
  };
  // Red and green are multiplied as one pair, blue and a constant 1 as the other. The weight 128
  // on that 1 adds the rounding term of RgbToYCbCr without a separate addition.
  const __m128i yRG = weights(66, 129), yB1 = weights(25, 128);
  const __m128i cbRG = weights(-38, -74), cbB1 = weights(112, 128);
  const __m128i crRG = weights(112, -94), crB1 = weights(-18, 128);
  const __m128i ones = _mm_set1_epi16(1);
  for (; x + 8 <= columns; x += 8) {
    __m128i rows[4];
    LoadColorRows(line + x, rows);
    const __m128i rgLo = _mm_unpacklo_epi16(rows[0], rows[1]), rgHi = _mm_unpackhi_epi16(rows[0], rows[1]);
    const __m128i b1Lo = _mm_unpacklo_epi16(rows[2], ones), b1Hi = _mm_unpackhi_epi16(rows[2], ones);
    const auto component = [&](__m128i rg, __m128i b1, __m128i offset) {
      const __m128i yLo = _mm_add_epi32(_mm_madd_epi16(rgLo, rg), _mm_madd_epi16(b1Lo, b1));
      const __m128i yHi = _mm_add_epi32(_mm_madd_epi16(rgHi, rg), _mm_madd_epi16(b1Hi, b1));
      return _mm_add_epi16(_mm_packs_epi32(_mm_srai_epi32(yLo, 8), _mm_srai_epi32(yHi, 8)), offset);
    };
    // Each component saturated to 0 to 255 as Saturate8 does it.
    const auto saturate = [](__m128i v) {
      return _mm_min_epi16(_mm_max_epi16(v, _mm_setzero_si128()), _mm_set1_epi16(255));
    };
    const __m128i y = saturate(component(yRG, yB1, _mm_set1_epi16(16)));
    const __m128i cb = saturate(component(cbRG, cbB1, _mm_set1_epi16(128)));
    const __m128i cr = saturate(component(crRG, crB1, _mm_set1_epi16(128)));
    // (first + second + 1) >> 1 for each pair.
    const __m128i one = _mm_set1_epi32(1);
    // Multiplying by ones adds neighbouring lanes, which gives the chroma sum of each pair of
    // pixels as a 32-bit value.
    const __m128i cbPairs = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(cb, ones), one), 1);
    const __m128i crPairs = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(cr, ones), one), 1);
    const __m128i chroma =
        _mm_unpacklo_epi16(_mm_packs_epi32(cbPairs, cbPairs), _mm_packs_epi32(crPairs, crPairs));
    // Interleaving y with lanes that alternate cb and cr gives y0 cb y1 cr, the order the scalar
    // loop writes.
    const __m128i bytes = _mm_packus_epi16(_mm_unpacklo_epi16(y, chroma), _mm_unpackhi_epi16(y, chroma));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * x), bytes);
  }
#endif
  for (; x < columns; x += 2) {
    const YCbCr p0 = RgbToYCbCr(line[x]);
    const YCbCr p1 = RgbToYCbCr(line[x + 1]);
    out[x * 2 + 0] = p0.y;
    out[x * 2 + 1] = static_cast<uint8_t>((p0.cb + p1.cb + 1) >> 1);
    out[x * 2 + 2] = p1.y;
    out[x * 2 + 3] = static_cast<uint8_t>((p0.cr + p1.cr + 1) >> 1);
  }
}

// The weights sum to 256, so a grey keeps its value: 255 in all three gives 255. Pure red gives
// (77 x 255 + 128) >> 8 = 77. Alpha plays no part.
uint8_t CopyIntensity(Color8 c) {
  return static_cast<uint8_t>((77u * c.r + 150u * c.g + 29u * c.b + 128u) >> 8);
}

// Gives the source rows advanced per output line, in 1/256 rows: a scale of 1.1 gives 256 / 1.1 =
// 232.7, rounded to 233. The range 1 to 256 means that a copy can repeat source rows but not skip
// any.
uint32_t YScaleStep(float scale) {
  if (!(scale >= 1.0f)) return 256;  // NaN and shrinking scales copy line for line
  const double step = std::round(256.0 / scale);
  return static_cast<uint32_t>(std::clamp(step, 1.0, 256.0));
}

uint32_t ScaledLineCount(uint32_t sourceHeight, uint32_t step) {
  if (step == 0) step = 1;
  return (sourceHeight * 256 + step - 1) / step;
}

float GetYScaleFactor(uint16_t efbHeight, uint16_t xfbHeight) {
  if (efbHeight == 0 || xfbHeight <= efbHeight) return 1.0f;
  // The largest step (least stretch) whose lines still fill the external frame buffer.
  // A 1/256 step cannot always give xfbHeight exactly (448 to 528 gives 529); the
  // destination height then drops the surplus line.
  const int32_t nearest = static_cast<int32_t>(std::lround(256.0 * efbHeight / xfbHeight));
  // Walks down from slightly above the nearest step, since a smaller step gives more lines. For
  // 448 to 528 the nearest is 217: 219 gives 524 lines and 218 gives 527, both too few, and 217
  // gives 529. YScaleStep turns the returned 256 / 217 back into 217.
  for (int32_t step = std::min(nearest + 2, 256); step > 1; --step)
    if (ScaledLineCount(efbHeight, static_cast<uint32_t>(step)) >= xfbHeight)
      return 256.0f / static_cast<float>(step);
  return 256.0f;
}

// Depth above kMaxDepth is lowered to it, so the stored clear depth stays within range.
void EfbCopy::SetCopyClear(Color8 color, uint32_t depth) {
  m_clearColor = color;
  m_clearDepth = std::min(depth, kMaxDepth);
}

// A null sample pattern keeps the one stored before, whereas null taps, or the vertical filter
// being off, replace the stored taps with the pass-through set.
void EfbCopy::SetCopyFilter(bool antiAliased, const uint8_t samplePattern[12][2], bool verticalFilter,
                            const uint8_t taps[kCopyFilterTaps]) {
  m_antiAliased = antiAliased;
  if (samplePattern)
    for (int i = 0; i < 12; ++i) {
      m_samplePattern[i][0] = samplePattern[i][0];
      m_samplePattern[i][1] = samplePattern[i][1];
    }
  const uint8_t* chosen = (verticalFilter && taps) ? taps : kPassThroughCopyFilter;
  std::copy(chosen, chosen + kCopyFilterTaps, m_taps);
}

void EfbCopy::SetDisplayCopySource(uint16_t left, uint16_t top, uint16_t width, uint16_t height) {
  m_displaySource = {left, top, width, height};
}

// The width is rounded up to even because chroma is shared by pairs: 639 becomes 640. For 65535
// the rounding would give 65536, which does not fit 16 bits, so the cap is the largest even value
// that does.
void EfbCopy::SetDisplayCopyDestination(uint16_t width, uint16_t height) {
  m_displayWidth = static_cast<uint16_t>(std::min<uint32_t>((width + 1u) & ~1u, 0xFFFE));
  m_displayHeight = height;
}

// The returned count uses the source height at this moment and is not cut to the destination
// height, so the display source has to be set first. DisplayCopyLines works it out again, with the
// cut, when the copy is made.
uint32_t EfbCopy::SetDisplayCopyYScale(float scale) {
  m_yScaleStep = YScaleStep(scale);
  return ScaledLineCount(m_displaySource.height, m_yScaleStep);
}

bool EfbCopy::SetDisplayCopyGamma(uint32_t code) {
  // A refused code leaves the earlier gamma in place. The limit matters because ApplyGamma uses
  // the stored value as a table index.
  if (code > static_cast<uint32_t>(CopyGamma::Gamma2_2)) return false;
  m_gamma = static_cast<CopyGamma>(code);
  return true;
}

void EfbCopy::SetTextureCopySource(uint16_t left, uint16_t top, uint16_t width, uint16_t height) {
  m_textureSource = {left, top, width, height};
}

// Checks everything before storing anything, so a refused call leaves the former destination
// whole.
bool EfbCopy::SetTextureCopyDestination(uint16_t width, uint16_t height, uint32_t format, bool boxFilter) {
  if (!IsCopyFormat(format) || width == 0 || height == 0 || width > kMaxTextureSide ||
      height > kMaxTextureSide)
    return false;
  m_textureWidth = width;
  m_textureHeight = height;
  m_textureFormat = static_cast<CopyFormat>(format);
  m_boxFilter = boxFilter;
  return true;
}

// Stretching often gives a line or so too many; the destination height cuts it off, as with 529
// lines for a height of 528.
uint32_t EfbCopy::DisplayCopyLines() const {
  return std::min<uint32_t>(ScaledLineCount(m_displaySource.height, m_yScaleStep), m_displayHeight);
}

// Two bytes a pixel over the full destination width, even where the source is narrower, because
// the lines are that far apart in memory.
uint32_t EfbCopy::DisplayCopyBytes() const { return uint32_t{m_displayWidth} * 2 * DisplayCopyLines(); }

// This is the size of the whole level, so the destination check also covers tiles that a smaller
// source leaves unwritten.
uint32_t EfbCopy::TextureCopyBytes() const {
  if (m_textureWidth == 0) return 0;
  return TextureLevelBytes(CopyFormatLayout(m_textureFormat), m_textureWidth, m_textureHeight);
}

// Needs a source of at least one row, or the bottom row would wrap below zero. For top 0 and
// height 4, row 0 has neighbours 0 and 1, and row 3 has 2 and 3.
EfbCopy::FilterRows EfbCopy::FilterRowsOf(const Rect& source, uint32_t row) {
  // Rows above and below are taken from inside the source rectangle: its edge rows
  // repeat.
  const uint32_t top = source.top;
  const uint32_t bottom = top + source.height - 1;
  return {row > top ? row - 1 : top, row < bottom ? row + 1 : bottom};
}

// The seven taps act as three weights: 0 and 1 for the row above, 2 to 4 for the row itself, 5 and
// 6 for the row below. The division by 64 makes a centre sum of 64 an exact copy.
bool EfbCopy::PassThroughFilter() const {
  // (64 c + 32) >> 6 is c: only the centre row counts.
  return m_taps[0] + m_taps[1] == 0 && m_taps[5] + m_taps[6] == 0 && m_taps[2] + m_taps[3] + m_taps[4] == 64;
}

// Compares the unfiltered rows that feed the two results, since equal inputs give equal outputs.
// False can also mean that the rows lie outside the buffer, in which case the caller simply
// converts the line. The remembered answers hold for one column range and an unchanged buffer, so
// each band keeps its own set.
bool EfbCopy::SameFilteredRows(const Rect& source, uint32_t first, uint32_t count, uint32_t rowA, uint32_t rowB,
                               RowMatches& rowMatchesAbove) const {
  const auto same = [&](uint32_t a, uint32_t b) {
    if (a == b) return true;
    if (a >= EmbeddedFrameBuffer::kHeight || b >= EmbeddedFrameBuffer::kHeight ||
        first + count > EmbeddedFrameBuffer::kWidth)
      return false;
    const auto compare = [&] {
      return std::memcmp(m_buffer.ColorRow(a) + first, m_buffer.ColorRow(b) + first, count * sizeof(Color8)) == 0;
    };
    if (a + 1 != b && b + 1 != a) return compare();
    // Neighbouring rows are asked about by up to three lines in turn: compared once.
    int8_t& known = rowMatchesAbove[std::max(a, b)];
    if (known < 0) known = compare() ? 1 : 0;
    return known == 1;
  };
  if (!same(rowA, rowB)) return false;
  if (PassThroughFilter()) return true;
  const FilterRows a = FilterRowsOf(source, rowA), b = FilterRowsOf(source, rowB);
  return same(a.above, b.above) && same(a.below, b.below);
}

// The scalar form of the filter, which the row version must match. With weights 16, 32 and 16 and
// components 100, 200 and 100 it gives (9600 + 32) >> 6 = 150. Weights that sum to more than 64
// brighten the image, hence the cap at 255.
Color8 EfbCopy::FilteredColor(const Rect& source, uint32_t x, uint32_t row) const {
  const FilterRows rows = FilterRowsOf(source, row);
  const Color8 above = m_buffer.ReadColor(x, rows.above);
  const Color8 centre = m_buffer.ReadColor(x, row);
  const Color8 below = m_buffer.ReadColor(x, rows.below);
  const uint32_t wa = m_taps[0] + m_taps[1];
  const uint32_t wc = m_taps[2] + m_taps[3] + m_taps[4];
  const uint32_t wb = m_taps[5] + m_taps[6];
  auto mix = [&](uint8_t a, uint8_t c, uint8_t b) {
    return static_cast<uint8_t>(std::min<uint32_t>(255, (wa * a + wc * c + wb * b + 32) >> 6));
  };
  return {mix(above.r, centre.r, below.r), mix(above.g, centre.g, below.g), mix(above.b, centre.b, below.b),
          mix(above.a, centre.a, below.a)};
}

void EfbCopy::FilteredRow(const Rect& source, uint32_t first, uint32_t count, uint32_t row, Color8* out) const {
  const FilterRows rows = FilterRowsOf(source, row);
  const uint32_t rowAbove = rows.above;
  const uint32_t rowBelow = rows.below;
  // Row pointers are used directly only if the columns and all three rows are inside the buffer.
  // Otherwise each pixel goes through ReadColor, and no pointer outside the buffer is formed.
  const bool inside = first + count <= EmbeddedFrameBuffer::kWidth && rowBelow < EmbeddedFrameBuffer::kHeight &&
                      rowAbove < EmbeddedFrameBuffer::kHeight && row < EmbeddedFrameBuffer::kHeight;
  if (!inside) {
    for (uint32_t i = 0; i < count; ++i) out[i] = FilteredColor(source, first + i, row);
    return;
  }
  const uint32_t wa = m_taps[0] + m_taps[1];
  const uint32_t wc = m_taps[2] + m_taps[3] + m_taps[4];
  const uint32_t wb = m_taps[5] + m_taps[6];
  const Color8* centre = m_buffer.ColorRow(row) + first;
  if (PassThroughFilter()) {
    std::copy_n(centre, count, out);
  } else {
    const Color8* above = m_buffer.ColorRow(rowAbove) + first;
    const Color8* below = m_buffer.ColorRow(rowBelow) + first;
    const auto mix = [wa, wc, wb](uint32_t a, uint32_t c, uint32_t b) {
      return static_cast<uint8_t>(std::min<uint32_t>(255, (wa * a + wc * c + wb * b + 32) >> 6));
    };
    uint32_t i = 0;
#if defined(__SSE2__)
    // Four pixels (16 components) at a time: wa a + wc c and wb b + 32 as 32-bit
    // multiply-adds of 16-bit pairs (each tap sum is at most 3 x 255), then >> 6 and
    // saturation at 255 by the packs, as the scalar form does it.
    const __m128i weightsAC = _mm_set1_epi32(static_cast<int>(wc << 16 | wa));
    const __m128i weightsB1 = _mm_set1_epi32(static_cast<int>(32u << 16 | wb));
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1);
    const auto sums = [&](__m128i a, __m128i c, __m128i b) {
      const __m128i lo = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a, c), weightsAC),
                                       _mm_madd_epi16(_mm_unpacklo_epi16(b, one), weightsB1));
      const __m128i hi = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(a, c), weightsAC),
                                       _mm_madd_epi16(_mm_unpackhi_epi16(b, one), weightsB1));
      return _mm_packs_epi32(_mm_srli_epi32(lo, 6), _mm_srli_epi32(hi, 6));
    };
    // This holds for weight sums up to 256: 256 x 255 + 32 = 65312 still fits, while 257 would
    // not. The shift in sums16 must be the unsigned one, as such sums can have their top bit set.
    if ((wa + wc + wb) * 255 + 32 <= 0xFFFF) {
      // With weights that small (the usual ones sum to 64) every sum fits 16 bits:
      // eight components a multiply-add, the same values.
      const __m128i wa16 = _mm_set1_epi16(static_cast<int16_t>(wa)), wc16 = _mm_set1_epi16(static_cast<int16_t>(wc));
      const __m128i wb16 = _mm_set1_epi16(static_cast<int16_t>(wb)), half = _mm_set1_epi16(32);
      const auto sums16 = [&](__m128i a, __m128i c, __m128i b) {
        const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(a, wa16), _mm_mullo_epi16(c, wc16)),
                                          _mm_add_epi16(_mm_mullo_epi16(b, wb16), half));
        return _mm_srli_epi16(sum, 6);
      };
      for (; i + 4 <= count; i += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + i));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(centre + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + i));
        const __m128i low =
            sums16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(b, zero));
        const __m128i high =
            sums16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(b, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
      }
    }
    // Continues from i, so after the 16-bit loop fewer than four pixels are left and this one does
    // nothing. It does the work when the weights are too large for that loop.
    for (; i + 4 <= count; i += 4) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + i));
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(centre + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + i));
      const __m128i low = sums(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(b, zero));
      const __m128i high = sums(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(b, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
    }
#endif
    for (; i < count; ++i) {
      out[i] = {mix(above[i].r, centre[i].r, below[i].r), mix(above[i].g, centre[i].g, below[i].g),
                mix(above[i].b, centre[i].b, below[i].b), mix(above[i].a, centre[i].a, below[i].a)};
    }
  }
}

// Returns a pointer into the frame buffer itself when nothing has to be computed, which saves a
// copy. The caller must therefore read through the returned pointer and not scratch, and be done
// with it before the source is cleared.
const Color8* EfbCopy::FilteredRowIn(const Rect& source, uint32_t first, uint32_t count, uint32_t row,
                                     Color8* scratch) const {
  if (PassThroughFilter() && first + count <= EmbeddedFrameBuffer::kWidth && row < EmbeddedFrameBuffer::kHeight)
    return m_buffer.ColorRow(row) + first;
  FilteredRow(source, first, count, row, scratch);
  return scratch;
}

// Gamma is applied to the filtered result, not to the rows going in. The display copy uses this;
// the texture path takes its rows from FilteredRowIn and has no gamma step.
void EfbCopy::FilteredGammaRow(const Rect& source, uint32_t first, uint32_t count, uint32_t row,
                               Color8* out) const {
  FilteredRow(source, first, count, row, out);
  if (m_gamma != CopyGamma::Gamma1_0) {
    for (uint32_t i = 0; i < count; ++i) out[i] = ApplyGamma(m_gamma, out[i]);
  }
}

// Calls the job as part 0 of 1 on this thread if no runner is installed. A runner must finish its
// parts before it returns: the jobs refer to locals of their caller, and the clear that follows a
// copy would otherwise overwrite rows still being read.
void EfbCopy::RunParts(const PartJob& job) const {
  if (m_runParts) {
    m_runParts(job);
  } else {
    job(0, 1);
  }
}

void EfbCopy::ClearSource(const Rect& source) {
  // Each part clears its own band of rows.
  RunParts([&](uint32_t part, uint32_t parts) {
    // The end of one band is computed as the start of the next, so there are neither gaps nor
    // overlaps: 10 rows in 3 parts give 0-3, 3-6 and 6-10. With more parts than rows some bands
    // are empty, which the test below skips.
    const uint32_t first = source.height * part / parts, end = source.height * (part + 1) / parts;
    if (first < end)
      m_buffer.ClearRect(source.left, source.top + first, source.width, end - first, m_clearColor, m_clearDepth);
  });
}

// Converts the lines from firstLine up to endLine, one band of RunParts. Bytes of a line beyond
// the converted columns are left as they were.
void EfbCopy::CopyDisplayLines(uint8_t* out, uint32_t columns, uint32_t firstLine, uint32_t endLine) const {
  const Rect source = m_displaySource;
  const uint32_t stride = uint32_t{m_displayWidth} * 2;
  // One line of filtered colours at a time: the source columns the pairs read (an
  // odd source width repeats its last column into the final pair).
  const uint32_t sourceColumns = std::min<uint32_t>(columns, source.width);
  std::vector<Color8> line(columns);
  RowMatches rowMatchesAbove;
  std::fill(std::begin(rowMatchesAbove), std::end(rowMatchesAbove), int8_t{-1});
  for (uint32_t l = firstLine; l < endLine; ++l) {
    const uint32_t row = source.top + (l * m_yScaleStep >> 8);
    uint8_t* outLine = out + size_t{l} * stride;
    // A line whose source rows hold the colours the previous line's held is that
    // line again: flat areas and empty frames cost a row compare, not a filter and
    // conversion. A part's first line is always converted (the line before is
    // another part's).
    const uint32_t previousRow = l == 0 ? 0 : source.top + ((l - 1) * m_yScaleStep >> 8);
    if (l > firstLine && SameFilteredRows(source, source.left, sourceColumns, row, previousRow, rowMatchesAbove)) {
      // The previous line's output is still in place because this same band wrote it. The regions
      // cannot overlap, as a line's bytes do not exceed the stride.
      std::memcpy(outLine, outLine - stride, size_t{columns} * 2);
      continue;
    }
    FilteredGammaRow(source, source.left, sourceColumns, row, line.data());
    // For a source 639 wide, 640 columns are written and colour 638 is repeated as number 639.
    // This relies on a source width above zero, which CopyDisplay tests first.
    for (uint32_t x = sourceColumns; x < columns; ++x) line[x] = line[sourceColumns - 1];
    LineToYCbCr(line.data(), columns, outLine);
  }
}

bool EfbCopy::CopyDisplay(uint32_t address, bool clear) {
  const Rect source = m_displaySource;
  const uint32_t lines = DisplayCopyLines();
  // Both terms are even, so the smaller one is too, as LineToYCbCr requires.
  const uint32_t columns = std::min<uint32_t>((source.width + 1u) & ~1u, m_displayWidth);
  const uint32_t bytes = DisplayCopyBytes();
  // The empty-source tests stand first and skip CheckDestination, which is why that case is
  // reported separately below.
  const bool ok = source.width != 0 && source.height != 0 && CheckDestination("display", address, bytes);
  if (ok) {
    uint8_t* out = ToHost<uint8_t>(address);
    RunParts([&](uint32_t part, uint32_t parts) {
      CopyDisplayLines(out, columns, lines * part / parts, lines * (part + 1) / parts);
    });
  } else if (source.width == 0 || source.height == 0) {
    ReportRefusal("display", address, bytes, kNothingToCopy);
  }
  // The clear runs even if the copy was refused, and covers the whole source rectangle, including
  // parts that did not fit the destination. The return value speaks of the copy alone.
  if (clear) ClearSource(source);
  return ok;
}

// Writes the destination rows from firstRow up to endRow. The box filter makes a texel from two
// source rows and columns, after the vertical filter has been applied to each of those rows.
void EfbCopy::CopyTextureRows(const Rect& source, uint8_t* out, uint32_t columns, uint32_t firstRow,
                              uint32_t endRow) const {
  const uint32_t scale = m_boxFilter ? 2 : 1;
  const TextureFormat layout = CopyFormatLayout(m_textureFormat);
  const uint32_t sourceColumns = columns * scale;
  std::vector<uint32_t> values(columns);
  if (m_textureFormat == CopyFormat::Z24X8) {
    // Depth: 0xFF, then the 24 bits (the rounded mean of the block with the box
    // filter); depth is not filtered.
    const uint32_t n = scale * scale;
    for (uint32_t y = firstRow; y < endRow; ++y) {
      for (uint32_t x = 0; x < columns; ++x) {
        uint32_t depthSum = 0;
        for (uint32_t dy = 0; dy < scale; ++dy)
          for (uint32_t dx = 0; dx < scale; ++dx)
            depthSum += m_buffer.ReadDepth(source.left + x * scale + dx, source.top + y * scale + dy);
        // Four 24-bit depths sum to less than 2^26, so the sum fits. Without the box filter n is 1
        // and the depth is unchanged: 0x123456 becomes 0xFF123456, which StoreTexelRow lays out
        // with 0xFF in the place of alpha.
        values[x] = 0xFF000000u | (depthSum + n / 2) / n;
      }
      StoreTexelRow(layout, out, m_textureWidth, y, values.data(), columns);
    }
    return;
  }
  std::vector<Color8> upper(sourceColumns), lower(m_boxFilter ? sourceColumns : 0), texels(columns);
  for (uint32_t y = firstRow; y < endRow; ++y) {
    const uint32_t sourceRow = source.top + y * scale;
    const Color8* colors = FilteredRowIn(source, source.left, sourceColumns, sourceRow, upper.data());
    if (m_boxFilter) {
      // The second row is still inside the source, because CopyTexture limits the rows to half the
      // source height when the box filter is on.
      const Color8* below = FilteredRowIn(source, source.left, sourceColumns, sourceRow + 1, lower.data());
      BoxFilterRows(colors, below, columns, texels.data());
      colors = texels.data();
    }
    // RGBA8 goes straight from colours to tiles, without the intermediate values the other formats
    // need.
    if (m_textureFormat == CopyFormat::RGBA8) {
      StoreRGBA8Row(out, m_textureWidth, y, colors, columns);
      continue;
    }
    EncodeColorRow(m_textureFormat, colors, columns, values.data());
    StoreTexelRow(layout, out, m_textureWidth, y, values.data(), columns);
  }
}

bool EfbCopy::CopyTexture(uint32_t address, bool clear) {
  const Rect source = m_textureSource;
  const uint32_t bytes = TextureCopyBytes();
  const uint32_t scale = m_boxFilter ? 2 : 1;
  // The halving drops an odd last column or row: a source 33 wide gives 16 texels with the box
  // filter. If the source is smaller than the level, the remaining texels are not written.
  const uint32_t columns = std::min<uint32_t>(source.width / scale, m_textureWidth);
  const uint32_t rows = std::min<uint32_t>(source.height / scale, m_textureHeight);
  bool ok = false;
  if (columns == 0 || rows == 0) {
    ReportRefusal("texture", address, bytes, kNothingToCopy);
  } else if (CheckDestination("texture", address, bytes)) {
    ok = true;
    uint8_t* out = ToHost<uint8_t>(address);
    // Destination rows are independent (each writes its own bytes of the tiles), so
    // the parts take bands of them.
    RunParts([&](uint32_t part, uint32_t parts) {
      CopyTextureRows(source, out, columns, rows * part / parts, rows * (part + 1) / parts);
    });
  }
  // As with the display copy, this does not depend on ok, and it must stay after RunParts because
  // the copy reads the rows being cleared.
  if (clear) ClearSource(source);
  return ok;
}

}  // namespace kestrel::gx
