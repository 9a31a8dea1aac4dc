// Clip channels: each codec's decoding to the single-precision arithmetic it stores,
// the short-arc rotation blend, the compressors' choices and the sharing step.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "anim/data/AnimationData.h"
#include "anim/data/RotationChannels.h"
#include "anim/data/ScalarChannels.h"
#include "anim/data/VectorChannels.h"
#include "core/Serialize.h"
#include "core/VOP.h"

namespace {

using namespace ORVO::Character;

// Each test gets the VOP memory started before it makes a channel. On the way out it clears the
// current key list and the sharing state, which are not part of the fixture and would otherwise
// carry over into the next test.
class ClipChannels : public ::testing::Test {
 protected:
  void SetUp() override { VOP_startmemory(); }
  void TearDown() override {
    // The compressor test points the current list at a buffer local to its own body, so the
    // pointer has to be dropped here before another test could read freed memory.
    KeyList::SetCurrent(nullptr);
    ResetSharing();
  }

  static F1Channel* Scalars(const std::vector<float>& values) {
    F1Channel* channel = F1Channel::Make(static_cast<uint32_t>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) channel->Values()[i] = values[i];
    return channel;
  }
  // Each key is x, y, z, w as signed 16-bit integers, with 32767 standing for 1.
  static F4Channel* Rotations(const std::vector<std::array<int16_t, 4>>& keys) {
    F4Channel* channel = F4Channel::Make(static_cast<uint32_t>(keys.size()));
    for (size_t i = 0; i < keys.size(); ++i) {
      for (int c = 0; c < 4; ++c) channel->Key(static_cast<uint32_t>(i))[c] = keys[i][c];
    }
    return channel;
  }
  // Keyed codecs are driven by the two keys and the fraction, the time curves by the time alone,
  // so a test fills in whichever its codec reads.
  static EvaluatorTimestamp At(uint32_t key0, uint32_t key1, float fraction, float time = 0.0f) {
    EvaluatorTimestamp ts;
    ts.time = time;
    ts.key0 = key0;
    ts.key1 = key1;
    ts.fraction = fraction;
    return ts;
  }
  // A null channel becomes "none", so a compressor that returns nothing shows up as a failed
  // comparison instead of a crash.
  static std::string ClassOf(const Evaluator* channel) { return channel != nullptr ? channel->ClassName() : "none"; }
};

TEST_F(ClipChannels, ConstantsDecodeAsStoredWithoutNormalising) {
  F4Constant* constant = NewEvaluator<F4Constant>(sizeof(F4Constant));
  constant->x = int16_t{0};
  constant->y = int16_t{0};
  constant->z = int16_t{0};
  // 16384 / 32767 is 0.50001526, slightly over a half. As the only non-zero component it would
  // become exactly 1 if the decoder normalised.
  constant->w = int16_t{16384};
  float q[4];
  constant->Evaluate(At(0, 0, 0.0f), q);
  EXPECT_EQ(q[0], 0.0f);
  EXPECT_EQ(q[3], 0.5000152587890625f);
  EXPECT_TRUE(AsEvaluator(*constant).IsConstant());

  float v[4];
  // Evaluating a three-component constant writes a fourth float, set to 1, so the output buffer
  // needs room for four.
  F3Constant::Make(1.5f, -2.0f, 3.0f)->Evaluate(At(0, 0, 0.0f), v);
  EXPECT_EQ(v[0], 1.5f);
  EXPECT_EQ(v[2], 3.0f);
  EXPECT_EQ(v[3], 1.0f);
}

TEST_F(ClipChannels, KeyedScalarsInterpolateAndAFractionOfZeroIsKeyZeroExactly) {
  F1Channel* raw = Scalars({0.1f, 0.7f, -3.0f});
  float out = 0.0f;
  raw->Evaluate(At(1, 2, 0.0f), &out);
  EXPECT_EQ(out, 0.7f);
  raw->Evaluate(At(0, 1, 0.5f), &out);
  // The expectation repeats the codec's arithmetic in the same order, 0.1 + 0.5 * 0.6, because the
  // comparison is exact and another order could round differently.
  EXPECT_EQ(out, 0.1f + 0.5f * (0.7f - 0.1f));

  F1Quant16* quant = F1Quant16::Create(raw);
  ASSERT_NE(quant, nullptr);
  quant->Evaluate(At(2, 2, 0.0f), &out);
  // The stored key must be read as unsigned: taken as signed, codes above 32767 would turn
  // negative and land below the offset.
  EXPECT_EQ(out, quant->offset + quant->step * static_cast<float>(static_cast<uint16_t>(quant->Keys()[2])));
  // The values span 3.7, so one of 65535 steps is about 0.00006, well inside this tolerance.
  EXPECT_NEAR(out, -3.0f, 0.001f);
}

TEST_F(ClipChannels, TimeCurvesReadTheClipTimeNotTheKeys) {
  F1Linear* linear = NewEvaluator<F1Linear>(sizeof(F1Linear));
  linear->offset = 1.0f;
  linear->slope = -0.5f;
  F1Cubic* cubic = NewEvaluator<F1Cubic>(sizeof(F1Cubic));
  cubic->a = 1.0f;
  cubic->b = 2.0f;
  cubic->c = 3.0f;
  cubic->d = 4.0f;
  float out = 0.0f;
  // Keys 7 and 9 and the fraction 0.3 are there to be ignored; only the time of 2 counts, giving 1
  // - 0.5 * 2 = 0.
  linear->Evaluate(At(7, 9, 0.3f, 2.0f), &out);
  EXPECT_EQ(out, 0.0f);
  cubic->Evaluate(At(0, 0, 0.0f, 2.0f), &out);
  // Evaluated from the highest power down, this is 4, then 11, then 26.
  EXPECT_EQ(out, ((1.0f * 2.0f + 2.0f) * 2.0f + 3.0f) * 2.0f + 4.0f);
  // A slope of -0.5 changes; one of 0.0005 is within tolerance of none.
  EXPECT_FALSE(AsEvaluator(*linear).IsConstant());
  linear->slope = 0.0005f;
  EXPECT_TRUE(AsEvaluator(*linear).IsConstant());
  EXPECT_FALSE(AsEvaluator(*cubic).IsConstant());
}

TEST_F(ClipChannels, RotationsBlendOnTheShortArcAndADotProductOfZeroTakesTheSecondBranch) {
  const float p[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  // The same rotation as -P: towards -Q, so halfway is P itself.
  const float minusP[4] = {0.0f, 0.0f, 0.0f, -1.0f};
  float out[4];
  // The dot product is -1. A plain lerp would meet at zero halfway and leave nothing to normalise,
  // so the second rotation's sign has to be flipped first.
  BlendRotation(p, minusP, 0.5f, out);
  EXPECT_EQ(out[3], 1.0f);
  // Perpendicular (dot exactly 0): P - f (Q + P).
  const float q[4] = {1.0f, 0.0f, 0.0f, 0.0f};
  // Here P - 0.5 (Q + P) is (-0.5, 0, 0, 0.5) before normalising. The plain lerp would give +0.5
  // in x, so the sign of x tells which branch ran.
  BlendRotation(p, q, 0.5f, out);
  const float length = std::sqrt(0.5f * 0.5f + 0.5f * 0.5f);
  EXPECT_EQ(out[0], -0.5f / length);
  EXPECT_EQ(out[3], 0.5f / length);
  // Towards a positive dot the plain lerp, normalised.
  const float r[4] = {0.0f, 0.0f, 0.6f, 0.8f};
  BlendRotation(p, r, 1.0f, out);
  EXPECT_NEAR(out[2], 0.6f, 1e-6f);
}

TEST_F(ClipChannels, PackedQuaternionKeysDecodeThroughTheirRanges) {
  // F4Smallest3: w left out; x, y, z in 10 bits over ranges 1/2 (32768 / 65535).
  F4Smallest3* smallest = NewEvaluator<F4Smallest3>(F4Smallest3::Bytes(1));
  for (int c = 0; c < 4; ++c) smallest->ranges[c] = uint16_t{32768};
  smallest->n = uint16_t{1};
  // The top two bits hold 3, the index of the left-out w; x, y and z follow in ten bits each, from
  // high to low.
  smallest->Keys()[0] = (3u << 30) | (1023u << 20) | (512u << 10) | 0u;
  float q[4];
  smallest->Decode(0, q);
  const float range = 32768.0f * kInverse65535;
  EXPECT_EQ(q[0], range * (1023.0f * kTenBitStep - 1.0f));
  EXPECT_EQ(q[1], range * (512.0f * kTenBitStep - 1.0f));
  EXPECT_EQ(q[2], range * (0.0f * kTenBitStep - 1.0f));
  // w is rebuilt from unit length: x and z are about 0.5 and -0.5 and y nearly 0, so w is close to
  // the root of 0.5, or 0.707.
  EXPECT_EQ(q[3], std::sqrt(1.0f - (q[0] * q[0] + q[1] * q[1] + q[2] * q[2])));

  // F4StoreYZW: x rebuilt; a negative stored w negates the whole key.
  F4StoreYZW* store = NewEvaluator<F4StoreYZW>(F4StoreYZW::Bytes(1));
  for (int c = 0; c < 3; ++c) store->ranges[c] = uint16_t{65535};
  store->n = uint16_t{1};
  store->Keys()[0] = (1023u << 22) | (1023u << 11) | 0u;  // y high, z near 0, w -1
  store->Decode(0, q);
  const float full = 65535.0f * kInverse65535;
  // The stored w decodes to about -1, so each expected component carries a minus sign. The code
  // 1023 is the top of y's ten bits but only the middle of z's eleven.
  EXPECT_EQ(q[1], -(full * (1023.0f * kTenBitStep - 1.0f)));
  EXPECT_EQ(q[2], -(full * (1023.0f * kElevenBitStep - 1.0f)));
  EXPECT_EQ(q[3], -(full * (0.0f * kElevenBitStep - 1.0f)));
  // With y and w both near 1 in size, one minus their squares is negative. An unguarded square
  // root would make x NaN, which the next comparison would reject.
  EXPECT_GE(q[3], 0.0f);
  EXPECT_LE(q[0], 0.0f);  // rebuilt non-negative, then negated with the key
}

TEST_F(ClipChannels, TheAlternateStepKeepsAnEvenGridsSpacing) {
  F1Channel* grid = Scalars({0.0f, 0.5f, 1.0f, 1.5f});
  // The plain step would be 1.5 / 255, about 0.0059. The alternate one is the spacing itself, so
  // the keys become 0, 1, 2 and 3.
  EXPECT_EQ(AlternateQuantizationStep(*grid, 255.0f), 0.5f);
  F1Quant8* quant = F1Quant8::Create(grid);
  ASSERT_NE(quant, nullptr);
  EXPECT_EQ(static_cast<float>(quant->step), 0.5f);
  EXPECT_EQ(AsEvaluator(*quant).SizeOf(), 4u + 15u);  // one byte more than its fields
  // Two values or fewer: the plain step.
  EXPECT_EQ(AlternateQuantizationStep(*Scalars({0.0f, 2.55f}), 255.0f), 2.55f / 255.0f);
}

TEST_F(ClipChannels, TheCompressorsPickTheCheapestCodecThatHoldsTheKeys) {
  // A key list is a header followed by its frames, so it is laid out in a byte buffer that must
  // live as long as the list is current.
  std::vector<uint8_t> keyBytes(KeyList::Bytes(4));
  auto* keys = reinterpret_cast<KeyList*>(keyBytes.data());
  keys->n = uint16_t{4};
  for (int i = 0; i < 4; ++i) keys->Frames()[i] = static_cast<uint16_t>(10 * i);
  // The channels below hold values without times, so the list must be current before they are
  // optimised.
  KeyList::SetCurrent(keys);
  // A byte step over 40 is 0.157 and misses 0.1234 by about 0.03, hence 16 bits. Over 1e6 even a
  // 16-bit step is about 15 and would lose the 3, so that channel stays raw.
  const struct {
    std::vector<float> values;
    const char* codec;
  } scalarCases[] = {
      {{1.0f, 1.0004f, 0.9996f, 1.0f}, "ORVO::Character::F1Constant"},
      // slope over the whole clip's values, at times 0, 1/3, 2/3, 1 s
      {{0.0f, keys->Get(1) * 3.0f, keys->Get(2) * 3.0f, 3.0f}, "ORVO::Character::F1Linear"},
      {{0.0f, 0.5f, 1.5f, 1.0f}, "ORVO::Character::F1Quant8"},
      {{0.0f, 0.1234f, 9.0f, 40.0f}, "ORVO::Character::F1Quant16"},
      {{0.0f, 1e-4f, 3.0f, 1e6f}, "ORVO::Character::F1Channel"},
  };
  for (const auto& c : scalarCases) {
    EXPECT_EQ(ClassOf(Scalars(c.values)->Optimize()), c.codec) << c.codec;
  }
  // The store codecs leave out the component that is largest in size in both keys: w for XYZ, x
  // for YZW, y for XZW. The single-axis case has x and y at zero throughout.
  const struct {
    std::vector<std::array<int16_t, 4>> keys;
    const char* codec;
  } rotationCases[] = {
      {{{0, 0, 0, 32767}, {0, 0, 0, 32767}}, "ORVO::Character::F4Constant"},
      {{{0, 0, 3000, 32000}, {0, 0, 6000, 31000}}, "ORVO::Character::F4SingleAxis"},
      {{{1000, 2000, 3000, 32000}, {-2000, 1000, 500, 32000}}, "ORVO::Character::F4StoreXYZ"},
      {{{32000, 2000, 3000, 1000}, {31000, 1000, 500, -2000}}, "ORVO::Character::F4StoreYZW"},
      {{{2000, 32000, 3000, 1000}, {1000, 31000, 500, -2000}}, "ORVO::Character::F4StoreXZW"},
      // z dominates in one key, w in the other: nothing packs it.
      {{{2000, 1000, 32000, 1000}, {1000, 500, 2000, 32000}}, "ORVO::Character::F4Channel"},
  };
  for (const auto& c : rotationCases) {
    EXPECT_EQ(ClassOf(Rotations(c.keys)->Optimize()), c.codec) << c.codec;
  }
  // A tie with the dropped component still packs.
  EXPECT_NE(F4StoreXYW::Create(Rotations({{100, 0, 100, 50}})), nullptr);
}

TEST_F(ClipChannels, EqualChannelsAreSharedButVectorChannelsNever) {
  F1Channel* first = Scalars({0.0f, 1.0f});
  F1Channel* close = Scalars({0.0009f, 1.0009f});
  F1Channel* far = Scalars({0.0f, 1.002f});
  // The order of the calls matters: the first channel asked stands for itself and is what the
  // later ones are matched against. A difference of 0.0009 still matches, 0.002 does not.
  EXPECT_EQ(AsEvaluator(*first).Substitution(), &first->base.base.base);
  EXPECT_EQ(AsEvaluator(*close).Substitution(), &first->base.base.base);
  EXPECT_EQ(AsEvaluator(*far).Substitution(), &far->base.base.base);
  F3Channel* a = F3Channel::Make();
  F3Channel* b = F3Channel::Make();
  // Both vectors point at the same axis channel and so are equal in content, yet each must come
  // back as its own substitute.
  for (auto& axis : a->axes) axis = &first->base;
  for (auto& axis : b->axes) axis = &first->base;
  EXPECT_EQ(AsEvaluator(*a).Substitution(), &a->base.base.base);
  EXPECT_EQ(AsEvaluator(*b).Substitution(), &b->base.base.base);
}

}  // namespace
