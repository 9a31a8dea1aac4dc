// The two-texture mesh methods: their stage plans (layer stages, fixed alphas and
// fade claiming konsts in order, the layer blend by mode, the lit-mesh tail), and
// one picture of both blocks over a few blend modes.

#include <gtest/gtest.h>

#include <cstring>

#include "MethodDrawFrame.h"
#include "gfxlib/rendermethods/Qor3_Msh_Texture2.h"

namespace {

using namespace ZQGLInternal;

// Takes one combine mode for each layer; fixed alphas and fog stay at the struct's own values
// unless a case sets them afterwards.
Texture2StageInputs Inputs(int block, float alpha, int mode0, int mode1) {
  Texture2StageInputs in;
  in.block = block;
  in.fadeAlpha = alpha;
  in.layer0Mode = mode0;
  in.layer1Mode = mode1;
  return in;
}

// Block 4 needs one stage more than block 3. The largest plan has five stages over the smallest,
// brought by two fixed alphas, the fade, fog and layer 0's mode 3. Its konsts come out as 10, 20,
// 127: layer 0, layer 1, then the fade at 0.5 x 255 truncated.
TEST(Qor3MshTexture2Stages, PlansHaveTheirStagesAndKonstsInClaimOrder) {
  // Bit n of fixedAlphaBits switches on the fixed alpha of layer n, so 3 means both and 2 means
  // layer 1 alone. Konsts are claimed without gaps: with layer 1 alone its 20 lands in konst 0,
  // not konst 1.
  struct Case {
    const char* what;
    Texture2StageInputs inputs;
    int stages, konsts;
    // The -1 entries are padding. The loop compares only the first konsts entries, so they are
    // never checked.
    int konst[3];
  } cases[] = {
      {"smallest block 3", Inputs(3, 1, 1, 1), 3, 0, {-1, -1, -1}},
      {"smallest block 4", Inputs(4, 1, 1, 1), 4, 0, {-1, -1, -1}},
      {"largest block 3", [] { auto in = Inputs(3, 0.5f, 3, 1); in.fixedAlphaBits = 3; in.fixedAlpha[0] = 10;
                               in.fixedAlpha[1] = 20; in.fogStage = true; return in; }(),
       8, 3, {10, 20, 127}},
      {"only layer 1 fixed", [] { auto in = Inputs(3, 1, 1, 1); in.fixedAlphaBits = 2; in.fixedAlpha[1] = 20;
                                  return in; }(),
       4, 1, {20, -1, -1}},
  };
  for (const Case& c : cases) {
    const MeshStagePlan plan = PlanTexture2Stages(c.inputs);
    EXPECT_EQ(plan.stageCount, c.stages) << c.what;
    EXPECT_EQ(plan.konstCount, c.konsts) << c.what;
    for (int k = 0; k < c.konsts; ++k) EXPECT_EQ(plan.konst[k].a, c.konst[k]) << c.what << " " << k;
    EXPECT_TRUE(plan.setAlphaTest) << c.what;
  }
}

// A mode is used to choose a table entry, so one below zero or beyond the end must not be used as
// an index. Each of the three must give the stage of mode 1, compared field by field over the
// colour inputs, operation, scale and the last alpha input.
TEST(Qor3MshTexture2Stages, BlendModesOutsideTheTableBlendAsModeOne) {
  const ZQGL::TevStage one = LayerBlendStage(1);
  for (int mode : {17, 100, -1}) {
    const ZQGL::TevStage stage = LayerBlendStage(mode);
    EXPECT_EQ(stage.mColourA, one.mColourA) << mode;
    EXPECT_EQ(stage.mColourB, one.mColourB) << mode;
    EXPECT_EQ(stage.mColourC, one.mColourC) << mode;
    EXPECT_EQ(stage.mColourD, one.mColourD) << mode;
    EXPECT_EQ(stage.mColourOp, one.mColourOp) << mode;
    EXPECT_EQ(stage.mColourScale, one.mColourScale) << mode;
    EXPECT_EQ(stage.mAlphaD, one.mAlphaD) << mode;
  }
  // Modes inside the table keep entries of their own: 3 subtracts, 4 doubles the result and 15
  // brings the previous alpha into the alpha product.
  EXPECT_EQ(LayerBlendStage(3).mColourOp, GX_TEV_SUB);
  EXPECT_EQ(LayerBlendStage(4).mColourScale, GX_CS_SCALE_2);
  EXPECT_EQ(LayerBlendStage(15).mAlphaB, GX_CA_APREV);
  // Modes 13 and 14 add a half to the layer's colour.
  EXPECT_EQ(TextureLayerStage(GX_TEXMAP1, GX_TEXCOORD1, 13, GX_TEVPREV).mColourBias, GX_TB_ADDHALF);
  // Layer mode 0 takes its alpha through the konst input, like the "Tk" stage of the
  // single-texture blocks.
  EXPECT_EQ(TextureLayerStage(GX_TEXMAP1, GX_TEXCOORD1, 0, GX_TEVPREV).mAlphaC, GX_CA_KONST);
}

// Field numbers handed to Set, used for both members. They are positions in the field table, so
// adding or moving a name shifts every field after it.
enum : int {
  kParameters, kMVMatrix, kModelMatrix, kIrradBlock, kGlobalColorScale, kCoordinates, kVtxColours, kUV, kUV1,
  kDirectNormals, kState, kTexture, kTexture1, kOffset, kRenderFlags, kFixedAlphaBlend, kFogTexture, kFogParams,
  kComputationIndex, kMatAnim0, kMatAnim1,
};

class Qor3MshTexture2DrawTest : public gfxtest::MethodDrawFrame {
 protected:
  // A 64 x 64 quad; layer 1's coordinates turned a quarter so the layers differ.
  ZQGL::GeoPrim* Quad(ZQGL::RenderMethod& method, int16_t index, float mode1, float offsetX) {
    // The fields below are attached to this primitive by number; the count given to Set is the
    // number of elements, four for per-vertex data and one for the rest.
    ZQGL::GeoPrim* p = NewPrimitive(method);
    Set(p, kParameters, Words({4, 4, 0, 0}), 1);
    Set(p, kMVMatrix, Matrix(), 1);
    Set(p, kModelMatrix, Matrix(), 1);
    uint8_t* irradiance = Alloc(160);
    const float rgb[3] = {0.5f, 0.75f, 1.0f};
    // Only the constant row is written, with a different value per component so that swapped
    // channels would show in the picture.
    for (int c = 0; c < 3; ++c) kestrel::StoreBEFloat(irradiance + 4 * c, rgb[c]);
    Set(p, kIrradBlock, irradiance, 1);
    Set(p, kGlobalColorScale, Floats({1, 1, 1, 1}), 1);
    // Six bytes a vertex for three 16-bit coordinates and four for a texture coordinate pair,
    // times four vertices.
    uint8_t* positions = Alloc(24);
    uint8_t* uv = Alloc(16);
    uint8_t* colours = Alloc(16);
    const uint16_t corners[4][2] = {{0, 0}, {64, 0}, {64, 64}, {0, 64}};
    for (int v = 0; v < 4; ++v) {
      // Positions carry eight fraction bits: 64 x 256 is 16384, which still fits a signed 16-bit
      // value, while 128 units would not.
      kestrel::StoreBE16(positions + 6 * v, static_cast<uint16_t>(corners[v][0] * 256));
      kestrel::StoreBE16(positions + 6 * v + 2, static_cast<uint16_t>(corners[v][1] * 256));
      kestrel::StoreBE16(uv + 4 * v, static_cast<uint16_t>(corners[v][0] * 16));
      kestrel::StoreBE16(uv + 4 * v + 2, static_cast<uint16_t>(corners[v][1] * 16));
      // The fill covers the alpha byte as well, so the opaque alpha has to be stored after it.
      std::memset(colours + 4 * v, 0xC0, 4);
      colours[4 * v + 3] = 0xFF;
    }
    Set(p, kCoordinates, positions, 4);
    Set(p, kVtxColours, colours, 4);
    Set(p, kUV, uv, 4);
    // Both layers read the same coordinate array, so any difference between them has to come from
    // the matrices set further down.
    Set(p, kUV1, uv, 4);
    Set(p, kDirectNormals, Alloc(12), 4);
    Set(p, kState, NewState(ZQGL::PT_QUADLIST), 1);
    Set(p, kTexture, NewTexture(), 1);
    Set(p, kTexture1, NewTexture(), 1);
    Set(p, kOffset, Floats({offsetX, 100, 0, 0}), 1);
    // The third float carries the blend mode the caller asked for; the mode is stored as a float
    // here although the stage planner takes an int.
    Set(p, kRenderFlags, Floats({0, 1, mode1, 0}), 1);
    Set(p, kFixedAlphaBlend, Words({0, 0, 0, 0}), 1);
    Set(p, kFogTexture, NewTexture(), 1);
    Set(p, kFogParams, Floats({0, 0, 0, 0}), 1);
    Set(p, kComputationIndex, ComputationIndex(index), 1);
    Set(p, kMatAnim0, Matrix(), 1);
    // (u, v) -> (v, u): layer 1 mirrored along the diagonal.
    Set(p, kMatAnim1, Floats({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), 1);
    return p;
  }
};

// Indices 0 and 5 lie on either side of the handled blocks and must return without drawing. The
// recorder is emptied after each frame, so every count belongs to a single render call.
TEST_F(Qor3MshTexture2DrawTest, OnlyBlocksThreeAndFourDrawForBothMembers) {
  for (ZQGL::RenderMethod* method : {&rm_Qor3_Msh_Texture2, &rm_Qor3_Msh_Texture2AnimUV}) {
    for (int16_t index : {0, 3, 4, 5}) {
      ZQGL::GeoPrim* quad = Quad(*method, index, 1, 100);
      Frame([&] { method->render(quad); });
      EXPECT_EQ(recorder.Take().size(), index == 3 || index == 4 ? 1u : 0u) << method->name << " " << index;
    }
  }
}

// The quads are 64 wide and start 100 apart, which leaves a gap of 36 between neighbours, so each
// mode can be told apart in the picture.
TEST_F(Qor3MshTexture2DrawTest, BlendModesAndBlocksDrawAsPictured) {
  ZQGL::GeoPrim* quads[] = {Quad(rm_Qor3_Msh_Texture2, 3, 0, 100), Quad(rm_Qor3_Msh_Texture2, 3, 2, 200),
                            Quad(rm_Qor3_Msh_Texture2, 3, 7, 300), Quad(rm_Qor3_Msh_Texture2AnimUV, 4, 1, 400)};
  for (int frame = 0; frame < 2; ++frame) {
    Frame([&] {
      // Each quad goes through the method it was built for, so both members draw within one frame.
      for (ZQGL::GeoPrim* quad : quads) quad->renderMethod->render(quad);
    });
  }
  // The recorded draws are dropped unread; the picture is what this test checks.
  recorder.Take();
  ExpectPicture("qor3_msh_texture2");
}

}  // namespace
