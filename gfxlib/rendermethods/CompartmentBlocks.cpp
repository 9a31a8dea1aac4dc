/*
 * Turns a compartment mesh draw into GX state and issues it. CompartmentBlock gathers the draw's
 * parameters into CompartmentStageInputs, PlanCompartmentStages turns them into a plan of combine
 * stages, konst colours, texture coordinates and alpha-test values, and ApplyCompartmentStages
 * carries that plan out. Stages hand their result on through the previous-stage register or
 * registers 0 and 1, so the order in which they are appended is the order of the calculation.
 * DrawProjectorPass is a separate pass with a single stage that blends a projected texture over
 * the same vertices.
 */
#include "gfxlib/rendermethods/CompartmentBlocks.h"

#include <algorithm>

#include "gfxlib/Colour.h"
#include "gfxlib/GeoPrimState.h"
#include "gfxlib/TAR.h"
#include "gfxlib/Transform.h"
#include "gfxlib/rendermethods/EnvmapSteps.h"
#include "gfxlib/rendermethods/FogTextureStage.h"
#include "gfxlib/rendermethods/LightMapSteps.h"

namespace ZQGLInternal {

// The last number is the count of fraction bits. A position of 96 means 96/64 = 1.5, a normal
// component of 64 means 1.0, and a texture coordinate of 512 means 512/1024 = 0.5. The order
// matches the array order that SetCompartmentArrays fills in.
const MemberAttribute kCompartmentAttributes[6] = {
    {GX_VA_POS, GX_POS_XYZ, GX_U16, 6},  {GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0}, {GX_VA_NRM, GX_NRM_XYZ, GX_S8, 6},
    {GX_VA_TEX0, GX_TEX_ST, GX_S16, 10}, {GX_VA_TEX1, GX_TEX_ST, GX_S16, 10},    {GX_VA_TEX2, GX_TEX_ST, GX_S16, 10},
};

namespace {

using ZQGL::TevStage;
using K = CompartmentKind;

// The operands a combine stage reads for the base (B, Ba) and the layer (L, La).
struct CombineOperands {
  GXTevColorArg base, baseAlpha, layer, layerAlpha;
  GXTevAlphaArg alphaBase, alphaLayer;  // the alpha inputs' base and layer
};

// The combine of a layer onto a base by `mode`, from the two-layer table (which
// reads the base in C0/A0 and the layer in CPREV/APREV) with its operands renamed.
TevStage CombineStage(int32_t mode, const CombineOperands& o, GXTevRegID out) {
  TevStage stage = LayerBlendStage(mode);
  // Each input is renamed once, from the table's original operand. With kLightMap, C0 becomes
  // CPREV and is not then renamed again to TEXC. Operands outside the four, such as zero or one,
  // pass through unchanged.
  const auto colour = [&](GXTevColorArg a) {
    switch (a) {
      case GX_CC_C0:
        return o.base;
      case GX_CC_A0:
        return o.baseAlpha;
      case GX_CC_CPREV:
        return o.layer;
      case GX_CC_APREV:
        return o.layerAlpha;
      default:
        return a;
    }
  };
  const auto alpha = [&](GXTevAlphaArg a) {
    switch (a) {
      case GX_CA_A0:
        return o.alphaBase;
      case GX_CA_APREV:
        return o.alphaLayer;
      default:
        return a;
    }
  };
  stage.SetColourIn(colour(stage.mColourA), colour(stage.mColourB), colour(stage.mColourC), colour(stage.mColourD));
  stage.SetAlphaIn(alpha(stage.mAlphaA), alpha(stage.mAlphaB), alpha(stage.mAlphaC), alpha(stage.mAlphaD));
  // Colour and alpha go to the same register, so a later stage can pick up both as one base.
  stage.mColourOut = out;
  stage.mAlphaOut = out;
  return stage;
}

// Maps each operand to itself, so the table's stage is used as it stands and only its output
// register changes.
constexpr CombineOperands kOntoRegister0 = {GX_CC_C0, GX_CC_A0, GX_CC_CPREV, GX_CC_APREV, GX_CA_A0, GX_CA_APREV};
// The second combine of three layers: the colour base is register 1, the alpha base
// stays layer 0's.
constexpr CombineOperands kOntoRegister1 = {GX_CC_C1, GX_CC_A1, GX_CC_CPREV, GX_CC_APREV, GX_CA_A0, GX_CA_APREV};
// The light map laid onto the previous stage.
constexpr CombineOperands kLightMap = {GX_CC_CPREV, GX_CC_APREV, GX_CC_TEXC, GX_CC_TEXA, GX_CA_APREV, GX_CA_TEXA};

// The Color member's only stage: the vertex colour; alpha the vertex alpha (the
// konst 1 in mode 0), times the fixed alpha when it is on.
TevStage VertexColourStage(MeshStagePlan& plan, const CompartmentStageInputs& in) {
  TevStage stage;
  stage.SetTextureMapAndUVs(GX_TEXMAP_NULL, GX_TEXCOORD_NULL);
  stage.SetColourSource(GX_COLOR0A0);
  // A stage computes d + (1 - c) * a + c * b, so with a and d zero and b one the result is the
  // vertex colour itself.
  stage.SetColourIn(GX_CC_ZERO, GX_CC_ONE, GX_CC_RASC, GX_CC_ZERO);
  const GXTevAlphaArg source = in.modes[0] != 0 ? GX_CA_RASA : GX_CA_KONST;
  if ((in.fixedAlphaBits & 1) != 0) {
    // In this form b and c are multiplied. In a nonzero mode, vertex alpha 128 and fixed alpha 64
    // give 128 * 64 / 255, about 32.
    stage.SetAlphaIn(GX_CA_ZERO, source, GX_CA_KONST, GX_CA_ZERO);
    ClaimKonstAlpha(plan, stage, in.fixedAlpha[0]);
  } else {
    stage.SetAlphaIn(GX_CA_ZERO, GX_CA_KONST, source, GX_CA_ZERO);
  }
  return stage;
}

// Alpha kept where it is above the next konst alpha claimed, else 0.
TevStage AlphaAboveStage(MeshStagePlan& plan, GXTevAlphaArg value, GXTevAlphaArg keep, uint8_t threshold) {
  TevStage stage = UntexturedStage(GX_COLOR0A0);
  stage.SetColourIn(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
  stage.SetAlphaIn(value, GX_CA_KONST, keep, GX_CA_ZERO);
  // The compare form gives d + (a > b ? c : 0) on eight bits. With a threshold of 127, an alpha of
  // 128 is kept and one of 127 becomes 0. The colour passes through by way of d.
  stage.SetAlphaOp(GX_TEV_COMP_A8_GT, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
  ClaimKonstAlpha(plan, stage, threshold);
  return stage;
}

// The texture layers and their combines, by member.
// The layer stages of one draw, with the alpha-test state a texture stage sets.
class LayerPlanner {
 public:
  // compare and method are held by reference, so the planner writes straight into the caller's
  // variables and must not outlive them.
  LayerPlanner(CompartmentStagePlan& out, const CompartmentStageInputs& in, int32_t& compare, int32_t& method)
      : m_out(out), m_plan(out.mesh), m_in(in), m_compare(compare), m_method(method) {}

  // Each case sets texGenCount to the coordinates its layers need, because PlanCompartmentStages
  // numbers the fade and fog coordinates from that count. The colour member runs no texture stage
  // and so leaves the alpha test to the state.
  void Plan() {
    const bool env = m_in.kind == K::kTexture1Envmap || m_in.kind == K::kTexture2Envmap;
    switch (m_in.kind) {
      case K::kColor:
        m_plan.texGenCount = 0;
        AppendStage(m_plan, VertexColourStage(m_plan, m_in));
        return;
      case K::kTexture1:
      case K::kTexture1AnimUV:
      case K::kDetailBillboard:
        m_plan.texGenCount = 1;
        Layer(0, GX_TEVPREV);
        FixedAlpha(0, GX_TEVPREV);
        return;
      case K::kTexture1OneBitAlpha: return PlanOneBitAlpha();
      case K::kTexture1Lightmap:
      case K::kTexture1LightmapAnimUV: return PlanLightMap();
      case K::kTexture2:
      case K::kTexture2AnimUV:
      case K::kTexture1Envmap: return PlanTwoLayers(env);
      case K::kTexture2Lightmap:
      case K::kTexture2Envmap: return PlanThreeLayers(env);
    }
  }

 private:
  bool Fixed(int layer) const { return (m_in.fixedAlphaBits >> layer & 1) != 0; }
  // Once a texture stage has run, the test becomes "alpha above 0". The zero also keeps
  // PlanCompartmentStages from adding its own cut before the fade, which therefore appears only
  // for the colour member and for one-bit alpha in mode 0.
  void TextureStageRan() {
    m_compare = 0;
    m_method = ZQGL::ATM_GREATER;
    m_out.setAlphaTest = true;
  }
  void Layer(int n, GXTevRegID output) {
    // The layer number selects map, coordinate and mode together, so layer n has to use texture
    // map n and coordinate n throughout.
    AppendStage(m_plan, TextureLayerStage(static_cast<GXTexMapID>(GX_TEXMAP0 + n),
                                          static_cast<GXTexCoordID>(GX_TEXCOORD0 + n), m_in.modes[n], output));
    TextureStageRan();
  }
  // A fixed alpha claims a konst only while one is free.
  void FixedAlpha(int n, GXTevRegID output) {
    if (Fixed(n) && m_plan.konstCount < MeshStagePlan::kMaxKonst)
      AppendStage(m_plan, FixedAlphaStage(m_plan, m_in.fixedAlpha[n], output));
  }
  // Layer 0 ends in register 0 for the combine that follows.
  void BaseLayer() {
    // With a fixed alpha on, the layer goes to the previous-stage register first, because the
    // fixed-alpha stage is the one that then writes register 0. Without it the layer writes
    // register 0 directly.
    Layer(0, Fixed(0) ? GX_TEVPREV : GX_TEVREG0);
    FixedAlpha(0, GX_TEVREG0);
  }

  void PlanOneBitAlpha() {
    m_plan.texGenCount = 1;
    if (m_in.modes[0] == 0) {
      // The texture alpha times the konst 1; the alpha test stays the state's.
      AppendStage(m_plan, TextureLayerStage(GX_TEXMAP0, GX_TEXCOORD0, 0, GX_TEVPREV));
    } else {
      // Texture alpha above 240 passes, else 0; then times the vertex alpha.
      TevStage threshold = TextureLayerStage(GX_TEXMAP0, GX_TEXCOORD0, 1, GX_TEVPREV);
      threshold.SetColourOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
      // An alpha of 241 is kept and one of 240 becomes 0, as the comparison is strict.
      threshold.SetAlphaIn(GX_CA_TEXA, GX_CA_KONST, GX_CA_TEXA, GX_CA_ZERO);
      threshold.SetAlphaOp(GX_TEV_COMP_A8_GT, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
      ClaimKonstAlpha(m_plan, threshold, 240);
      AppendStage(m_plan, threshold);
      // The comparison already takes up inputs a, b and c, so the product with the vertex alpha
      // needs a stage of its own. Texture alpha 241 and vertex alpha 128 give about 121.
      TevStage vertexAlpha = UntexturedStage(GX_COLOR0A0);
      vertexAlpha.SetColourIn(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
      vertexAlpha.SetAlphaIn(GX_CA_ZERO, GX_CA_APREV, GX_CA_RASA, GX_CA_ZERO);
      AppendStage(m_plan, vertexAlpha);
      // These stages are appended without Layer, so the change of alpha test has to be recorded
      // here. The mode 0 branch leaves it out on purpose to keep the state's own test.
      TextureStageRan();
    }
    FixedAlpha(0, GX_TEVPREV);
  }

  void PlanLightMap() {
    m_plan.texGenCount = 2;
    Layer(0, GX_TEVPREV);
    FixedAlpha(0, GX_TEVPREV);
    // The light map is sampled in the combining stage itself, through the TEXC and TEXA operands,
    // so it needs no layer stage before it.
    TevStage lightMap = CombineStage(m_in.modes[1], kLightMap, GX_TEVPREV);
    lightMap.SetTextureMapAndUVs(GX_TEXMAP1, GX_TEXCOORD1);
    // Replaces the alpha inputs taken from the table with the product of light map alpha and
    // previous alpha; mode 6 keeps the table's.
    if (m_in.kind == K::kTexture1LightmapAnimUV && m_in.modes[1] != 6)
      lightMap.SetAlphaIn(GX_CA_ZERO, GX_CA_TEXA, GX_CA_APREV, GX_CA_ZERO);
    AppendStage(m_plan, lightMap);
  }

  void PlanTwoLayers(bool env) {
    // A sphere map needs one coordinate beyond those of the layers, so an environment member with
    // two layers then has 3.
    m_plan.texGenCount = 2 + (env && m_in.sphereMap ? 1 : 0);
    BaseLayer();
    // Taken just before the environment layer is appended, so it is that layer's stage number: 1,
    // or 2 when layer 0 has a fixed-alpha stage.
    if (env) m_out.environmentStage = m_plan.stageCount;
    Layer(1, GX_TEVPREV);
    FixedAlpha(1, GX_TEVPREV);
    AppendStage(m_plan, CombineStage(m_in.modes[1], kOntoRegister0, GX_TEVPREV));
  }

  void PlanThreeLayers(bool env) {
    m_plan.texGenCount = 3 + (env && m_in.sphereMap ? 1 : 0);
    BaseLayer();
    Layer(1, GX_TEVPREV);
    FixedAlpha(1, GX_TEVPREV);
    // The result is parked in register 1 because layer 2 is about to overwrite the previous-stage
    // register. The last combine then reads its base colour from there.
    AppendStage(m_plan, CombineStage(m_in.modes[1], kOntoRegister0, GX_TEVREG1));
    // Two layers and their combine come first, so this is 3 without fixed alphas and 5 when layers
    // 0 and 1 both have one. The whole member takes five stages, or eight with three fixed alphas,
    // which leaves room within GX's 16 for the fade, fog and alpha stages.
    if (env) m_out.environmentStage = m_plan.stageCount;
    Layer(2, GX_TEVPREV);
    FixedAlpha(2, GX_TEVPREV);
    AppendStage(m_plan, CombineStage(m_in.modes[2], kOntoRegister1, GX_TEVPREV));
  }

  CompartmentStagePlan& m_out;
  MeshStagePlan& m_plan;
  const CompartmentStageInputs& m_in;
  int32_t& m_compare;
  int32_t& m_method;
};

void PlanLayers(CompartmentStagePlan& out, const CompartmentStageInputs& in, int32_t& compare, int32_t& method) {
  LayerPlanner(out, in, compare, method).Plan();
}

}  // namespace

TevStage CompartmentFadeStage(GXTexCoordID coordinate, bool replaceAlpha) {
  TevStage stage;
  // Map 7 is where StateReset puts the fade texture, so the two must agree.
  stage.SetTextureMapAndUVs(GX_TEXMAP7, coordinate);
  stage.SetColourSource(GX_COLOR0A0);
  stage.SetColourIn(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
  // Replacing takes the ramp's alpha alone through d. Otherwise the two are multiplied: a previous
  // alpha of 200 and a ramp value of 128 give about 100.
  if (replaceAlpha) {
    stage.SetAlphaIn(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
  } else {
    stage.SetAlphaIn(GX_CA_ZERO, GX_CA_APREV, GX_CA_TEXA, GX_CA_ZERO);
  }
  return stage;
}

void ApplyCompartmentStages(const PCodeData& run, const CompartmentStagePlan& plan, ZQGL::GeoPrimState& state,
                            int viewField, int offsetField, int fadeField, int fogField) {
  // The index in the plan becomes the hardware stage number, which is also how environmentStage
  // refers to a stage.
  for (int i = 0; i < plan.mesh.stageCount; ++i) plan.mesh.stages[i].Use(i);
  for (int k = 0; k < plan.mesh.konstCount; ++k)
    GXSetTevKColor(static_cast<GXTevKColorID>(GX_KCOLOR0 + k), plan.mesh.konst[k]);
  // Without this flag the state's own alpha test stays in force and the plan's two values are
  // ignored.
  if (plan.setAlphaTest) {
    state.SetAlphaCompareValue(plan.alphaCompareValue);
    state.SetAlphaTestMethod(static_cast<ZQGL::AlphaTestMethod>(plan.alphaTestMethod));
  }
  if (plan.alphaBlendFade) {
    state.SetAlphaBlendMode(ZQGL::ABM_BLEND);
    state.SetTransparencyMethod(ZQGL::TM_ALPHA);
  }
  // A negative coordinate means the plan has no such stage. Fade and fog keep their own matrix
  // slots, 7 and 6, whatever coordinate number they were given.
  if (plan.fadeCoordinate >= 0)
    LoadDepthRamp(run, viewField, offsetField, fadeField, GX_TEXMTX7,
                  static_cast<GXTexCoordID>(GX_TEXCOORD0 + plan.fadeCoordinate));
  if (plan.fogCoordinate >= 0)
    LoadDepthRamp(run, viewField, offsetField, fogField, GX_TEXMTX6,
                  static_cast<GXTexCoordID>(GX_TEXCOORD0 + plan.fogCoordinate));
}

bool CompartmentDoublesColour(CompartmentKind kind, int block) {
  // Tested before the kinds, so block 5 doubles for all of them: kTexture2Envmap gives false for
  // block 3 but true for block 5.
  if (block == 5) return true;
  if (kind == K::kTexture2AnimUV) return false;
  if (kind == K::kTexture2Envmap) return block != 3;
  return true;
}

bool CompartmentHalves(CompartmentKind kind) {
  return kind != K::kTexture1Lightmap && kind != K::kTexture1LightmapAnimUV;
}

CompartmentStagePlan PlanCompartmentStages(const CompartmentStageInputs& in) {
  CompartmentStagePlan out;
  MeshStagePlan& plan = out.mesh;
  // Starts as the state's own value; PlanLayers sets it to 0 as soon as a texture stage runs.
  int32_t compare = in.alphaCompareValue;
  int32_t method = ZQGL::ATM_GREATER;
  PlanLayers(out, in, compare, method);
  const int32_t mode0 = in.modes[0];
  if (in.fading) {
    // In mode 0 the ramp replaces the alpha, so blending has to be switched on for the fade to
    // show. In the other modes the ramp scales the alpha already there and the state's blending is
    // kept.
    out.alphaBlendFade = mode0 == 0;
    // With a compare value of 127 and a ramp of 128, an alpha of 200 passes the cut and is then
    // scaled to about 100. Testing against 127 after the fade would have dropped it, and surfaces
    // would vanish halfway through fading.
    if (in.alphaTestEnable && compare > 0) {
      // The state's own test cuts before the fade scales the alpha; it then passes
      // every alpha above 0.
      AppendStage(plan, AlphaAboveStage(plan, GX_CA_APREV, GX_CA_APREV, static_cast<uint8_t>(compare)));
      compare = 0;
      method = ZQGL::ATM_GREATER;
      out.setAlphaTest = true;
    }
    // Takes the first coordinate after the layers'. With two layers the fade gets coordinate 2 and
    // the fog coordinate 3; without a fade the fog gets 2.
    out.fadeCoordinate = plan.texGenCount++;
    AppendStage(plan,
                CompartmentFadeStage(static_cast<GXTexCoordID>(GX_TEXCOORD0 + out.fadeCoordinate), mode0 == 0));
  }
  if (in.fogStage) {
    out.fogCoordinate = plan.texGenCount++;
    AppendStage(plan, FogStage(static_cast<GXTexCoordID>(GX_TEXCOORD0 + out.fogCoordinate), mode0 == 2 || mode0 == 3));
  }
  // Comes after fade and fog so that it works on their result.
  if (mode0 == 3 && CompartmentHalves(in.kind)) AppendStage(plan, AlphaMultiplyStage(in.overbrightColour));
  if (in.kind == K::kDetailBillboard) {
    // The surface itself fails the alpha test; the billboards drawn over it set
    // their own.
    compare = 254;
    method = ZQGL::ATM_NEVER;
    out.setAlphaTest = true;
  }
  out.alphaCompareValue = compare;
  out.alphaTestMethod = method;
  return out;
}

// ---- Shared set-up ----------------------------------------------------------------

void LoadDepthRamp(const PCodeData& run, int viewField, int offsetField, int paramsField, uint32_t slot,
                   GXTexCoordID coordinate) {
  // Fade and fog share this set-up and differ only in the parameter field, the matrix slot and the
  // coordinate.
  float view[4][4], offset[3], params[4], rows[2][4];
  FieldMatrix(run, viewField, view);
  for (int i = 0; i < 3; ++i) offset[i] = FieldFloat(run, offsetField, i);
  for (int i = 0; i < 4; ++i) params[i] = FieldFloat(run, paramsField, i);
  FogTextureMatrixRows(view, offset, params, rows);
  LoadDepthRampRows(coordinate, rows, slot);
}

void SetCompartmentLights(const PCodeData& run, int viewField, int lightsField, int activeLightsField) {
  GXSetNumChans(1);
  // Together with the channel control below, the white material makes the result the vertex
  // colour, taken as ambient, plus the sum of the lights.
  GXSetChanMatColor(GX_COLOR0A0, GXColor{255, 255, 255, 255});
  ZQGL::Transform view;
  FieldMatrix(run, viewField, view.GetMatrix().m);
  const uint8_t* lights = FieldData(run, lightsField);
  uint32_t mask = 0;
  for (int i = 0; i < kCompartmentActiveLights && lights != nullptr; ++i) {
    const auto entry = static_cast<int32_t>(FieldWord(run, activeLightsField, i));
    // An entry of -1 ends the list. An entry outside the cache is only skipped and still uses up
    // its position: a good entry, a skipped one, a good one and then -1 load lights 0 and 2 and
    // give a mask of 5.
    if (entry == -1 || FieldData(run, activeLightsField) == nullptr) break;
    // An index past the cache names no light.
    if (entry < 0 || entry >= kCompartmentLightRecords) continue;
    const uint8_t* record = lights + kCompartmentLightRecordBytes * entry;
    // A record holds big-endian floats: 0 to 2 the colour, 3 the distance used for attenuation, 4
    // to 6 the world position.
    const auto value = [&](int k) { return kestrel::LoadBEFloat(record + 4 * k); };
    GXLightObj light{};
    GXInitLightColor(&light, GXColor{ZQGL::TruncateToByte(value(0)), ZQGL::TruncateToByte(value(1)),
                                     ZQGL::TruncateToByte(value(2)), 255});
    // GX expects light positions in view space, hence the transform; w is 1 so that the view's
    // translation is applied.
    ZQGL::COORD4 world{value(4), value(5), value(6), 1.0f}, placed{};
    view.TransformPoint(world, placed);
    GXInitLightPos(&light, placed.x, placed.y, placed.z);
    GXInitLightDir(&light, placed.x, placed.y, placed.z);
    // A cutoff above 90 degrees switches the spot function off, so the direction has no effect on
    // brightness and only the distance attenuation counts.
    GXInitLightSpot(&light, 360.0f, GX_SP_FLAT);
    // Sets brightness to a quarter at half the record's distance: a value of 200 gives 0.25 at 100
    // units.
    GXInitLightDistAttn(&light, 0.5f * value(3), 0.25f, GX_DA_STEEP);
    GXLoadLightObjImm(&light, static_cast<GXLightID>(GX_LIGHT0 << i));
    // The same shift chooses the light's identifier and its mask bit. GX has eight lights, so
    // kCompartmentActiveLights must not go above 8.
    mask |= GX_LIGHT0 << i;
  }
  // With an empty mask only the ambient term is left, which is the plain vertex colour.
  GXSetChanCtrl(GX_COLOR0, true, GX_SRC_VTX, GX_SRC_REG, mask, GX_DF_CLAMP, GX_AF_SPOT);
  // Lighting is off for alpha and its material source is the vertex, so vertex alpha passes
  // through unlit.
  GXSetChanCtrl(GX_ALPHA0, false, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
}

void SetCompartmentArrays(const PCodeData& run, int coordinates, int firstUV, int uvSets, ArrayBases& bases,
                          ArrayStrides& strides) {
  // Descriptor order: position, colour, normal, then the UV sets.
  const uint32_t sizes[3] = {6, 4, 3};
  // The strides follow kCompartmentAttributes: three 16-bit position components are 6 bytes, an
  // RGBA8 colour is 4 and three 8-bit normal components are 3. A UV pair of 16-bit values is 4.
  for (int i = 0; i < 3; ++i) bases[i] = FieldData(run, coordinates + i), strides[i] = sizes[i];
  for (int n = 0; n < uvSets; ++n) bases[3 + n] = FieldData(run, firstUV + n), strides[3 + n] = 4;
}

uint32_t CompartmentDrawableVertices(const PCodeData& run, int coordinates, int firstUV, int uvSets) {
  // The declared count is cut down to the shortest array, so that no index below the result reads
  // past one of them. A declared 300 with only 240 entries in a UV set gives 240.
  uint32_t count = FieldWord(run, 0, 0);
  for (int i = 0; i < 3; ++i) count = std::min(count, FieldCount(run, coordinates + i));
  for (int n = 0; n < uvSets; ++n) count = std::min(count, FieldCount(run, firstUV + n));
  return count;
}

namespace {

ZQGL::TAR* Texture(const PCodeData& run, int field) {
  // A negative field number means the member has no such texture.
  return field < 0 ? nullptr : reinterpret_cast<ZQGL::TAR*>(FieldData(run, field));
}

void BindTexture(const PCodeData& run, int layer, int field) {
  if (!run.bindTexture[layer]) return;
  ZQGL::TAR* texture = Texture(run, field);
  if (texture == nullptr) return;
  if (layer == 0) {
    texture->Use();
  } else {
    texture->Extension().Use(static_cast<GXTexMapID>(GX_TEXMAP0 + layer), static_cast<unsigned>(layer));
  }
}

// Counts the environment layer and the light map as layers. Callers take one off for environment
// members where they need just the layers with UV sets or material matrices of their own.
int LayerCount(CompartmentKind kind) {
  switch (kind) {
    case K::kColor:
      return 0;
    case K::kTexture1:
    case K::kTexture1OneBitAlpha:
    case K::kTexture1AnimUV:
    case K::kDetailBillboard:
      return 1;
    case K::kTexture2Lightmap:
    case K::kTexture2Envmap:
      return 3;
    default:
      return 2;
  }
}

bool Environment(CompartmentKind kind) {
  return kind == K::kTexture1Envmap || kind == K::kTexture2Envmap;
}

// Members whose texture matrices are loaded on every draw; the others load them on a
// state reset.
bool AnimatedMatrices(CompartmentKind kind) {
  return kind == K::kTexture1AnimUV || kind == K::kTexture2AnimUV || Environment(kind);
}

EnvironmentFields EnvironmentOf(const CompartmentFields& f, CompartmentKind kind) {
  // The environment texture is the topmost layer: texture 1 for kTexture1Envmap and texture 2 for
  // kTexture2Envmap.
  const int top = LayerCount(kind) - 1;
  return {f.mvMatrix, f.viewMatrix, -1, f.offset, f.texture[top], f.splayTexture, f.envMapType};
}

// The material-animation matrices: the environment members keep texture matrices 0
// and 1 for the environment and load theirs from GX_TEXMTX2.
void LoadMaterialMatrices(const PCodeData& run, const CompartmentMember& member) {
  const int textured = Environment(member.kind) ? LayerCount(member.kind) - 1 : LayerCount(member.kind);
  for (int n = 0; n < textured; ++n) {
    if (member.fields.matAnim[n] < 0) continue;
    if (Environment(member.kind)) {
      // Texture matrix identifiers go up in steps of three, one per matrix row, so layer 1 lands
      // on GX_TEXMTX3.
      LoadLayerTextureMatrixAt(run, n, member.fields.matAnim[n], GX_TEXMTX2 + 3 * static_cast<uint32_t>(n));
    } else {
      LoadLayerTextureMatrix(run, n, member.fields.matAnim[n]);
    }
  }
}

// CompartmentBlock calls this only when the run's state has changed. What is set here must
// therefore stay valid over the following draws; anything that differs from draw to draw belongs
// in CompartmentBlock.
void StateReset(PCodeData& run, StaticData& statics, const CompartmentMember& member, int block) {
  const CompartmentFields& f = member.fields;
  // Block 4 is the lit one. The test must match the one in CompartmentBlock that loads the normal
  // matrix, since the lights need it.
  if (block == 4 && member.kind != K::kDetailBillboard) {
    SetCompartmentLights(run, f.viewMatrix, f.lights, f.activeLights);
  } else {
    SetFrameChannels(statics);
  }
  ZQGL::TevStage::SetPS2StyleOverBright(CompartmentDoublesColour(member.kind, block), false);
  // Maps 6 and 7 are kept for fog and fade, clear of the layers, which take maps 0 to 2.
  if (ZQGL::TAR* fade = Texture(run, f.fadeTexture)) fade->Extension().Use(GX_TEXMAP7, 7);
  if (ZQGL::TAR* fog = Texture(run, f.fogTexture)) fog->Extension().Use(GX_TEXMAP6, 6);
  SwitchFogOff();
  if (!AnimatedMatrices(member.kind)) LoadMaterialMatrices(run, member);
  if (Environment(member.kind)) SetEnvironmentRunState(run, EnvironmentOf(f, member.kind), kViewUpDirection);
}

}  // namespace

void CompartmentBlock(PCodeData& run, StaticData& statics, const CompartmentMember& member, int block) {
  const CompartmentFields& f = member.fields;
  if (FieldData(run, f.state) == nullptr) return;  // nothing to draw with
  ZQGL::GeoPrimState& state = *reinterpret_cast<ZQGL::GeoPrimState*>(FieldData(run, f.state));
  const bool fading = FieldFloat(run, f.fadeParams, 3) < 1.0f;
  // Taken before any setter runs, so that a restore brings back the values the draw began with.
  const SavedPrimitiveState saved = SavePrimitiveState(state);
  statics.state = &state;
  if (member.kind == K::kTexture2AnimUV) {
    state.SetAlphaCompareValue(0);
    state.SetAlphaTestMethod(ZQGL::ATM_GREATER);
  }
  if (run.stateChanged) {
    StateReset(run, statics, member, block);
    if (member.kind == K::kDetailBillboard) state.SetAlphaCompareValue(127);
  }
  if (member.kind == K::kDetailBillboard) {
    if (ZQGL::TAR* texture = Texture(run, f.texture[0])) texture->SetFilterMode(ZQGL::FM_POINT);
  }

  CompartmentStageInputs in;
  in.kind = member.kind;
  // Element 0 of the render flags goes to the fog decision below; the layer modes start at element
  // 1.
  for (int n = 0; n < 3; ++n) in.modes[n] = TruncatedFlag(FieldFloat(run, f.renderFlags, 1 + n));
  in.fixedAlphaBits = FieldWord(run, f.fixedAlphaBlend, 0);
  // Word 0 holds one enable bit per layer and words 1 to 3 the alphas. Only the low byte of an
  // alpha is kept, so 0x140 becomes 0x40.
  for (int n = 0; n < 3; ++n) in.fixedAlpha[n] = static_cast<uint8_t>(FieldWord(run, f.fixedAlphaBlend, 1 + n));
  in.fading = fading;
  in.fogStage = FogStageWanted(FieldFloat(run, f.renderFlags, 0), FieldFloat(run, f.fogParams, 3));
  in.sphereMap = Environment(member.kind) && SphereMapMode(FieldWord(run, f.envMapType, 0));
  in.alphaTestEnable = saved.alphaTestEnable;
  // Read from the live state, so it includes the changes made above for animated two-layer and
  // billboard members, whereas the enable flag comes from the saved copy.
  state.GetAlphaCompareValue(in.alphaCompareValue);
  bool overbrightAlpha = false;
  TevStage::GetPS2StyleOverBright(in.overbrightColour, overbrightAlpha);
  const CompartmentStagePlan plan = PlanCompartmentStages(in);

  // Has to come before state.Use(), because it still changes the alpha test and blending held in
  // that state.
  ApplyCompartmentStages(run, plan, state, f.viewMatrix, f.offset, f.fadeParams, f.fogParams);
  if (member.kind == K::kDetailBillboard) GXSetAlphaCompare(GX_NEVER, 254, GX_AOP_OR, GX_NEVER, 0);
  GXSetNumChans(1);
  // The count includes the coordinates the plan added for fade, fog and a sphere map.
  ZQGL::TARExtension::SetNumTexGens(plan.mesh.texGenCount);
  TevStage::SetNumActiveStages(static_cast<uint8_t>(plan.mesh.stageCount));

  state.Use();
  if (AnimatedMatrices(member.kind)) LoadMaterialMatrices(run, member);
  // The clamp keeps the stage number valid when the plan has no environment stage; the value is
  // used only for environment members.
  const auto environmentStage = static_cast<GXTevStageID>(GX_TEVSTAGE0 + std::max(plan.environmentStage, 0));
  bool sphereMap = false;
  if (Environment(member.kind))
    sphereMap = SetEnvironmentLayer(run, EnvironmentOf(f, member.kind), LayerCount(member.kind) - 1, environmentStage);
  const MeshFields position = {f.parameters, f.viewMatrix, -1, -1, -1, f.offset, -1};
  LoadOffsetPositionMatrix(run, position);
  // Loaded on each lit draw, not just on a state reset, because it comes from the draw's own
  // model-view matrix.
  if (block == 4 && member.kind != K::kDetailBillboard) {
    float modelView[4][4];
    FieldMatrix(run, f.mvMatrix, modelView);
    LoadNormalMatrix(modelView);
  }
  const int textured = Environment(member.kind) ? LayerCount(member.kind) - 1 : LayerCount(member.kind);
  // The environment layer is left out here; its texture is passed on through EnvironmentOf.
  for (int n = 0; n < textured; ++n) BindTexture(run, n, f.texture[n]);
  TevStage::SetHardware();
  const int uvSets = LayerCount(member.kind) - (Environment(member.kind) ? 1 : 0);
  DrawPrimitive(run, statics, CompartmentDrawableVertices(run, f.coordinates, f.coordinates + 3, uvSets));

  // Only a fading draw puts the state back. After other draws the alpha-test values set above stay
  // in the state object, and the next draw that uses it starts from them.
  if (fading) RestorePrimitiveState(state, saved);
  if (Environment(member.kind)) EndEnvironmentDraw(sphereMap, environmentStage);
  SwitchFogOff();
}

void DrawProjectorPass(PCodeData& run, StaticData& statics, const ProjectorFields& f, uint32_t vertexLimit) {
  if (FieldData(run, f.state) == nullptr) return;
  ZQGL::GeoPrimState& state = *reinterpret_cast<ZQGL::GeoPrimState*>(FieldData(run, f.state));
  const SavedPrimitiveState saved = SavePrimitiveState(state);
  statics.state = &state;
  // The projected texture is laid over what is already drawn, weighted by its alpha. The test set
  // below for alpha above 0 drops pixels where the projection is fully transparent.
  state.SetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
  state.SetTransparencyMethod(ZQGL::TM_ALPHA);
  state.SetAlphaTestEnable(true);
  state.SetAlphaTestMethod(ZQGL::ATM_GREATER);
  state.SetAlphaCompareValue(0);
  GXSetNumChans(1);
  ZQGL::TARExtension::SetNumTexGens(1);
  TevStage::SetNumActiveStages(1);
  TevStage stage;
  stage.SetTextureMapAndUVs(GX_TEXMAP0, GX_TEXCOORD0);
  stage.SetColourSource(GX_COLOR0A0);
  // The texture colour is taken as it is; the vertex colour plays no part in this pass.
  stage.SetColourIn(GX_CC_ZERO, GX_CC_TEXC, GX_CC_ONE, GX_CC_ZERO);
  stage.SetAlphaIn(GX_CA_ZERO, GX_CA_TEXA, GX_CA_KONST, GX_CA_ZERO);
  const float intensity = FieldFloat(run, f.projInfo, 3);
  // The intensity scales the texture alpha: 128 turns an alpha of 200 into about 100. From 255 up
  // the constant 1 is used and no konst register is written.
  if (intensity < 255.0f) {
    GXSetTevKColor(GX_KCOLOR0, GXColor{255, 255, 255, ZQGL::TruncateToByte(intensity)});
    stage.SetKAlphaSel(GX_TEV_KASEL_K0_A);
  } else {
    stage.SetKAlphaSel(GX_TEV_KASEL_1);
  }
  stage.Use(0);
  if (run.stateChanged) {
    SwitchFogOff();
    SetFrameColourChannels(statics, true);
  }
  state.Use();
  const MeshFields position = {-1, f.viewMatrix, -1, -1, -1, f.offset, -1};
  LoadOffsetPositionMatrix(run, position);
  if (run.bindTexture[0]) {
    if (ZQGL::TAR* texture = Texture(run, f.projTexture)) texture->Use();
  }
  // Offset first, then the projector's matrix; q takes the projector's w.
  ZQGL::Transform projector, matrix;
  FieldMatrix(run, f.projMatrix, projector.GetMatrix().m);
  matrix.BuildIdentity();
  // Coordinates are generated from the stored positions, which lack the mesh offset, so the offset
  // added for drawing must be added here too or the projection would slide off the surface.
  matrix.AppendTranslate(FieldFloat(run, f.offset, 0), FieldFloat(run, f.offset, 1), FieldFloat(run, f.offset, 2));
  matrix.PostMult(projector);
  // The third column is filled from the fourth, which drops the projector's depth and puts w in q.
  // The hardware then divides by q: x = 4, y = 2 and w = 2 give s = 2 and t = 1.
  float rows[4][4];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) rows[r][c] = matrix(r, c == 2 ? 3 : c);
  LoadTextureMatrix(rows, GX_TEXMTX0, GX_MTX3x4);
  ZQGL::TARExtension::SetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX3x4, GX_TG_POS, GX_TEXMTX0, false, GX_PTIDENTITY);
  TevStage::SetHardware();
  DrawPrimitive(run, statics, vertexLimit);
  // Unlike CompartmentBlock, this restores unconditionally, because the pass forces its own
  // blending and alpha test onto a state that ordinary draws share.
  RestorePrimitiveState(state, saved);
}

void CompartmentProjectorBlock(PCodeData& run, StaticData& statics, const CompartmentMember& member) {
  const CompartmentFields& f = member.fields;
  const int uvSets = LayerCount(member.kind) - (Environment(member.kind) ? 1 : 0);
  // The pass needs only positions, but it is limited by the UV arrays as well so that it covers
  // the same vertices as the member's own draw.
  DrawProjectorPass(run, statics, {f.state, f.offset, f.viewMatrix, f.projInfo, f.projTexture, f.projMatrix},
                    CompartmentDrawableVertices(run, f.coordinates, f.coordinates + 3, uvSets));
}

}  // namespace ZQGLInternal
