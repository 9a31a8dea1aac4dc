// The falloff compartment members: one texture (Qor3_Cpt_Falloff_Texture1), two
// combined by mode (Qor3_Cpt_Falloff_Texture2) or a texture and an environment layer
// (Qor3_Cpt_Falloff_Texture1Envmap), times the vertex colour, then the falloff
// between the start and end colours by the angle to the eye (FalloffSteps.h), the
// compartment's distance fade and fog ramps and the premultiply of mode 3. Blocks 3
// and 4 are the same pass; block 5 is the projector pass.

#include "gfxlib/GeoPrimState.h"
#include "gfxlib/TAR.h"
#include "gfxlib/TevStage.h"
#include "gfxlib/rendermethods/CompartmentBlocks.h"
#include "gfxlib/rendermethods/CompartmentMembers.h"
#include "gfxlib/rendermethods/EnvmapSteps.h"
#include "gfxlib/rendermethods/FalloffSteps.h"
#include "gfxlib/rendermethods/FogTextureStage.h"
#include "gfxlib/rendermethods/LightMapSteps.h"

using namespace ZQGLInternal;

namespace {

using ZQGL::TevStage;

// Where a falloff member keeps its fields; -1 for those it lacks.
struct CompartmentFalloffFields {
  int mvMatrix, viewMatrix, coordinates, uv, uvSets, state, texture, texture1, offset, renderFlags, fixedAlphaBlend,
      start, end, projInfo, projTexture, projMatrix, fogTexture, fogParams, fadeTexture, fadeParams, matAnim0, matAnim1;
  EnvironmentFields environment;  // envMapType -1 without an environment
};

bool HasEnvironment(const CompartmentFalloffFields& f) {
  return f.environment.envMapType >= 0;
}

ZQGL::TAR* Texture(const PCodeData& run, int field) {
  return field < 0 ? nullptr : reinterpret_cast<ZQGL::TAR*>(FieldData(run, field));
}

struct FalloffPlan {
  MeshStagePlan mesh;
  int layer1Stage = 0;
  int fadeCoordinate = -1;
  int fogCoordinate = -1;
};

FalloffPlan PlanFalloffStages(const PCodeData& run, const CompartmentFalloffFields& f, const FalloffColours& colours,
                              bool fading) {
  FalloffPlan out;
  MeshStagePlan& plan = out.mesh;
  const bool twoLayers = f.texture1 >= 0;
  const int32_t mode0 = TruncatedFlag(FieldFloat(run, f.renderFlags, 1));
  const int32_t mode1 = TruncatedFlag(FieldFloat(run, f.renderFlags, 2));
  plan.texGenCount = twoLayers ? 2 : 1;
  // The sphere-map mode's screen coordinate follows the environment's.
  if (HasEnvironment(f) && SphereMapMode(FieldWord(run, f.environment.envMapType, 0))) plan.texGenCount = 3;
  out.layer1Stage = AppendFalloffLayers(plan, twoLayers, mode0, mode1, FieldWord(run, f.fixedAlphaBlend, 0),
                                        static_cast<uint8_t>(FieldWord(run, f.fixedAlphaBlend, 1)),
                                        static_cast<uint8_t>(FieldWord(run, f.fixedAlphaBlend, 2)));
  AppendFalloffStages(plan, colours);
  if (fading) {
    out.fadeCoordinate = plan.texGenCount++;
    TevStage fade;
    fade.SetTextureMapAndUVs(GX_TEXMAP7, static_cast<GXTexCoordID>(GX_TEXCOORD0 + out.fadeCoordinate));
    fade.SetColourSource(GX_COLOR0A0);
    fade.SetColourIn(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
    if (mode0 == 0) {
      fade.SetAlphaIn(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
    } else {
      fade.SetAlphaIn(GX_CA_ZERO, GX_CA_APREV, GX_CA_TEXA, GX_CA_ZERO);
    }
    AppendStage(plan, fade);
  }
  if (FogStageWanted(FieldFloat(run, f.renderFlags, 0), FieldFloat(run, f.fogParams, 3))) {
    out.fogCoordinate = plan.texGenCount++;
    AppendStage(plan, FogStage(static_cast<GXTexCoordID>(GX_TEXCOORD0 + out.fogCoordinate), mode0 == 2 || mode0 == 3));
  }
  bool overbrightColour = false, overbrightAlpha = false;
  TevStage::GetPS2StyleOverBright(overbrightColour, overbrightAlpha);
  if (mode0 == 3) AppendStage(plan, AlphaMultiplyStage(overbrightColour));
  return out;
}

void FalloffPass(PCodeData& run, StaticData& statics, const CompartmentFalloffFields& f) {
  if (FieldData(run, f.state) == nullptr) return;  // nothing to draw with
  ZQGL::GeoPrimState& state = *reinterpret_cast<ZQGL::GeoPrimState*>(FieldData(run, f.state));
  const bool fading = FieldFloat(run, f.fadeParams, 3) < 1.0f;
  const SavedPrimitiveState saved = SavePrimitiveState(state);
  statics.state = &state;
  const bool environment = HasEnvironment(f);
  if (run.stateChanged) {
    if (ZQGL::TAR* fade = Texture(run, f.fadeTexture)) fade->Extension().Use(GX_TEXMAP7, 7);
    if (ZQGL::TAR* fog = Texture(run, f.fogTexture)) fog->Extension().Use(GX_TEXMAP6, 6);
    SwitchFogOff();
    SetFrameColourChannels(statics, true);
    if (environment) SetEnvironmentRunState(run, f.environment);
  }
  const FalloffColours colours = LoadFalloffColours(run, f.start, f.end);
  SetFalloffChannel(colours);
  const FalloffPlan plan = PlanFalloffStages(run, f, colours, fading);
  for (int i = 0; i < plan.mesh.stageCount; ++i) plan.mesh.stages[i].Use(i);
  for (int k = 0; k < plan.mesh.konstCount; ++k)
    GXSetTevKColor(static_cast<GXTevKColorID>(GX_KCOLOR0 + k), plan.mesh.konst[k]);
  state.SetAlphaCompareValue(0);
  state.SetAlphaTestMethod(ZQGL::ATM_GREATER);
  if (fading && TruncatedFlag(FieldFloat(run, f.renderFlags, 1)) == 0) {
    state.SetAlphaBlendMode(ZQGL::ABM_BLEND);
    state.SetTransparencyMethod(ZQGL::TM_ALPHA);
  }
  if (plan.fadeCoordinate >= 0)
    LoadDepthRamp(run, f.viewMatrix, f.offset, f.fadeParams, GX_TEXMTX7,
                  static_cast<GXTexCoordID>(GX_TEXCOORD0 + plan.fadeCoordinate));
  if (plan.fogCoordinate >= 0)
    LoadDepthRamp(run, f.viewMatrix, f.offset, f.fogParams, GX_TEXMTX6,
                  static_cast<GXTexCoordID>(GX_TEXCOORD0 + plan.fogCoordinate));
  const auto environmentStage = static_cast<GXTevStageID>(GX_TEVSTAGE0 + plan.layer1Stage);
  const bool sphereMap = environment && SetEnvironmentLayer(run, f.environment, 1, environmentStage);
  GXSetNumChans(2);
  ZQGL::TARExtension::SetNumTexGens(plan.mesh.texGenCount);
  TevStage::SetNumActiveStages(static_cast<uint8_t>(plan.mesh.stageCount));
  const MeshFields position = {-1, f.viewMatrix, -1, -1, -1, f.offset, -1};
  LoadOffsetPositionMatrix(run, position);
  float modelView[4][4];
  FieldMatrix(run, f.mvMatrix, modelView);
  LoadNormalMatrix(modelView);
  state.Use();
  if (environment) {
    // Texture matrices 0 and 1 belong to the environment.
    LoadLayerTextureMatrixAt(run, 0, f.matAnim0, GX_TEXMTX2);
    if (run.bindTexture[0]) {
      if (ZQGL::TAR* texture = Texture(run, f.texture)) texture->Use();
    }
  } else {
    BindLayer(run, 0, f.texture, f.matAnim0);
    if (f.texture1 >= 0) BindLayer(run, 1, f.texture1, f.matAnim1);
  }
  TevStage::SetHardware();
  DrawPrimitive(run, statics, CompartmentDrawableVertices(run, f.coordinates, f.uv, f.uvSets));
  if (fading) RestorePrimitiveState(state, saved);
  if (environment) EndEnvironmentDraw(sphereMap, environmentStage);
  SwitchFogOff();
}

void ProjectorPass(PCodeData& run, StaticData& statics, const CompartmentFalloffFields& f) {
  DrawProjectorPass(run, statics, {f.state, f.offset, f.viewMatrix, f.projInfo, f.projTexture, f.projMatrix},
                    CompartmentDrawableVertices(run, f.coordinates, f.uv, f.uvSets));
}

void Arrays(const CompartmentFalloffFields& f, const PCodeData& run, ArrayBases& bases, ArrayStrides& strides) {
  SetCompartmentArrays(run, f.coordinates, f.uv, f.uvSets, bases, strides);
}

}  // namespace

// ---- Qor3_Cpt_Falloff_Texture1 ------------------------------------------------------

const char* const Qor3_Cpt_Falloff_Texture1_FieldNames[] = {
    "Parameters",
    "MVMatrix",
    "ViewMatrix",
    "Lights",
    "Coordinates",
    "Colours",
    "Normals",
    "UV",
    "State",
    "GeomName_Texture",
    "Offset",
    "RenderFlags",
    "FixedAlphaBlend",
    "FalloffCoefficient",
    "StartFalloffColor",
    "EndFalloffColor",
    "ProjInfo",
    "GeomName_ProjectiveTexture",
    "GeomName_TextureProjectionMatrix",
    "FogTexture",
    "FogParams",
    "FadeTexture",
    "FadeParams",
    "GeomName_ActiveLights",
    "GeomName_MatAnim0",
    "GeomName_ComputationIndex",
    nullptr,
};
const int32_t Qor3_Cpt_Falloff_Texture1_FieldSizes[] = {16, 64, 64, 16, 6,  4,  3,  4,  60, 88, 16, 16, 16,
                                                        16, 16, 16, 16, 88, 64, 88, 16, 88, 16, 16, 64, 4};

namespace {

const CompartmentFalloffFields kFalloff1 = {
    1, 2, 4, 7, 1, 8, 9, -1, 10, 11, 12, 14, 15, 16, 17, 18, 19, 20, 21, 22, 24, -1, {-1, -1, -1, -1, -1, -1, -1}};

}  // namespace

void CompBlock003Qor3_Cpt_Falloff_Texture1(PCodeData& run, StaticData& statics) {
  FalloffPass(run, statics, kFalloff1);
}
void CompBlock004Qor3_Cpt_Falloff_Texture1(PCodeData& run, StaticData& statics) {
  FalloffPass(run, statics, kFalloff1);
}
void CompBlock005Qor3_Cpt_Falloff_Texture1(PCodeData& run, StaticData& statics) {
  ProjectorPass(run, statics, kFalloff1);
}

namespace {

const BlockEntry kFalloff1Blocks[] = {{3, CompBlock003Qor3_Cpt_Falloff_Texture1},
                                      {4, CompBlock004Qor3_Cpt_Falloff_Texture1},
                                      {5, CompBlock005Qor3_Cpt_Falloff_Texture1}};

void Falloff1Arrays(const PCodeData& run, ArrayBases& bases, ArrayStrides& strides) {
  Arrays(kFalloff1, run, bases, strides);
}

const MemberLayout kFalloff1Layout = {kCompartmentAttributes, 4, 0x5600,        25, 1, true, false,
                                      kFalloff1Blocks,        3, Falloff1Arrays};

}  // namespace

// Default program: bind texture 0; end.
ZQGL_DEFINE_RENDER_METHOD(Qor3_Cpt_Falloff_Texture1, 0, kFalloff1Layout, 0x04, 0x00, 0x00, 0x00);

// ---- Qor3_Cpt_Falloff_Texture2 ------------------------------------------------------

const char* const Qor3_Cpt_Falloff_Texture2_FieldNames[] = {
    "Parameters",
    "MVMatrix",
    "ViewMatrix",
    "Lights",
    "Coordinates",
    "Colours",
    "Normals",
    "UV",
    "UV1",
    "State",
    "GeomName_Texture",
    "GeomName_Texture1",
    "Offset",
    "RenderFlags",
    "FixedAlphaBlend",
    "FalloffCoefficient",
    "StartFalloffColor",
    "EndFalloffColor",
    "ProjInfo",
    "GeomName_ProjectiveTexture",
    "GeomName_TextureProjectionMatrix",
    "FogTexture",
    "FogParams",
    "FadeTexture",
    "FadeParams",
    "GeomName_ActiveLights",
    "GeomName_MatAnim0",
    "GeomName_MatAnim1",
    "GeomName_ComputationIndex",
    nullptr,
};
const int32_t Qor3_Cpt_Falloff_Texture2_FieldSizes[] = {16, 64, 64, 16, 6,  4,  3,  4,  4,  60, 88, 88, 16, 16, 16,
                                                        16, 16, 16, 16, 88, 64, 88, 16, 88, 16, 16, 64, 64, 4};

namespace {

const CompartmentFalloffFields kFalloff2 = {
    1, 2, 4, 7, 2, 9, 10, 11, 12, 13, 14, 16, 17, 18, 19, 20, 21, 22, 23, 24, 26, 27, {-1, -1, -1, -1, -1, -1, -1}};

}  // namespace

void CompBlock003Qor3_Cpt_Falloff_Texture2(PCodeData& run, StaticData& statics) {
  FalloffPass(run, statics, kFalloff2);
}
void CompBlock004Qor3_Cpt_Falloff_Texture2(PCodeData& run, StaticData& statics) {
  FalloffPass(run, statics, kFalloff2);
}
void CompBlock005Qor3_Cpt_Falloff_Texture2(PCodeData& run, StaticData& statics) {
  ProjectorPass(run, statics, kFalloff2);
}

namespace {

const BlockEntry kFalloff2Blocks[] = {{3, CompBlock003Qor3_Cpt_Falloff_Texture2},
                                      {4, CompBlock004Qor3_Cpt_Falloff_Texture2},
                                      {5, CompBlock005Qor3_Cpt_Falloff_Texture2}};

void Falloff2Arrays(const PCodeData& run, ArrayBases& bases, ArrayStrides& strides) {
  Arrays(kFalloff2, run, bases, strides);
}

const MemberLayout kFalloff2Layout = {kCompartmentAttributes, 5, 0xD600,        28, 1, true, false,
                                      kFalloff2Blocks,        3, Falloff2Arrays};

}  // namespace

// Default program: bind textures 0 and 1; end.
ZQGL_DEFINE_RENDER_METHOD(Qor3_Cpt_Falloff_Texture2, 0, kFalloff2Layout, 0x04, 0x00, 0x04, 0x01, 0x00, 0x00);

// ---- Qor3_Cpt_Falloff_Texture1Envmap ------------------------------------------------

const char* const Qor3_Cpt_Falloff_Texture1Envmap_FieldNames[] = {
    "Parameters",
    "MVMatrix",
    "ViewMatrix",
    "Lights",
    "Coordinates",
    "Colours",
    "Normals",
    "UV",
    "State",
    "GeomName_Texture",
    "GeomName_Texture1",
    "SplayTexture",
    "Offset",
    "RenderFlags",
    "FixedAlphaBlend",
    "EnvMapType",
    "FalloffCoefficient",
    "StartFalloffColor",
    "EndFalloffColor",
    "ProjInfo",
    "GeomName_ProjectiveTexture",
    "GeomName_TextureProjectionMatrix",
    "FogTexture",
    "FogParams",
    "FadeTexture",
    "FadeParams",
    "GeomName_ActiveLights",
    "GeomName_MatAnim0",
    "GeomName_ComputationIndex",
    nullptr,
};
const int32_t Qor3_Cpt_Falloff_Texture1Envmap_FieldSizes[] = {
    16, 64, 64, 16, 6, 4, 3, 4, 60, 88, 88, 88, 16, 16, 16, 16, 16, 16, 16, 16, 88, 64, 88, 16, 88, 16, 16, 64, 4};

namespace {

// The environment is layer 1 (texture 1), placed by the offset alone.
const CompartmentFalloffFields kFalloffEnvmap = {
    1, 2, 4, 7, 1, 8, 9, 10, 12, 13, 14, 17, 18, 19, 20, 21, 22, 23, 24, 25, 27, -1, {1, 2, -1, 12, 10, 11, 15}};

}  // namespace

void CompBlock003Qor3_Cpt_Falloff_Texture1Envmap(PCodeData& run, StaticData& statics) {
  FalloffPass(run, statics, kFalloffEnvmap);
}
void CompBlock004Qor3_Cpt_Falloff_Texture1Envmap(PCodeData& run, StaticData& statics) {
  FalloffPass(run, statics, kFalloffEnvmap);
}
void CompBlock005Qor3_Cpt_Falloff_Texture1Envmap(PCodeData& run, StaticData& statics) {
  ProjectorPass(run, statics, kFalloffEnvmap);
}

namespace {

const BlockEntry kFalloffEnvmapBlocks[] = {{3, CompBlock003Qor3_Cpt_Falloff_Texture1Envmap},
                                           {4, CompBlock004Qor3_Cpt_Falloff_Texture1Envmap},
                                           {5, CompBlock005Qor3_Cpt_Falloff_Texture1Envmap}};

void FalloffEnvmapArrays(const PCodeData& run, ArrayBases& bases, ArrayStrides& strides) {
  Arrays(kFalloffEnvmap, run, bases, strides);
}

const MemberLayout kFalloffEnvmapLayout = {
    kCompartmentAttributes, 4, 0x5600, 28, 1, true, false, kFalloffEnvmapBlocks, 3, FalloffEnvmapArrays};

}  // namespace

// Default program: bind textures 0 and 1; end.
ZQGL_DEFINE_RENDER_METHOD(Qor3_Cpt_Falloff_Texture1Envmap, 0, kFalloffEnvmapLayout, 0x04, 0x00, 0x04, 0x01, 0x00, 0x00);
