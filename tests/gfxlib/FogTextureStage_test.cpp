// The fog-texture stage of the lit mesh methods: when it is used, the 2x4 texture
// matrix that turns a placed vertex's view depth into the ramp's s, the generator
// from the position, and the stage that blends towards the ramp.

#include "gfxlib/rendermethods/FogTextureStage.h"

#include <gtest/gtest.h>

#include "core/VOP.h"
#include "gfxlib/TAR.h"
#include "platform/gx/CommandProcessor.h"
#include "platform/gx/GX.h"
#include "platform/gx/Packets.h"
#include "platform/gx/RegisterState.h"

namespace {

using namespace ZQGLInternal;
using kestrel::gx::Registers;

// The flag counts after truncation to an integer, so 0.7 and -0.9 both become 0 and refuse the
// stage while -1.0 accepts it. The enable value has to be above zero: 0.5 is enough, -1 is not.
// The 1e30 case lies past the integer range and must still count as set.
TEST(FogTextureStage, StageIsUsedOnlyWithANonZeroTruncatedFlagAndAnEnabledFogBlock) {
  const struct {
    float flag, enable;
    bool wanted;
  } cases[] = {{0.0f, 1.0f, false}, {0.7f, 1.0f, false}, {-0.9f, 1.0f, false}, {1.0f, 0.0f, false},
               {2.0f, -1.0f, false}, {1.0f, 0.5f, true}, {-1.0f, 1.0f, true}, {1e30f, 1.0f, true}};
  for (const auto& c : cases) EXPECT_EQ(FogStageWanted(c.flag, c.enable), c.wanted) << c.flag << " " << c.enable;
}

TEST(FogTextureStage, RowsGiveScaledViewDepthOfTheOffsetVertexAndTheFixedRow) {
  // Only the third column, 2, 3, 5 and 7, feeds view depth, because a vertex multiplies this
  // matrix from the left. The ones elsewhere would show up in the result if a wrong column were
  // read.
  float mv[4][4] = {{1, 1, 2, 0}, {1, 1, 3, 0}, {1, 1, 5, 0}, {1, 1, 7, 1}};
  const float offset[3] = {1, 2, 3};
  const float fog[4] = {0.5f, 0.25f, 0.75f, 1.0f};
  float rows[2][4];
  FogTextureMatrixRows(mv, offset, fog, rows);
  // The offset is folded into the constant term: 1x2 + 2x3 + 3x5 + 7 = 30, and 0.5 x 30 + 0.25 =
  // 15.25. The second row ignores the vertex and yields fog[2].
  const float expected[2][4] = {{1.0f, 1.5f, 2.5f, 0.5f * (2 + 6 + 15 + 7) + 0.25f}, {0, 0, 0, 0.75f}};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(rows[r][c], expected[r][c]) << r << "," << c;
  // A vertex at (1, 1, 1): s = f0 x its view depth after the offset + f1.
  const float viewDepth = (1 + 1) * 2 + (1 + 2) * 3 + (1 + 3) * 5 + 7;
  EXPECT_FLOAT_EQ(rows[0][0] + rows[0][1] + rows[0][2] + rows[0][3], 0.5f * viewDepth + 0.25f);
}

TEST(FogTextureStage, StageLerpsTowardsTheRampOrDarkensAndKeepsAlpha) {
  const ZQGL::TevStage tint = FogStage(GX_TEXCOORD1, false);
  const ZQGL::TevStage dark = FogStage(GX_TEXCOORD2, true);
  EXPECT_EQ(tint.mTextureMap, GX_TEXMAP6);
  EXPECT_EQ(tint.mTexCoord, GX_TEXCOORD1);
  EXPECT_EQ(dark.mTexCoord, GX_TEXCOORD2);
  EXPECT_EQ(tint.mColourChannel, GX_COLOR0A0);
  const GXTevColorArg tintIn[] = {tint.mColourA, tint.mColourB, tint.mColourC, tint.mColourD};
  const GXTevColorArg darkIn[] = {dark.mColourA, dark.mColourB, dark.mColourC, dark.mColourD};
  // A TEV stage computes (1 - C) x A + C x B + D, so the ramp's alpha moves the previous colour
  // towards the ramp's colour. With B at zero, as in the dark variant, the same alpha only scales
  // the previous colour down.
  const GXTevColorArg tintExpected[] = {GX_CC_CPREV, GX_CC_TEXC, GX_CC_TEXA, GX_CC_ZERO};
  const GXTevColorArg darkExpected[] = {GX_CC_CPREV, GX_CC_ZERO, GX_CC_TEXA, GX_CC_ZERO};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(tintIn[i], tintExpected[i]) << i;
    EXPECT_EQ(darkIn[i], darkExpected[i]) << i;
  }
  EXPECT_EQ(dark.mAlphaA, GX_CA_ZERO);
  EXPECT_EQ(dark.mAlphaD, GX_CA_APREV);
  EXPECT_EQ(dark.mAlphaB, GX_CA_ZERO);
  EXPECT_EQ(dark.mAlphaC, GX_CA_ZERO);
}

TEST(FogTextureStage, LoadPutsTheRowsAtTextureMatrixSixAndGeneratesFromThePosition) {
  constexpr uint32_t kFifoSize = 64 * 1024;
  // The static initialiser runs once, so a repeated run of the test reuses the same FIFO memory.
  static void* fifo = [] {
    VOP_startmemory();
    return VOP_allocalign("FogTextureStage FIFO", kFifoSize, 32, 0x400);
  }();
  ASSERT_NE(fifo, nullptr);
  ASSERT_NE(GXInit(fifo, kFifoSize), nullptr);
  const float rows[2][4] = {{1, 2, 3, 4}, {0, 0, 0, 0.5f}};
  LoadFogTextureStage(GX_TEXCOORD1, rows);
  GXDrawDone();
  // A texture matrix index counts rows of four floats in XF memory, hence the factor 4.
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(Registers().XFFloat(4 * GX_TEXMTX6 + 4 * r + c), rows[r][c]) << r << "," << c;
  const uint32_t gen = Registers().xf[kestrel::gx::kXFTexGen0 + 1];
  EXPECT_EQ(gen & 0xF, uint32_t{GX_TG_MTX2x4});
  EXPECT_EQ((gen >> 4) & 0x1F, uint32_t{GX_TG_POS});
  EXPECT_EQ((gen >> 9) & 0x7F, uint32_t{GX_TEXMTX6});
  EXPECT_EQ((gen >> 16) & 1, 0u);
  EXPECT_EQ((gen >> 17) & 0x7F, uint32_t{GX_PTIDENTITY});
  EXPECT_EQ(ZQGL::TARExtension::gTexGenMatrix[1], uint32_t{GX_TEXMTX6});
}

}  // namespace
