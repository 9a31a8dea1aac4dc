// The Layer III decoder's Huffman stage over every code table: hand-coded mono frames
// whose lines carry every value pair of a table (with escapes at their widest and
// signs), or count-1 quadruples, must come back as the signed powers |q|^(4/3). The
// reference streams reach only the tables their encoder chose.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "sound/CDEDuruz3.h"
#include "sound/Layer3Tables.h"

namespace {

// Exposes the requantised spectrum of the frame just decoded.
class Layer3SpectrumProbe : public Snd::CDEDuruz3 {
 public:
  float Line(int line) const { return spectrum_[0][line]; }
};

// One mono MPEG-1 frame at 44.1 kHz, granule 0, global gain 210 (a gain of 1), no
// scale-factor bits, `table` in all three big-value regions.
class Layer3HuffmanFrameWriter {
 public:
  Layer3HuffmanFrameWriter(int table, int count1Table, const std::vector<int>& lines, int bigLines)
      : table_(Snd::kLayer3HuffmanTables[table]) {
    for (int line = 0; line < bigLines; line += 2) Pair(lines[line], lines[line + 1]);
    for (int line = bigLines; line < Snd::CMpegBase::kGranuleSamples; line += 4) Quad(count1Table, &lines[line]);
    const std::vector<bool> mainData = bits_;
    bits_.clear();
    Bits(0xCC, 8);
    Bits(0, 1);
    Bits(static_cast<uint32_t>(mainData.size()), 12);
    Bits(static_cast<uint32_t>(bigLines / 2), 9);
    Bits(210, 8);
    Bits(0, 4);  // scale-factor compression 0: no scale-factor bits
    Bits(0, 1);  // no window switching
    for (int region = 0; region < 3; ++region) Bits(static_cast<uint32_t>(table), 5);
    Bits(0, 4 + 3 + 1 + 1);  // region counts, pre-emphasis, scale-factor scale
    Bits(static_cast<uint32_t>(count1Table), 1);
    bits_.insert(bits_.end(), mainData.begin(), mainData.end());
  }

  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> bytes((bits_.size() + 7) / 8 + 8, 0);
    for (size_t i = 0; i < bits_.size(); ++i) {
      if (bits_[i]) bytes[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
    }
    return bytes;
  }

 private:
  void Bits(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) bits_.push_back(((value >> i) & 1) != 0);
  }
  void Pair(int x, int y) {
    const int size = table_.size;
    const int cx = std::min(std::abs(x), 15);
    const int cy = std::min(std::abs(y), 15);
    const int index = cx * size + cy;
    Bits(table_.codes[index], table_.lengths[index]);
    for (int value : {x, y}) {
      const int magnitude = std::abs(value);
      if (table_.linbits && magnitude >= 15) Bits(static_cast<uint32_t>(magnitude - 15), table_.linbits);
      if (magnitude) Bits(value < 0, 1);
    }
  }
  void Quad(int count1Table, const int* values) {
    int index = 0;
    for (int i = 0; i < 4; ++i) index = index * 2 + (values[i] != 0);
    Bits(Snd::kLayer3Count1Codes[count1Table][index], Snd::kLayer3Count1Lengths[count1Table][index]);
    for (int i = 0; i < 4; ++i) {
      if (values[i]) Bits(values[i] < 0, 1);
    }
  }

  const Snd::Layer3HuffmanTable& table_;
  std::vector<bool> bits_;
};

// Lines 8 and 9 of every subband are the ones alias reduction leaves as decoded.
constexpr int kLayer3ProbeLines[2] = {8, 9};

void ExpectLayer3Lines(const std::vector<int>& lines, int table, int count1Table, int bigLines) {
  const std::vector<uint8_t> frame = Layer3HuffmanFrameWriter(table, count1Table, lines, bigLines).Bytes();
  auto decoder = std::make_unique<Layer3SpectrumProbe>();
  ASSERT_EQ(decoder->Open(frame.data(), frame.data() + frame.size()), 0);
  ASSERT_EQ(decoder->Decode(), 0) << decoder->Error();
  for (int subband = 0; subband < 32; ++subband) {
    for (int offset : kLayer3ProbeLines) {
      const int line = subband * 18 + offset;
      const int value = lines[static_cast<size_t>(line)];
      const float expected = static_cast<float>(std::copysign(std::pow(std::abs(value), 4.0 / 3.0), value));
      ASSERT_FLOAT_EQ(decoder->Line(line), expected) << "table " << table << " count-1 table " << count1Table << " line " << line;
    }
  }
}

TEST(Layer3Huffman, EveryPairOfEveryTableDecodesWithEscapesAndSigns) {
  for (int table = 0; table < 32; ++table) {
    const Snd::Layer3HuffmanTable& codes = Snd::kLayer3HuffmanTables[table];
    if (codes.size == 0) continue;
    const int pairs = codes.size * codes.size;
    const int widestEscape = (1 << codes.linbits) - 1;
    // Each frame carries 32 pairs on the probed lines; the lines between stay zero.
    for (int first = 0; first < pairs; first += 32) {
      std::vector<int> lines(Snd::CMpegBase::kGranuleSamples, 0);
      for (int subband = 0; subband < 32; ++subband) {
        const int pair = (first + subband) % pairs;
        int x = pair / codes.size;
        int y = pair % codes.size;
        if (codes.linbits && x == 15) x += subband % 2 ? widestEscape : (subband * 37) & widestEscape;
        if (codes.linbits && y == 15) y += subband % 3 ? widestEscape : (subband * 53) & widestEscape;
        lines[static_cast<size_t>(subband * 18 + 8)] = (subband + first) % 2 ? -x : x;
        lines[static_cast<size_t>(subband * 18 + 9)] = subband % 3 == 0 ? -y : y;
      }
      ExpectLayer3Lines(lines, table, 0, Snd::CMpegBase::kGranuleSamples);
    }
  }
}

TEST(Layer3Huffman, CountOneQuadruplesOfBothTablesDecodeWithSigns) {
  for (int count1Table = 0; count1Table < 2; ++count1Table) {
    std::vector<int> lines(Snd::CMpegBase::kGranuleSamples, 0);
    for (size_t line = 0; line < lines.size(); ++line) {
      const size_t pattern = line * 7 / 3 + line / 5;
      lines[line] = pattern % 3 == 0 ? 0 : (pattern % 2 ? 1 : -1);
    }
    ExpectLayer3Lines(lines, 1, count1Table, 0);
  }
}

}  // namespace
