// The emulated DSP voices: 16-bit PCM and ADPCM read from console memory, their
// loops and ends, sample-rate conversion, volumes and their ramps, the auxiliary bus
// and its return, and voices taken back by priority. Frames are rendered directly.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/arena/ByteSwap.h"
#include "platform/ax/AX.h"
#include "platform/ax/DspAdpcm.h"
#include "platform/os/OSArena.h"

namespace ax_test {
namespace {

constexpr int N = AX_FRAME_SAMPLES;

// Test data goes 20 MiB above the low end of the second bank's arena, since the voices read
// console memory and not the host heap. The offset is in bytes.
uint8_t* Memory(uint32_t offset) { return static_cast<uint8_t*>(OSGetMEM2ArenaLo()) + (20u << 20) + offset; }

class DspVoices : public ::testing::Test {
 protected:
  void SetUp() override { AXInit(); }
  void TearDown() override { AXQuit(); }

  // A voice at unity volume, full left and right, at a ratio.
  AXVPB* Voice(float ratio = 1.0f) {
    // Priority 10, no callback for being dropped. The voice is set up here but not started: Pcm,
    // or the test itself, sets the run state once the address is in place.
    AXVPB* v = AXAcquireVoice(10, nullptr, 0);
    AXSetVoiceSrcType(v, AX_SRC_TYPE_4TAP);
    AXSetVoiceSrcRatio(v, ratio);
    // The members of ve left out of the braces are zero, so the volume starts without a ramp.
    const AXPBVE ve{AX_VOLUME_UNITY};
    AXSetVoiceVe(v, &ve);
    AXPBMIX mix{};
    // On this scale 0x4000 is a half, as the auxiliary bus test shows, so 0x7FFF is one step short
    // of full. That is one reason the comparisons allow a difference of 1.
    mix.vL = mix.vR = 0x7FFF;
    AXSetVoiceMix(v, &mix);
    return v;
  }

  // 16-bit samples placed in console memory, played once or looped.
  void Pcm(AXVPB* v, const std::vector<int16_t>& samples, bool loop, uint32_t loopStart = 0) {
    uint8_t* p = Memory(0);
    for (size_t i = 0; i < samples.size(); ++i) kestrel::StoreBE16(p + 2 * i, static_cast<uint16_t>(samples[i]));
    // PCM16 addresses count 16-bit samples, hence the byte address halved. The end address is that
    // of the last sample itself: 50 samples run from start to start + 49.
    const uint32_t start = AXDspByteAddress(p) / 2;
    AXPBADPCM gain{};
    gain.gain = 0x800;
    AXSetVoiceAdpcm(v, &gain);
    const AXPBADDR addr{static_cast<uint16_t>(loop ? 1 : 0), AX_PB_FORMAT_PCM16, start + loopStart,
                        start + static_cast<uint32_t>(samples.size()) - 1, start};
    AXSetVoiceAddr(v, &addr);
    AXSetVoiceState(v, AX_PB_STATE_RUN);
  }

  // Renders the next frame, left at 2 * i and right at 2 * i + 1. Voices keep their position and
  // volume between calls, so two calls give two consecutive frames.
  std::vector<int16_t> Frame() {
    std::vector<int16_t> stereo(2 * N);
    AXRenderFrame(stereo.data());
    return stereo;
  }
};

// At a ratio of 1 the converter passes the samples through, three samples late (it
// reads between its second and third kept samples).
TEST_F(DspVoices, PcmAtUnityComesThroughThreeSamplesLate) {
  AXVPB* v = Voice();
  std::vector<int16_t> samples(400);
  // Neighbouring samples differ by 100, so a delay wrong by even one sample fails the tolerance of
  // 1. The sum is unsigned and wraps for i below 200; the narrowing to 16 bits brings the negative
  // value back.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(100 * i - 20000);
  Pcm(v, samples, false);
  const std::vector<int16_t> out = Frame();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(out[2 * i], 0);
  for (int i = 3; i < N; ++i) EXPECT_NEAR(out[2 * i], samples[static_cast<size_t>(i - 3)], 1) << i;
  EXPECT_EQ(out[2 * 50], out[2 * 50 + 1]);
}

TEST_F(DspVoices, AOneShotStopsAtItsEndAndALoopGoesRound) {
  AXVPB* once = Voice();
  // With the delay of three, the 50 samples fill outputs 3 to 52: output 52 is the last of them
  // and output 60 is past the end.
  Pcm(once, std::vector<int16_t>(50, 1000), false);
  std::vector<int16_t> out = Frame();
  EXPECT_NEAR(out[2 * 52], 1000, 1);
  EXPECT_EQ(out[2 * 60], 0);
  EXPECT_EQ(once->pb.state, AX_PB_STATE_STOP);
  AXFreeVoice(once);

  AXVPB* looped = Voice();
  std::vector<int16_t> samples(40);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i * 10);
  Pcm(looped, samples, true, 20);
  out = Frame();
  EXPECT_EQ(looped->pb.state, AX_PB_STATE_RUN);
  // Output i is sample i - 3: 0..39, then 20..39 again and again.
  for (int i = 3; i < N; ++i) {
    // Output 42 is sample 39, the last one; output 43 gives 20 + 0, the loop start, and output 63
    // gives 20 + 20 % 20, the loop start again.
    const int s = i - 3 < 40 ? i - 3 : 20 + (i - 3 - 40) % 20;
    EXPECT_NEAR(out[2 * i], s * 10, 1) << i;
  }
}

TEST_F(DspVoices, TheRatioSetsHowFastTheSamplesAreRead) {
  AXVPB* v = Voice(2.0f);
  std::vector<int16_t> samples(1000);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i);
  Pcm(v, samples, false);
  const std::vector<int16_t> out = Frame();
  // 96 outputs at two samples each move the address on by 192, counted in samples.
  EXPECT_EQ(AXGetVoiceCurrentAddress(v) - AXDspByteAddress(Memory(0)) / 2, 192u);
  // Each sample's value is its index, and the delay of three is in samples read, not in outputs:
  // output 40 is sample 77.
  EXPECT_NEAR(out[2 * 40], 2 * 40 - 3, 1);
}

// ADPCM through the voice gives what the plain decoder gives, and a loop reloads the
// loop's predictor and history.
TEST_F(DspVoices, AdpcmDecodesAsThePlainDecoderAndLoopsWithItsContext) {
  // Three frames of hand-made ADPCM: predictor 1 (c1 = 2048: hold), scale 4.
  uint8_t* data = Memory(0);
  // The frames climb by different amounts, so a wrong position or history shows. At scale 4 a
  // nibble step is 16: the first frame goes 16, 0, 16, 0 and ends at 0, the second ends at 112,
  // the third at 336.
  std::memset(data, 0, 24);
  for (int f = 0; f < 3; ++f) {
    data[f * 8] = 0x14;
    for (int i = 1; i < 8; ++i) data[f * 8 + i] = static_cast<uint8_t>(0x10 * (f + 1) + 0x0F);  // +f+1, -1
  }
  AXPBADPCM coding{};
  // Coefficients come in pairs, so predictor 1 has its first at index 2.
  coding.coefficients[2] = 2048;
  coding.predScale = 0x14;
  std::vector<int16_t> expected(42);
  DspAdpcmDecode(data, 42, coding.coefficients, 0, 0, expected.data());
  AXVPB* v = Voice();
  AXSetVoiceAdpcm(v, &coding);
  // ADPCM addresses count nibbles, two to the byte. The end is the nibble of sample 41, the last
  // of 3 * 14.
  const uint32_t start = AXDspByteAddress(data) * 2;
  const AXPBADDR once{0, AX_PB_FORMAT_ADPCM, 0, DspAdpcmNibble(start, 41), start};
  AXSetVoiceAddr(v, &once);
  AXSetVoiceState(v, AX_PB_STATE_RUN);
  const std::vector<int16_t> out = Frame();
  for (int i = 0; i < 42; ++i) EXPECT_NEAR(out[2 * (i + 3)], expected[static_cast<size_t>(i)], 1) << i;

  // Looped from sample 14 with the loop context the decoder had there.
  AXFreeVoice(v);
  v = Voice();
  AXSetVoiceAdpcm(v, &coding);
  // The history is newest first: sample 13, then sample 12. Without this reload the second pass
  // would carry on from the end of the data, 336, and not from sample 13's value of 0.
  const AXPBADPCMLOOP loop{0x14, expected[13], expected[12]};
  AXSetVoiceAdpcmLoop(v, &loop);
  const AXPBADDR looped{1, AX_PB_FORMAT_ADPCM, DspAdpcmNibble(start, 14), DspAdpcmNibble(start, 41), start};
  AXSetVoiceAddr(v, &looped);
  AXSetVoiceState(v, AX_PB_STATE_RUN);
  const std::vector<int16_t> again = Frame();
  // The first pass takes 42 samples; the next 28 outputs are samples 14 to 41 once more.
  for (int i = 42; i < 42 + 28; ++i) EXPECT_NEAR(again[2 * (i + 3)], expected[static_cast<size_t>(14 + (i - 42))], 1) << i;
}

// Each 16-nibble frame has 2 header nibbles and 14 samples, so sample s lies at 16 * (s / 14) + 2
// + s % 14. Sample 699 is 49 * 14 + 13, which gives 49 * 16 + 15.
TEST(DspAdpcm, SamplePositionsMapPastTheFrameHeaders) {
  const struct {
    uint32_t sample;
    uint32_t nibble;
  } cases[] = {{0, 2}, {1, 3}, {13, 15}, {14, 18}, {28, 34}, {699, 49 * 16 + 15}};
  for (const auto& c : cases) {
    EXPECT_EQ(DspAdpcmNibble(0, c.sample), c.nibble) << c.sample;
    EXPECT_EQ(DspAdpcmSampleAt(c.nibble), c.sample) << c.sample;
  }
  EXPECT_EQ(DspAdpcmBytes(14), 8u);
  // A fifteenth sample needs a second frame, and sizes are counted in whole 8-byte frames.
  EXPECT_EQ(DspAdpcmBytes(15), 16u);
}

TEST_F(DspVoices, AddressesOutsideConsoleMemoryLeaveTheVoiceSilent) {
  AXVPB* v = Voice();
  // The samples are loud, so reading them by mistake would be heard in the output.
  std::vector<int16_t> host(64, 5000);
  const auto start = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(host.data()) / 2);
  const AXPBADDR addr{0, AX_PB_FORMAT_PCM16, 0, start + 63, start};
  AXSetVoiceAddr(v, &addr);
  AXSetVoiceState(v, AX_PB_STATE_RUN);
  const std::vector<int16_t> out = Frame();
  for (int16_t s : out) ASSERT_EQ(s, 0);
  EXPECT_EQ(v->pb.state, AX_PB_STATE_STOP);
}

TEST_F(DspVoices, AVolumeChangeRampsOverTheFrameWhenAsked) {
  AXVPB* v = Voice();
  Pcm(v, std::vector<int16_t>(1000, 10000), true);
  // One frame at the old volume first, so that the ramp has a settled level to start from.
  Frame();
  AXSetVoiceMixerCtrl(v, AX_MIXER_CTRL_RAMP);
  const AXPBVE half{AX_VOLUME_UNITY / 2};
  AXSetVoiceVe(v, &half);
  const std::vector<int16_t> out = Frame();
  EXPECT_GT(out[0], 9800);
  // The ramp is linear over 96 outputs: at output 47, 48 steps are done and 10000 has fallen by
  // 5000 * 48 / 96 to 7500. The next frame stays at 5000.
  EXPECT_NEAR(out[2 * 47], 7500, 100);
  EXPECT_NEAR(out[2 * 95], 5000, 5);
  EXPECT_NEAR(Frame()[0], 5000, 5);
}

int32_t g_sent[N];
// The callback edits the bus in place, so what was sent is copied before it is doubled. Buffer 0
// is the left side and buffer 1 the right.
void ReturnTwice(int32_t** buffers, void*) {
  for (int i = 0; i < N; ++i) {
    g_sent[i] = buffers[0][i];
    buffers[0][i] = 2 * buffers[0][i];
    buffers[1][i] = 0;
  }
}

TEST_F(DspVoices, TheAuxiliaryBusGoesToItsCallbackAndComesBack) {
  AXVPB* v = Voice();
  AXPBMIX mix{};
  mix.vAuxAL = 0x4000;  // half, to the bus only
  // This mix replaces the one from Voice, with the direct volumes zero, so the output holds only
  // what the bus returns: 8000 halved to 4000, then doubled.
  AXSetVoiceMix(v, &mix);
  Pcm(v, std::vector<int16_t>(1000, 8000), true);
  AXRegisterAuxACallback(ReturnTwice, nullptr);
  AXSetAuxAReturnVolume(0xFFFF);
  const std::vector<int16_t> out = Frame();
  EXPECT_EQ(g_sent[50], 4000);
  EXPECT_EQ(out[2 * 50], 8000);
  EXPECT_EQ(out[2 * 50 + 1], 0);
}

std::vector<uint32_t> g_dropped;
void Dropped(AXVPB* voice) { g_dropped.push_back(voice->userContext); }

TEST_F(DspVoices, AVoiceIsTakenBackOnlyForAHigherPriority) {
  g_dropped.clear();
  // Voice 7 alone has priority 3, the others 5. A request at 3 only equals the lowest and gets
  // nothing; one at 10 takes voice 7, whose callback reports its context.
  for (int i = 0; i < AX_MAX_VOICES; ++i) ASSERT_NE(AXAcquireVoice(i == 7 ? 3 : 5, Dropped, static_cast<uint32_t>(i)), nullptr);
  EXPECT_EQ(AXAcquireVoice(3, nullptr, 0), nullptr);
  AXVPB* taken = AXAcquireVoice(10, nullptr, 0);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->index, 7u);
  EXPECT_EQ(g_dropped, std::vector<uint32_t>({7}));
  // The lowest voices left have priority 5 and carry the Dropped callback, so this request would
  // add to g_dropped; the list is compared before it.
  EXPECT_EQ(AXAcquireVoice(AX_PRIORITY_NODROP, nullptr, 0)->priority, AX_PRIORITY_NODROP);
}

}  // namespace
}  // namespace ax_test
