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
  // Each int is an index into the member's field tables, except uvSets, which is a count. The
  // three tables below fill the struct by position, so a new entry must go in at the same place in
  // each of them.
  int mvMatrix, viewMatrix, coordinates, uv, uvSets, state, texture, texture1, offset, renderFlags, fixedAlphaBlend,
      start, end, projInfo, projTexture, projMatrix, fogTexture, fogParams, fadeTexture, fadeParams, matAnim0, matAnim1;
  // Last in the struct, so each table ends with a nested brace list, filled with -1 when the
  // member has no environment.
  EnvironmentFields environment;  // envMapType -1 without an environment
};

bool HasEnvironment(const CompartmentFalloffFields& f) {
  return f.environment.envMapType >= 0;
}

// Null for an absent field as well as for a field with no data, so callers test the pointer before
// using it. The index must be checked first, since -1 is no valid index for FieldData.
ZQGL::TAR* Texture(const PCodeData& run, int field) {
  return field < 0 ? nullptr : reinterpret_cast<ZQGL::TAR*>(FieldData(run, field));
}

// The falloff pass's stages: the texture layers, the falloff, fade, fog and the
// premultiply of mode 3; alpha test above 0 after the texture stages.
CompartmentStagePlan PlanFalloffStages(const PCodeData& run, const CompartmentFalloffFields& f,
                                       const FalloffColours& colours, bool fading) {
  // Reads fields and builds a plan, and leaves applying it to FalloffPass. The append order is the
  // order the stages run in, so each stage works on the result of those before it.
  CompartmentStagePlan out;
  MeshStagePlan& plan = out.mesh;
  // True for the environment member too, whose environment texture sits in the texture1 slot.
  const bool twoLayers = f.texture1 >= 0;
  // The modes are stored as floats in RenderFlags: word 1 holds the first layer's, word 2 the
  // second's. Word 0 is the fog flag read further down.
  const int32_t mode0 = TruncatedFlag(FieldFloat(run, f.renderFlags, 1));
  const int32_t mode1 = TruncatedFlag(FieldFloat(run, f.renderFlags, 2));
  // Coordinates are handed out in sequence: layers first, then the sphere map's, then fade, then
  // fog. One texture with fade and fog gives fade coordinate 1, fog coordinate 2 and a final count
  // of 3; with a sphere map the count starts at 3, so fade takes 3, fog 4 and the count ends at 5.
  plan.texGenCount = twoLayers ? 2 : 1;
  // The sphere-map mode's screen coordinate follows the environment's.
  if (HasEnvironment(f) && SphereMapMode(FieldWord(run, f.environment.envMapType, 0))) plan.texGenCount = 3;
  // The returned stage number is kept because FalloffPass must address that same stage again when
  // it sets up and ends the environment layer.
  out.environmentStage = AppendFalloffLayers(plan, twoLayers, mode0, mode1, FieldWord(run, f.fixedAlphaBlend, 0),
                                        static_cast<uint8_t>(FieldWord(run, f.fixedAlphaBlend, 1)),
                                        static_cast<uint8_t>(FieldWord(run, f.fixedAlphaBlend, 2)));
  AppendFalloffStages(plan, colours);
  if (fading) {
    // The post-increment takes the next free coordinate and counts it in one step. The same index
    // goes into the stage and into the plan, so the stage samples the coordinate that is later
    // generated for it.
    out.fadeCoordinate = plan.texGenCount++;
    out.alphaBlendFade = mode0 == 0;
    AppendStage(plan,
                CompartmentFadeStage(static_cast<GXTexCoordID>(GX_TEXCOORD0 + out.fadeCoordinate), mode0 == 0));
  }
  // Fog comes after the fade and takes its coordinate from what the fade left, so its number moves
  // by one between fading and non-fading draws. Modes 2 and 3 ask for a different fog stage from
  // the other modes.
  if (FogStageWanted(FieldFloat(run, f.renderFlags, 0), FieldFloat(run, f.fogParams, 3))) {
    out.fogCoordinate = plan.texGenCount++;
    AppendStage(plan, FogStage(static_cast<GXTexCoordID>(GX_TEXCOORD0 + out.fogCoordinate), mode0 == 2 || mode0 == 3));
  }
  // The call fills both flags, but only the colour one is needed here.
  bool overbrightColour = false, overbrightAlpha = false;
  TevStage::GetPS2StyleOverBright(overbrightColour, overbrightAlpha);
  // Appended last so that the multiply covers the colour after falloff, fade and fog.
  if (mode0 == 3) AppendStage(plan, AlphaMultiplyStage(overbrightColour));
  out.setAlphaTest = true;
  out.alphaCompareValue = 0;
  out.alphaTestMethod = ZQGL::ATM_GREATER;
  return out;
}

// Draws one primitive: plan the stages, apply them, load matrices and textures, draw, then undo
// what must not leak into the next draw. Planning has to come before the generator and stage
// counts are set, because fade, fog and the premultiply each change them.
void FalloffPass(PCodeData& run, StaticData& statics, const CompartmentFalloffFields& f) {
  if (FieldData(run, f.state) == nullptr) return;  // nothing to draw with
  ZQGL::GeoPrimState& state = *reinterpret_cast<ZQGL::GeoPrimState*>(FieldData(run, f.state));
  // The fourth FadeParams word decides: at 1.0 or more there is no fade stage and no state
  // restore, while 0.99 gives both.
  const bool fading = FieldFloat(run, f.fadeParams, 3) < 1.0f;
  // Taken before ApplyCompartmentStages is handed the state, so it holds the values from before
  // this draw. It is saved on each draw but put back only when fading.
  const SavedPrimitiveState saved = SavePrimitiveState(state);
  statics.state = &state;
  const bool environment = HasEnvironment(f);
  // Work shared by the draws of a run, done only when the state changed. The fade texture is bound
  // even if this draw does not fade, because a later draw may fade without coming through here
  // again. Maps 6 and 7 are kept apart from the layers' own maps.
  if (run.stateChanged) {
    if (ZQGL::TAR* fade = Texture(run, f.fadeTexture)) fade->Extension().Use(GX_TEXMAP7, 7);
    if (ZQGL::TAR* fog = Texture(run, f.fogTexture)) fog->Extension().Use(GX_TEXMAP6, 6);
    SwitchFogOff();
    SetFrameColourChannels(statics, true);
    if (environment) SetEnvironmentRunState(run, f.environment);
  }
  // Loaded once and used twice, for the channel and for the stage plan, so both work from the same
  // start and end colours.
  const FalloffColours colours = LoadFalloffColours(run, f.start, f.end);
  SetFalloffChannel(colours);
  const CompartmentStagePlan plan = PlanFalloffStages(run, f, colours, fading);
  ApplyCompartmentStages(run, plan, state, f.viewMatrix, f.offset, f.fadeParams, f.fogParams);
  const auto environmentStage = static_cast<GXTevStageID>(GX_TEVSTAGE0 + plan.environmentStage);
  // The short circuit keeps this false without an environment, in which case environmentStage is
  // not used either. The 1 is the layer number, as the base texture is layer 0.
  const bool sphereMap = environment && SetEnvironmentLayer(run, f.environment, 1, environmentStage);
  GXSetNumChans(2);
  ZQGL::TARExtension::SetNumTexGens(plan.mesh.texGenCount);
  TevStage::SetNumActiveStages(static_cast<uint8_t>(plan.mesh.stageCount));
  // The view matrix goes in the slot where the mesh methods put their model-view matrix, so
  // positions are transformed by ViewMatrix and Offset. The slots set to -1 are fields this member
  // does not supply.
  const MeshFields position = {-1, f.viewMatrix, -1, -1, -1, f.offset, -1};
  LoadOffsetPositionMatrix(run, position);
  float modelView[4][4];
  // Normals use MVMatrix, unlike the positions above. The falloff depends on the angle to the eye,
  // so a wrong matrix here would shift the colours without moving the geometry.
  FieldMatrix(run, f.mvMatrix, modelView);
  LoadNormalMatrix(modelView);
  state.Use();
  if (environment) {
    // Texture matrices 0 and 1 belong to the environment.
    LoadLayerTextureMatrixAt(run, 0, f.matAnim0, GX_TEXMTX2);
    // The matrix above is loaded on each draw, but the texture is bound only when the run asks for
    // texture 0.
    if (run.bindTexture[0]) {
      if (ZQGL::TAR* texture = Texture(run, f.texture)) texture->Use();
    }
  } else {
    BindLayer(run, 0, f.texture, f.matAnim0);
    // One-texture members have texture1 at -1 and stop at layer 0.
    if (f.texture1 >= 0) BindLayer(run, 1, f.texture1, f.matAnim1);
  }
  TevStage::SetHardware();
  DrawPrimitive(run, statics, CompartmentDrawableVertices(run, f.coordinates, f.uv, f.uvSets));
  // Must follow the draw, or the primitive would be drawn with the restored values.
  if (fading) RestorePrimitiveState(state, saved);
  if (environment) EndEnvironmentDraw(sphereMap, environmentStage);
  SwitchFogOff();
}

// Passes the same coordinates, offset and view matrix as FalloffPass, so the projected texture
// lands on the same geometry. The braced list is positional: state, offset, view matrix, then the
// three projector fields.
void ProjectorPass(PCodeData& run, StaticData& statics, const CompartmentFalloffFields& f) {
  DrawProjectorPass(run, statics, {f.state, f.offset, f.viewMatrix, f.projInfo, f.projTexture, f.projMatrix},
                    CompartmentDrawableVertices(run, f.coordinates, f.uv, f.uvSets));
}

}  // namespace

// Defines falloff member Name (fields Name_FieldNames and Name_FieldSizes before it,
// laid out as `fields`): its blocks, arrays, layout, render entry and RenderMethod;
// the remaining arguments are its default draw program.
#define ZQGL_DEFINE_FALLOFF_MEMBER(Name, fields, ...)                                                         \
  void CompBlock003##Name(PCodeData& run, StaticData& statics) { FalloffPass(run, statics, fields); }         \
  void CompBlock004##Name(PCodeData& run, StaticData& statics) { FalloffPass(run, statics, fields); }         \
  void CompBlock005##Name(PCodeData& run, StaticData& statics) { ProjectorPass(run, statics, fields); }       \
  namespace {                                                                                                 \
  const BlockEntry k##Name##Blocks[] = {                                                                      \
      {3, CompBlock003##Name}, {4, CompBlock004##Name}, {5, CompBlock005##Name}};                             \
  void Name##Arrays(const PCodeData& run, ArrayBases& bases, ArrayStrides& strides) {                         \
    SetCompartmentArrays(run, (fields).coordinates, (fields).uv, (fields).uvSets, bases, strides);            \
  }                                                                                                           \
  const MemberLayout k##Name##Layout = {kCompartmentAttributes,                                               \
                                        3 + (fields).uvSets,                                                  \
                                        CompartmentAttributeMask((fields).uvSets),                            \
                                        static_cast<int>(sizeof(Name##_FieldSizes) / sizeof(int32_t)) - 1,    \
                                        1,                                                                    \
                                        true,                                                                 \
                                        false,                                                                \
                                        k##Name##Blocks,                                                      \
                                        3,                                                                    \
                                        Name##Arrays};                                                        \
  }                                                                                                           \
  ZQGL_DEFINE_RENDER_METHOD(Name, 0, k##Name##Layout, __VA_ARGS__)

// ---- Qor3_Cpt_Falloff_Texture1 ------------------------------------------------------

const char* const Qor3_Cpt_Falloff_Texture1_FieldNames[] = {
    "Parameters", "MVMatrix", "ViewMatrix", "Lights", "Coordinates", "Colours", "Normals", "UV", "State",
    "GeomName_Texture", "Offset", "RenderFlags", "FixedAlphaBlend", "FalloffCoefficient", "StartFalloffColor",
    "EndFalloffColor", "ProjInfo", "GeomName_ProjectiveTexture", "GeomName_TextureProjectionMatrix", "FogTexture",
    "FogParams", "FadeTexture", "FadeParams", "GeomName_ActiveLights", "GeomName_MatAnim0",
    "GeomName_ComputationIndex", nullptr
};
// Entry n is the size of name n, and the names have one extra null at the end. The macro takes the
// computation index as the last entry, 26 sizes giving 25, so that field must stay last.
const int32_t Qor3_Cpt_Falloff_Texture1_FieldSizes[] = {16, 64, 64, 16, 6,  4,  3,  4,  60, 88, 16, 16, 16,
                                                        16, 16, 16, 16, 88, 64, 88, 16, 88, 16, 16, 64, 4};

namespace {

// Entry 13, FalloffCoefficient, has no place in the struct, hence the jump from 12 to 14. With
// uvSets 1 the layout has 3 + 1 = 4 attributes.
const CompartmentFalloffFields kFalloff1 = {1, 2, 4, 7, 1, 8, 9, -1, 10, 11, 12, 14, 15, 16, 17, 18, 19, 20, 21, 22, 24,
                                            -1, {-1, -1, -1, -1, -1, -1, -1}};

}  // namespace

// Default program: bind texture 0; end.
ZQGL_DEFINE_FALLOFF_MEMBER(Qor3_Cpt_Falloff_Texture1, kFalloff1, 0x04, 0x00, 0x00, 0x00);

// ---- Qor3_Cpt_Falloff_Texture2 ------------------------------------------------------

const char* const Qor3_Cpt_Falloff_Texture2_FieldNames[] = {
    "Parameters", "MVMatrix", "ViewMatrix", "Lights", "Coordinates", "Colours", "Normals", "UV", "UV1", "State",
    "GeomName_Texture", "GeomName_Texture1", "Offset", "RenderFlags", "FixedAlphaBlend", "FalloffCoefficient",
    "StartFalloffColor", "EndFalloffColor", "ProjInfo", "GeomName_ProjectiveTexture",
    "GeomName_TextureProjectionMatrix", "FogTexture", "FogParams", "FadeTexture", "FadeParams",
    "GeomName_ActiveLights", "GeomName_MatAnim0", "GeomName_MatAnim1", "GeomName_ComputationIndex", nullptr
};
// UV1 at 8 moves State from 8 to 9, and Texture1 at 11 moves Offset from 10 to 12. With MatAnim1
// added as well, the computation index becomes 28.
const int32_t Qor3_Cpt_Falloff_Texture2_FieldSizes[] = {16, 64, 64, 16, 6,  4,  3,  4,  4,  60, 88, 88, 16, 16, 16,
                                                        16, 16, 16, 16, 88, 64, 88, 16, 88, 16, 16, 64, 64, 4};

namespace {

// With uvSets 2 the second set is UV1 at index 8, directly after UV at 7, and the layout has 3 + 2
// = 5 attributes.
const CompartmentFalloffFields kFalloff2 = {1, 2, 4, 7, 2, 9, 10, 11, 12, 13, 14, 16, 17, 18, 19, 20, 21, 22, 23, 24,
                                            26, 27, {-1, -1, -1, -1, -1, -1, -1}};

}  // namespace

// Default program: bind textures 0 and 1; end.
ZQGL_DEFINE_FALLOFF_MEMBER(Qor3_Cpt_Falloff_Texture2, kFalloff2, 0x04, 0x00, 0x04, 0x01, 0x00, 0x00);

// ---- Qor3_Cpt_Falloff_Texture1Envmap ------------------------------------------------

const char* const Qor3_Cpt_Falloff_Texture1Envmap_FieldNames[] = {
    "Parameters", "MVMatrix", "ViewMatrix", "Lights", "Coordinates", "Colours", "Normals", "UV", "State",
    "GeomName_Texture", "GeomName_Texture1", "SplayTexture", "Offset", "RenderFlags", "FixedAlphaBlend",
    "EnvMapType", "FalloffCoefficient", "StartFalloffColor", "EndFalloffColor", "ProjInfo",
    "GeomName_ProjectiveTexture", "GeomName_TextureProjectionMatrix", "FogTexture", "FogParams", "FadeTexture",
    "FadeParams", "GeomName_ActiveLights", "GeomName_MatAnim0", "GeomName_ComputationIndex", nullptr
};
// Three textures in a row, at 9, 10 and 11, but one UV set and one texture matrix, as these serve
// the base texture only.
const int32_t Qor3_Cpt_Falloff_Texture1Envmap_FieldSizes[] = {
    16, 64, 64, 16, 6, 4, 3, 4, 60, 88, 88, 88, 16, 16, 16, 16, 16, 16, 16, 16, 88, 64, 88, 16, 88, 16, 16, 64, 4};

namespace {

// The environment is layer 1 (texture 1), placed by the offset alone.
const CompartmentFalloffFields kFalloffEnvmap = {1, 2, 4, 7, 1, 8, 9, 10, 12, 13, 14, 17, 18, 19, 20, 21, 22, 23, 24,
                                                 25, 27, -1, {1, 2, -1, 12, 10, 11, 15}};

}  // namespace

// Default program: bind textures 0 and 1; end.
ZQGL_DEFINE_FALLOFF_MEMBER(Qor3_Cpt_Falloff_Texture1Envmap, kFalloffEnvmap, 0x04, 0x00, 0x04, 0x01, 0x00, 0x00);
