// The mesh colour method through its render entry: its stage plans (fixed alpha in
// the first stage, konst colours in claim order, the lit-mesh tail), the GPU state
// at each draw, the irradiance colours, dispatch and one picture.

#include <gtest/gtest.h>

#include <cstring>

#include "MethodDrawFrame.h"
#include "gfxlib/rendermethods/Qor3_Msh_Color.h"

namespace {

using namespace ZQGLInternal;
using gfxtest::Field;
using gfxtest::KonstAlpha;
using gfxtest::StageBp;
using gfxtest::StageCount;

// Checks the colour method at two levels. The plan test calls PlanColourStages directly with
// hand-made inputs and compares stage, konst and texture generator counts. The draw tests build a
// big-endian primitive whose fields are indexed by this enum, render it inside a frame, and read
// the result from the recorded draws, the irradiance buffer or a picture. The enum order must
// therefore match the field order the render method reads.
enum : int {
  kParameters, kMVMatrix, kModelMatrix, kIrradBlock, kGlobalColorScale, kCoordinates, kVtxColours,
  kDirectNormals, kState, kOffset, kRenderFlags, kFixedAlphaBlend, kFogTexture, kFogParams, kComputationIndex,
};

// Fixed alpha, fog and overbright keep their defaults here; the helpers below switch them on. Each
// takes its argument by value and returns the changed copy, so they can be nested.
ColourStageInputs Inputs(int block, float alpha, int mode) {
  ColourStageInputs in;
  in.block = block;
  in.fadeAlpha = alpha;
  in.combineMode = mode;
  return in;
}
ColourStageInputs WithFixed(ColourStageInputs in, uint8_t a) { return in.fixedAlpha = true, in.fixedAlphaValue = a, in; }
ColourStageInputs WithFog(ColourStageInputs in) { return in.fogStage = true, in; }
ColourStageInputs Overbright(ColourStageInputs in) { return in.overbrightColour = true, in; }

// Fading takes block 3 from one stage to two, while block 4 stays at two. Fixed alpha claims a
// konst before the fade does: with 200 and a fade of 0.5, konst 0 holds 200 and konst 1 holds 127,
// but without fixed alpha the fade's 127 lands in konst 0.
TEST(Qor3MshColorStages, PlansAppendTheirStagesAndClaimKonstsInOrder) {
  struct Case {
    const char* what;
    ColourStageInputs inputs;
    int stages, konsts, texGens;
    int konst0, konst1;  // konst alphas, -1: none
    bool alphaBlend;
  } cases[] = {
      {"block 3 opaque", Inputs(3, 1.0f, 1), 1, 0, 0, -1, -1, false},
      {"block 4 opaque", Inputs(4, 1.0f, 1), 2, 0, 0, -1, -1, false},
      {"block 3 fading, mode 0", Inputs(3, 0.5f, 0), 2, 1, 0, 127, -1, true},
      {"block 4 fixed and fading", WithFixed(Inputs(4, 0.5f, 1), 200), 2, 2, 0, 200, 127, false},
      {"block 3 every stage", Overbright(WithFog(Inputs(3, 0.5f, 3))), 4, 1, 1, 127, -1, false},
      {"block 4 every stage", WithFog(Inputs(4, 0.5f, 3)), 4, 1, 1, 127, -1, false},
      {"fade alpha below 0 saturates", Inputs(3, -0.1f, 1), 2, 1, 0, 0, -1, false},
  };
  for (const Case& c : cases) {
    const MeshStagePlan plan = PlanColourStages(c.inputs);
    EXPECT_EQ(plan.stageCount, c.stages) << c.what;
    EXPECT_EQ(plan.konstCount, c.konsts) << c.what;
    EXPECT_EQ(plan.texGenCount, c.texGens) << c.what;
    // Zero is a real expectation, since a fade of -0.1 must saturate to 0, so only -1 skips the
    // check.
    if (c.konst0 >= 0) {
      EXPECT_EQ(plan.konst[0].a, c.konst0) << c.what;
    }
    if (c.konst1 >= 0) {
      EXPECT_EQ(plan.konst[1].a, c.konst1) << c.what;
    }
    EXPECT_EQ(plan.switchToAlphaBlend, c.alphaBlend) << c.what;
  }
  // The alpha multiply halves so that block 3's overbright raise ends it at SCALE_1.
  const MeshStagePlan all = PlanColourStages(Overbright(WithFog(Inputs(3, 0.5f, 3))));
  EXPECT_EQ(all.stages[3].mColourScale, GX_CS_DIVIDE_2);
}

// A 64 x 64 quad of four vertices of one colour.
struct ColourOptions {
  // Selects the block to draw: 3 is the unlit one, 4 the lit one.
  int16_t computationIndex = 3;
  float fadeAlpha = 1.0f;
  float combineMode = 1.0f;
  // A first word of 1 turns fixed alpha on, and the second word carries the alpha in its low byte.
  uint32_t fixedAlphaWord0 = 0, fixedAlpha = 255;
  uint8_t colour[4] = {200, 100, 50, 255};
  float offsetX = 100.0f;
  float irradiance[3] = {1.0f, 1.0f, 1.0f};  // constant row
};

class Qor3MshColorDrawTest : public gfxtest::MethodDrawFrame {
 protected:
  // The last argument of Set is the element count: 1 for data shared by the whole primitive,
  // kVertices for arrays with one entry per vertex.
  ZQGL::GeoPrim* Mesh(const ColourOptions& o) {
    ZQGL::GeoPrim* p = NewPrimitive(rm_Qor3_Msh_Color);
    constexpr uint32_t kVertices = 4;
    Set(p, kParameters, Words({kVertices, kVertices, 0, 0}), 1);
    Set(p, kMVMatrix, Matrix(), 1);
    Set(p, kModelMatrix, Matrix(), 1);
    uint8_t* irradiance = Alloc(160);
    for (int c = 0; c < 3; ++c) kestrel::StoreBEFloat(irradiance + 4 * c, o.irradiance[c]);
    Set(p, kIrradBlock, irradiance, 1);
    Set(p, kGlobalColorScale, Floats({1, 1, 1, o.fadeAlpha}), 1);
    uint8_t* positions = Alloc(6 * kVertices);
    const uint16_t corners[4][2] = {{0, 0}, {64, 0}, {64, 64}, {0, 64}};
    for (uint32_t v = 0; v < kVertices; ++v) {
      // Positions are 16-bit fixed point with 8 fraction bits, so 64 is stored as 64 * 256 =
      // 16384, which still fits a signed 16-bit value.
      kestrel::StoreBE16(positions + 6 * v, static_cast<uint16_t>(corners[v][0] * 256));
      kestrel::StoreBE16(positions + 6 * v + 2, static_cast<uint16_t>(corners[v][1] * 256));
    }
    Set(p, kCoordinates, positions, kVertices);
    uint8_t* colours = Alloc(4 * kVertices);
    for (uint32_t v = 0; v < kVertices; ++v) std::memcpy(colours + 4 * v, o.colour, 4);
    Set(p, kVtxColours, colours, kVertices);
    Set(p, kDirectNormals, Alloc(3 * kVertices), kVertices);
    Set(p, kState, NewState(ZQGL::PT_QUADLIST), 1);
    Set(p, kOffset, Floats({o.offsetX, 100, 0, 0}), 1);
    Set(p, kRenderFlags, Floats({0, o.combineMode, 0, 0}), 1);
    Set(p, kFixedAlphaBlend, Words({o.fixedAlphaWord0, o.fixedAlpha, 0, 0}), 1);
    Set(p, kFogTexture, NewTexture(), 1);
    Set(p, kFogParams, Floats({0.001f, 0.0f, 0.5f, 0.0f}), 1);
    Set(p, kComputationIndex, ComputationIndex(o.computationIndex), 1);
    return p;
  }
};

ColourOptions Options(int16_t index, float alpha, float mode) {
  ColourOptions o;
  o.computationIndex = index;
  o.fadeAlpha = alpha;
  o.combineMode = mode;
  return o;
}

TEST_F(Qor3MshColorDrawTest, BlocksThreeAndFourDrawAndOtherIndicesDrawNothing) {
  const struct {
    int16_t index;
    size_t drawn;
    uint32_t stages;
  } cases[] = {{3, 1, 1}, {4, 1, 2}, {0, 0, 0}, {5, 0, 0}};
  for (const auto& c : cases) {
    ZQGL::GeoPrim* primitive = Mesh(Options(c.index, 1, 1));
    Frame([&] { RenderQor3_Msh_Color(primitive); });
    // Draws are taken after each case's frame so that they don't add up: index 4 expects one draw,
    // not two.
    const auto drawn = recorder.Take();
    ASSERT_EQ(drawn.size(), c.drawn) << c.index;
    // With nothing drawn the list is empty, so drawn[0] below must not be touched.
    if (c.drawn == 0) continue;
    EXPECT_EQ(StageCount(*drawn[0]), c.stages) << c.index;
    // Stage 0 reads no texture and the vertex colour on channel 0.
    EXPECT_EQ(Field(StageBp(*drawn[0], 0, kestrel::gx::kTevOrder), 16, 1), 0u) << c.index;
  }
}

TEST_F(Qor3MshColorDrawTest, FixedAlphaAndFadeTakeKonstsZeroAndOneAndTheStateIsRestored) {
  ColourOptions o = Options(4, 0.5f, 0);
  o.fixedAlphaWord0 = 1;
  o.fixedAlpha = 0x180;  // only the low byte counts
  ZQGL::GeoPrim* primitive = Mesh(o);
  Frame([&] { RenderQor3_Msh_Color(primitive); });
  const auto drawn = recorder.Take();
  ASSERT_EQ(drawn.size(), 1u);
  // 0x180 cut to its low byte gives 0x80.
  EXPECT_EQ(KonstAlpha(*drawn[0], 0), 0x80u);
  // A fade of 0.5 gives 0.5 * 255 = 127.5, cut down to 127.
  EXPECT_EQ(KonstAlpha(*drawn[0], 1), 127u);
  const uint32_t blend = drawn[0]->bp[kestrel::gx::kBPBlendMode];
  // The low two bits of the blend register show that this draw was blended, although the
  // primitive's own state says blending is off.
  EXPECT_EQ(Field(blend, 0, 2), uint32_t{GX_BM_BLEND});
  // Starts at a value other than the expected one, so a getter that left it unwritten would fail
  // the check below.
  ZQGL::AlphaBlendMode mode = ZQGL::ABM_CUSTOM;
  reinterpret_cast<ZQGL::GeoPrimState*>(primitive->fields[kState].data.get())->GetAlphaBlendMode(mode);
  EXPECT_EQ(mode, ZQGL::ABM_OFF);
}

TEST_F(Qor3MshColorDrawTest, LitBlockWritesIrradianceColoursIntoTheSecondColourArray) {
  ColourOptions o = Options(4, 1, 1);
  // One value for each conversion case: 0.5 becomes 127, 2.0 saturates at 255 and -1.0 at 0.
  o.irradiance[0] = 0.5f, o.irradiance[1] = 2.0f, o.irradiance[2] = -1.0f;
  ZQGL::GeoPrim* primitive = Mesh(o);
  Frame([&] { RenderQor3_Msh_Color(primitive); });
  const uint8_t* region = GeoPrim_Qor3_Msh_Color::gNoUploadsVariableSize[0];
  ASSERT_NE(region, nullptr);
  // The second colour array must point at the buffer the method filled, or the GPU would fetch
  // other colours than those checked here.
  EXPECT_EQ(ZQGL::RenderMethod::gVertexArrays[GX_VA_CLR1], region);
  const uint8_t expected[4] = {127, 255, 0, 255};
  // Only the constant row of the irradiance is set, so the colour doesn't depend on the normal and
  // all four vertices must match.
  for (int v = 0; v < 4; ++v) EXPECT_EQ(std::memcmp(region + 4 * v, expected, 4), 0) << v;
  EXPECT_EQ(recorder.Take().size(), 1u);
}

TEST_F(Qor3MshColorDrawTest, UnlitLitFadedAndFixedAlphaQuadsDrawAsPictured) {
  ColourOptions unlit = Options(3, 1, 1);
  unlit.colour[0] = 100, unlit.colour[1] = 60, unlit.colour[2] = 20;
  ColourOptions lit = Options(4, 1, 1);
  lit.irradiance[0] = 0.25f, lit.irradiance[1] = 1.0f, lit.irradiance[2] = 0.5f;
  // Offsets step by 100 and the quads are 64 wide, so neighbours never overlap in the picture.
  lit.offsetX = 200;
  ColourOptions faded = Options(3, 0.5f, 0);
  faded.offsetX = 300;
  ColourOptions fixed = Options(4, 1, 0);
  fixed.fixedAlphaWord0 = 1, fixed.fixedAlpha = 128, fixed.offsetX = 400;
  ZQGL::GeoPrim* primitives[] = {Mesh(unlit), Mesh(lit), Mesh(faded), Mesh(fixed)};
  // The same primitives are rendered in both frames, so a render must leave its primitive fit to
  // be drawn again.
  for (int frame = 0; frame < 2; ++frame) {
    Frame([&] {
      for (ZQGL::GeoPrim* primitive : primitives) RenderQor3_Msh_Color(primitive);
    });
  }
  // The draws of both frames are discarded, as only the picture is compared here.
  recorder.Take();
  ExpectPicture("qor3_msh_color");
}

}  // namespace
