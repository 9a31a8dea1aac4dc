// Skinning: the blended bone matrices, the position matrices the GPU's transform unit
// holds once the command processor has decoded the loads, and the normal matrices.

#include "gfxlib/SkinPosMatricesOut.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <iterator>
#include <vector>

#include "core/VOP.h"
#include "platform/gx/CommandProcessor.h"
#include "platform/gx/GX.h"
#include "platform/gx/Packets.h"
#include "platform/gx/RegisterState.h"

namespace {

using kestrel::gx::DecodeFault;
using kestrel::gx::DecodeFaultCount;
using kestrel::gx::Registers;

// Expected matrices may contain a 7 of their own, so a slot counts as untouched only when all
// twelve of its words hold this value.
constexpr float kSentinel = 7.0f;

MATRIX4 Identity() {
  MATRIX4 m{};
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
  return m;
}

MATRIX4 Filled(float value) {
  MATRIX4 m;
  for (auto& row : m.m)
    for (float& e : row) e = value;
  return m;
}

// A bone matrix in the GPU's column-vector form: translation in the last column.
MATRIX4 Translation(float x, float y, float z) {
  MATRIX4 m = Identity();
  m.m[0][3] = x, m.m[1][3] = y, m.m[2][3] = z;
  return m;
}

// Packs a palette index into the low eight bits of a weight's float pattern: 0.3 is 0x3E99999A and
// with index 1 becomes 0x3E999901. The index must be below 256, or it would run into the weight's
// remaining bits.
uint32_t Weight(float w, uint32_t index) { return (std::bit_cast<uint32_t>(w) & ~0xFFu) | index; }

SkinWeights Record(uint32_t w0, uint32_t w1, uint32_t w2) {
  SkinWeights r;
  r.weight[0] = w0, r.weight[1] = w1, r.weight[2] = w2, r.unused = 0xDEADBEEF;
  return r;
}

// Position-matrix slot `slot` as the transform unit holds it.
void ExpectSlot(uint32_t slot, const float (&expected)[3][4]) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_FLOAT_EQ(Registers().XFFloat(12 * slot + 4 * r + c), expected[r][c]) << "slot " << slot << " " << r << "," << c;
}

bool SlotHolds(uint32_t slot, float value) {
  for (uint32_t w = 0; w < 12; ++w)
    if (Registers().XFFloat(12 * slot + w) != value) return false;
  return true;
}

class SkinTest : public testing::Test {
 protected:
  static constexpr uint32_t kFifoSize = 64 * 1024;

  void SetUp() override {
    static void* fifo = [] {
      VOP_startmemory();
      return VOP_allocalign("SkinTest FIFO", kFifoSize, 32, 0x400);
    }();
    ASSERT_NE(fifo, nullptr);
    ASSERT_NE(GXInit(fifo, kFifoSize), nullptr);
    kestrel::gx::ResetDecodeFaults();
    // Every position and texture matrix slot holds a marker the kernels must replace.
    const Mtx marker = {{kSentinel, kSentinel, kSentinel, kSentinel},
                        {kSentinel, kSentinel, kSentinel, kSentinel},
                        {kSentinel, kSentinel, kSentinel, kSentinel}};
    // Matrix ids count rows of four words, so a 3x4 matrix takes three ids: ids 0 to 57 in threes
    // cover 20 slots, and id 57 fills words 228 to 239.
    for (uint32_t id = 0; id <= 57; id += 3) GXLoadPosMtxImm(marker, id);
  }
  void TearDown() override {
    // Waits until the queued commands are decoded; counters read before that could miss a late
    // fault.
    GXDrawDone();
    EXPECT_EQ(DecodeFaultCount(DecodeFault::kXFRangeInvalid), 0u);
    EXPECT_EQ(DecodeFaultCount(DecodeFault::kTruncatedPacket), 0u);
    EXPECT_EQ(DecodeFaultCount(DecodeFault::kUnknownOpcode), 0u);
  }
};

TEST_F(SkinTest, BlendWeighsThreePaletteMatricesOrTakesTheFirstWholeWhenTheSecondWeightIsZero) {
  const MATRIX4 palette[3] = {Identity(), Filled(2.0f), Translation(4, 8, 12)};
  struct Case {
    SkinWeights record;
    float element00, element03, element11, element13;
  } cases[] = {
      // w1 = 0: the first matrix, whatever w0 holds.
      {Record(Weight(0.25f, 1), 0, Weight(0.5f, 2)), 2, 2, 2, 2},
      {Record(Weight(-3.0f, 2), Weight(0.0f, 0), 0), 1, 4, 1, 8},
      // 0.5 P1 + 0.25 P2 + 0.25 P0 (index bits shift the weights by a few units in
      // the last place only).
      {Record(Weight(0.5f, 1), Weight(0.25f, 2), Weight(0.25f, 0)), 1.5f, 2, 1.5f, 3},
      {Record(Weight(1.0f, 0), Weight(-1.0f, 0), Weight(2.0f, 2)), 2, 8, 2, 16},
  };
  // For the third record, element [0][3] is 0.5 x 2 + 0.25 x 4 + 0.25 x 0 = 2 and element [0][0]
  // is 0.5 x 2 + 0.25 + 0.25 = 1.5. The tolerance takes up the index bits left in the weights.
  for (const Case& c : cases) {
    const MATRIX4 b = SkinBlendMatrix(c.record, palette, 3);
    EXPECT_NEAR(b.m[0][0], c.element00, 1e-5);
    EXPECT_NEAR(b.m[0][3], c.element03, 1e-5);
    EXPECT_NEAR(b.m[1][1], c.element11, 1e-5);
    EXPECT_NEAR(b.m[1][3], c.element13, 1e-5);
  }
}

TEST_F(SkinTest, WeightsAreUsedWithTheirPaletteIndexBits) {
  // Only entry 3 is nonzero, so the result's diagonal is the first weight itself. The other two
  // weights are nonzero, which selects the blend, yet they add only zeros.
  const MATRIX4 palette[4] = {Filled(0.0f), Filled(0.0f), Filled(0.0f), Identity()};
  // 1.0 carrying index 3 is 1 + 3 x 2^-23; the two halves carry index 0.
  const MATRIX4 b = SkinBlendMatrix(Record(0x3F800003, 0x3F000000, 0x3F000000), palette, 4);
  // Compared exactly: masking the index off first would give 0x3F800000 and fail.
  EXPECT_EQ(b.m[0][0], std::bit_cast<float>(0x3F800003u));
  EXPECT_EQ(b.m[0][1], 0.0f);
}

TEST_F(SkinTest, PaletteIndexOutsideThePaletteSelectsTheIdentity) {
  // Index 2 is the first outside this palette and 255 the largest a record can hold. In the third
  // record 0.5 + 0.5 + 1.0 all fall on an identity, giving 2 on the diagonal and 0 beside it.
  const MATRIX4 palette[2] = {Identity(), Filled(3.0f)};
  const SkinWeights records[] = {
      Record(Weight(1.0f, 2), 0, 0),
      Record(Weight(1.0f, 255), 0, 0),
      Record(Weight(0.5f, 0), Weight(0.5f, 0), Weight(1.0f, 9)),  // third weight outside
  };
  const float expected00[] = {1.0f, 1.0f, 2.0f}, expected01[] = {0.0f, 0.0f, 0.0f};
  for (size_t i = 0; i < std::size(records); ++i) {
    EXPECT_NEAR(SkinBlendMatrix(records[i], palette, 2).m[0][0], expected00[i], 1e-5) << i;
    EXPECT_NEAR(SkinBlendMatrix(records[i], palette, 2).m[0][1], expected01[i], 1e-5) << i;
  }
}

TEST_F(SkinTest, IdentityBoneLoadsTheTransposedModelViewAndAnIdentityNormalMatrix) {
  const MATRIX4 palette[2] = {Filled(5.0f), Identity()};
  // Row-vector form, with the translation 10, 11, 12 in the last row. The loaded slot is the
  // transpose without its fourth row, so the translation becomes the last column.
  const MATRIX4 modelView = {{{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {10, 11, 12, 1}}};
  const SkinWeights record = Record(Weight(0.3f, 1), 0, 0);
  MATRIX4 normals = Filled(kSentinel);
  SkinPosMatricesOut(&record, 1, palette, 2, modelView, &normals);
  GXDrawDone();
  ExpectSlot(0, {{1, 4, 7, 10}, {2, 5, 8, 11}, {3, 6, 9, 12}});
  // Just the upper 3x3 of the normal matrix is written and the rest keeps the marker. It follows
  // the bone alone: the model-view's 1 to 9 do not appear in it.
  const MATRIX4 expected = {{{1, 0, 0, kSentinel}, {0, 1, 0, kSentinel}, {0, 0, 1, kSentinel},
                             {kSentinel, kSentinel, kSentinel, kSentinel}}};
  EXPECT_EQ(std::memcmp(&normals, &expected, sizeof(MATRIX4)), 0);
}

TEST_F(SkinTest, PositionMatrixPlacesTheBoneInViewSpace) {
  // Model-view: a quarter turn about z, then a move by (5, 6, 7) (row vectors).
  const MATRIX4 modelView = {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {5, 6, 7, 1}}};
  const MATRIX4 palette[1] = {Translation(1, 2, 3)};
  const SkinWeights record = Record(Weight(1.0f, 0), 0, 0);
  SkinGenerateMatrices(record, palette, 1, modelView, 4);
  GXDrawDone();
  // The bone's origin (1, 2, 3) turns to (-2, 1, 3) and moves to (3, 7, 10).
  ExpectSlot(4, {{0, -1, 0, 3}, {1, 0, 0, 7}, {0, 0, 1, 10}});
  EXPECT_TRUE(SlotHolds(3, kSentinel));
  EXPECT_TRUE(SlotHolds(5, kSentinel));
}

TEST_F(SkinTest, RecordILoadsSlotIAndCountsPastTenLoadOnlyTheGpusTenSlots) {
  struct Case {
    uint32_t count;
    uint32_t loaded;
  } cases[] = {{0, 0}, {3, 3}, {10, 10}, {12, 10}, {300, 10}};
  std::vector<MATRIX4> palette;
  for (int i = 0; i < 10; ++i) palette.push_back(Translation(0, 0, static_cast<float>(i)));
  std::vector<SkinWeights> records;
  for (uint32_t i = 0; i < 300; ++i) records.push_back(Record(Weight(1.0f, i % 10), 0, 0));
  for (const Case& c : cases) {
    // Puts the markers back, since slots loaded by the previous case could otherwise pass for this
    // one's.
    SetUp();
    // One entry more than the count, so that even a count of 0 has a marker to check and a write
    // one past the end shows.
    std::vector<MATRIX4> normals(c.count + 1, Filled(kSentinel));
    SkinPosMatricesOut(records.data(), c.count, palette.data(), 10, Identity(), normals.data());
    GXDrawDone();
    // Goes on through the ten slots after the position matrices, where loads for records 10 and up
    // would land if the count were not capped.
    for (uint32_t slot = 0; slot < 20; ++slot) {
      if (slot < c.loaded) {
        ExpectSlot(slot, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, static_cast<float>(slot)}});
        EXPECT_EQ(normals[slot].m[2][2], 1.0f);
      } else {
        EXPECT_TRUE(SlotHolds(slot, kSentinel)) << "count " << c.count << " slot " << slot;
      }
    }
    for (uint32_t slot = c.loaded; slot < normals.size(); ++slot)
      EXPECT_EQ(normals[slot].m[0][0], kSentinel) << "count " << c.count << " normal slot " << slot;
  }
}

TEST_F(SkinTest, MissingPaletteOrRecordsLoadNothing) {
  const MATRIX4 palette[1] = {Identity()};
  const SkinWeights record = Record(Weight(1.0f, 0), 0, 0);
  MATRIX4 normals = Filled(kSentinel);
  // Each call spoils one input: an empty palette, a null palette, null records, null normals. The
  // check after them covers all four, since a load by any of them would replace the marker in slot
  // 0.
  SkinPosMatricesOut(&record, 1, palette, 0, Identity(), &normals);
  SkinPosMatricesOut(&record, 1, nullptr, 1, Identity(), &normals);
  SkinPosMatricesOut(nullptr, 1, palette, 1, Identity(), &normals);
  SkinPosMatricesOut(&record, 1, palette, 1, Identity(), nullptr);
  GXDrawDone();
  EXPECT_TRUE(SlotHolds(0, kSentinel));
  EXPECT_EQ(normals.m[0][0], kSentinel);
}

// The kernels write the command port by hand; the bytes must be those of the
// platform's own position-matrix load into slot 3 i.
TEST_F(SkinTest, LoadBytesAreThoseOfThePlatformPositionMatrixLoad) {
  const MATRIX4 modelView = {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {5, 6, 7, 1}}};
  const MATRIX4 palette[1] = {Translation(1, 2, 3)};
  const SkinWeights record = Record(Weight(1.0f, 0), 0, 0);
  static uint8_t* buffers = [] { return static_cast<uint8_t*>(VOP_allocalign("SkinTest bytes", 256, 32, 0x400)); }();
  ASSERT_NE(buffers, nullptr);
  for (uint32_t i : {0u, 7u, 9u}) {
    // While redirected, writes land in the buffer and not in the FIFO, so nothing is decoded;
    // restoring returns the number of bytes written.
    ASSERT_TRUE(GXRedirectWriteGatherPipe(buffers, 128));
    SkinGenerateMatrices(record, palette, 1, modelView, i);
    const uint32_t skinned = GXRestoreWriteGatherPipe();
    const Mtx q = {{0, -1, 0, 3}, {1, 0, 0, 7}, {0, 0, 1, 10}};
    ASSERT_TRUE(GXRedirectWriteGatherPipe(buffers + 128, 128));
    GXLoadPosMtxImm(q, 3 * i);
    const uint32_t platform = GXRestoreWriteGatherPipe();
    // One opcode byte, four bytes of length and address, and twelve floats of four bytes: 1 + 4 +
    // 48 = 53.
    ASSERT_EQ(skinned, 53u);
    ASSERT_EQ(platform, skinned);
    EXPECT_EQ(std::memcmp(buffers, buffers + 128, skinned), 0) << "matrix " << i;
  }
}

}  // namespace
