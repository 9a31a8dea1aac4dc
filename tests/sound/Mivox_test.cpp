// The Mivox speech decoder: the stream header, both pulse codes with their escapes and
// zero runs, the two-phase pulses, the pitch predictor's reach into the past (363
// samples), version-1 markers with raw patches, data cut short, and the writer's
// frames read back as they were chosen.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/MathFun.h"
#include "sound/CMVBLKDecf.h"
#include "tools/writers/MivoxWriter.h"

namespace mivox_test {
namespace {

using kestrel::tools::MivoxFrameSource;
using kestrel::tools::MivoxStreamSource;

// A frame whose coefficients are all 0, so the synthesis passes the excitation.
MivoxFrameSource FlatFrame(int pulses = 108) {
  // With coefficients of 0 the decoded samples are the pulses times their amplitude, so tests can
  // compute output by hand. Each of the four subframes gets `pulses` zeros: 108 for one pulse per
  // sample, 54 when the stream is two-phase and codes every other position.
  MivoxFrameSource f;
  f.q = {0, 0, 0, 0, 16, 16, 16, 16, 16, 16, 16, 16};
  for (auto& sub : f.subframes) sub.pulses.assign(static_cast<size_t>(pulses), 0);
  return f;
}

std::vector<uint8_t> Bytes(const MivoxStreamSource& s) {
  std::vector<uint8_t> bytes;
  std::string error;
  // A non-fatal check, because a fatal one cannot be used in a function that returns a value. The
  // writer's message is reported and the test goes on with whatever bytes were produced.
  EXPECT_TRUE(kestrel::tools::WriteMivox(s, bytes, error)) << error;
  return bytes;
}

// The fields of a version-0 stream's first frame as the decoder reads them.
void ReadFirstFrame(const std::vector<uint8_t>& bytes, Snd::MivoxBitReader& reader, Snd::MivoxFrameFields& fields) {
  reader.Start(bytes.data(), static_cast<uint32_t>(bytes.size()), 0);
  Snd::MivoxStreamHeader header{};
  // The header has to be read first: it moves the reader to the frame and fills the settings that
  // the frame read takes. The reader is left behind the frame, so a caller can still ask it
  // whether it ran past the data.
  Snd::MivoxReadHeader(reader, header);
  Snd::MivoxReadFrame(reader, header, fields);
}

std::vector<float> Decode(const MivoxStreamSource& s, Snd::CMVBLKDecf& decoder) {
  const std::vector<uint8_t> bytes = Bytes(s);
  // The version is set before the data is fed. The expected total is 432 samples a frame, four
  // subframes of 108.
  decoder.SetCodecVersion(s.version);
  EXPECT_EQ(decoder.Feed(bytes.data(), static_cast<int32_t>(bytes.size()), static_cast<int32_t>(s.frames.size()) * 432), 0);
  std::vector<float> out(s.frames.size() * 432);
  // Shrinks the buffer to the count really delivered, so a caller's size check fails if decoding
  // stopped early.
  out.resize(static_cast<size_t>(decoder.Decode(out.data(), static_cast<int32_t>(out.size()))));
  return out;
}

std::vector<float> Decode(const MivoxStreamSource& s) {
  Snd::CMVBLKDecf decoder;
  return Decode(s, decoder);
}

TEST(MivoxDecoder, TheHeaderSetsTwoPhaseTheThresholdAndTheAmplitudes) {
  MivoxStreamSource s;
  s.twoPhase = true;
  s.frames.push_back(FlatFrame(54));
  Snd::CMVBLKDecf decoder;
  Decode(s, decoder);
  const Snd::MivoxStreamHeader& h = decoder.Header();
  EXPECT_TRUE(h.twoPhase);
  EXPECT_EQ(h.threshold, 32);
  float a = 8.0f;
  // The expected values are built by repeated float multiplication and compared exactly. A power
  // function could round differently in the last bits, which is why the pulse test below allows a
  // small tolerance.
  for (int i = 0; i < 64; ++i, a *= 1.04f) EXPECT_EQ(h.amplitudes[i], a) << i;
}

TEST(MivoxDecoder, TablePulsesDecodeAsChosenThroughEveryCodeAndState) {
  MivoxStreamSource s;
  s.version = 0;
  MivoxFrameSource f = FlatFrame();
  // Values in state 0 and state 1, escapes, and zero runs of 7 and more.
  const std::vector<int> chosen = {0, 1, -1, 2, 1, -2, 0, 3, -1, 4, 5, -6, 6, 7, -7, 25, -1, 0, 0, 0, 0, 0, 0, 0, 3, 0};
  std::copy(chosen.begin(), chosen.end(), f.subframes[0].pulses.begin());
  // A nonzero pulse in the last position after 82 zeros (25 to 106). One run code covers at most
  // 63 + 7 = 70 positions, so the zeros need more than one code and must still end exactly before
  // this pulse.
  f.subframes[0].pulses[107] = -9;
  f.subframes[0].amplitude = 5;
  s.frames.push_back(f);
  const std::vector<float> out = Decode(s);
  ASSERT_EQ(out.size(), 432u);
  // Amplitude index 5 gives 8 x 1.04^5, about 9.73, so the pulse of 25 comes out near 243.
  const float amplitude = 8.0f * std::pow(1.04f, 5.0f);
  for (size_t i = 0; i < 108; ++i) {
    EXPECT_NEAR(out[i], amplitude * static_cast<float>(f.subframes[0].pulses[i]), 1e-3f) << i;
  }
}

TEST(MivoxDecoder, AFirstIndexAtTheThresholdSwitchesToTheTernaryCode) {
  MivoxStreamSource s;
  s.version = 0;
  MivoxFrameSource f = FlatFrame();
  f.q[0] = 40;  // T = 32
  // The pulses repeat -2, 0, 2, the three values used with the ternary code. The parsed fields are
  // compared here instead of the output, so neither amplitude nor synthesis takes part.
  for (size_t i = 0; i < 108; ++i) f.subframes[1].pulses[i] = static_cast<int>(i % 3) * 2 - 2;
  s.frames.push_back(f);
  const std::vector<uint8_t> bytes = Bytes(s);
  Snd::MivoxBitReader reader{};
  Snd::MivoxFrameFields fields{};
  ReadFirstFrame(bytes, reader, fields);
  for (size_t i = 0; i < 108; ++i) EXPECT_EQ(fields.subframes[1].pulses[i], static_cast<float>(f.subframes[1].pulses[i]));
  // One bit a zero pulse, two a nonzero one: 3 x 108 zeros and 72 + 72 bits.
  EXPECT_FALSE(reader.Overran());
}

TEST(MivoxDecoder, TwoPhasePulsesFillTheOtherPositionsWithZerosOrTheInterpolation) {
  MivoxStreamSource s;
  s.version = 0;
  s.twoPhase = true;
  MivoxFrameSource f = FlatFrame(54);
  // Phase 1 puts the 54 coded pulses on odd positions and fill 1 leaves zeros on the even ones.
  // The next subframe takes the opposite of both: pulses on even positions, odd ones interpolated.
  f.subframes[0].phase = 1;
  f.subframes[0].fill = 1;
  f.subframes[1].phase = 0;
  f.subframes[1].fill = 0;
  for (size_t j = 0; j < 54; ++j) {
    f.subframes[0].pulses[j] = static_cast<int>(j % 5) - 2;
    f.subframes[1].pulses[j] = static_cast<int>(j % 4);
  }
  s.frames.push_back(f);
  const std::vector<uint8_t> bytes = Bytes(s);
  Snd::MivoxBitReader reader{};
  Snd::MivoxFrameFields fields{};
  ReadFirstFrame(bytes, reader, fields);
  for (size_t j = 0; j < 54; ++j) {
    EXPECT_EQ(fields.subframes[0].pulses[2 * j], 0.0f);
    EXPECT_EQ(fields.subframes[0].pulses[2 * j + 1], static_cast<float>(f.subframes[0].pulses[j]));
  }
  // Positions outside the subframe count as 0, so the interpolation does not reach into a
  // neighbouring subframe. For p = 1 the terms at -2 and -4 drop out, for p = 107 those at 108,
  // 110 and 112, while p = 51 has all six neighbours.
  const auto X = [&](int p) { return p >= 0 && p < 108 ? fields.subframes[1].pulses[p] : 0.0f; };
  for (const int p : {1, 3, 51, 107}) {
    const float expected = 0.597385943f * (X(p - 1) + X(p + 1)) + -0.114591561f * (X(p - 3) + X(p + 3)) +
                           0.0180326793f * (X(p - 5) + X(p + 5));
    EXPECT_FLOAT_EQ(fields.subframes[1].pulses[p], expected) << p;
  }
}

TEST(MivoxDecoder, AZeroRunStopsAtTheSubframesEnd) {
  // 100 pulses of +1 (1 0 each), then eight ones (a zero run) with n = 63.
  std::vector<uint8_t> bytes(25, 0x55);
  // Bits are taken from the low end of each byte, so 0x55 reads 1 0 1 0. The 200 bits of pulses
  // are followed by eight ones and the low six bits of 0x3F, which are 63: 214 bits, ending inside
  // the 27th byte.
  bytes.push_back(0xFF);
  bytes.push_back(0x3F);
  bytes.push_back(0x00);
  Snd::MivoxBitReader reader{};
  reader.Start(bytes.data(), static_cast<uint32_t>(bytes.size()), 0);
  // Filled with 99 so that a position the reader fails to write shows up as neither 1 nor 0.
  std::vector<float> pulses(108, 99.0f);
  Snd::readsamples(reader, false, 1, 0, pulses.data());
  for (size_t i = 0; i < 100; ++i) EXPECT_EQ(pulses[i], 1.0f);
  for (size_t i = 100; i < 108; ++i) EXPECT_EQ(pulses[i], 0.0f);
  EXPECT_EQ(reader.ByteAfterRead(), 27u);  // 214 bits read: the run took 8 positions, not 70
}

TEST(MivoxDecoder, ThePitchPredictorReachesBackFrom108To363Samples) {
  MivoxStreamSource s;
  s.version = 0;
  MivoxFrameSource first = FlatFrame();
  for (size_t sub = 0; sub < 4; ++sub) {
    first.subframes[sub].amplitude = 3;
    // The pattern shifts by one from subframe to subframe, so a copy taken one sample too early or
    // late differs from the expected one.
    for (size_t i = 0; i < 108; ++i) first.subframes[sub].pulses[i] = static_cast<int>((i * 7 + sub) % 9) - 4;
  }
  MivoxFrameSource second = FlatFrame();
  // The lag is stored less 108, so 255 means 363 samples. The second frame starts at sample 432,
  // and 432 - 363 = 69. Its own pulses are all 0 and gain index 15 repeats the past unchanged,
  // hence the exact comparison.
  second.subframes[0].lag = 255;  // 363 back: sample 69 of the first frame
  second.subframes[0].gain = 15;
  second.subframes[1].lag = 0;    // 108 back: the subframe before
  second.subframes[1].gain = 15;
  s.frames = {first, second};
  const std::vector<float> out = Decode(s);
  ASSERT_EQ(out.size(), 864u);
  for (size_t i = 0; i < 108; ++i) {
    EXPECT_EQ(out[432 + i], out[69 + i]) << i;
    EXPECT_EQ(out[540 + i], out[432 + i]) << i;
  }
}

TEST(MivoxDecoder, AMarkedFrameIsPatchedAndEachFrameStartsOnAByte) {
  MivoxStreamSource s;
  s.version = 1;
  MivoxFrameSource f = FlatFrame();
  f.subframes[0].pulses[10] = 3;
  MivoxFrameSource patched = f;
  patched.patched = true;
  // The two raw samples replace output 10 and 11, the first of which holds the pulse of 3. The
  // three frames are otherwise identical, so sample 12 must match the first frame's.
  patched.patchOffset = 10;
  patched.patch = {1234, -4321};
  s.frames = {f, patched, f};
  const std::vector<float> out = Decode(s);
  ASSERT_EQ(out.size(), 3u * 432u);
  EXPECT_EQ(out[432 + 10], 1234.0f);
  EXPECT_EQ(out[432 + 11], -4321.0f);
  EXPECT_EQ(out[432 + 12], out[12]);
  EXPECT_EQ(out[10], out[864 + 10]);  // the frame after the patch is read in step
}

TEST(MivoxDecoder, DataCutShortEndsTheSectionAndTheCheckSaysWhy) {
  MivoxStreamSource s;
  s.version = 1;
  s.frames = {FlatFrame(), FlatFrame()};
  s.frames[1].patched = true;
  s.frames[1].patch = {1, 2, 3};
  std::vector<uint8_t> bytes = Bytes(s);
  EXPECT_EQ(Snd::MivoxCheckSection(bytes.data(), static_cast<uint32_t>(bytes.size()), 864, 1), nullptr);
  // 1296 samples would take three frames, one more than the stream holds, so the check returns a
  // message instead of null.
  EXPECT_NE(Snd::MivoxCheckSection(bytes.data(), static_cast<uint32_t>(bytes.size()), 1296, 1), nullptr);
  // Cut inside the second frame: the first is delivered, then nothing.
  Snd::CMVBLKDecf decoder;
  ASSERT_EQ(decoder.Feed(bytes.data(), static_cast<int32_t>(bytes.size()) - 20, 864), 0);
  std::vector<float> out(864);
  // A frame that cannot be read whole delivers nothing: 864 samples are asked for and 432 come
  // back, then 0 on the next call.
  EXPECT_EQ(decoder.Decode(out.data(), 864), 432);
  EXPECT_EQ(decoder.Decode(out.data(), 864), 0);
  EXPECT_EQ(decoder.Feed(nullptr, 10, 10), -1);
}

TEST(MivoxWriter, EncodedSpeechDecodesCloseToTheInput) {
  std::vector<int16_t> samples(432 * 8);
  for (size_t i = 0; i < samples.size(); ++i) {
    const double t = static_cast<double>(i) / 16000.0;
    samples[i] = static_cast<int16_t>(6000.0 * std::sin(kestrel::core::kTwoPi * 220 * t) + 2500.0 * std::sin(kestrel::core::kTwoPi * 660 * t));
  }
  const MivoxStreamSource s = kestrel::tools::EncodeMivox(samples, 1);
  const std::vector<float> out = Decode(s);
  ASSERT_EQ(out.size(), samples.size());
  double signal = 0.0;
  double noise = 0.0;
  // The first frame is left out of the measurement because the pitch predictor has no past signal
  // to draw on there. The limit of 6 dB means the error may hold about a quarter of the signal's
  // power.
  for (size_t i = 432; i < samples.size(); ++i) {
    signal += static_cast<double>(samples[i]) * samples[i];
    noise += (out[i] - samples[i]) * (out[i] - samples[i]);
  }
  EXPECT_GT(10.0 * std::log10(signal / noise), 6.0);
}

}  // namespace
}  // namespace mivox_test
