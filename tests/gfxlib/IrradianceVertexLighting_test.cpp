// Per-vertex irradiance colours of the lit mesh methods: the normal turned by the
// model matrix, the quadratic irradiance per channel, saturation to bytes, and the
// bytes R, G, B, A written into console memory through the write-gather pipe.

#include "gfxlib/rendermethods/IrradianceVertexLighting.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/BigEndian.h"
#include "core/VOP.h"
#include "platform/gx/GX.h"

namespace {

using ZQGLInternal::IrradianceVertexColour;
using ZQGLInternal::LoadIrradianceBlock;
using ZQGLInternal::WriteIrradianceColours;

constexpr float kIdentity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
// Row-vector form: x goes to y, y to z, z to x.
constexpr float kRotateXToY[4][4] = {{0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}, {9, 9, 9, 1}};

// The published block: ten rows of four big-endian floats; the fourth is not read.
struct Block {
  uint8_t bytes[160];
  Block() { std::memset(bytes, 0, sizeof bytes); }
  // Fills row k and returns the block so calls can be chained; rows that are not named stay zero.
  // The fourth float is 1000, so if it leaked into a channel the expected colours would no longer
  // match.
  Block& Row(int k, float r, float g, float b) {
    const float values[4] = {r, g, b, 1000.0f};
    for (int c = 0; c < 4; ++c) kestrel::StoreBEFloat(bytes + 16 * k + 4 * c, values[c]);
    return *this;
  }
};

struct ColourCase {
  const char* what;
  Block block;
  const float (*model)[4];
  // Signed bytes in 64ths, so 64 stands for 1.0 and -64 for -1.0.
  int8_t normal[3];
  uint8_t expected[4];
};

TEST(IrradianceVertexLighting, ColourIsTheQuadraticOfTheTurnedNormalSaturatedToBytes) {
  // Colours are scaled by 255 and cut down, not rounded. In the first case x = 1 gives 0.125 +
  // 0.25 + 0.375 = 0.75, and 191.25 becomes 191; row 8 belongs to y and must add nothing. In the
  // last case each product is 0.5 x 0.5 x 0.5 = 0.125, so 31.875 becomes 31.
  const ColourCase cases[] = {
      {"x normal: constant + x2 + x rows", Block().Row(0, 0.125f, 0, 0).Row(1, 0.25f, 0, 0).Row(7, 0.375f, 0, 0).Row(8, 0.5f, 0, 0),
       kIdentity, {64, 0, 0}, {191, 0, 0, 255}},
      {"z normal, half intensity", Block().Row(0, 0.2f, 0.2f, 0.2f).Row(9, 0.3f, 0.3f, 0.3f), kIdentity, {0, 0, 64},
       {127, 127, 127, 255}},
      {"zero normal: constant row only", Block().Row(0, 0.25f, 0.5f, 0.75f).Row(3, 1, 1, 1).Row(9, 1, 1, 1), kIdentity,
       {0, 0, 0}, {63, 127, 191, 255}},
      {"above one and below zero saturate", Block().Row(0, 2.0f, -0.5f, 1.0f), kIdentity, {0, 0, 0}, {255, 0, 255, 255}},
      {"negative byte normal", Block().Row(0, 0.5f, 0, 0).Row(7, 0.25f, 0, 0), kIdentity, {-64, 0, 0}, {63, 0, 0, 255}},
      {"model matrix turns x into y", Block().Row(7, 1, 0, 0).Row(8, 0, 1, 0), kRotateXToY, {64, 0, 0}, {0, 255, 0, 255}},
      {"cross terms", Block().Row(4, 0.5f, 0, 0).Row(5, 0, 0.5f, 0).Row(6, 0, 0, 0.5f), kIdentity, {32, 32, 32},
       {31, 31, 31, 255}},
  };
  for (const ColourCase& c : cases) {
    const auto irradiance = LoadIrradianceBlock(c.block.bytes);
    uint8_t normal[3];
    // The function takes unsigned bytes, so the signed normal is copied bit for bit: -64 arrives
    // as 192 and has to be read as signed again.
    std::memcpy(normal, c.normal, 3);
    // No case expects a 1, so a byte left unwritten fails the comparison.
    uint8_t rgba[4] = {1, 1, 1, 1};
    IrradianceVertexColour(irradiance, c.model, normal, rgba);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rgba[i], c.expected[i]) << c.what << " byte " << i;
  }
}

class IrradianceRegionTest : public testing::Test {
 protected:
  static constexpr uint32_t kFifoSize = 64 * 1024;
  void SetUp() override {
    // The static initialiser runs in the first SetUp only, so console memory is started once and
    // later tests reuse the same FIFO; GXInit still runs for each test.
    static void* fifo = [] {
      VOP_startmemory();
      return VOP_allocalign("IrradianceRegionTest FIFO", kFifoSize, 32, 0x400);
    }();
    ASSERT_NE(fifo, nullptr);
    ASSERT_NE(GXInit(fifo, kFifoSize), nullptr);
    region = static_cast<uint8_t*>(VOP_allocalign("IrradianceRegionTest region", kRegionBytes, 32, 0x400));
    ASSERT_NE(region, nullptr);
    std::memset(region, 0xEE, kRegionBytes);
  }
  void TearDown() override {
    VOP_free(region);
    GXDrawDone();
  }
  // Room for 80 vertices of 4 bytes. The 70-vertex test fills 280 bytes and leaves 40 bytes of
  // 0xEE to reveal an overrun.
  static constexpr uint32_t kRegionBytes = 4 * 80;
  uint8_t* region = nullptr;
};

TEST_F(IrradianceRegionTest, ColoursLandAsBytesRGBAPerVertexAndNothingPastTheCount) {
  // 70 vertices cross the writer's batches; vertex i has normal (i - 35, 0, 0)/64.
  constexpr uint32_t kVertices = 70;
  uint8_t normals[3 * kVertices];
  for (uint32_t i = 0; i < kVertices; ++i) {
    normals[3 * i] = static_cast<uint8_t>(static_cast<int8_t>(i - 35));
    normals[3 * i + 1] = 0;
    normals[3 * i + 2] = 0;
  }
  // Red is 0.5 + 0.5x and changes from vertex to vertex, so a skipped or repeated vertex shows up;
  // green and blue are constant.
  const Block block = Block().Row(0, 0.5f, 0.25f, 1.0f).Row(7, 0.5f, 0, 0);
  WriteIrradianceColours(region, kVertices, normals, kIdentity, block.bytes);
  const auto irradiance = LoadIrradianceBlock(block.bytes);
  for (uint32_t i = 0; i < kVertices; ++i) {
    uint8_t expected[4];
    IrradianceVertexColour(irradiance, kIdentity, normals + 3 * i, expected);
    // The region is read straight after the call, so the colours must have reached memory by the
    // time the writer returns.
    ASSERT_EQ(std::memcmp(region + 4 * i, expected, 4), 0) << "vertex " << i;
  }
  // These fixed numbers do not depend on IrradianceVertexColour, which supplied the expected bytes
  // above. For vertex 0, 0.2266 x 255 = 57.8 is cut to 57.
  EXPECT_EQ(region[0], 57);        // 0.5 - 35/128: red rises with x
  EXPECT_EQ(region[4 * 69], 195);  // 0.5 + 34/128
  EXPECT_EQ(region[1], 63);
  EXPECT_EQ(region[2], 255);
  EXPECT_EQ(region[3], 255);
  for (uint32_t b = 4 * kVertices; b < kRegionBytes; ++b) ASSERT_EQ(region[b], 0xEE) << b;
}

TEST_F(IrradianceRegionTest, NoRegionOrNoVerticesWritesNothing) {
  const Block block = Block().Row(0, 1, 1, 1);
  const uint8_t normals[3] = {0, 0, 0};
  // With a zero normal and a constant row of 1, a written vertex would be all 255, which cannot be
  // mistaken for the 0xEE fill.
  WriteIrradianceColours(region, 0, normals, kIdentity, block.bytes);
  WriteIrradianceColours(nullptr, 1, normals, kIdentity, block.bytes);
  for (uint32_t b = 0; b < kRegionBytes; ++b) ASSERT_EQ(region[b], 0xEE) << b;
}

}  // namespace
