// Indirect texturing: the register loads of the indirect GX calls, the offset
// arithmetic, and a scene where an indirect texture moves a texture's lookup.

#include <algorithm>
#include <cstring>
#include <vector>

#include "GpuSceneSupport.h"
#include "TextureTestSupport.h"
#include "platform/gx/Indirect.h"
#include "platform/gx/RegisterState.h"

using namespace gxscene;
using namespace kestrel::gx;
namespace tt = kestrel::gx::test;

namespace {

uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// The matrix the game loads for its splay effect: s from U, t from T.
void SplayMatrix(float a, float b, int8_t exponent) {
  const float m[2][3] = {{0, 0, a}, {0, b, 0}};
  GXSetIndTexMtx(GX_ITM_0, m, exponent);
}

void IndirectOn(GXTevStageID stage) {
  GXSetTevIndirect(stage, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_STU, GX_ITM_0, GX_ITW_OFF,
                   GX_ITW_OFF, false, false, GX_ITBA_OFF);
}

}  // namespace

using IndirectRegisters = gxtest::GXFixture;

TEST_F(IndirectRegisters, GameCallsLoadTheirRegisters) {
  GXSetNumIndStages(1);
  GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD3, GX_TEXMAP5);
  GXSetIndTexCoordScale(GX_INDTEXSTAGE0, GX_ITS_1, GX_ITS_1);
  SplayMatrix(0.25f, -0.5f, -1);
  IndirectOn(static_cast<GXTevStageID>(2));
  Finish();
  const uint32_t* bp = Registers().bp;
  EXPECT_EQ(bp[kBPNumIndStages], 1u);
  EXPECT_EQ(bp[kBPIndOrder0], 3u | 5u << 4);
  EXPECT_EQ(bp[kBPIndScale0], 0u);
  EXPECT_EQ(bp[kBPIndMatrix0 + 2], Bits(0.25f));
  EXPECT_EQ(bp[kBPIndMatrix0 + 4], Bits(-0.5f));
  EXPECT_EQ(static_cast<int32_t>(bp[kBPIndMatrix0 + 6]), -1);
  EXPECT_EQ(bp[kBPTevStage0 + 8 * 2 + kTevIndirect], 7u << 4 | 1u << 7);

  IndirectState decoded;
  decoded.Load(Registers());
  EXPECT_TRUE(decoded.tev[2].enabled);
  EXPECT_EQ(decoded.stages[0].texCoord, 3);
  EXPECT_EQ(decoded.stages[0].texMap, 5);
  EXPECT_EQ(decoded.matrices[0].element[0][2], 256);
  EXPECT_EQ(decoded.matrices[0].element[1][1], -512);
  EXPECT_EQ(decoded.matrices[0].exponent, -1);

  GXSetTevDirect(static_cast<GXTevStageID>(2));
  Finish();
  EXPECT_EQ(bp[kBPTevStage0 + 8 * 2 + kTevIndirect], 0u);
  decoded.Load(Registers());
  EXPECT_FALSE(decoded.tev[2].enabled);
}

TEST(IndirectArithmetic, OffsetsTimesMatrixIn128thsOfATexel) {
  // S, T, U come from alpha, blue and green; STU bias takes 128 from each.
  int32_t offsets[3];
  IndirectOffsets(Texel{9, 200, 100, 0}, 0, 7, offsets);
  EXPECT_EQ(offsets[0], -128);
  EXPECT_EQ(offsets[1], -28);
  EXPECT_EQ(offsets[2], 72);
  IndirectOffsets(Texel{9, 200, 100, 0}, 0, 0, offsets);
  EXPECT_EQ(offsets[2], 200);

  struct Case {
    float m[2][3];
    int32_t exponent;
    int32_t offsets[3];
    int32_t ds, dt;  // 1/128 texels
  };
  const Case cases[] = {
      // The splay matrix at its cap: 0.999 rounds to 1023/1024; 1023 x 127 / 16
      // = 8120.06 rounds down.
      {{{0, 0, 0.999f}, {0, 0.5f, 0}}, -1, {0, -128, 127}, 8120, -4096},
      // 0.5 x 2 takes an offset as whole texels.
      {{{0, 0, 0.5f}, {0, 0.5f, 0}}, 1, {5, -3, 2}, 256, -384},
      // Rounded down once, also below zero: -1/1024 x 1 = -1/8 of a 1/128 texel.
      {{{-1.0f / 1024, 0, 0}, {0, 0, 0}}, 0, {1, 0, 0}, -1, 0},
      // Elements saturate to [-1, 1 - 1/1024], the exponent to [-17, 14].
      {{{4.0f, 0, 0}, {-4.0f, 0, 0}}, 0, {8, 0, 0}, 1023, -1024},
      {{{0.5f, 0, 0}, {0, 0, 0}}, 40, {1, 0, 0}, 64 << 14, 0},
  };
  for (const Case& c : cases) {
    const IndirectMatrix m = QuantiseIndirectMatrix(c.m, c.exponent);
    int32_t ds = 0, dt = 0;
    IndirectCoordinateOffset(m, c.offsets, ds, dt);
    EXPECT_EQ(ds, c.ds) << c.m[0][0] << " " << c.m[0][2] << " exp " << c.exponent;
    EXPECT_EQ(dt, c.dt) << c.m[0][0] << " " << c.m[0][2] << " exp " << c.exponent;
  }
}

namespace {

class IndirectScene : public GXScene {
 protected:
  static constexpr uint32_t kSide = 8;  // both textures 8x8 over a 64x64 quad

  // Map 0: texel (x, y) has red 16x + 1, green 16y + 1. Map 5 (the indirect
  // texture): texel (x, y) has U = 128 + DU(x) (green) and T = 128 + DV(y) (blue).
  static int32_t DU(uint32_t x) { return static_cast<int32_t>(x % 3) - 1; }
  static int32_t DV(uint32_t y) { return static_cast<int32_t>(y % 2) * 2; }

  void SetUpIndirect() {
    SetUpScene(true);
    std::vector<uint32_t> base, offsets;
    for (uint32_t y = 0; y < kSide; ++y) {
      for (uint32_t x = 0; x < kSide; ++x) {
        base.push_back(0xFF000000u | (16 * x + 1) << 16 | (16 * y + 1) << 8);
        offsets.push_back(0xFF000000u | (128u + DU(x)) << 8 | (128u + DV(y)));
      }
    }
    LoadTexture(tt::TileImage(TextureFormat::RGBA8, kSide, kSide, base), kSide, kSide, GX_TF_RGBA8);
    const std::vector<uint8_t> image = tt::TileImage(TextureFormat::RGBA8, kSide, kSide, offsets);
    uint8_t* memory = TextureMemory() + 0x10000;
    std::memcpy(memory, image.data(), image.size());
    GXTexObj object;
    GXInitTexObj(&object, memory, kSide, kSide, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, false);
    GXInitTexObjLOD(&object, GX_NEAR, GX_NEAR, 0, 0, 0, false, false, GX_ANISO_1);
    GXLoadTexObj(&object, GX_TEXMAP5);
    // Coordinate 2 repeats coordinate 0 for the indirect texture, as the game's
    // screen coordinates do.
    GXSetNumTexGens(3);
    GXSetTexCoordGen(GX_TEXCOORD2, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    GXSetNumIndStages(1);
    GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD2, GX_TEXMAP5);
    GXSetIndTexCoordScale(GX_INDTEXSTAGE0, GX_ITS_1, GX_ITS_1);
    SplayMatrix(0.5f, 0.5f, 1);  // whole texels: s moves by U, t by T
  }

  // Every pixel of the quad against the texel of map 0 it should show.
  void ExpectShift(bool shifted) {
    uint32_t wrong = 0;
    for (uint32_t py = 0; py < 64; ++py) {
      for (uint32_t px = 0; px < 64; ++px) {
        int32_t x = static_cast<int32_t>(px / 8), y = static_cast<int32_t>(py / 8);
        if (shifted) {
          x = std::clamp(x + DU(px / 8), 0, 7);
          y = std::clamp(y + DV(py / 8), 0, 7);
        }
        const Color8 expected = Rgb(static_cast<uint8_t>(16 * x + 1), static_cast<uint8_t>(16 * y + 1), 0);
        if (Pixel(px, py) != expected && ++wrong <= 4) {
          ADD_FAILURE() << "pixel " << px << "," << py << " shifted " << shifted;
        }
      }
    }
    EXPECT_EQ(wrong, 0u);
  }
};

}  // namespace

TEST_F(IndirectScene, IndirectTexelsMoveTheLookupAndTevDirectStopsIt) {
  SetUpIndirect();
  IndirectOn(GX_TEVSTAGE0);
  Quad(0, 0, 64, 64, -0.5f, Rgba(255, 255, 255));
  Finish();
  ExpectShift(true);

  GXSetTevDirect(GX_TEVSTAGE0);
  Quad(0, 0, 64, 64, -0.5f, Rgba(255, 255, 255));
  Finish();
  ExpectShift(false);

  // With no indirect stage in use the stage's setting has no effect either.
  IndirectOn(GX_TEVSTAGE0);
  GXSetNumIndStages(0);
  Quad(0, 0, 64, 64, -0.5f, Rgba(255, 255, 255));
  Finish();
  ExpectShift(false);
}
