// The compartment render methods: their registration and field lists, the stage
// plans of blocks 3 and 4 (layers, konst order, fade, fog, halving, the state's alpha
// test), the projector pass, the compartment lights, the vertex count cut to the
// arrays, and the detail billboards. Their pictures are gfxview's cpt_* crates,
// written with the model writer (tests/gfxview).

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "MethodDrawFrame.h"
#include "gfxlib/rendermethods/CompartmentBlocks.h"
#include "gfxlib/rendermethods/CompartmentMembers.h"
#include "gfxlib/rendermethods/DetailBillboards.h"

namespace {

using gfxtest::Field;
using gfxtest::KonstAlpha;
using gfxtest::StageBp;
using gfxtest::StageCount;
using ZQGLInternal::CompartmentKind;
using ZQGLInternal::CompartmentStageInputs;
using ZQGLInternal::PlanCompartmentStages;
namespace gx = kestrel::gx;

// Each method is found by its registered name, then its field list is checked by length and by the
// places of a few fields, because primitives are filled by field index. GeomName_ComputationIndex
// has to come last: Qor3_Cpt_Color has 20 fields, so it is found at 19.
TEST(CompartmentMethods, RegisterByNameWithTheirFieldLists) {
  const struct {
    const char* name;
    int fields;
  } cases[] = {
      {"Qor3_Cpt_Color", 20},
      {"Qor3_Cpt_DetailBillboard", 26},
      {"Qor3_Cpt_Texture1", 23},
      {"Qor3_Cpt_Texture1OneBitAlpha", 23},
      {"Qor3_Cpt_Texture1AnimUV", 23},
      {"Qor3_Cpt_Texture1Lightmap", 26},
      {"Qor3_Cpt_Texture1LightmapAnimUV", 26},
      {"Qor3_Cpt_Texture1Envmap", 27},
      {"Qor3_Cpt_Texture2", 26},
      {"Qor3_Cpt_Texture2AnimUV", 26},
      {"Qor3_Cpt_Texture2Lightmap", 29},
      {"Qor3_Cpt_Texture2Envmap", 29},
      {"Qor3_Cpt_Falloff_Texture1", 26},
      {"Qor3_Cpt_Falloff_Texture2", 29},
      {"Qor3_Cpt_Falloff_Texture1Envmap", 29},
  };
  for (const auto& c : cases) {
    const ZQGL::RenderMethod* method = ZQGLInternal::FindRenderMethod(c.name);
    // The assertion ends the test on an unknown name, since the checks below read through the
    // pointer.
    ASSERT_NE(method, nullptr) << c.name;
    EXPECT_EQ(method->FieldCount(), c.fields) << c.name;
    EXPECT_EQ(method->FindField("GeomName_ComputationIndex"), c.fields - 1) << c.name;
    EXPECT_EQ(method->FindField("Lights"), 3) << c.name;
    EXPECT_EQ(method->fieldSizes[method->FindField("State")], 60) << c.name;
  }
}

// ---- Stage plans ----------------------------------------------------------------------

CompartmentStageInputs Inputs(CompartmentKind kind, std::initializer_list<int32_t> modes) {
  // The modes go in from index 0 in the order given, and every other input keeps its default, so a
  // test sets only the options it is about. The list is not measured against the array, so it must
  // not be longer than `modes`.
  CompartmentStageInputs in;
  in.kind = kind;
  int n = 0;
  for (int32_t m : modes) in.modes[n++] = m;
  return in;
}

// Each row pairs one set of inputs with the totals its plan must reach. Options are added to a
// member one or two at a time, so a wrong total points at the option that claimed too many or too
// few stages, generators or konsts.
TEST(CompartmentStagePlans, StageCountsGeneratorsAndKonstsByMemberAndOption) {
  struct Case {
    const char* what;
    CompartmentStageInputs in;
    int stages, texGens, konsts;
  };
  std::vector<Case> cases;
  cases.push_back({"texture1 alone", Inputs(CompartmentKind::kTexture1, {1}), 1, 1, 0});
  {
    // Texture1 alone takes one stage. The fixed alpha, the fade, the fog and the halving that mode
    // 3 brings add one each, which makes 5. Only the layer, the fade and the fog need a texture
    // coordinate, hence 3 generators, and only the fixed alpha needs a konst.
    CompartmentStageInputs in = Inputs(CompartmentKind::kTexture1, {3});
    in.fixedAlphaBits = 1;
    in.fading = in.fogStage = true;
    cases.push_back({"texture1 with fixed alpha, fade, fog and halving", in, 5, 3, 1});
  }
  cases.push_back({"light map never halves", Inputs(CompartmentKind::kTexture1Lightmap, {3, 1}), 2, 2, 0});
  cases.push_back({"light map anim never halves", Inputs(CompartmentKind::kTexture1LightmapAnimUV, {3, 1}), 2, 2, 0});
  cases.push_back({"texture2 halves", Inputs(CompartmentKind::kTexture2, {3, 1}), 4, 2, 0});
  {
    // Without fixed alphas three layers take 5 stages: three for the layers and two that combine
    // them. The bits 7 select all three layers, and each adds a stage and a konst but no
    // generator: 8, 3 and 3.
    CompartmentStageInputs in = Inputs(CompartmentKind::kTexture2Lightmap, {1, 1, 1});
    in.fixedAlphaBits = 7;
    cases.push_back({"three layers with three fixed alphas", in, 8, 3, 3});
  }
  {
    // The four generators are those of the texture, the environment map, the sphere map's screen
    // coordinate and the fade. The same member mapped by direction would not need the screen
    // coordinate.
    CompartmentStageInputs in = Inputs(CompartmentKind::kTexture1Envmap, {1, 7});
    in.sphereMap = true;
    in.fading = true;
    cases.push_back({"sphere map takes a screen coordinate before the fade's", in, 4, 4, 0});
  }
  cases.push_back({"environment by direction", Inputs(CompartmentKind::kTexture2Envmap, {1, 1, 1}), 5, 3, 0});
  // The threshold costs a stage and a konst only while the mode is not 0; the row after this one
  // has the same member in mode 0, back at one stage and no konst.
  cases.push_back(
      {"one-bit alpha thresholds in two stages", Inputs(CompartmentKind::kTexture1OneBitAlpha, {1}), 2, 1, 1});
  cases.push_back({"one-bit alpha mode 0 in one", Inputs(CompartmentKind::kTexture1OneBitAlpha, {0}), 1, 1, 0});
  cases.push_back({"colour alone", Inputs(CompartmentKind::kColor, {1}), 1, 0, 0});
  for (const Case& c : cases) {
    const auto plan = PlanCompartmentStages(c.in);
    EXPECT_EQ(plan.mesh.stageCount, c.stages) << c.what;
    EXPECT_EQ(plan.mesh.texGenCount, c.texGens) << c.what;
    EXPECT_EQ(plan.mesh.konstCount, c.konsts) << c.what;
  }
}

TEST(CompartmentStagePlans, KonstColoursAreClaimedInLayerOrderThenByTheFadeAlphaTest) {
  CompartmentStageInputs in = Inputs(CompartmentKind::kTexture2Lightmap, {1, 1, 1});
  in.fixedAlphaBits = 7;
  // Three different alphas, so that a konst claimed in the wrong order shows up as a wrong value.
  in.fixedAlpha[0] = 200, in.fixedAlpha[1] = 170, in.fixedAlpha[2] = 140;
  auto plan = PlanCompartmentStages(in);
  ASSERT_EQ(plan.mesh.konstCount, 3);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(plan.mesh.konst[k].a, in.fixedAlpha[k]) << k;
  // Each fixed-alpha stage selects its own konst.
  EXPECT_EQ(plan.mesh.stages[1].mKAlphaSel, uint32_t{GX_TEV_KASEL_K0_A});
  EXPECT_EQ(plan.mesh.stages[3].mKAlphaSel, uint32_t{GX_TEV_KASEL_K1_A});
  EXPECT_EQ(plan.mesh.stages[6].mKAlphaSel, uint32_t{GX_TEV_KASEL_K2_A});

  // One-bit alpha: the threshold 240 takes K0, the fixed alpha K1.
  in = Inputs(CompartmentKind::kTexture1OneBitAlpha, {1});
  in.fixedAlphaBits = 1;
  in.fixedAlpha[0] = 99;
  plan = PlanCompartmentStages(in);
  // The compare sits in stage 0, before the fixed alpha's stage, so it claims its konst first and
  // pushes the fixed alpha from K0 to K1. Code that assumed layer 0's alpha was in K0 would read
  // 240 here instead of 99.
  ASSERT_EQ(plan.mesh.konstCount, 2);
  EXPECT_EQ(plan.mesh.konst[0].a, 240);
  EXPECT_EQ(plan.mesh.konst[1].a, 99);
  EXPECT_EQ(plan.mesh.stages[0].mAlphaOp, GX_TEV_COMP_A8_GT);
}

// Texture2 with a fixed alpha on layer 0 only: layer 0 writes PREV, its fixed alpha
// register 0, so the combine finds the base in C0 and A0.
TEST(CompartmentStagePlans, AFixedAlphaOnLayerZeroMovesTheBaseIntoRegisterZero) {
  CompartmentStageInputs in = Inputs(CompartmentKind::kTexture2, {1, 1});
  in.fixedAlphaBits = 1;
  const auto plan = PlanCompartmentStages(in);
  // The four stages are layer 0, its fixed alpha, layer 1 and the combine. The combine reads the
  // base from register 0 in either case, so whichever stage finishes layer 0 has to write there.
  ASSERT_EQ(plan.mesh.stageCount, 4);
  EXPECT_EQ(plan.mesh.stages[0].mColourOut, GX_TEVPREV);
  EXPECT_EQ(plan.mesh.stages[1].mColourOut, GX_TEVREG0);
  EXPECT_EQ(plan.mesh.stages[1].mAlphaOut, GX_TEVREG0);
  // With the fixed alpha gone, layer 0's own stage is the last to touch the base and must write
  // register 0 itself.
  in.fixedAlphaBits = 0;
  EXPECT_EQ(PlanCompartmentStages(in).mesh.stages[0].mColourOut, GX_TEVREG0);
}

// While fading, a member whose state still tests alpha above a value gets a stage
// that zeroes the alpha at or below it before the fade; its state test becomes
// alpha above 0. A texture layer has already set that value to 0: no such stage.
TEST(CompartmentStagePlans, TheFadeKeepsTheStatesAlphaTestAsAStage) {
  // Color and one-bit alpha in mode 0 come to 3 stages: their own, the alpha test and the fade.
  // Texture1 in mode 1 comes to 2, because its layer has already replaced the state's value and
  // there is nothing left to test.
  const struct {
    CompartmentKind kind;
    int32_t mode0;
    int stages;
  } cases[] = {{CompartmentKind::kColor, 1, 3},
               {CompartmentKind::kTexture1OneBitAlpha, 0, 3},
               {CompartmentKind::kTexture1, 1, 2}};
  for (const auto& c : cases) {
    CompartmentStageInputs in = Inputs(c.kind, {c.mode0});
    in.fading = true;
    in.alphaTestEnable = true;
    in.alphaCompareValue = 128;
    const auto plan = PlanCompartmentStages(in);
    ASSERT_EQ(plan.mesh.stageCount, c.stages) << static_cast<int>(c.kind);
    // The plan takes over the state's test in all three rows. The fade lowers alpha, so a pixel
    // that passed at 129 could drop below 128 when faded to half; comparing against 0 keeps it and
    // still rejects what the earlier stage zeroed.
    EXPECT_TRUE(plan.setAlphaTest);
    EXPECT_EQ(plan.alphaCompareValue, 0);
    EXPECT_EQ(plan.alphaTestMethod, ZQGL::ATM_GREATER);
    if (c.stages == 3) {
      EXPECT_EQ(plan.mesh.stages[1].mAlphaOp, GX_TEV_COMP_A8_GT);
      // The test's threshold is the last konst claimed, after any the layers took.
      EXPECT_EQ(plan.mesh.konst[plan.mesh.konstCount - 1].a, 128);
    }
  }
  // Not fading: the state's test stays, and Color's stage leaves it alone.
  CompartmentStageInputs in = Inputs(CompartmentKind::kColor, {1});
  in.alphaTestEnable = true;
  in.alphaCompareValue = 128;
  EXPECT_FALSE(PlanCompartmentStages(in).setAlphaTest);
}

TEST(CompartmentStagePlans, FadeReplacesAlphaInModeZeroAndSwitchesToBlending) {
  CompartmentStageInputs in = Inputs(CompartmentKind::kTexture1, {0});
  in.fading = true;
  auto plan = PlanCompartmentStages(in);
  EXPECT_TRUE(plan.alphaBlendFade);
  // The layer holds coordinate 0, so the fade's ramp gets the next one, 1.
  ASSERT_EQ(plan.fadeCoordinate, 1);
  const ZQGL::TevStage& fade = plan.mesh.stages[plan.mesh.stageCount - 1];
  EXPECT_EQ(fade.mTextureMap, uint32_t{GX_TEXMAP7});
  // The ramp's alpha arrives through the D input, which the TEV adds unscaled, so it stands in for
  // the surface's alpha in mode 0. In mode 1 below it is the C input, the blend factor, so it
  // scales the alpha that is already there.
  EXPECT_EQ(fade.mAlphaD, GX_CA_TEXA);
  in.modes[0] = 1;
  plan = PlanCompartmentStages(in);
  EXPECT_FALSE(plan.alphaBlendFade);
  EXPECT_EQ(plan.mesh.stages[plan.mesh.stageCount - 1].mAlphaC, GX_CA_TEXA);
  // Fog darkens in modes 2 and 3, else blends to the ramp's colour.
  in.fading = false;
  in.fogStage = true;
  // The fog stage is the last one in both plans. In mode 1 its B input is the ramp's colour, so
  // the surface moves towards that colour; in mode 2 it is zero, so the surface moves towards
  // black.
  for (int32_t mode : {1, 2}) {
    in.modes[0] = mode;
    plan = PlanCompartmentStages(in);
    EXPECT_EQ(plan.mesh.stages[plan.mesh.stageCount - 1].mColourB, mode == 2 ? GX_CC_ZERO : GX_CC_TEXC) << mode;
  }
}

TEST(CompartmentStagePlans, TheDetailBillboardSurfaceFailsItsAlphaTest) {
  // ATM_NEVER rejects every pixel whatever the compare value is, so the surface itself leaves
  // nothing on screen.
  const auto plan = PlanCompartmentStages(Inputs(CompartmentKind::kDetailBillboard, {1}));
  EXPECT_EQ(plan.alphaCompareValue, 254);
  EXPECT_EQ(plan.alphaTestMethod, ZQGL::ATM_NEVER);
}

TEST(CompartmentStagePlans, DoubledColoursByMemberAndBlock) {
  using ZQGLInternal::CompartmentDoublesColour;
  // The three flags stand for blocks 3, 4 and 5 in that order, and the loop turns position b into
  // block 3 + b. Texture2AnimUV doubles in block 5 alone, Texture2Envmap from block 4 on, and the
  // other two in all three.
  const struct {
    CompartmentKind kind;
    bool blocks[3];  // 3, 4, 5
  } cases[] = {{CompartmentKind::kTexture2AnimUV, {false, false, true}},
               {CompartmentKind::kTexture2Envmap, {false, true, true}},
               {CompartmentKind::kTexture1, {true, true, true}},
               {CompartmentKind::kColor, {true, true, true}}};
  for (const auto& c : cases) {
    for (int b = 0; b < 3; ++b)
      EXPECT_EQ(CompartmentDoublesColour(c.kind, 3 + b), c.blocks[b]) << static_cast<int>(c.kind) << " " << 3 + b;
  }
}

// ---- Draws through the render entries ---------------------------------------------------

class CompartmentDrawTest : public gfxtest::MethodDrawFrame {
 protected:
  // The defaults describe a plain draw in block 3: no fixed alpha, fade, fog or light, and a
  // projector at full strength. A test changes only the members it is about. Word 0 of
  // `fixedAlpha` holds the layer bits and the next three the alphas, so 3 turns on layers 0 and 1.
  // The value 0xFFFFFFFF in `activeLights` ends the list.
  struct Options {
    int16_t index = 3;
    std::array<float, 4> flags = {0, 1, 1, 1};
    float fade = 1.0f;
    float projector = 255.0f;
    std::array<uint32_t, 4> fixedAlpha = {0, 200, 170, 140};
    float fog = 0.0f;  // FogParams w
    uint32_t envMapType = 1;
    std::array<float, 4> start = {1, 1, 1, 1}, end = {1, 1, 1, 0};  // falloff colours
    std::array<uint32_t, 4> activeLights = {0xFFFFFFFFu, 0, 0, 0};
    // `vertices` is the count written to Parameters, while `arrayCount` is the number of elements
    // the vertex arrays really have. They are separate so that a test can ask for more than the
    // arrays hold.
    uint32_t vertices = 4;
    uint32_t arrayCount = 4;
    const uint8_t* program = nullptr;
  };

  // A primitive of `method` with every field its list names, filled by name.
  ZQGL::GeoPrim* Primitive(ZQGL::RenderMethod& method, const Options& o) {
    ZQGL::GeoPrim* p = NewPrimitive(method);
    p->program = o.program;
    // Fields are matched by name first and by element size for textures and matrices, so one loop
    // serves methods with different lists. The order of the branches matters: a name tested
    // earlier wins over a size tested later.
    for (int i = 0; i < method.FieldCount(); ++i) {
      const std::string name = method.fieldNames[i];
      const int32_t size = method.fieldSizes[i];
      if (name == "Parameters") {
        Set(p, i, Words({o.vertices, o.vertices, 0, 0}), 1);
      } else if (name == "Coordinates" || name == "Colours" || name == "Normals" || name.rfind("UV", 0) == 0) {
        // The element count is passed along with the data; it is this count that limits how many
        // vertices a draw may take.
        Set(p, i, Alloc(static_cast<uint32_t>(size) * o.arrayCount), o.arrayCount);
      } else if (name == "Lights") {
        uint8_t* lights = Alloc(ZQGLInternal::kCompartmentLightRecords * ZQGLInternal::kCompartmentLightRecordBytes);
        // Every record gets the same eight big-endian floats, 32 bytes in all, so which light a
        // draw picks changes the light mask and not the values loaded.
        for (int l = 0; l < ZQGLInternal::kCompartmentLightRecords; ++l) {
          const float record[8] = {200, 100, 50, 10, 1, 2, 3, 0};
          for (int k = 0; k < 8; ++k) kestrel::StoreBEFloat(lights + 32 * l + 4 * k, record[k]);
        }
        Set(p, i, lights, 1);
      } else if (name == "State") {
        Set(p, i, NewState(ZQGL::PT_QUADLIST), 1);
      } else if (size == 88) {
        // The layers' texture fields have different names, so they are recognised by their element
        // size of 88 bytes, and the matrices below by 64, sixteen floats.
        Set(p, i, NewTexture(), 1);
      } else if (size == 64) {
        Set(p, i, Matrix(), 1);
      } else if (name == "RenderFlags") {
        Set(p, i, Floats({o.flags[0], o.flags[1], o.flags[2], o.flags[3]}), 1);
      } else if (name == "FixedAlphaBlend") {
        const auto& a = o.fixedAlpha;
        Set(p, i, Words({a[0], a[1], a[2], a[3]}), 1);
      } else if (name == "FogParams") {
        Set(p, i, Floats({0.1f, 0, 0.5f, o.fog}), 1);
      } else if (name == "EnvMapType") {
        Set(p, i, Words({o.envMapType, 0, 0, 0}), 1);
      } else if (name == "StartFalloffColor") {
        Set(p, i, Floats({o.start[0], o.start[1], o.start[2], o.start[3]}), 1);
      } else if (name == "EndFalloffColor") {
        Set(p, i, Floats({o.end[0], o.end[1], o.end[2], o.end[3]}), 1);
      } else if (name == "FadeParams") {
        Set(p, i, Floats({0.1f, 0, 0.5f, o.fade}), 1);
      } else if (name == "ProjInfo") {
        Set(p, i, Floats({0, 0, 0, o.projector}), 1);
      } else if (name == "GeomName_ActiveLights") {
        const auto& a = o.activeLights;
        Set(p, i, Words({a[0], a[1], a[2], a[3]}), 1);
      } else if (name == "GeomName_ComputationIndex") {
        Set(p, i, ComputationIndex(o.index), 1);
      } else if (name == "DetailBillboardParams") {
        Set(p, i, Floats({0, 0, 2, 0}), 1);
      } else {
        // A field with no branch of its own still gets 16 bytes, so no field of the primitive is
        // left without data.
        Set(p, i, Alloc(16), 1);
      }
    }
    return p;
  }

  // A program naming `list` as the primitive's display list, all four attributes
  // 8-bit (or none of them).
  uint8_t* Program(const uint8_t* list, uint32_t size, bool index8 = true) {
    // The program is built as a byte list because its length varies: each of the four attribute
    // flags adds a pair of bytes, so it is 20 bytes long with them and 12 without.
    std::vector<uint8_t> bytes = {4, 0};
    if (index8) {
      for (uint8_t flag : {10, 11, 14, 16}) bytes.insert(bytes.end(), {8, flag});
    }
    bytes.push_back(7);
    const uint32_t address = kestrel::ToConsole(list);
    // The address and then the size are written with the highest byte first, as the big-endian
    // console reads them: a size of 64 becomes 0, 0, 0, 64.
    for (int s = 24; s >= 0; s -= 8) bytes.push_back(static_cast<uint8_t>(address >> s));
    for (int s = 24; s >= 0; s -= 8) bytes.push_back(static_cast<uint8_t>(size >> s));
    bytes.push_back(0);
    uint8_t* program = Alloc(static_cast<uint32_t>(bytes.size()));
    std::memcpy(program, bytes.data(), bytes.size());
    return program;
  }
};

TEST_F(CompartmentDrawTest, BlocksThreeFourAndFiveDrawOtherIndicesNothing) {
  for (ZQGL::RenderMethod* method : {&rm_Qor3_Cpt_Color, &rm_Qor3_Cpt_Texture2Envmap, &rm_Qor3_Cpt_Falloff_Texture2}) {
    // The range runs past both ends of the drawn blocks: 2, 6 and 7 must leave the recorder empty,
    // while 3, 4 and 5 give one draw each.
    for (int16_t index : {2, 3, 4, 5, 6, 7}) {
      Options o;
      o.index = index;
      ZQGL::GeoPrim* primitive = Primitive(*method, o);
      Frame([&] { method->render(primitive); });
      EXPECT_EQ(recorder.Take().size(), index >= 3 && index <= 5 ? 1u : 0u) << method->name << " " << index;
    }
  }
}

TEST_F(CompartmentDrawTest, ProjectorIntensityBelow255ScalesTheTextureAlpha) {
  // At 255 the texture's alpha is multiplied by a constant one and no konst is read. From 254 down
  // the intensity goes into K0, and a negative one is held at 0: -5 gives 0 rather than wrapping
  // to a large byte.
  const struct {
    float intensity;
    uint32_t selection;
    int konst;  // -1: not read
  } cases[] = {{255, GX_TEV_KASEL_1, -1}, {254, GX_TEV_KASEL_K0_A, 254}, {-5, GX_TEV_KASEL_K0_A, 0}};
  for (const auto& c : cases) {
    Options o;
    o.index = 5;
    o.projector = c.intensity;
    ZQGL::GeoPrim* primitive = Primitive(rm_Qor3_Cpt_Texture1, o);
    Frame([&] { RenderQor3_Cpt_Texture1(primitive); });
    const auto drawn = recorder.Take();
    ASSERT_EQ(drawn.size(), 1u) << c.intensity;
    EXPECT_EQ(StageCount(*drawn[0]), 1u);
    EXPECT_EQ(gx::tev_konst_sel::kAlpha.Get(StageBp(*drawn[0], 0, gx::kTevKonstSel)), c.selection) << c.intensity;
    if (c.konst >= 0) {
      EXPECT_EQ(KonstAlpha(*drawn[0], 0), static_cast<uint32_t>(c.konst)) << c.intensity;
    }
    // Blended over what is drawn: source alpha, one minus source alpha.
    const uint32_t blend = drawn[0]->bp[gx::kBPBlendMode];
    EXPECT_EQ(Field(blend, 2, 3), uint32_t{GX_BL_SRCALPHA});
    EXPECT_EQ(Field(blend, 5, 3), uint32_t{GX_BL_INVSRCALPHA});
  }
}

TEST_F(CompartmentDrawTest, BlockFourLightsTheFirstFourActiveLightsInsideTheCache) {
  // A bit of the mask stands for a place in the list and not for a light's number, so lights 3 and
  // 27 give 0x3. An index past the records turns off its own place only: 28 is skipped and light
  // 5, second in the list, still gives 0x2.
  const struct {
    const char* what;
    std::array<uint32_t, 4> active;
    uint32_t mask;
  } cases[] = {
      {"none", {0xFFFFFFFFu, 0, 0, 0}, 0},
      {"two", {3, 27, 0xFFFFFFFFu, 0}, 0x3},
      {"four of five", {0, 1, 2, 3}, 0xF},
      {"past the cache", {28, 5, 0xFFFFFFFFu, 0}, 0x2},
  };
  for (const auto& c : cases) {
    Options o;
    o.index = 4;
    o.activeLights = c.active;
    ZQGL::GeoPrim* primitive = Primitive(rm_Qor3_Cpt_Texture1, o);
    Frame([&] { RenderQor3_Cpt_Texture1(primitive); });
    const auto drawn = recorder.Take();
    ASSERT_EQ(drawn.size(), 1u) << c.what;
    const uint32_t control = drawn[0]->xf[gx::kXFColor0Ctrl];
    EXPECT_EQ(Field(control, 3, 8), c.mask) << c.what;
    EXPECT_EQ(Field(control, 0, 1), 1u) << c.what;  // lit even with no light
  }
}

TEST_F(CompartmentDrawTest, AFadeSwitchesTheStateOnlyForItsDraw) {
  for (float fade : {1.0f, 0.0f}) {
    Options o;
    // Zero flags put the texture in mode 0, the mode in which a fade has to turn blending on.
    o.flags = {0, 0, 0, 0};
    o.fade = fade;
    ZQGL::GeoPrim* primitive = Primitive(rm_Qor3_Cpt_Texture1, o);
    // The state is field 8 in this method's list. It is the same object the draw reads, so a
    // change the draw failed to undo would be seen in it.
    auto* state = reinterpret_cast<ZQGL::GeoPrimState*>(primitive->fields[8].data.get());
    Frame([&] { RenderQor3_Cpt_Texture1(primitive); });
    const auto drawn = recorder.Take();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(StageCount(*drawn[0]), fade < 1.0f ? 2u : 1u) << fade;
    EXPECT_EQ(Field(drawn[0]->bp[gx::kBPBlendMode], 0, 1), fade < 1.0f ? 1u : 0u) << fade;
    // Starts at a value the test does not expect, so a getter that wrote nothing could not pass
    // for ABM_OFF.
    ZQGL::AlphaBlendMode after = ZQGL::ABM_CUSTOM;
    state->GetAlphaBlendMode(after);
    EXPECT_EQ(after, ZQGL::ABM_OFF) << fade;
  }
}

// The falloff members' largest plans (every optional stage) and their smallest; blocks 3
// and 4 set the GPU up the same.
TEST_F(CompartmentDrawTest, FalloffPassesTakeEveryOptionalStageAndBlocksThreeAndFourAgree) {
  // The full rows follow from their options. One texture uses three coordinates, for the layer,
  // the fade and the fog, and two konsts, for its fixed alpha and the falloff's end colour. A
  // second texture adds one of each, and the sphere map one more coordinate for its screen
  // position.
  const struct {
    const char* what;
    ZQGL::RenderMethod* method;
    bool everything;
    uint32_t envMapType;
    uint32_t stages, texGens, konsts;
  } cases[] = {
      {"one texture, all", &rm_Qor3_Cpt_Falloff_Texture1, true, 1, 7, 3, 2},
      {"one texture, none", &rm_Qor3_Cpt_Falloff_Texture1, false, 1, 2, 1, 0},
      {"two textures, all", &rm_Qor3_Cpt_Falloff_Texture2, true, 1, 10, 4, 3},
      {"sphere map, all", &rm_Qor3_Cpt_Falloff_Texture1Envmap, true, 0, 10, 5, 3},
      {"eye direction, none", &rm_Qor3_Cpt_Falloff_Texture1Envmap, false, 1, 4, 2, 0},
  };
  for (const auto& c : cases) {
    std::vector<std::shared_ptr<gx::RegisterState>> states;
    // The same options go through block 3 and then block 4, so states[0] and states[1] can differ
    // only by what the block itself changes.
    for (int16_t index : {3, 4}) {
      Options o;
      o.index = index;
      o.envMapType = c.envMapType;
      if (c.everything) {
        o.flags = {1, 3, 1, 1};
        o.fixedAlpha = {3, 200, 170, 140};
        o.fade = 0.5f;
        o.fog = 1.0f;
        o.end = {0.5f, 0.25f, 1, 0};
      }
      ZQGL::GeoPrim* primitive = Primitive(*c.method, o);
      Frame([&] { c.method->render(primitive); });
      auto drawn = recorder.Take();
      ASSERT_EQ(drawn.size(), 1u) << c.what;
      states.push_back(drawn[0]);
    }
    const gx::RegisterState& s = *states[0];
    EXPECT_EQ(StageCount(s), c.stages) << c.what;
    EXPECT_EQ(s.xf[gx::kXFNumTexGens], c.texGens) << c.what;
    // The sphere map is the one case here that needs an indirect stage, and type 0 selects it.
    EXPECT_EQ(s.bp[gx::kBPNumIndStages], c.envMapType == 0 ? 1u : 0u) << c.what;
    if (c.konsts == 3) {
      // The fixed alphas in layer order, then the end colour of the falloff.
      EXPECT_EQ(KonstAlpha(s, 0), 200u) << c.what;
      // The end colour's first component, 0.5, scales to 127.5 and is cut to 127. It sits in the
      // third konst because the two fixed alphas were claimed before it.
      EXPECT_EQ(s.bp[gx::kBPKonstColor0 + 2] >> 24, 127u) << c.what;
    }
    // The registers are compared one at a time so that the draw sync token, which changes from
    // frame to frame, can be left out. The XF registers hold no such value and are compared whole
    // below.
    for (size_t r = 0; r < sizeof states[0]->bp / 4; ++r) {
      if (r == gx::kBPDrawSync) continue;  // the frame's token
      EXPECT_EQ(states[0]->bp[r], states[1]->bp[r]) << c.what << " bp " << r;
    }
    EXPECT_EQ(std::memcmp(states[0]->xf, states[1]->xf, sizeof states[0]->xf), 0) << c.what;
  }
}

// A Parameters count past the arrays is cut to them.
TEST_F(CompartmentDrawTest, ADefaultProgramDrawTakesNoMoreVerticesThanTheArraysHold) {
  std::vector<uint16_t> counts;
  // With arrays of 8 elements a count of 4 is kept, and 1000 is cut to 8.
  for (uint32_t vertices : {4u, 1000u}) {
    Options o;
    o.vertices = vertices;
    o.arrayCount = 8;
    ZQGL::GeoPrim* primitive = Primitive(rm_Qor3_Cpt_Texture1, o);
    Frame([&] { RenderQor3_Cpt_Texture1(primitive); });
    const auto batches = recorder.Batches();
    recorder.Take();
    ASSERT_EQ(batches.size(), 1u) << vertices;
    counts.push_back(batches[0].vertexCount);
  }
  EXPECT_EQ(counts, (std::vector<uint16_t>{4, 8}));
}

// ---- Detail billboards --------------------------------------------------------------------

TEST(DetailBillboards, ColourAveragesTheFirstAndTheEdgesColourOpaque) {
  // Each channel is halved before the sum, so the low bits are lost: 0xFF and 0x00 give 0x7F, and
  // two of 0xFF give 0xFE, not 0xFF. The alpha of both inputs is ignored and comes out as 0xFF.
  EXPECT_EQ(ZQGLInternal::BillboardColour(0xFF000010u, 0x0000FF20u), 0x7F007FFFu);
  EXPECT_EQ(ZQGLInternal::BillboardColour(0xFFFFFFFFu, 0xFFFFFFFFu), 0xFEFEFEFFu);
}

TEST_F(CompartmentDrawTest, StripsGiveTwoBillboardsPerEdgeAndBadStripsNone) {
  // A strip is the byte 0x98, a 16-bit vertex count and four index bytes per vertex. Its n
  // vertices have n - 1 edges, each edge gives two quads, and each quad four corners: 3 vertices
  // make 16 and 2 make 8. A strip of 200 would need 800 bytes where the list has 64, so the walk
  // ends there, keeping the quads made before it.
  const struct {
    const char* what;
    std::vector<uint8_t> list;
    bool index8;
    uint32_t arrays;
    std::vector<uint16_t> quads;  // vertex counts of the billboard batches
  } cases[] = {
      {"three vertices", {0x98, 0, 3, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2}, true, 4, {16}},
      {"empty and single strips skipped",
       {0x98, 0, 0, 0x98, 0, 1, 0, 0, 0, 0, 0x98, 0, 2, 0, 0, 0, 0, 1, 1, 1, 1},
       true,
       4,
       {8}},
      {"a strip past the list stops the walk", {0x98, 0, 2, 0, 0, 0, 0, 1, 1, 1, 1, 0x98, 0, 200}, true, 4, {8}},
      {"an index past the arrays", {0x98, 0, 2, 0, 0, 0, 0, 9, 9, 9, 9}, true, 4, {}},
      {"16-bit indices are not read", {0x98, 0, 2, 0, 0, 0, 0, 1, 1, 1, 1}, false, 4, {}},
  };
  for (const auto& c : cases) {
    uint8_t* list = Alloc(64);
    std::memcpy(list, c.list.data(), c.list.size());
    Options o;
    o.index = 5;  // no surface: the billboards alone
    o.arrayCount = c.arrays;
    o.program = Program(list, 64, c.index8);
    ZQGL::GeoPrim* primitive = Primitive(rm_Qor3_Cpt_DetailBillboard, o);
    Frame([&] { RenderQor3_Cpt_DetailBillboard(primitive); });
    // Comparing the whole list of batches also catches an extra batch, such as one from the
    // surface or an empty one from a skipped strip.
    std::vector<uint16_t> quads;
    for (const auto& batch : recorder.Batches()) {
      EXPECT_EQ(batch.primitive, uint8_t{GX_QUADS}) << c.what;
      quads.push_back(batch.vertexCount);
    }
    recorder.Take();
    EXPECT_EQ(quads, c.quads) << c.what;
  }
}

TEST_F(CompartmentDrawTest, BillboardsLandAtTheSamePlacesEveryFrame) {
  uint8_t* list = Alloc(64);
  const uint8_t strip[] = {0x98, 0, 3, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2};
  std::memcpy(list, strip, sizeof strip);
  Options o;
  o.index = 5;
  // Exactly as many elements as the strip's highest index, 2, needs; one fewer would put the strip
  // past the arrays and give no billboards.
  o.arrayCount = 3;
  o.program = Program(list, 64);
  ZQGL::GeoPrim* primitive = Primitive(rm_Qor3_Cpt_DetailBillboard, o);
  uint8_t* coordinates = primitive->fields[4].data.get();
  const uint16_t positions[9] = {0, 0, 0, 640, 0, 0, 640, 640, 0};
  for (int i = 0; i < 9; ++i) kestrel::StoreBE16(coordinates + 2 * i, positions[i]);
  // Notes the first number that follows seed 5. Each frame starts from the same seed, so getting
  // this number after the draw proves that the draw neither took numbers from the generator nor
  // seeded it.
  std::srand(5);
  const int expected = std::rand();
  std::vector<std::vector<uint8_t>> frames;
  for (int frame = 0; frame < 2; ++frame) {
    std::srand(5);
    Frame([&] { RenderQor3_Cpt_DetailBillboard(primitive); });
    EXPECT_EQ(std::rand(), expected);  // the program's generator is not reseeded
    const auto batches = recorder.Batches();
    recorder.Take();
    ASSERT_EQ(batches.size(), 1u);
    frames.push_back(batches[0].vertices);
  }
  // Three vertices make two edges, so four billboards with 16 corners of 20 bytes, 320 in all. The
  // size is checked first because two empty buffers would also compare equal.
  ASSERT_EQ(frames[0].size(), 20u * 16u);  // 16 corners of position, colour, s and t
  EXPECT_EQ(frames[0], frames[1]);
  std::srand(1);  // the generator as the program starts it
}

}  // namespace
