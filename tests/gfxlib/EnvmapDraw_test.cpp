// The environment-mapped mesh methods: their stage plans (stage counts, konsts in
// claim order, the second blend onto register 1), the mode word and the splay scale,
// and whole draws of both members in both environment modes.

#include <gtest/gtest.h>

#include <cstring>

#include "MethodDrawFrame.h"
#include "gfxlib/rendermethods/EnvmapSteps.h"
#include "gfxlib/rendermethods/Qor3_Msh_Falloff.h"

namespace {

using namespace ZQGLInternal;

// The layer count includes the environment layer, so 2 means one texture and 3 means two. Inputs
// not set here keep their defaults, which give the plans with the fewest stages.
EnvmapStageInputs Inputs(int layers, int block, float alpha) {
  EnvmapStageInputs in;
  in.layers = layers;
  in.block = block;
  in.fadeAlpha = alpha;
  return in;
}

// The stage counts are not simply additive: block 4 costs one more stage than block 3 in the plain
// plans, yet both blocks need 11 with everything turned on. Fog and sphere map together add two
// texture generators.
TEST(EnvmapStages, PlansHaveTheirStagesAndKonstsInClaimOrder) {
  // Turns on every optional part. Bits 0 to 2 give all three layers a fixed alpha; with only two
  // layers the third value, 32, must not claim a konst.
  auto most = [](int layers, int block) {
    EnvmapStageInputs in = Inputs(layers, block, 0.5f);
    in.modes[0] = 3;
    in.fixedAlphaBits = 7;
    in.fixedAlpha[0] = 128, in.fixedAlpha[1] = 64, in.fixedAlpha[2] = 32;
    in.fogStage = true;
    in.sphereMap = true;
    return in;
  };
  struct Case {
    const char* what;
    EnvmapStageInputs inputs;
    int stages, konsts, environmentStage, texGens;
    // Fixed alphas come first, in layer order, then the fade: 0.5 of 255 is 127.5, stored as 127.
    // A fade of 1 claims no konst, so the plain plans have none.
    int konst[4];
  } cases[] = {
      {"one texture, fewest", Inputs(2, 3, 1), 3, 0, 1, 2, {}},
      {"one texture, block 4", Inputs(2, 4, 1), 4, 0, 1, 2, {}},
      {"one texture, most", most(2, 3), 8, 3, 2, 4, {128, 64, 127}},
      {"two textures, fewest", Inputs(3, 3, 1), 5, 0, 3, 3, {}},
      {"two textures, block 4", Inputs(3, 4, 1), 6, 0, 3, 3, {}},
      {"two textures, most", most(3, 3), 11, 4, 5, 5, {128, 64, 32, 127}},
      {"two textures, most, block 4", most(3, 4), 11, 4, 5, 5, {128, 64, 32, 127}},
  };
  for (const Case& c : cases) {
    const EnvmapStagePlan plan = PlanEnvmapStages(c.inputs);
    EXPECT_EQ(plan.mesh.stageCount, c.stages) << c.what;
    EXPECT_EQ(plan.mesh.konstCount, c.konsts) << c.what;
    EXPECT_EQ(plan.environmentStage, c.environmentStage) << c.what;
    EXPECT_EQ(plan.mesh.texGenCount, c.texGens) << c.what;
    for (int k = 0; k < c.konsts; ++k) EXPECT_EQ(plan.mesh.konst[k].a, c.konst[k]) << c.what << " " << k;
    EXPECT_TRUE(plan.mesh.setAlphaTest) << c.what;
    // The environment layer's stage samples the top layer's map and coordinate.
    const ZQGL::TevStage& env = plan.mesh.stages[plan.environmentStage];
    EXPECT_EQ(env.mTextureMap, GX_TEXMAP0 + c.inputs.layers - 1) << c.what;
  }
}

// The plan has five stages. Stage 2 blends the two textures into register 1, stage 3 samples the
// environment map, and stage 4 blends that onto the saved result.
TEST(EnvmapStages, TwoTexturesBlendIntoRegisterOneAndTheEnvironmentOntoIt) {
  EnvmapStageInputs in = Inputs(3, 3, 1);
  in.modes[1] = 6;  // first blend keeps layer 0's colour, takes layer 1's alpha
  in.modes[2] = 5;  // environment: L (1 - Ab) + B Ab
  const EnvmapStagePlan plan = PlanEnvmapStages(in);
  const ZQGL::TevStage& first = plan.mesh.stages[2];
  EXPECT_EQ(first.mColourOut, GX_TEVREG1);
  EXPECT_EQ(first.mAlphaOut, GX_TEVREG1);
  // Mode 6 passes on the alpha of the layer sampled just before, which is layer 1.
  EXPECT_EQ(first.mAlphaD, GX_CA_APREV);
  const ZQGL::TevStage& second = plan.mesh.stages[4];
  // A TEV stage computes A (1 - C) + B C, so with B the colour and C the alpha of register 1 this
  // is the formula of mode 5, the first blend being the base.
  EXPECT_EQ(second.mColourB, GX_CC_C1);
  EXPECT_EQ(second.mColourC, GX_CC_A1);
  EXPECT_EQ(second.mAlphaD, GX_CA_A0);  // the output alpha stays layer 0's
  // GX takes the finished pixel from the previous register, so the last stage must write there and
  // not to register 1.
  EXPECT_EQ(second.mColourOut, GX_TEVPREV);
}

// The mode is tested as a raw word, not as a float: -0.0 compares equal to zero as a number, but
// its sign bit makes the word nonzero and so selects the other mode.
TEST(EnvmapStages, ModeWordAndSplayScale) {
  EXPECT_TRUE(SphereMapMode(0));
  EXPECT_FALSE(SphereMapMode(0x80000000u));  // -0.0
  EXPECT_FALSE(SphereMapMode(1));
  EXPECT_NEAR(SplayScale(256), 128.0f / 255.0f, 1e-6f);
  // The scale is half the size over 255, capped at 0.999. A size of 509 gives about 0.998 and
  // passes unchanged, while 510 would give exactly 1 and is the first value to meet the cap.
  EXPECT_FLOAT_EQ(SplayScale(509), 0.5f * 509 / 255);
  EXPECT_FLOAT_EQ(SplayScale(510), 0.999f);
  EXPECT_FLOAT_EQ(SplayScale(1024), 0.999f);
  EXPECT_FLOAT_EQ(SplayScale(4), 2.0f / 255);
}

// Builds the same quad for either member through a table of field indices, so the tests differ
// only in block, environment mode, blend mode and position.
class EnvmapDrawTest : public gfxtest::MethodDrawFrame {
 protected:
  // Field indices of the two members (the second has UV1 and Texture2 in addition).
  struct Fields {
    // The tables below are filled by position, so a member added or moved here needs the same
    // change in both. An index of -1 means that the method has no such field.
    int parameters, mv, view, model, irrad, colourScale, coordinates, colours, normals, uv, uv1, directNormals,
        state, texture, texture1, texture2, splay, offset, renderFlags, fixedAlpha, fogTexture, fogParams,
        computationIndex, matAnim0, matAnim1, envMapType;
  };
  // Three entries are -1: the second coordinate set, the third texture and the second texture
  // matrix. That accounts for the difference between 23 and 26 fields.
  static constexpr Fields kOne = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1, 10, 11, 12, 13, -1, 14, 15, 16, 17, 18, 19, 20, 21,
                                  -1, 22};
  static constexpr Fields kTwo = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                  13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};

  // Lets Quad list the fields of both members without branching; a field that the method lacks is
  // skipped.
  void SetIf(ZQGL::GeoPrim* p, int field, const void* data, uint32_t count) {
    if (field >= 0) Set(p, field, data, count);
  }

  // A 64 x 64 quad at (x, 100, z), normals leaning out towards its corners, the
  // camera at (300, 130, -100) for the world-direction mode.
  ZQGL::GeoPrim* Quad(ZQGL::RenderMethod& method, int16_t index, bool sphere, float mode, float x) {
    const Fields& f = method.FieldCount() == 26 ? kTwo : kOne;
    ZQGL::GeoPrim* p = NewPrimitive(method);
    Set(p, f.parameters, Words({4, 4, 0, 0}), 1);
    Set(p, f.mv, Matrix(), 1);
    // The translation is the negated camera position, (-300, -130, 100).
    Set(p, f.view, Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -300, -130, 100, 1}), 1);
    Set(p, f.model, Matrix(), 1);
    uint8_t* irradiance = Alloc(160);
    const float rgb[3] = {1.0f, 0.75f, 0.5f};
    for (int c = 0; c < 3; ++c) kestrel::StoreBEFloat(irradiance + 4 * c, rgb[c]);
    Set(p, f.irrad, irradiance, 1);
    Set(p, f.colourScale, Floats({1, 1, 1, 1}), 1);
    uint8_t* positions = Alloc(24);
    uint8_t* uv = Alloc(16);
    uint8_t* colours = Alloc(16);
    uint8_t* normals = Alloc(12);
    const uint16_t corners[4][2] = {{0, 0}, {64, 0}, {64, 64}, {0, 64}};
    for (int v = 0; v < 4; ++v) {
      // Positions are fixed point with 8 fraction bits: 64 becomes 0x4000. Vertices are 6 bytes
      // apart, three 16-bit values, of which x and y are written.
      kestrel::StoreBE16(positions + 6 * v, static_cast<uint16_t>(corners[v][0] * 256));
      kestrel::StoreBE16(positions + 6 * v + 2, static_cast<uint16_t>(corners[v][1] * 256));
      kestrel::StoreBE16(uv + 4 * v, static_cast<uint16_t>(corners[v][0] * 16));
      kestrel::StoreBE16(uv + 4 * v + 2, static_cast<uint16_t>(corners[v][1] * 16));
      std::memset(colours + 4 * v, 0xC0, 4);
      colours[4 * v + 3] = 0xFF;
      // Signed bytes: -32 is stored as 0xE0. With 45 for z the length is about 63.8, close to 64,
      // which is 1.0 in GX's 8-bit normal format with its 6 fraction bits.
      normals[3 * v] = static_cast<uint8_t>(corners[v][0] != 0 ? 32 : -32);
      normals[3 * v + 1] = static_cast<uint8_t>(corners[v][1] != 0 ? 32 : -32);
      normals[3 * v + 2] = 45;
    }
    Set(p, f.coordinates, positions, 4);
    Set(p, f.colours, colours, 4);
    Set(p, f.normals, normals, 4);
    Set(p, f.uv, uv, 4);
    // Both textures share one coordinate array; the second texture matrix set further down is what
    // makes them look different.
    SetIf(p, f.uv1, uv, 4);
    Set(p, f.directNormals, Alloc(12), 4);
    Set(p, f.state, NewState(ZQGL::PT_QUADLIST), 1);
    Set(p, f.texture, NewTexture(), 1);
    Set(p, f.texture1, NewTexture(), 1);
    SetIf(p, f.texture2, NewTexture(), 1);
    Set(p, f.splay, NewTexture(), 1);
    Set(p, f.offset, Floats({x, 100, sphere ? -0.5f : 0.0f, 0}), 1);
    Set(p, f.renderFlags, Floats({0, 1, mode, mode}), 1);
    Set(p, f.fixedAlpha, Words({0, 0, 0, 0}), 1);
    Set(p, f.fogTexture, NewTexture(), 1);
    Set(p, f.fogParams, Floats({0, 0, 0, 0}), 1);
    Set(p, f.computationIndex, ComputationIndex(index), 1);
    Set(p, f.matAnim0, Matrix(), 1);
    // (u, v) -> (v, u): the second texture mirrored along the diagonal.
    SetIf(p, f.matAnim1, Floats({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), 1);
    // Stored as an integer word, because the mode is chosen by whether all its bits are zero.
    Set(p, f.envMapType, Words({sphere ? 0u : 1u, 0, 0, 0}), 1);
    return p;
  }
};

TEST_F(EnvmapDrawTest, RegisteredByNameAndOnlyBlocksThreeAndFourDraw) {
  EXPECT_EQ(ZQGLInternal::FindRenderMethod("Qor3_Msh_Texture1Envmap"), &rm_Qor3_Msh_Texture1Envmap);
  EXPECT_EQ(ZQGLInternal::FindRenderMethod("Qor3_Msh_Texture2Envmap"), &rm_Qor3_Msh_Texture2Envmap);
  EXPECT_EQ(rm_Qor3_Msh_Texture1Envmap.FieldCount(), 23);
  EXPECT_EQ(rm_Qor3_Msh_Texture2Envmap.FieldCount(), 26);
  for (ZQGL::RenderMethod* method : {&rm_Qor3_Msh_Texture1Envmap, &rm_Qor3_Msh_Texture2Envmap}) {
    // The index picks the block; 0 and 5 lie just outside the supported or tried range and must
    // leave the recorder empty. Taking the draws after each frame keeps one case from being
    // counted in the next.
    for (int16_t index : {0, 3, 4, 5}) {
      ZQGL::GeoPrim* quad = Quad(*method, index, true, 1, 100);
      Frame([&] { method->render(quad); });
      EXPECT_EQ(recorder.Take().size(), index == 3 || index == 4 ? 1u : 0u) << method->name << " " << index;
    }
  }
}

TEST_F(EnvmapDrawTest, OnlyTheSphereMapModeDrawsWithTheSplayAndLeavesItOff) {
  // The sphere map runs last on purpose: its indirect stage is the state that the draw after the
  // loop must not inherit.
  for (bool sphere : {false, true}) {
    ZQGL::GeoPrim* quad = Quad(rm_Qor3_Msh_Texture2Envmap, 3, sphere, 1, 100);
    Frame([&] { quad->renderMethod->render(quad); });
    const auto states = recorder.Take();
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0]->bp[kestrel::gx::kBPNumIndStages] & 7, sphere ? 1u : 0u) << sphere;
  }
  // The next draw of another method finds no indirect stage left on.
  ZQGL::GeoPrim* quad = Quad(rm_Qor3_Msh_Texture1Envmap, 3, false, 1, 100);
  Frame([&] { quad->renderMethod->render(quad); });
  const auto states = recorder.Take();
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0]->bp[kestrel::gx::kBPNumIndStages] & 7, 0u);
}

// The falloff member with an environment layer: the environment's generators come
// before the fog's, the splay only in the sphere-map mode, and only blocks 3 and 4 draw.
TEST_F(EnvmapDrawTest, FalloffMemberPlacesTheEnvironmentBeforeTheFog) {
  EXPECT_EQ(ZQGLInternal::FindRenderMethod("Qor3_Msh_Falloff_Texture1Envmap"), &rm_Qor3_Msh_Falloff_Texture1Envmap);
  EXPECT_EQ(rm_Qor3_Msh_Falloff_Texture1Envmap.FieldCount(), 26);
  // Fills the falloff member's own field layout by index; fields 4, 18 and 25 are left unset. The
  // vertex arrays stay as allocated, since these cases check draw counts and registers, not the
  // picture.
  auto quad = [&](int16_t index, uint32_t envMapType, float fog) {
    ZQGL::GeoPrim* p = NewPrimitive(rm_Qor3_Msh_Falloff_Texture1Envmap);
    Set(p, 0, Words({4, 4, 0, 0}), 1);
    Set(p, 1, Matrix(), 1);
    Set(p, 2, Matrix(), 1);
    Set(p, 3, Matrix(), 1);
    Set(p, 5, Floats({1, 1, 1, 1}), 1);
    Set(p, 6, Alloc(24), 4);
    Set(p, 7, Alloc(16), 4);
    Set(p, 8, Alloc(12), 4);
    Set(p, 9, Alloc(16), 4);
    Set(p, 10, NewState(ZQGL::PT_QUADLIST), 1);
    Set(p, 11, NewTexture(), 1);
    Set(p, 12, NewTexture(), 1);
    Set(p, 13, NewTexture(), 1);
    Set(p, 14, Floats({100, 100, -0.5f, 0}), 1);
    Set(p, 15, Floats({fog, 1, 2, 0}), 1);
    Set(p, 16, Words({0, 0, 0, 0}), 1);
    Set(p, 17, Words({envMapType, 0, 0, 0}), 1);
    Set(p, 19, Floats({1, 1, 1, 1}), 1);
    Set(p, 20, Floats({0, 0, 0, 0}), 1);
    Set(p, 21, NewTexture(), 1);
    Set(p, 22, Floats({0.01f, 0, 0.5f, 1}), 1);
    Set(p, 23, ComputationIndex(index), 1);
    Set(p, 24, Matrix(), 1);
    return p;
  };
  const struct {
    const char* what;
    // Raw bits of the mode: 0x3F800000 is 1.0 and 0x80000000 is -0.0. Both are nonzero words, so
    // both select the world direction.
    uint32_t envMapType;
    float fog;
    uint32_t texGens, indirectStages;
  } cases[] = {
      {"world direction", 0x3F800000u, 0, 2, 0},
      {"world direction (-0.0), fog", 0x80000000u, 1, 3, 0},
      {"sphere map", 0, 0, 3, 1},
      {"sphere map, fog", 0, 1, 4, 1},
  };
  for (const auto& c : cases) {
    ZQGL::GeoPrim* p = quad(4, c.envMapType, c.fog);
    Frame([&] { p->renderMethod->render(p); });
    const auto drawn = recorder.Take();
    ASSERT_EQ(drawn.size(), 1u) << c.what;
    // The base is two generators; fog adds one, and the sphere map adds one along with its
    // indirect stage, so both together give 4.
    EXPECT_EQ(drawn[0]->xf[kestrel::gx::kXFNumTexGens], c.texGens) << c.what;
    EXPECT_EQ(drawn[0]->bp[kestrel::gx::kBPNumIndStages] & 7, c.indirectStages) << c.what;
  }
  // Block 4 has already drawn in every case above, so only the remaining indices are tried.
  for (int16_t index : {0, 3, 5}) {
    ZQGL::GeoPrim* p = quad(index, 0, 0);
    Frame([&] { p->renderMethod->render(p); });
    EXPECT_EQ(recorder.Take().size(), index == 3 ? 1u : 0u) << index;
  }
}

TEST_F(EnvmapDrawTest, BothMembersAndModesDrawAsPictured) {
  // The quads are 64 wide and 100 apart, so none covers another and each combination of member,
  // block and blend mode can be judged separately in one picture.
  ZQGL::GeoPrim* quads[] = {
      Quad(rm_Qor3_Msh_Texture1Envmap, 3, false, 1, 50),  Quad(rm_Qor3_Msh_Texture1Envmap, 4, true, 2, 150),
      Quad(rm_Qor3_Msh_Texture2Envmap, 3, true, 7, 250),  Quad(rm_Qor3_Msh_Texture2Envmap, 4, false, 5, 350),
      Quad(rm_Qor3_Msh_Texture1Envmap, 3, true, 0, 450),
  };
  // The same primitives are rendered in both frames, so a draw must not use up or alter its
  // inputs.
  for (int frame = 0; frame < 2; ++frame) {
    Frame([&] {
      for (ZQGL::GeoPrim* quad : quads) quad->renderMethod->render(quad);
    });
  }
  // Drops the recorded draws, as this test judges the picture alone.
  recorder.Take();
  ExpectPicture("envmap");
}

}  // namespace
