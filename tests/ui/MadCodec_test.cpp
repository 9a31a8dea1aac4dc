// The MAD codec from its bit stream up: code tables, dequantisation, the inverse
// transform's accuracy, the macroblock layer against the encoder's own reconstruction,
// frame skipping, and damaged movies.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tests/ui/MovieTestSupport.h"
#include "tools/writers/MadEncoder.h"
#include "tools/writers/MovieWriter.h"
#include "ui/movies/MadBlockDecoder.h"
#include "ui/movies/MadCodec.h"
#include "ui/movies/MadTransform.h"
#include "ui/movies/MovieChunkPull.h"

namespace {

using kestrel::tools::MadFrameKind;
using kestrel::tools::MovieSource;
using kestrel::tools::MovieChunk;
using kestrel::tools::WriteMovie;
using kestrel::tools::YuvPicture;

// Bits written most significant first into 16-bit little-endian words.
std::vector<uint8_t> MadBits(const std::string& bits) {
  // The last word is filled up with zero bits. "0111110000" becomes the word 0x7C00 and is stored
  // as the bytes 00 7C.
  std::vector<uint8_t> out;
  for (size_t i = 0; i < bits.size(); i += 16) {
    uint16_t w = 0;
    for (size_t b = 0; b < 16; ++b) w = static_cast<uint16_t>((w << 1) | (i + b < bits.size() && bits[i + b] == '1'));
    out.push_back(static_cast<uint8_t>(w));
    out.push_back(static_cast<uint8_t>(w >> 8));
  }
  return out;
}

TEST(MadBlockDecoding, QuantiserTablesHoldTheirValues) {
  const int32_t* q = MadTransform::ScaleFactors();
  const int32_t expected[8] = {8192, 5906, 6270, 6967, 8192, 10426, 15137, 29692};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(q[i], expected[i]) << i;
  EXPECT_EQ(q[63], 107619);
  int32_t deq[64];
  MadTransform::BuildDequant(1, deq);
  EXPECT_EQ(deq[0], 65536);
  EXPECT_EQ(deq[1], 11812);
  EXPECT_EQ(deq[2], 14891);
  EXPECT_EQ(deq[3], 19159);
  EXPECT_EQ(deq[63], 1116547);
  // Scale 0 clears every entry but the first, which does not depend on the scale.
  MadTransform::BuildDequant(0, deq);
  EXPECT_EQ(deq[0], 65536);
  for (int i = 1; i < 64; ++i) EXPECT_EQ(deq[i], 0) << i;
}

// The argument is a 16.16 number around zero. Its whole part wraps to nine signed bits, gains 128
// and is clamped to a byte: 300 - 512 = -212, then -84, gives 0, while 127 + 128 gives 255.
TEST(MadBlockDecoding, ClampTableWrapsNineBits) {
  EXPECT_EQ(MadTransform::ClampPixel(300 << 16), 0);  // 300 reads as -212
  EXPECT_EQ(MadTransform::ClampPixel(127 << 16), 255);
  EXPECT_EQ(MadTransform::ClampPixel(255 << 16), 255);
  // Multiplied instead of shifted, since shifting a negative number left was undefined before
  // C++20.
  EXPECT_EQ(MadTransform::ClampPixel(-129 * 65536), 0);
  EXPECT_EQ(MadTransform::ClampPixel(0), 128);
}

// A delta is a single 0 bit for zero, or a 1 followed by five signed bits. Since zero has its own
// code, values from 0 up are raised by one: 01111 is 15 and gives 16, 00000 gives 1, while 10000
// stays -16 and 11111 stays -1.
TEST(MadBlockDecoding, DeltasAndCodes) {
  struct Case {
    const char* bits;
    int32_t value;
  } cases[] = {{"011111", 0}, {"101111", 16}, {"110000", -16}, {"100000", 1}, {"111111", -1}};
  for (const Case& c : cases) {
    // Ten zeros bring the six bits of a case to one whole 16-bit word.
    const std::vector<uint8_t> data = MadBits(std::string(c.bits) + "0000000000");
    MadBlockDecoder d;
    d.Begin(data.data(), data.size(), true, 1);
    EXPECT_EQ(d.GetDelta(), c.value) << c.bits;
  }
  // "011111" is the one-bit 0 followed by other data: the next delta starts at "11111".
  const std::vector<uint8_t> data = MadBits("0111110000");
  MadBlockDecoder d;
  d.Begin(data.data(), data.size(), true, 1);
  // The value is dropped; the call is here to move the stream on by the one bit that a zero delta
  // takes.
  d.GetDelta();
  EXPECT_EQ(d.PeekBits(5), 0b11111u);
}

TEST(MadBlockDecoding, DcOnlyBlockAndEscape) {
  MadBlockDecoder d;
  // DC 0x40 then end of block: one coefficient, every pixel 64 + 128 = 192.
  std::vector<uint8_t> data = MadBits("01000000" "10");
  d.Begin(data.data(), data.size(), false, 1);
  ASSERT_EQ(d.DecodeCoefficients(), 1);
  int32_t work[64];
  d.FillDc(work, 8);
  for (int32_t w : work) EXPECT_EQ(MadTransform::ClampPixel(w), 192);
  EXPECT_FALSE(d.Damaged());
  // The escape: level 1111111111 (-1) and run 000011 (3) put -1 at the fifth coefficient.
  data = MadBits("00000000" "000001" "1111111111" "000011" "10");
  d.Begin(data.data(), data.size(), false, 1);
  EXPECT_EQ(d.DecodeCoefficients(), 5);
  EXPECT_EQ(d.Coefficients()[MadTransform::kZigzag[4]], -d.Dequant()[MadTransform::kZigzag[4]]);
  EXPECT_FALSE(d.Damaged());
}

// Builds one block for each table entry and sign: a zero DC, the code with its highest bit first,
// the sign bit, then end of block. The count expected is the DC, the run of zeros and the level
// itself, so a code with run 0 gives 2.
TEST(MadBlockDecoding, EveryTableCodeDecodesToItsRunAndLevel) {
  for (const MadTransform::Code& c : MadTransform::kCodes) {
    for (int sign = 0; sign < 2; ++sign) {
      std::string bits = "00000000";
      for (int b = c.bits - 1; b >= 0; --b) bits += ((c.code >> b) & 1) ? '1' : '0';
      bits += sign ? "1" : "0";
      bits += "10";
      const std::vector<uint8_t> data = MadBits(bits);
      MadBlockDecoder d;
      d.Begin(data.data(), data.size(), false, 1);
      ASSERT_EQ(d.DecodeCoefficients(), 1 + c.run + 1) << bits;
      const int position = MadTransform::kZigzag[1 + c.run];
      EXPECT_EQ(d.Coefficients()[position], (sign ? -c.level : c.level) * d.Dequant()[position]) << bits;
      EXPECT_FALSE(d.Damaged()) << bits;
    }
  }
}

TEST(MadBlockDecoding, DamagedBlocksStayInsideTheirCoefficients) {
  // In the first case the escape carries level 1 and run 63. After the DC that points at index 64,
  // one past the last coefficient.
  struct Case {
    const char* name;
    std::string bits;
  } cases[] = {
      {"runs past the last coefficient", "00000000" "000001" "0000000001" "111111" "10"},
      {"no code after nine zeros", "00000000" "0000000000000000" "1111"},
      {"the stream ends mid-block", "00000000" "11" "0"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> data = MadBits(c.bits);
    // MadBits pads to whole words, so the stream can only end early if it is cut here. One byte is
    // left, half of the first word.
    if (std::string(c.name) == "the stream ends mid-block") data.resize(1);
    MadBlockDecoder d;
    d.Begin(data.data(), data.size(), false, 1);
    // Damage has to be reported and the count must still fit the 64 coefficients, as callers use
    // it to index them.
    EXPECT_LE(d.DecodeCoefficients(), 64) << c.name;
    EXPECT_TRUE(d.Damaged()) << c.name;
  }
}

// The transform's accuracy by the IEEE 1180 procedure: random blocks through a double
// forward transform, then the fixed-point and a double inverse transform compared.
TEST(MadBlockDecoding, InverseTransformMeetsTheIeee1180Accuracy) {
  const double pi = std::acos(-1.0);
  double basisTable[8][8];
  for (int k = 0; k < 8; ++k) {
    // The orthonormal cosine basis: the factor is the root of 1/8 for frequency 0 and 1/2 for the
    // rest, so the same table serves the forward and the inverse transform.
    for (int n = 0; n < 8; ++n) basisTable[k][n] = (k == 0 ? std::sqrt(0.125) : 0.5) * std::cos((2 * n + 1) * k * pi / 16.0);
  }
  auto basis = [&basisTable](int k, int n) { return basisTable[k][n]; };
  // The fixed-point transform's gain for each coefficient entry against the orthonormal one.
  double gain[64];
  // Feeds a single 1 into each entry in turn and compares the first output pixel with what the
  // orthonormal transform would give there. The quotient is the scaling that the fixed-point
  // transform expects its input to carry already.
  for (int p = 0; p < 64; ++p) {
    double in[64] = {};
    in[p] = 1.0;
    double out[64];
    // The multiplication is passed in, so the same steps run in doubles here and the measured gain
    // is free of fixed-point rounding.
    MadTransform::Idct(in, out, 8, [](double x, int32_t c) { return x * c / 65536.0; });
    const int v = p % 8, u = p / 8;  // entry 8c + r: vertical frequency r, horizontal c
    gain[p] = out[0] / (basis(v, 0) * basis(u, 0));
  }
  struct Range {
    int low, high;
  } ranges[] = {{-256, 255}, {-5, 5}, {-300, 300}};
  for (const Range& range : ranges) {
    for (int sign = 1; sign >= -1; sign -= 2) {
      // The seed is the same for both signs, so the second pass runs the exact negatives of the
      // first pass's blocks and a bias towards one sign shows up.
      std::mt19937 random(1180);
      std::uniform_int_distribution<int> pick(range.low, range.high);
      double sumError[64] = {}, sumSquare[64] = {};
      int peak = 0;
      constexpr int kBlocks = 10000;
      for (int b = 0; b < kBlocks; ++b) {
        double pixels[64];
        for (double& v : pixels) v = sign * pick(random);
        int32_t fixedIn[64];
        double reference[64] = {};
        double coeff[64];
        double rows[64];  // horizontal pass: rows[y * 8 + u]
        // The forward transform is done in two passes, along the rows and then down the columns,
        // which gives the two-dimensional result with far fewer products.
        for (int y = 0; y < 8; ++y) {
          for (int u = 0; u < 8; ++u) {
            double s = 0.0;
            for (int x = 0; x < 8; ++x) s += pixels[y * 8 + x] * basis(u, x);
            rows[y * 8 + u] = s;
          }
        }
        for (int v = 0; v < 8; ++v) {
          for (int u = 0; u < 8; ++u) {
            double s = 0.0;
            for (int y = 0; y < 8; ++y) s += rows[y * 8 + u] * basis(v, y);
            // Stored with the horizontal frequency as the major index, the order the decoder's
            // transform reads. Both inverse transforms start from these same rounded values, so
            // only their own errors are compared.
            coeff[u * 8 + v] = std::clamp(std::round(s), -2048.0, 2047.0);
          }
        }
        // Dividing by the gain takes out the scaling the fixed-point transform applies, and 65536
        // turns the result into 16.16.
        for (int p = 0; p < 64; ++p) fixedIn[p] = static_cast<int32_t>(std::lround(coeff[p] / gain[p] * 65536.0));
        double cols[64];  // vertical pass: cols[y * 8 + u]
        for (int y = 0; y < 8; ++y) {
          for (int u = 0; u < 8; ++u) {
            double s = 0.0;
            for (int v = 0; v < 8; ++v) s += coeff[u * 8 + v] * basis(v, y);
            cols[y * 8 + u] = s;
          }
        }
        for (int y = 0; y < 8; ++y) {
          for (int x = 0; x < 8; ++x) {
            double s = 0.0;
            for (int u = 0; u < 8; ++u) s += cols[y * 8 + u] * basis(u, x);
            reference[y * 8 + x] = std::clamp(std::round(s), -256.0, 255.0);
          }
        }
        int32_t fixedOut[64];
        MadTransform::IdctFixed(fixedIn, fixedOut, 8);
        for (int i = 0; i < 64; ++i) {
          // Adding half of 65536 before the shift rounds to the nearest whole number: 1.5 is
          // 98304, becomes 131072 and gives 2.
          const int value = std::clamp((fixedOut[i] + 32768) >> 16, -256, 255);
          const double e = value - reference[i];
          sumError[i] += e;
          sumSquare[i] += e * e;
          peak = std::max(peak, static_cast<int>(std::abs(e)));
        }
      }
      // The signed sums show a steady drift and the squared ones show scatter that would cancel
      // out in a plain mean. Each is held to a limit per pixel position and to a tighter one over
      // the whole block.
      double totalError = 0.0, totalSquare = 0.0;
      for (int i = 0; i < 64; ++i) {
        EXPECT_LE(std::fabs(sumError[i] / kBlocks), 0.015) << range.low << " pixel " << i;
        EXPECT_LE(sumSquare[i] / kBlocks, 0.06) << range.low << " pixel " << i;
        totalError += sumError[i];
        totalSquare += sumSquare[i];
      }
      EXPECT_LE(peak, 1) << range.low;
      EXPECT_LE(std::fabs(totalError / (64.0 * kBlocks)), 0.0015) << range.low;
      EXPECT_LE(totalSquare / (64.0 * kBlocks), 0.02) << range.low;
    }
  }
}

// Every frame the decoder makes equals the encoder's reconstruction, byte for byte.
TEST(MadCodec, DecodesTheEncodersReconstructionBitForBit) {
  MovieTestHooks hooks;
  for (const char* pattern : {"K", "KMEE", "KEMEME"}) {
    MovieSource source;
    source.width = 64;
    source.height = 48;
    source.frames = 12;
    source.scale = 3;
    source.pattern = pattern;
    std::vector<YuvPicture> expected;
    // The encoder hands back the pictures it rebuilt from its own coded data. Coding loses detail,
    // so these, and not the source pictures, are what a decoder can match exactly.
    const std::vector<uint8_t> movie = WriteMovie(source, &expected);
    MovieFrames decoded = DecodeAllFrames(movie);
    // Stops here on a different count, because the loop below indexes the decoded pictures by the
    // expected ones.
    ASSERT_EQ(decoded.pictures.size(), expected.size()) << pattern;
    EXPECT_FLOAT_EQ(decoded.frameRate, 29.97f);
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(decoded.pictures[i].y, expected[i].y) << pattern << " frame " << i;
      EXPECT_EQ(decoded.pictures[i].u, expected[i].u) << pattern << " frame " << i;
      EXPECT_EQ(decoded.pictures[i].v, expected[i].v) << pattern << " frame " << i;
    }
  }
}

// Measures the encoder alone: the movie is dropped and only the rebuilt brightness is compared,
// with a mean difference under 6 levels. As the decoder matches these pictures exactly in the test
// above, the closeness carries over to decoded movies.
TEST(MadCodec, ReconstructionIsCloseToTheSourcePicture) {
  MovieSource source;
  source.frames = 6;
  source.pattern = "KMEMEE";
  std::vector<YuvPicture> recon;
  WriteMovie(source, &recon);
  for (size_t f = 0; f < recon.size(); ++f) {
    const YuvPicture original = kestrel::tools::GeneratedMoviePicture(source.width, source.height, static_cast<int32_t>(f));
    double error = 0.0;
    for (size_t i = 0; i < original.y.size(); ++i) error += std::abs(original.y[i] - recon[f].y[i]);
    EXPECT_LT(error / original.y.size(), 6.0) << "frame " << f;
  }
}

// A key frame coded at scale 1 and read at the largest scales: its levels times those
// scales' dequantisation pass 32 bits, and the frame still decodes, each coefficient held
// within the range a picture uses (the run stops at the first overflow otherwise).
TEST(MadCodec, CoefficientsPastThirtyTwoBitsAreHeld) {
  MovieTestHooks hooks;
  YuvPicture checks(32, 32);
  // A checkerboard of single pixels at full contrast puts its energy into the highest frequencies,
  // where the dequantisation factors are large.
  for (size_t i = 0; i < checks.y.size(); ++i) checks.y[i] = ((i % 32) + (i / 32)) % 2 != 0 ? 255 : 0;
  std::fill(checks.u.begin(), checks.u.end(), 0);
  std::fill(checks.v.begin(), checks.v.end(), 255);
  kestrel::tools::MadEncoder encoder(32, 32, kestrel::tools::MadPeriodForRate(29.97), 1);
  const std::vector<uint8_t> key = encoder.Encode(checks, kestrel::tools::MadFrameKind::Key);
  // 127 and, read as a signed byte, -128: the two ends of the scale's range.
  for (uint8_t scale : {uint8_t{127}, uint8_t{0x80}}) {
    std::vector<uint8_t> movie = key;
    movie[21] = scale;  // the quantiser scale, signed
    // Only the number of frames is checked, since the picture itself has no meaning at a scale it
    // was not coded with.
    EXPECT_EQ(DecodeAllFrames(movie).pictures.size(), 1u) << int{static_cast<int8_t>(scale)};
  }
}

TEST(MadCodec, FramePeriodGivesTheFrameRate) {
  // The rate is 65535000 divided by the period: 65535000 / 2184500 = 30.
  EXPECT_FLOAT_EQ(Movra::MadFrameRate(2184500), 30.0f);
}

// A predicted block with delta -16 is copied 32 levels darker, clamped at 0.
TEST(MadCodec, PredictedBlockBrightnessOffset) {
  MovieTestHooks hooks;
  kestrel::tools::MadEncoder encoder(16, 16, 2184500, 4);
  YuvPicture flat(16, 16);
  std::fill(flat.y.begin(), flat.y.end(), 20);
  // The first eight pixels of the top row are bright and the rest dark, so both outcomes occur:
  // about 100 - 32 = 68 stays in range, and about 20 - 32 is held at 0.
  std::fill(flat.y.begin(), flat.y.begin() + 8, 100);
  std::fill(flat.u.begin(), flat.u.end(), 128);
  std::fill(flat.v.begin(), flat.v.end(), 128);
  std::vector<uint8_t> movie = encoder.Encode(flat, MadFrameKind::Key);
  // The expected values start from the rebuilt key frame, because that is what the second frame is
  // predicted from.
  const YuvPicture key = encoder.LastReconstruction();
  // An "MADe" macroblock: "1" (all predicted), motion 0, 0, then delta -16 for each block.
  std::vector<uint8_t> payload(16, 0);  // the rest of the 24-byte header: unread here
  std::string bits = "1" "0" "0";
  // A macroblock has six blocks, four of brightness and two of colour. With the three bits before
  // them this makes 39 bits, which MadBits pads to three words.
  for (int b = 0; b < 6; ++b) bits += "110000";
  const std::vector<uint8_t> stream = MadBits(bits);
  payload.insert(payload.end(), stream.begin(), stream.end());
  const std::vector<uint8_t> chunk = MovieChunk("MADe", payload);
  movie.insert(movie.end(), chunk.begin(), chunk.end());
  MovieFrames decoded = DecodeAllFrames(movie);
  ASSERT_EQ(decoded.pictures.size(), 2u);
  for (size_t i = 0; i < key.y.size(); ++i) {
    EXPECT_EQ(decoded.pictures[1].y[i], std::max(0, key.y[i] - 32)) << i;
  }
  // The offset applies to the colour planes too: a delta of -16 counts double, so 128 - 32 = 96.
  EXPECT_EQ(decoded.pictures[1].u[0], 96);
}

}  // namespace
