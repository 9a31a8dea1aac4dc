// Whole scenes through the GX calls, the FIFO, the command processor and every
// drawing stage; each image is compared with what the test works out itself.

#include <vector>

#include "GpuSceneSupport.h"
#include "TextureTestSupport.h"

using namespace gxscene;
using kestrel::gx::Texel;
using kestrel::gx::TextureFormat;
namespace tt = kestrel::gx::test;

namespace {

// n / d rounded half up, where a rasteriser may round an exact half either way
// (its planes are evaluated in floating point): true when `got` is acceptable.
bool RoundedQuotient(uint32_t n, uint32_t d, uint8_t got) {
  const uint32_t expected = (2 * n + d) / (2 * d);
  const bool tie = (2 * n) % (2 * d) == d;
  return got == expected || (tie && got + 1u == expected);
}

Color8 FromTexel(const Texel& t) { return Rgb(t.r, t.g, t.b); }

// An 8x8 RGBA8 image of pseudo-random texels and the texels it stands for.
struct TestTexture {
  std::vector<uint8_t> image;
  std::vector<Texel> texels;  // row by row
};

TestTexture RandomRgba8(uint32_t seed, uint32_t orBits = 0) {
  tt::TestRandom random(seed);
  std::vector<uint32_t> values(64);
  TestTexture t;
  for (uint32_t& v : values) {
    v = (random.Next() << 8 | random.Next()) | orBits;
    t.texels.push_back(tt::ExpectedTexel(TextureFormat::RGBA8, v));
  }
  t.image = tt::TileImage(TextureFormat::RGBA8, 8, 8, values);
  return t;
}

TestTexture RandomCmpr(uint32_t seed) {
  tt::TestRandom random(seed);
  std::vector<tt::CmprBlock> blocks(4);
  for (uint32_t i = 0; i < 4; ++i) {
    auto& b = blocks[i];
    b.first = static_cast<uint16_t>(random.Next());
    b.second = static_cast<uint16_t>(random.Next());
    if (i == 3) b.second = b.first;  // one block in three-colour mode
    for (uint8_t& row : b.rows) row = static_cast<uint8_t>(random.Next());
  }
  TestTexture t;
  for (uint32_t y = 0; y < 8; ++y) {
    for (uint32_t x = 0; x < 8; ++x) {
      t.texels.push_back(tt::ExpectedCmprTexel(blocks[(y / 4) * 2 + x / 4], x % 4, y % 4));
    }
  }
  t.image = tt::TileCmpr(8, 8, blocks);
  return t;
}

// Stage 0 samples map 0 with coordinate 0 and passes the texel's colour and alpha.
void TexelStage() {
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
  GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
  GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
}

}  // namespace

TEST_F(GXScene, GouraudTriangleInterpolatesEachChannelAcrossItsCoverage) {
  SetUpScene(false);
  GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
  Vertex(0, 0, -0.5f, Rgba(255, 0, 0));
  Vertex(64, 0, -0.5f, Rgba(0, 255, 0));
  Vertex(0, 64, -0.5f, Rgba(0, 0, 255));
  Finish();
  // Centre (x + 1/2, y + 1/2): green weighs (2x + 1) / 128, blue (2y + 1) / 128, red
  // the rest. The long edge is neither top nor left, so centres on it stay out.
  uint32_t wrong = 0;
  for (uint32_t y = 0; y < 70; ++y) {
    for (uint32_t x = 0; x < 70; ++x) {
      const Color8 c = Pixel(x, y);
      if (x + y > 62) {
        wrong += c == Rgb(0, 0, 0) ? 0 : 1;
        continue;
      }
      const bool ok = RoundedQuotient(255 * (126 - 2 * x - 2 * y), 128, c.r) &&
                      RoundedQuotient(255 * (2 * x + 1), 128, c.g) &&
                      RoundedQuotient(255 * (2 * y + 1), 128, c.b);
      wrong += ok ? 0 : 1;
      if (!ok && wrong < 4) ADD_FAILURE() << "pixel " << x << "," << y << " is " << testing::PrintToString(c);
    }
  }
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(Covered(70, 70), 63u * 64u / 2u);
  EXPECT_EQ(pipeline.PrimitivesRefused(), 0u);
}

TEST_F(GXScene, TexturedQuadShowsEveryTexelOfEachFormat) {
  struct Case {
    const char* name;
    GXTexFmt format;
    TestTexture texture;
  };
  const Case cases[] = {{"RGBA8", GX_TF_RGBA8, RandomRgba8(7)}, {"CMPR", GX_TF_CMPR, RandomCmpr(11)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUpScene(true);
    TexelStage();
    LoadTexture(c.texture.image, 8, 8, c.format);
    Quad(0, 0, 64, 64, -0.5f, Rgba(255, 255, 255));
    Finish();
    // 64 pixels over 8 texels: each texel covers an 8x8 block (nearest filter).
    uint32_t wrong = 0;
    for (uint32_t y = 0; y < 64; ++y) {
      for (uint32_t x = 0; x < 64; ++x) {
        wrong += Pixel(x, y) == FromTexel(c.texture.texels[(y / 8) * 8 + x / 8]) ? 0 : 1;
      }
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(Pixel(64, 10), Rgb(0, 0, 0));
    EXPECT_EQ(Pixel(10, 64), Rgb(0, 0, 0));
  }
}

TEST_F(GXScene, TwoTevStagesModulateThenMixWithARegister) {
  const TestTexture texture = RandomRgba8(21);
  const Color8 vertex{200, 100, 50, 255}, reg0{10, 220, 130, 255};
  SetUpScene(true);
  GXSetNumTevStages(2);
  // Stage 0: texel x rasterised colour. Stage 1: half previous, half register 0.
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
  GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO);
  GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
  GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
  GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
  const auto stage1 = static_cast<GXTevStageID>(GX_TEVSTAGE0 + 1);
  GXSetTevOrder(stage1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
  GXSetTevColorIn(stage1, GX_CC_CPREV, GX_CC_C0, GX_CC_HALF, GX_CC_ZERO);
  GXSetTevAlphaIn(stage1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
  GXSetTevColorOp(stage1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
  GXSetTevAlphaOp(stage1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
  GXSetTevColor(GX_TEVREG0, GXColor{reg0.r, reg0.g, reg0.b, reg0.a});
  LoadTexture(texture.image, 8, 8, GX_TF_RGBA8);
  Quad(0, 0, 64, 64, -0.5f, Rgba(vertex.r, vertex.g, vertex.b));
  Finish();
  auto mix = [](uint8_t tex, uint8_t ras, uint8_t reg) {
    const uint8_t previous = Div255(uint32_t{tex} * ras);
    return Div255((255 - 128) * uint32_t{previous} + 128 * uint32_t{reg});
  };
  uint32_t wrong = 0;
  for (uint32_t y = 0; y < 64; ++y) {
    for (uint32_t x = 0; x < 64; ++x) {
      const Texel& t = texture.texels[(y / 8) * 8 + x / 8];
      const Color8 expected = Rgb(mix(t.r, vertex.r, reg0.r), mix(t.g, vertex.g, reg0.g),
                                  mix(t.b, vertex.b, reg0.b));
      wrong += Pixel(x, y) == expected ? 0 : 1;
    }
  }
  EXPECT_EQ(wrong, 0u);
}

TEST_F(GXScene, AlphaCompareDiscardsTexelsAtOrBelowTheReference) {
  // Red at least 0x80 in every texel, so a drawn texel is never the cleared black.
  const TestTexture texture = RandomRgba8(33, 0x00800000);
  SetUpScene(true);
  TexelStage();
  LoadTexture(texture.image, 8, 8, GX_TF_RGBA8);
  GXSetAlphaCompare(GX_GREATER, 127, GX_AOP_AND, GX_ALWAYS, 0);
  Quad(0, 0, 64, 64, -0.5f, Rgba(255, 255, 255));
  Finish();
  uint32_t wrong = 0, kept = 0;
  for (uint32_t y = 0; y < 64; ++y) {
    for (uint32_t x = 0; x < 64; ++x) {
      const Texel& t = texture.texels[(y / 8) * 8 + x / 8];
      kept += t.a > 127 ? 1 : 0;
      wrong += Pixel(x, y) == (t.a > 127 ? FromTexel(t) : Rgb(0, 0, 0)) ? 0 : 1;
    }
  }
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(Covered(64, 64), kept);
  EXPECT_GT(kept, 0u);
  EXPECT_LT(kept, 64u * 64u);
}

TEST_F(GXScene, DepthFunctionDecidesWhichOfTwoOverlappingQuadsShows) {
  // Red [0, 48)^2 far (depth 3/4) written first; green [16, 64)^2 near (depth 1/4)
  // tested against it and against the cleared full depth.
  const Color8 red = Rgb(255, 0, 0), green = Rgb(0, 255, 0), none = Rgb(0, 0, 0);
  struct Case {
    GXCompare function;
    Color8 overlap, greenOnly;
  };
  const Case cases[] = {
      {GX_NEVER, red, none},   {GX_LESS, green, green},  {GX_EQUAL, red, none},
      {GX_LEQUAL, green, green}, {GX_GREATER, red, none}, {GX_NEQUAL, green, green},
      {GX_GEQUAL, red, none},  {GX_ALWAYS, green, green},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    buffer.Clear(Color8{0, 0, 0, 255}, 0xFFFFFF);
    SetUpScene(false);
    GXSetZMode(true, GX_ALWAYS, true);
    Quad(0, 0, 48, 48, -0.25f, Rgba(255, 0, 0));
    GXSetZMode(true, c.function, true);
    Quad(16, 16, 64, 64, -0.75f, Rgba(0, 255, 0));
    Finish();
    EXPECT_EQ(Pixel(8, 8), red);
    EXPECT_EQ(Pixel(30, 30), c.overlap);
    EXPECT_EQ(Pixel(56, 56), c.greenOnly);
  }
}

TEST_F(GXScene, DepthUpdateOffLeavesTheFartherDepthForLaterQuads) {
  SetUpScene(false);
  GXSetZMode(true, GX_ALWAYS, true);
  Quad(0, 0, 48, 48, -0.25f, Rgba(255, 0, 0));          // depth 3/4
  GXSetZMode(true, GX_LESS, false);
  Quad(16, 16, 64, 64, -0.75f, Rgba(0, 255, 0));        // depth 1/4, not written
  GXSetZMode(true, GX_LESS, true);
  Quad(24, 24, 40, 40, -0.5f, Rgba(0, 0, 255));         // depth 1/2 beats 3/4
  Finish();
  EXPECT_EQ(Pixel(20, 20), Rgb(0, 255, 0));
  EXPECT_EQ(Pixel(30, 30), Rgb(0, 0, 255));
  EXPECT_EQ(buffer.ReadDepth(20, 20), buffer.ReadDepth(8, 8));
}

TEST_F(GXScene, BlendModesCombineWithWhatIsDrawn) {
  // Green at alpha 128 over [0, 64) x [0, 8), half of it over red.
  struct Case {
    GXBlendMode mode;
    GXBlendFactor source, destination;
    Color8 overRed, overBlack;
  };
  const Case cases[] = {
      {GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, Rgb(0, 255, 0), Rgb(0, 255, 0)},
      {GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, Rgb(Div255(255 * 127), Div255(255 * 128), 0),
       Rgb(0, Div255(255 * 128), 0)},
      {GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, Rgb(255, 255, 0), Rgb(0, 255, 0)},
      {GX_BM_SUBTRACT, GX_BL_ONE, GX_BL_ONE, Rgb(255, 0, 0), Rgb(0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode * 100 + c.source * 10 + c.destination);
    buffer.Clear(Color8{0, 0, 0, 255}, 0xFFFFFF);
    SetUpScene(false);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
    Quad(0, 0, 32, 8, -0.5f, Rgba(255, 0, 0));
    GXSetBlendMode(c.mode, c.source, c.destination, GX_LO_COPY);
    Quad(0, 0, 64, 8, -0.5f, Rgba(0, 255, 0, 128));
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
    Finish();
    EXPECT_EQ(Pixel(16, 4), c.overRed);
    EXPECT_EQ(Pixel(48, 4), c.overBlack);
  }
}

TEST_F(GXScene, LinearFogMixesTheFogColourByDepth) {
  // Orthographic linear fog from 0 to 1: the fog weight is round(255 x depth / max).
  // Depth 1/4 of 0xFFFFFF rounds to 0x400000 (weight 64); 3/4 to 0xBFFFFF (191).
  struct Case {
    float z;
    bool fog;
    Color8 expected;
  };
  const Case cases[] = {
      {-0.75f, false, Rgb(200, 0, 0)},
      {-0.75f, true, Rgb(Div255((255 - 64) * 200), 0, Div255(64 * 255))},
      {-0.25f, true, Rgb(Div255((255 - 191) * 200), 0, Div255(191 * 255))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.z);
    SetUpScene(false);
    GXSetFog(c.fog ? GX_FOG_ORTHO_LIN : GX_FOG_NONE, 0, 1, 0, 1, GXColor{0, 0, 255, 255});
    Quad(0, 0, 16, 16, c.z, Rgba(200, 0, 0));
    GXSetFog(GX_FOG_NONE, 0, 1, 0, 1, GXColor{0, 0, 255, 255});
    Finish();
    EXPECT_EQ(Pixel(8, 8), c.expected);
  }
}
