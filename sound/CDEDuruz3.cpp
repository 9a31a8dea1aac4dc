// Reading the engine's Layer III container: header byte, granule bit, side
// information, scale factors and the Huffman-coded spectrum of one granule.

#include "sound/CDEDuruz3.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "sound/Layer3Tables.h"

namespace Snd {

namespace {

// A Huffman code as lookup tables: the code's first kFirstBits bits index the first
// level, which holds every shorter code whole; a longer code's prefix leads to a
// second-level table indexed by as many further bits as its longest code needs.
struct Layer3HuffmanLookup {
  static constexpr int kFirstBits = 8;
  struct Entry {
    uint16_t value;   // a leaf's value, or where the prefix's second level starts
    uint8_t length;   // the bits this level takes
    uint8_t subBits;  // 0 for a leaf, else the bits that index the second level
  };
  // The first 256 entries are the first level. The second-level tables follow in order of prefix,
  // each found through the `value` of its head entry.
  std::vector<Entry> entries;

  // `size` > 0 stores a pair's value x * size + y as x << 4 | y.
  void Build(const uint16_t* codes, const uint8_t* lengths, int count, int size) {
    // Codes no value has are met only in bad data: value 0 taking the level's bits.
    entries.assign(1 << kFirstBits, Entry{0, kFirstBits, 0});
    // For each 8-bit prefix, the largest number of bits a code under it has left: a 13-bit code
    // contributes 5, and 0 means that no code goes beyond the first level here.
    uint8_t subBits[1 << kFirstBits] = {};
    for (int v = 0; v < count; ++v) {
      if (lengths[v] > kFirstBits) {
        uint8_t& bits = subBits[codes[v] >> (lengths[v] - kFirstBits)];
        bits = std::max<uint8_t>(bits, static_cast<uint8_t>(lengths[v] - kFirstBits));
      }
    }
    // The second levels are laid out before any leaf is written, because a leaf's slot depends on
    // where its table starts and how wide it ends up. `entries.size()` is read before the resize,
    // so it is the new table's start, and it must fit 16 bits.
    for (int prefix = 0; prefix < (1 << kFirstBits); ++prefix) {
      if (subBits[prefix] == 0) continue;
      entries[prefix] = Entry{static_cast<uint16_t>(entries.size()), kFirstBits, subBits[prefix]};
      entries.resize(entries.size() + (size_t{1} << subBits[prefix]), Entry{0, subBits[prefix], 0});
    }
    for (int v = 0; v < count; ++v) {
      const int length = lengths[v];
      // With size 6, value 15 is the pair x = 2, y = 3 and is stored as 0x23, which DecodeHuffman
      // splits with a shift and a mask.
      const uint16_t value = static_cast<uint16_t>(size > 0 ? (v / size) << 4 | (v % size) : v);
      if (length <= kFirstBits) {
        // A short code owns all slots that begin with its bits: 101 takes slots 160 to 191, so the
        // bits behind the code do not matter to the lookup.
        const int first = codes[v] << (kFirstBits - length);
        for (int i = 0; i < (1 << (kFirstBits - length)); ++i) {
          entries[static_cast<size_t>(first + i)] = Entry{value, static_cast<uint8_t>(length), 0};
        }
      } else {
        const int rest = length - kFirstBits;
        const Entry& head = entries[static_cast<size_t>(codes[v] >> rest)];
        // With a second level of 4 bits, a 10-bit code has 2 bits left: they are shifted up by 2
        // and the leaf is repeated in 4 slots.
        const int first = head.value + ((codes[v] & ((1 << rest) - 1)) << (head.subBits - rest));
        for (int i = 0; i < (1 << (head.subBits - rest)); ++i) {
          entries[static_cast<size_t>(first + i)] = Entry{value, static_cast<uint8_t>(rest), 0};
        }
      }
    }
  }

  // Decodes one value from the top bits of `window`; `length` receives its bits.
  int Decode(uint64_t window, int* length) const {
    const Entry entry = entries[window >> (64 - kFirstBits)];
    // A leaf must return here: with `subBits` 0 the shift below would be by 64, which C++ leaves
    // undefined.
    if (entry.subBits == 0) {
      *length = entry.length;
      return entry.value;
    }
    const Entry leaf = entries[entry.value + ((window << kFirstBits) >> (64 - entry.subBits))];
    *length = kFirstBits + leaf.length;
    return leaf.value;
  }
};

struct Layer3HuffmanTrees {
  // Tables that share their codes (16 to 23, 24 to 31) share one lookup.
  Layer3HuffmanLookup lookups[32];
  // These point into `lookups`, so the object has to stay where it was built. The pointer is null
  // for a table of size 0, which DecodeHuffman handles before it follows the pointer.
  const Layer3HuffmanLookup* bigValues[32] = {};
  Layer3HuffmanLookup count1[2];

  Layer3HuffmanTrees() {
    for (int t = 0; t < 32; ++t) {
      const Layer3HuffmanTable& table = kLayer3HuffmanTables[t];
      if (!table.size) continue;
      // Sharing is recognised by the address of the code array. Tables that share it may still
      // differ in linbits, which DecodeHuffman takes from the table and not from the lookup.
      for (int earlier = 0; earlier < t && !bigValues[t]; ++earlier) {
        if (kLayer3HuffmanTables[earlier].codes == table.codes) bigValues[t] = bigValues[earlier];
      }
      if (bigValues[t]) continue;
      lookups[t].Build(table.codes, table.lengths, table.size * table.size, table.size);
      bigValues[t] = &lookups[t];
    }
    for (int t = 0; t < 2; ++t) {
      uint16_t codes[16];
      for (int i = 0; i < 16; ++i) codes[i] = kLayer3Count1Codes[t][i];
      // Size 0 keeps the value as it is: four bits, one per spectral line, with the first line in
      // the highest bit.
      count1[t].Build(codes, kLayer3Count1Lengths[t], 16, 0);
    }
  }
};

// magnitude^(4/3) of a decoded magnitude, negative when the sign bit that follows a
// non-zero magnitude at bit `*used` of `window` is set; a non-zero magnitude takes
// that bit. Without branches: signs are as good as random.
float SignedPower(const float* power, int magnitude, uint64_t window, int* used) {
  const uint32_t nonZero = magnitude != 0;
  // The shift brings up the bit after those already used. For magnitude 0 the mask discards it,
  // since it then belongs to the next field.
  const uint32_t sign = static_cast<uint32_t>((window << *used) >> 63) & nonZero;
  *used += static_cast<int>(nonZero);
  return std::bit_cast<float>(std::bit_cast<uint32_t>(power[magnitude]) ^ (sign << 31));
}

const Layer3HuffmanTrees& HuffmanTrees() {
  static const Layer3HuffmanTrees trees;
  return trees;
}

}  // namespace

CDEDuruz3::CDEDuruz3() {
  // Builds the shared lookups now, so that the first frame decoded does not have to wait for them.
  HuffmanTrees();
  std::memset(output_, 0, sizeof(output_));
}

int CDEDuruz3::ProcessHeader(uint8_t header) { return ApplyHeaderByte(header) ? 0 : -1; }

int CDEDuruz3::Open(const uint8_t* data, const uint8_t* end) {
  Close();
  ResetLayer3State();
  // Granule 1 may keep bands from the values already stored here, so a new stream has to start
  // from zeros and not from the previous stream's factors.
  std::memset(scaleFactors_, 0, sizeof(scaleFactors_));
  Seek(data, end);
  // The header byte is only looked at here. Decode reads it again through the bit reader, which
  // Seek has placed at the same byte.
  if (data >= end || ProcessHeader(*data) < 0) {
    error_ = "the stream's first frame header is refused";
    return -1;
  }
  streamChannels_ = channels_;
  return 0;
}

void CDEDuruz3::ReadChannelFields(Layer3GranuleInfo& info, bool lowerSampling) {
  info = Layer3GranuleInfo{};
  info.part2_3_length = static_cast<int>(GetBits(12));
  info.big_values = static_cast<int>(GetBits(9));
  info.global_gain = static_cast<int>(GetBits(8));
  info.scalefac_compress = static_cast<int>(GetBits(lowerSampling ? 9 : 4));
  info.window_switching_flag = static_cast<int>(GetBits(1));
  // Both branches take 22 bits, so the fields after them lie at the same distance from the
  // channel's first bit either way.
  if (info.window_switching_flag) {
    info.block_type = static_cast<int>(GetBits(2));
    if (info.block_type == 0) {
      // Invalid: the channel's remaining fields stay unread and its spectrum empty.
      info = Layer3GranuleInfo{};
      return;
    }
    info.mixed_block_flag = static_cast<int>(GetBits(1));
    // Two tables are enough: DecodeHuffman puts the end of the second region at the granule's end
    // for switched windows, which leaves the third region empty.
    for (int i = 0; i < 2; ++i) info.table_select[i] = static_cast<int>(GetBits(5));
    for (int i = 0; i < 3; ++i) info.subblock_gain[i] = static_cast<int>(GetBits(3));
  } else {
    for (int i = 0; i < 3; ++i) info.table_select[i] = static_cast<int>(GetBits(5));
    info.region0_count = static_cast<int>(GetBits(4));
    info.region1_count = static_cast<int>(GetBits(3));
  }
  // Lower sampling frequencies carry no such bit; GetLsfScaleFactors derives the flag from
  // scalefac_compress instead.
  if (!lowerSampling) info.preflag = static_cast<int>(GetBits(1));
  info.scalefac_scale = static_cast<int>(GetBits(1));
  info.count1table_select = static_cast<int>(GetBits(1));
  // 576 lines hold at most 288 pairs.
  info.big_values = std::min(info.big_values, kGranuleSamples / 2);
}

bool CDEDuruz3::GetSideInfo(int granule) {
  const bool lowerSampling = lowerSamplingFrequency();
  // The reuse flags come only with granule 1, because they refer back to the scale factors of
  // granule 0.
  if (!lowerSampling && granule == 1) {
    for (int ch = 0; ch < channels_; ++ch) {
      for (int band = 0; band < 4; ++band) scfsi_[ch][band] = static_cast<int>(GetBits(1));
    }
  } else {
    std::memset(scfsi_, 0, sizeof(scfsi_));
  }
  for (int ch = 0; ch < channels_; ++ch) ReadChannelFields(sideInfo_[granule][ch], lowerSampling);
  // The end of the data is tested once, after all fields, so the side information may be used only
  // when this returns true.
  return !Overrun();
}

void CDEDuruz3::GetScaleFactors(int granule, int ch) {
  const Layer3GranuleInfo& info = sideInfo_[granule][ch];
  Layer3ScaleFactors& sf = scaleFactors_[ch];
  const int slen1 = CMpegLayer3Tables::slen[0][info.scalefac_compress];
  const int slen2 = CMpegLayer3Tables::slen[1][info.scalefac_compress];
  if (info.window_switching_flag && info.block_type == 2) {
    int firstShort = 0;
    if (info.mixed_block_flag) {
      // Long bands 0 to 7 cover the same low lines as short bands 0 to 2, so a mixed block
      // continues with short band 3.
      for (int b = 0; b < 8; ++b) sf.longBands[b] = static_cast<int>(GetBits(slen1));
      firstShort = 3;
    }
    for (int b = firstShort; b < 12; ++b) {
      for (int w = 0; w < 3; ++w) sf.shortBands[b][w] = static_cast<int>(GetBits(b < 6 ? slen1 : slen2));
    }
    // The last band has no transmitted factor. Writing 0 keeps a value from an earlier frame out
    // of it.
    for (int w = 0; w < 3; ++w) sf.shortBands[12][w] = 0;
    return;
  }
  static const int kGroupStart[5] = {0, 6, 11, 16, 21};
  for (int group = 0; group < 4; ++group) {
    // A frame holds one granule, so those values come from an earlier Decode call and
    // `scaleFactors_` must survive between frames.
    if (granule == 1 && scfsi_[ch][group]) continue;  // granule 0's values stand
    for (int b = kGroupStart[group]; b < kGroupStart[group + 1]; ++b) {
      sf.longBands[b] = static_cast<int>(GetBits(group < 2 ? slen1 : slen2));
    }
  }
  sf.longBands[21] = 0;
}

// Splits scalefac_compress into the bit widths of four groups of scale factors and returns the row
// of sNumSfbBlock that says how many factors each group has. For example, 213 gives 213 >> 4 = 13,
// hence widths 2 and 3, and its low four bits, 5, give 1 and 1, in row 0.
int CDEDuruz3::GetLsfScaleData(const Layer3GranuleInfo& info, bool intensityRight, int slen[4]) {
  int sfc = info.scalefac_compress;
  if (!intensityRight) {
    if (sfc < 400) {
      slen[0] = (sfc >> 4) / 5;
      slen[1] = (sfc >> 4) % 5;
      slen[2] = (sfc & 15) >> 2;
      slen[3] = sfc & 3;
      return 0;
    }
    if (sfc < 500) {
      sfc -= 400;
      slen[0] = (sfc >> 2) / 5;
      slen[1] = (sfc >> 2) % 5;
      slen[2] = sfc & 3;
      slen[3] = 0;
      return 1;
    }
    sfc -= 500;
    slen[0] = sfc / 3;
    slen[1] = sfc % 3;
    slen[2] = slen[3] = 0;
    return 2;
  }
  // The lowest bit has no part in the widths. A value of 301 gives 150, hence widths 4, 1, 0 and 0
  // in row 3.
  const int half = sfc >> 1;
  if (half < 180) {
    slen[0] = half / 36;
    slen[1] = (half % 36) / 6;
    slen[2] = (half % 36) % 6;
    slen[3] = 0;
    return 3;
  }
  if (half < 244) {
    const int x = half - 180;
    slen[0] = (x & 63) >> 4;
    slen[1] = (x & 15) >> 2;
    slen[2] = x & 3;
    slen[3] = 0;
    return 4;
  }
  const int x = half - 244;
  slen[0] = x / 3;
  slen[1] = x % 3;
  slen[2] = slen[3] = 0;
  return 5;
}

void CDEDuruz3::GetLsfScaleFactors(int granule, int ch) {
  Layer3GranuleInfo& info = sideInfo_[granule][ch];
  const bool intensityRight = ch == 1 && channelMode_ == 1 && (modeExtension_ & 1);
  int slen[4];
  const int partition = GetLsfScaleData(info, intensityRight, slen);
  // This writes to the stored side information, so the Dequantize call that follows in
  // DecodeChannel sees the flag.
  if (!intensityRight && partition == 2) info.preflag = 1;
  const bool shortBlocks = info.window_switching_flag && info.block_type == 2;
  const int kind = shortBlocks ? (info.mixed_block_flag ? 2 : 1) : 0;
  const uint8_t* counts = CMpegLayer3Tables::sNumSfbBlock[partition][kind];
  // 39 slots are 13 bands of three windows. At most 36 are used below, and a band that the group
  // counts do not reach reads as 0.
  int values[39] = {};
  int limits[39] = {};
  int n = 0;
  for (int group = 0; group < 4; ++group) {
    for (int i = 0; i < counts[group] && n < 39; ++i, ++n) {
      values[n] = static_cast<int>(GetBits(slen[group]));
      // The largest value the width can hold: 7 for 3 bits, 0 for none. Both channels write the
      // same limit arrays, and the right one, decoded last, has written its own when Stereo runs.
      limits[n] = (1 << slen[group]) - 1;
    }
  }
  Layer3ScaleFactors& sf = scaleFactors_[ch];
  int k = 0;
  if (!shortBlocks) {
    for (int b = 0; b < 21; ++b, ++k) {
      sf.longBands[b] = values[k];
      intensityLimitLong_[b] = limits[k];
    }
    sf.longBands[21] = 0;
    intensityLimitLong_[21] = limits[20];
    return;
  }
  int firstShort = 0;
  if (info.mixed_block_flag) {
    for (int b = 0; b < 6; ++b, ++k) {
      sf.longBands[b] = values[k];
      intensityLimitLong_[b] = limits[k];
    }
    firstShort = 3;
  }
  for (int b = firstShort; b < 12; ++b) {
    for (int w = 0; w < 3; ++w, ++k) sf.shortBands[b][w] = values[k];
    // `k` has already passed the band's three windows, so k - 1 is the last of them; one limit
    // serves all three.
    intensityLimitShort_[b] = limits[k - 1];
  }
  for (int w = 0; w < 3; ++w) sf.shortBands[12][w] = 0;
  intensityLimitShort_[12] = intensityLimitShort_[11];
}

void CDEDuruz3::DecodeHuffman(const Layer3GranuleInfo& info, int ch, int64_t partEnd) {
  const Layer3HuffmanTrees& trees = HuffmanTrees();
  const Layer3BandIndex& bands = CMpegLayer3Tables::sfBandIndex[rateRow_];
  float* out = spectrum_[ch];
  const float* power = powerOf4over3_;
  // The spectrum is filled in three stages: regions of pairs up to this line, quadruples of
  // magnitudes 0 and 1 until the part's bits end, then zeros.
  const int bigLines = info.big_values * 2;
  int region1, region2;
  if (info.window_switching_flag) {
    region1 = info.block_type == 2 ? 36 : bands.longBands[8];
    region2 = kGranuleSamples;
  } else {
    // The counts go up to 15 and 7, so the second index could reach 24; both are held to boundary
    // 22.
    region1 = bands.longBands[std::min(info.region0_count + 1, 22)];
    region2 = bands.longBands[std::min(info.region0_count + info.region1_count + 2, 22)];
  }
  // Clamping to `bigLines` keeps the regions in ascending order and within the granule. The lines
  // are written in pairs, so the loop relies on even region ends.
  region1 = std::min(region1, bigLines);
  region2 = std::min(region2, bigLines);
  int line = 0;
  for (int region = 0; region < 3; ++region) {
    const int regionEnd = region == 0 ? region1 : (region == 1 ? region2 : bigLines);
    const Layer3HuffmanTable& table = kLayer3HuffmanTables[info.table_select[region]];
    if (table.size == 0) {
      for (; line < regionEnd; ++line) out[line] = 0.0f;
      continue;
    }
    const Layer3HuffmanLookup& lookup = *trees.bigValues[info.table_select[region]];
    const int linbits = table.linbits;
    for (; line < regionEnd; line += 2) {
      // One pair takes at most 16 code bits and two escapes with signs: 44 bits, all
      // within the window.
      const uint64_t window = PeekWord();
      int used;
      const int value = lookup.Decode(window, &used);
      int x = value >> 4;
      int y = value & 15;
      if (x == 15 && linbits) {
        // A 15 is an escape when the table has linbits: with 4 of them reading 0110 the magnitude
        // is 15 + 6 = 21. The test for non-zero linbits also avoids a shift by 64. The bits come
        // as x's escape, x's sign, y's escape, y's sign, so `used` must advance in that order.
        x += static_cast<int>((window << used) >> (64 - linbits));
        used += linbits;
      }
      out[line] = SignedPower(power, x, window, &used);
      if (y == 15 && linbits) {
        y += static_cast<int>((window << used) >> (64 - linbits));
        used += linbits;
      }
      out[line + 1] = SignedPower(power, y, window, &used);
      SkipBits(used);
    }
  }
  const Layer3HuffmanLookup& quads = trees.count1[info.count1table_select];
  while (line + 4 <= kGranuleSamples && GetBitPos() < partEnd) {
    const uint64_t window = PeekWord();
    int used;
    const int value = quads.Decode(window, &used);
    float q[4];
    // Value 1010 sets the first and third lines to magnitude 1, and only those two take a sign
    // bit.
    for (int i = 0; i < 4; ++i) q[i] = SignedPower(power, (value >> (3 - i)) & 1, window, &used);
    SkipBits(used);
    if (GetBitPos() > partEnd) break;  // the last quadruple ran past the part: dropped
    for (int i = 0; i < 4; ++i) out[line + i] = q[i];
    line += 4;
  }
  // Lines from here on are zero. They are cleared below because the buffer still holds the
  // previous granule.
  nonZeroLines_[ch] = line;
  for (int i = line; i < kGranuleSamples; ++i) out[i] = 0.0f;
}

void CDEDuruz3::DecodeChannel(int granule, int ch) {
  const Layer3GranuleInfo& info = sideInfo_[granule][ch];
  const int64_t partStart = GetBitPos();
  const int64_t partEnd = partStart + info.part2_3_length;
  if (lowerSamplingFrequency()) {
    GetLsfScaleFactors(granule, ch);
  } else {
    GetScaleFactors(granule, ch);
  }
  DecodeHuffman(info, ch, partEnd);
  // The next channel starts where the side information says, whatever the Huffman stage has read.
  // The frame length that Decode reports depends on this position too.
  SetBitPos(partEnd);
  Dequantize(sideInfo_[granule][ch], ch);
}

void CDEDuruz3::Synthesise(int granule, int ch) {
  const Layer3GranuleInfo& info = sideInfo_[granule][ch];
  float subbands[32][kSynthesisSlots];
  // The order matters: alias reduction works on neighbouring frequencies and so needs the
  // reordered lines, and the hybrid filter needs its result.
  Reorder(info, ch);
  AntiAlias(info, ch);
  Hybrid(info, ch, subbands);
  PolySynth(ch, subbands, output_[ch]);
}

void CDEDuruz3::DecodeMono(int granule) {
  DecodeChannel(granule, 0);
  Synthesise(granule, 0);
}

void CDEDuruz3::DecodeStereo(int granule) {
  DecodeChannel(granule, 0);
  DecodeChannel(granule, 1);
  // Stereo works across the two spectra, so both must be dequantized before it and neither may be
  // synthesised until it is done.
  Stereo(sideInfo_[granule][1]);
  Synthesise(granule, 0);
  Synthesise(granule, 1);
}

int CDEDuruz3::Decode() {
  // A refused frame thus reports a length of 0 and not that of the frame before.
  frameLength_ = 0;
  if (ProcessHeader(static_cast<uint8_t>(GetBits(8))) < 0 || Overrun()) {
    error_ = "a frame header names a reserved version or sample rate";
    return -1;
  }
  // The bit is present at lower sampling frequencies as well and must be read there to keep the
  // side information aligned.
  int granule = static_cast<int>(GetBits(1));
  if (lowerSamplingFrequency()) granule = 0;  // lower sampling frequencies have one granule
  if (!GetSideInfo(granule)) {
    error_ = "a frame is cut short in its side information";
    return -1;
  }
  int64_t mainBits = 0;
  for (int ch = 0; ch < channels_; ++ch) mainBits += sideInfo_[granule][ch].part2_3_length;
  // Both parts are measured against the end of the data before either is decoded, so a frame
  // refused here leaves the filter history as it was.
  if (GetBitPos() + mainBits > bitLimit_) {
    error_ = "a frame's main data runs past the end of the data";
    return -1;
  }
  if (channels_ == 1) {
    DecodeMono(granule);
  } else {
    DecodeStereo(granule);
  }
  // Frames start on whole bytes: 1001 bits read make a frame of 126 bytes.
  frameLength_ = static_cast<int>((GetBitPos() + 7) >> 3);
  return 0;
}

}  // namespace Snd
