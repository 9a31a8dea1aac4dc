#pragma once
// The Layer III standard's tables that the decoder reads and the re-wrapping writer
// shares: bit rates and sample rates of the frame header, scale-factor bands and
// lengths, pre-emphasis, the Huffman code tables with their escape lengths, the
// alias-reduction coefficients and the polyphase synthesis window.

#include <cstdint>

namespace Snd {

// Bit rates in kbit/s by [MPEG-2 or extension][layer - 1][index].
extern const int16_t tabsel_123[2][3][16];

struct CMpegBaseRates {
  // Sample rates by [version group][rate index]: MPEG-1, MPEG-2, the 8000/11025/12000
  // extension; rate index 3 is reserved.
  static const int32_t sSampleRateTable[3][3];
};

// Pre-emphasis added to the long-band scale factors when the flag is set.
extern const uint8_t pretab[22];

// Scale-factor band boundaries (spectral lines) of one sample rate.
struct Layer3BandIndex {
  int16_t longBands[23];
  int16_t shortBands[14];
};

struct CMpegLayer3Tables {
  // By the nine sample rates in the order of sSampleRateTable's rows.
  static const Layer3BandIndex sfBandIndex[9];
  // MPEG-1 scale-factor lengths by scale-factor compression: [0] bands 0-10, [1] 11-20.
  static const uint8_t slen[2][16];
  // Lower-sampling-frequency scale-factor bands per slen group:
  // [partition table][block kind: long, short, mixed][group].
  static const uint8_t sNumSfbBlock[6][3][4];
};

// A big-values Huffman table: pairs (x, y) with x, y below `size`; a value 15 of a
// table with escape bits is followed by `linbits` raw bits.
struct Layer3HuffmanTable {
  uint8_t size;            // values per coordinate (0: the table codes nothing)
  uint8_t linbits;
  const uint16_t* codes;   // code of (x, y) at x * size + y
  const uint8_t* lengths;  // its length in bits
};
extern const Layer3HuffmanTable kLayer3HuffmanTables[32];
// The count-1 tables A (0) and B (1): quadruple v w x y at index v*8 + w*4 + x*2 + y.
extern const uint8_t kLayer3Count1Codes[2][16];
extern const uint8_t kLayer3Count1Lengths[2][16];

// Alias-reduction coefficients c0..c7.
extern const double kLayer3AliasCoefficients[8];

// The standard's synthesis window D[0..256] in units of 2^-16 (the second half mirrors
// the first, with the sign flipped except at every 64th entry).
extern const int32_t kLayer3SynthesisWindowHalf[257];

}  // namespace Snd
