// Filter nodes: chains and graphs, the pull contract of the pitch node, the FIR
// designs, the recursive nodes, and the mixer and splitter nodes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "sound/SFilterNodes.h"
#include "sound/SndMemory.h"
#include "tests/sound/SoundTestSupport.h"

namespace sfilter_test {
namespace {

using namespace sound_test;

// A source node that counts its pulls and writes 0, 1, 2, ... across them.
struct CountingSource {
  // Must stay the first member: Process receives a pointer to the node and casts it back to the
  // whole source.
  SFILTERNODE node;
  int pulls;
  // Holds the size of the latest pull only, so a test reads it right after the call it is
  // interested in.
  int requested;
  // Carries on from pull to pull, which makes each sample's value equal to its position in the
  // stream. A skipped or repeated sample therefore shows up as a wrong number.
  float next;
  static int32_t Process(SFILTERNODE* n, int32_t count, float*, float* out, int32_t) {
    auto* s = reinterpret_cast<CountingSource*>(n);
    ++s->pulls;
    s->requested = count;
    for (int32_t i = 0; i < count; ++i) out[i] = s->next++;
    // The full count means the request was met; EndedSource below returns -1 instead.
    return count;
  }
  CountingSource() : node{}, pulls(0), requested(0), next(0.0f) { node.process = Process; }
};

TEST(SFilter, ChainsSortByKeyWithNewNodesInFrontOfEqualOnes) {
  SFILTERNODE nodes[5] = {};
  // The two 160s are the point of the list: node 4 is added after node 1 and must end up in front
  // of it, giving the keys 40, 80, 160, 160, 240 from the head.
  const uint16_t keys[5] = {240, 160, 40, 80, 160};
  SFILTERNODE* head = nullptr;
  for (int i = 0; i < 5; ++i) {
    nodes[i].key = keys[i];
    SFILTER_add(&head, &nodes[i]);
  }
  std::vector<SFILTERNODE*> order;
  // Following input1 from the head visits the keys in rising order; output1 is the link back
  // towards the head.
  for (SFILTERNODE* n = head; n != nullptr; n = n->input1) order.push_back(n);
  EXPECT_EQ(order, (std::vector<SFILTERNODE*>{&nodes[2], &nodes[3], &nodes[4], &nodes[1], &nodes[0]}));
  EXPECT_EQ(nodes[3].output1, &nodes[2]);
  // Taking a node out of the middle has to mend both directions, so nodes 3 and 1 must point at
  // each other afterwards.
  SFILTER_remove(&head, &nodes[4]);
  EXPECT_EQ(nodes[3].input1, &nodes[1]);
  EXPECT_EQ(nodes[1].output1, &nodes[3]);
  // Node 2 is the head here, so the caller's head pointer itself has to move on to node 3.
  SFILTER_remove(&head, &nodes[2]);
  EXPECT_EQ(head, &nodes[3]);
}

TEST(SFilter, ConnectingNeedsPortsOneOrTwoAndAFreeInput) {
  SFILTERNODE a{}, b{}, c{};
  // The third argument picks the output port of the first node and the fourth the input port of
  // the second. Here the input port is out of range, on the next line the output port is.
  EXPECT_EQ(SFILTER_connect(&a, &b, 1, 3), -1);
  EXPECT_EQ(SFILTER_connect(&a, &b, 0, 1), -1);
  EXPECT_EQ(SFILTER_connect(&a, &b, 2, 1), 0);
  // The receiving node records which output of its source feeds it: 2, although the link arrived
  // at its input 1.
  EXPECT_EQ(b.port, 2);
  EXPECT_EQ(a.output2, &b);
  // Input 1 of b already belongs to a, so c is turned away there and accepted at the free input 2.
  EXPECT_EQ(SFILTER_connect(&c, &b, 1, 1), -1);
  EXPECT_EQ(SFILTER_connect(&c, &b, 1, 2), 0);
}

// At unity the pitch node first pulls four samples ahead; later calls pass the kept
// four first.
TEST(SFilter, ThePitchNodeReadsFourSamplesAhead) {
  CountingSource source;
  RSFSTATE pitch;
  SFILTER_rsfinit(&pitch, 0, 0);
  pitch.node.input1 = &source.node;
  float a[512];
  float b[512];
  EXPECT_EQ(SFILTER_rsf(&pitch.node, 96, a, b, 0), 96);
  // 96 samples to give out plus 4 to read ahead make 100.
  EXPECT_EQ(source.requested, 100);
  EXPECT_EQ(b[0], 0.0f);
  EXPECT_EQ(b[95], 95.0f);
  EXPECT_EQ(SFILTER_rsf(&pitch.node, 96, a, b, 0), 96);
  // Samples 96 to 99 were kept from the first pull. They fill b[0] to b[3], and b[4] is the first
  // newly pulled sample, 100. The node again ends up four ahead, so it asks for just 96.
  EXPECT_EQ(source.requested, 96);
  EXPECT_EQ(b[0], 96.0f);
  EXPECT_EQ(b[4], 100.0f);
  EXPECT_EQ(b[95], 191.0f);
}

TEST(SFilter, ThePitchNodeAtHalfSpeedPullsFiftyTwoThenInterpolates) {
  CountingSource source;
  RSFSTATE pitch;
  SFILTER_rsfinit(&pitch, 0, 0);
  // The step has 16 fraction bits, so 0x8000 moves half an input sample per output.
  SFILTER_rsfsetpitch(&pitch, 0x8000);
  pitch.node.input1 = &source.node;
  float a[512];
  float b[512];
  EXPECT_EQ(SFILTER_rsf(&pitch.node, 96, a, b, 0), 96);
  // 96 outputs at half speed use 48 inputs, and the four read ahead bring the first pull to 52.
  // The second call already holds those four and pulls 48.
  EXPECT_EQ(source.requested, 52);
  EXPECT_EQ(b[0], 0.0f);
  // Output i lies at input position i / 2. As the source's values equal their positions, b[1] is
  // 0.5 and b[95] is 47.5.
  EXPECT_NEAR(b[1], 0.5f, 1e-4f);
  EXPECT_NEAR(b[95], 47.5f, 1e-3f);
  EXPECT_EQ(SFILTER_rsf(&pitch.node, 96, a, b, 0), 96);
  EXPECT_EQ(source.requested, 48);
  EXPECT_NEAR(b[0], 48.0f, 1e-3f);  // continuing where the first call stopped
}

// However a request is split, the pitch node gives the same samples to the bit: the
// outputs it works out four at a time and the rest one by one agree, and a call goes
// on where the one before stopped.
TEST(SFilter, ThePitchNodeGivesTheSameSamplesHoweverARequestIsSplit) {
  // The steps are one half, about 1.21 and just under 4. The fastest needs about 96 * 4 + 4 = 388
  // inputs for a call, which is less than the 512 of the buffers.
  for (const uint32_t step : {0x8000u, 0x13579u, 0x3FFFFu}) {
    CountingSource wholeSource;
    CountingSource splitSource;
    RSFSTATE whole;
    RSFSTATE split;
    // Each state gets a source of its own; with a shared one the two runs would take samples away
    // from each other.
    for (auto [state, source] : {std::pair{&whole, &wholeSource}, std::pair{&split, &splitSource}}) {
      SFILTER_rsfinit(state, 0, 0);
      SFILTER_rsfsetpitch(state, step);
      state->node.input1 = &source->node;
    }
    float a[512];
    float b[512];
    float once[2 * 96];
    float parts[2 * 96];
    int written = 0;
    for (const int32_t count : {96, 96}) {
      ASSERT_EQ(SFILTER_rsf(&whole.node, count, a, b, 0), count);
      std::copy(b, b + count, once + written);
      written += count;
    }
    written = 0;
    // The pieces add up to the same two blocks of 96. Divided by four they leave 1, 3, 1 and 3
    // over, while 96 leaves none, so the samples worked out singly are compared with ones made in
    // groups.
    for (const int32_t count : {37, 59, 1, 95}) {
      ASSERT_EQ(SFILTER_rsf(&split.node, count, a, b, 0), count);
      std::copy(b, b + count, parts + written);
      written += count;
    }
    // Exact equality is intended, with no tolerance: a different order of float operations in the
    // two paths would already fail here.
    for (int i = 0; i < 2 * 96; ++i) ASSERT_EQ(once[i], parts[i]) << std::hex << step << std::dec << " " << i;
  }
}

struct EndedSource {
  SFILTERNODE node{};
  static int32_t Process(SFILTERNODE*, int32_t, float*, float*, int32_t) { return -1; }
  EndedSource() { node.process = Process; }
};

TEST(SFilter, AnEndedInputPassesItsResultUpAndForgetsTheHistory) {
  EndedSource ended;
  RSFSTATE pitch;
  SFILTER_rsfinit(&pitch, 0, 0);
  // A nonzero value is planted so that the clearing can be seen; after the init alone a zero would
  // prove nothing.
  pitch.history[0] = 5.0f;
  pitch.node.input1 = &ended.node;
  float a[512];
  float b[512];
  EXPECT_EQ(SFILTER_rsf(&pitch.node, 96, a, b, 0), -1);
  EXPECT_EQ(pitch.history[0], 0.0f);
  AMPLFSTATE amp;
  SFILTER_createAMPLF(&amp);
  amp.node.input1 = &ended.node;
  EXPECT_EQ(SFILTER_amplf(&amp.node, 96, a, b, 0), -1);
}

TEST(SFilter, TheHighPassEdgeIsLimitedAndTheDesignsPassWhatTheyShould) {
  HPFFIR8STATE high;
  SFILTER_createHPFFIR8(&high);
  // Both words carry 8 fraction bits: the edge frequency, then the sample rate.
  const int32_t words[2] = {15000 << 8, 32000 << 8};
  SFILTER_modifyHPFFIR8(&high, words);
  // The edge is kept as a fraction of half the rate. 15000 / 16000 would be 0.9375, and it is held
  // at 0.8.
  EXPECT_FLOAT_EQ(high.fir.f1, 0.8f);
  HPFFIR8STATE limit;
  SFILTER_createHPFFIR8(&limit);
  // 12800 / 16000 is exactly the limit of 0.8, so this design must give the same taps as the
  // limited one.
  const int32_t design[2] = {12800 << 8, 32000 << 8};
  SFILTER_modifyHPFFIR8(&limit, design);
  for (int j = 0; j < 5; ++j) EXPECT_FLOAT_EQ(high.fir.h[j], limit.fir.h[j]);
  // Responses at 0 Hz and at half the rate: a low-pass passes 0 Hz, a high-pass half the rate.
  auto response = [](const SNDFIRSTATE& f, bool alternating) {
    // h holds half of a symmetric filter: h[4] is the middle tap and h[0] to h[3] each stand for
    // two. At half the rate the signal changes sign with every sample, so the taps an odd distance
    // from the middle, h[1] and h[3], count as negative.
    float sum = f.h[4];
    for (int j = 0; j < 4; ++j) sum += 2.0f * f.h[j] * ((alternating && (4 - j) % 2 == 1) ? -1.0f : 1.0f);
    return std::fabs(sum);
  };
  LPFFIR8STATE low;
  SFILTER_createLPFFIR8(&low);
  const int32_t lowWords[2] = {4000 << 8, 32000 << 8};
  SFILTER_modifyLPFFIR8(&low, lowWords);
  EXPECT_NEAR(response(low.fir, false), 1.0f, 1e-4f);
  HPFFIR8STATE mid;
  SFILTER_createHPFFIR8(&mid);
  const int32_t midWords[2] = {4000 << 8, 32000 << 8};
  SFILTER_modifyHPFFIR8(&mid, midWords);
  EXPECT_NEAR(response(mid.fir, true), 1.0f, 1e-4f);
  EXPECT_LT(response(mid.fir, false), 0.2f);  // nine taps stop 0 Hz only so far
}

TEST(SFilter, TheFirCoreIsASymmetricNineTapFilterAcrossCalls) {
  SNDFIRSTATE fir;
  SNDI_fir8init(&fir);
  // Five different weights, from 1 at the outer taps to 5 in the middle, so that a swapped or
  // misplaced tap changes the result.
  for (int j = 0; j < 5; ++j) fir.h[j] = static_cast<float>(j + 1);
  std::vector<float> x(40);
  // Whole numbers from -5 to 5 that repeat only after 11 samples, longer than the nine taps reach.
  for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>((i * 37) % 11) - 5.0f;
  std::vector<float> y(40);
  SNDI_fir8(&fir, 17, x.data(), y.data());
  // The second call needs the last eight inputs of the first. Splitting at 17 checks that the
  // state carries them over.
  SNDI_fir8(&fir, 23, x.data() + 17, y.data() + 17);
  // Inputs before the start count as silence, which is what a freshly initialised state has to
  // supply.
  auto at = [&](int n) { return n < 0 ? 0.0f : x[static_cast<size_t>(n)]; };
  for (int n = 0; n < 40; ++n) {
    const float expected = 1 * (at(n) + at(n - 8)) + 2 * (at(n - 1) + at(n - 7)) + 3 * (at(n - 2) + at(n - 6)) +
                           4 * (at(n - 3) + at(n - 5)) + 5 * at(n - 4);
    EXPECT_FLOAT_EQ(y[static_cast<size_t>(n)], expected) << n;
  }
}

TEST(SFilter, TheResonatorCopiesWhatItCannotRealise) {
  const struct {
    int centre;
    int bandwidth;
    bool copies;
  } cases[] = {{0, 100, true}, {16000, 100, true}, {1000, 30000, true}, {1000, 100, false}};
  // At a rate of 32000 the refused settings are a centre of 0, a centre at half the rate, and a
  // bandwidth far too wide for its centre.
  for (const auto& c : cases) {
    RESONSTATE r;
    SFILTER_createRESON(&r);
    const int32_t words[4] = {c.centre << 8, 32000 << 8, c.bandwidth << 8, 256};
    SFILTER_modifyRESON(&r, words);
    float in[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    float out[8] = {};
    SFILTER_reson(&r.node, 8, in, out, 0);
    // A copy returns the impulse unchanged, 1 and then 0. A working resonator fails at least one
    // of the two comparisons.
    EXPECT_EQ(out[1] == 0.0f && out[0] == 1.0f, c.copies) << c.centre << " " << c.bandwidth;
  }
}

TEST(SFilter, TheAmplifierScalesByEightEightGains) {
  const struct {
    // The gain has 8 fraction bits, so 256 stands for 1: 128 / 256 is 0.5, and a negative value
    // also inverts the signal.
    int raw;
    float gain;
  } cases[] = {{128, 0.5f}, {-256, -1.0f}, {512, 2.0f}};
  for (const auto& c : cases) {
    AMPLFSTATE amp;
    SFILTER_createAMPLF(&amp);
    SFILTER_modifyAMPLF(&amp, &c.raw);
    float in[2] = {1000.0f, -3.0f};
    float out[2] = {};
    SFILTER_amplf(&amp.node, 2, in, out, 0);
    EXPECT_FLOAT_EQ(out[0], 1000.0f * c.gain);
    EXPECT_FLOAT_EQ(out[1], -3.0f * c.gain);
  }
}

class HeapNodes : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no node is used without a
  // started engine.
  void SetUp() override { ASSERT_TRUE(StartEngine()); }
  void TearDown() override { StopEngine(); }
};

// The all-pass delay's length: 16 times the prime of the rate times whole 16 ms steps.
TEST_F(HeapNodes, TheEchoLengthIsQuantisedToSixteenMilliseconds) {
  // 10 ms holds no whole step and ends at the smallest length, 16 * 3 = 48. 50 ms holds three
  // steps, 48 ms or 1536 samples at 32000; 1536 / 16 is 96, the next prime is 97, and 16 * 97
  // gives 1552.
  const struct {
    int milliseconds;
    int length;
  } cases[] = {{10, 48}, {50, 1552}};
  EngineLock lock;
  for (const auto& c : cases) {
    ECHOSTATE echo;
    SFILTER_createECHO(&echo);
    const int32_t words[3] = {64, 32000 << 8, c.milliseconds << 8};
    SFILTER_modifyECHO(&echo, words);
    EXPECT_EQ(echo.length, c.length);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(echo.buffer) % 16, 0u);
    EXPECT_FLOAT_EQ(echo.g, 32.0f / 127.0f);
    // An impulse comes out at once as -g, and again a line later.
    std::vector<float> in(static_cast<size_t>(c.length) + 1, 0.0f);
    // The input is one sample longer than the delay line, so the impulse's return at index length
    // still falls inside the output.
    in[0] = 1.0f;
    std::vector<float> out(in.size());
    SFILTER_echo(&echo.node, static_cast<int32_t>(in.size()), in.data(), out.data(), 0);
    EXPECT_NEAR(out[0], -echo.g, 1e-6f);
    // The returning impulse has the size 1 - g * g, here about 0.937 for g = 0.252.
    EXPECT_NEAR(out[static_cast<size_t>(c.length)], 1.0f - echo.g * echo.g, 1e-5f);
    SFILTER_echorestore(&echo.node);
  }
}

TEST_F(HeapNodes, TheSplitterFetchesServesTheCacheThenFetchesAgain) {
  CountingSource source;
  SPLITSTATE split;
  SFILTER_createSPLIT(&split);
  split.node.input1 = &source.node;
  float a[128];
  float b[128];
  EngineLock lock;
  // The last argument names the output being served. Output 1 pulls samples 0 to 3, output 2 gets
  // the same four without a pull, and output 1 asking again fetches 4 to 7, which makes two pulls
  // in all.
  SFILTER_splitter(&split.node, 4, a, b, 1);
  EXPECT_EQ(b[0], 0.0f);
  SFILTER_splitter(&split.node, 4, a, b, 2);
  EXPECT_EQ(b[0], 0.0f);
  SFILTER_splitter(&split.node, 4, a, b, 1);
  EXPECT_EQ(b[0], 4.0f);
  EXPECT_EQ(source.pulls, 2);
  SFILTER_splitrestore(&split.node);
}

TEST_F(HeapNodes, TheTwoInputMixerAddsItsInputs) {
  CountingSource one;
  CountingSource two;
  // Different starting values show that both inputs arrive: sample 7 is 7 + 107, where reading one
  // source twice would give 14 or 214.
  two.next = 100.0f;
  MIXERSTATE mix;
  SFILTER_createMIX(&mix);
  ASSERT_EQ(SFILTER_connect(&one.node, &mix.node, 1, 1), 0);
  ASSERT_EQ(SFILTER_connect(&two.node, &mix.node, 1, 2), 0);
  float a[16];
  float b[16];
  EngineLock lock;
  EXPECT_EQ(SFILTER_mixer(&mix.node, 8, a, b, 0), 8);
  EXPECT_EQ(b[0], 100.0f);
  EXPECT_EQ(b[7], 7.0f + 107.0f);
  SFILTER_mixerrestore(&mix.node);
}

TEST(SFilter, TheSourceReadsOnAndTheOnePoleLowPassSmooths) {
  const float samples[6] = {1, 2, 3, 4, 5, 6};
  SRCSTATE src;
  SFILTER_createSOURCE(&src);
  // The node has no process function until initSOURCE hands it samples.
  EXPECT_EQ(src.node.process, nullptr);
  SFILTER_initSOURCE(&src, samples);
  float a[4];
  float b[4];
  SFILTER_src(&src.node, 3, a, b, 0);
  // The second call must go on at index 3, whose value is 4, and not start over.
  SFILTER_src(&src.node, 3, a, b, 0);
  EXPECT_EQ(b[0], 4.0f);
  LPFRCSTATE low;
  SFILTER_createLPFRC(&low);
  const int32_t words[3] = {16000 << 7, 32000 << 8, 256};  // k = 0.5
  SFILTER_modifyLPFRC(&low, words);
  float in[3] = {2.0f, 2.0f, 2.0f};
  float out[3];
  SFILTER_lpfRC(&low.node, 3, in, out, 0);
  // Each output moves half of the remaining way from the previous one to the input of 2: 1, then
  // 1.5, then 1.75.
  EXPECT_FLOAT_EQ(out[0], 1.0f);
  EXPECT_FLOAT_EQ(out[1], 1.5f);
  EXPECT_FLOAT_EQ(out[2], 1.75f);
}

}  // namespace
}  // namespace sfilter_test
