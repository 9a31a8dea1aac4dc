// The computation block of both falloff mesh methods.

#include "gfxlib/GeoPrimState.h"
#include "gfxlib/TAR.h"
#include "gfxlib/TevStage.h"
#include "gfxlib/rendermethods/FalloffSteps.h"
#include "gfxlib/rendermethods/FogTextureStage.h"
#include "gfxlib/rendermethods/LightMapSteps.h"
#include "gfxlib/rendermethods/MeshBlockSteps.h"
#include "gfxlib/rendermethods/Qor3_Msh_Falloff.h"

namespace ZQGLInternal {

namespace {

using ZQGL::TevStage;

// `layer1Stage` receives the stage number of the second layer's stage.
MeshStagePlan PlanStages(const PCodeData& run, const FalloffFields& f, const FalloffColours& colours,
                         int& layer1Stage) {
  // Negative field numbers tell the two members apart: no `texture1` means one layer, no
  // `envMapType` means no environment lookup.
  const bool twoLayers = f.texture1 >= 0;
  const bool environment = f.environment.envMapType >= 0;
  // Flag 0 is the fog flag, so the layer modes start at flag 1.
  const int32_t mode0 = TruncatedFlag(FieldFloat(run, f.renderFlags, 1));
  const int32_t mode1 = TruncatedFlag(FieldFloat(run, f.renderFlags, 2));
  const uint32_t fixedBits = FieldWord(run, f.fixedAlphaBlend, 0);
  MeshStagePlan plan;
  plan.texGenCount = twoLayers ? 2 : 1;
  // The sphere-map mode's screen coordinate follows the environment's.
  if (environment && SphereMapMode(FieldWord(run, f.environment.envMapType, 0))) plan.texGenCount = 3;
  layer1Stage = AppendFalloffLayers(plan, twoLayers, mode0, mode1, fixedBits,
                                    static_cast<uint8_t>(FieldWord(run, f.fixedAlphaBlend, 1)),
                                    static_cast<uint8_t>(FieldWord(run, f.fixedAlphaBlend, 2)));
  // The falloff follows the layers and precedes the tail, so it tints the combined textures and
  // the fog is laid over the tinted result.
  AppendFalloffStages(plan, colours);
  bool overbrightColour = false, overbrightAlpha = false;
  TevStage::GetPS2StyleOverBright(overbrightColour, overbrightAlpha);
  const bool fog = FogStageWanted(FieldFloat(run, f.renderFlags, 0), FieldFloat(run, f.fogParams, 3));
  AppendMeshTail(plan, {false, FieldFloat(run, f.globalColorScale, 3), mode0, fog, overbrightColour});
  plan.setAlphaTest = true;
  plan.alphaCompareValue = 0;
  return plan;
}

}  // namespace

// Sets the lighting channel and plans the stages from the same colours, then draws. The plan is
// applied before the environment layer is set, because that layer needs the stage number the plan
// reports.
void FalloffBlock(PCodeData& run, StaticData& statics, int block, const FalloffFields& f) {
  if (FieldData(run, f.state) == nullptr) return;  // nothing to draw with
  ZQGL::GeoPrimState& state = *reinterpret_cast<ZQGL::GeoPrimState*>(FieldData(run, f.state));
  const bool fading = FieldFloat(run, f.globalColorScale, 3) < 1.0f;
  SavedPrimitiveState saved{};
  // A copy is kept only when fading, and the restore after the draw tests the same flag, so an
  // unfilled copy is never written back.
  if (fading) saved = SavePrimitiveState(state);
  statics.state = &state;
  const bool environment = f.environment.envMapType >= 0;
  if (run.stateChanged) {
    SetFrameColourChannels(statics, block == 3);
    if (auto* fog = reinterpret_cast<ZQGL::TAR*>(FieldData(run, f.fogTexture))) fog->Extension().Use(GX_TEXMAP6, 6);
    SwitchFogOff();
    if (environment) SetEnvironmentRunState(run, f.environment);
  }
  // The -1 entries are mesh fields that this block does not supply.
  const MeshFields mesh = {f.parameters, f.mvMatrix, -1, -1, -1, f.offset, f.fogParams};
  LoadOffsetPositionMatrix(run, mesh);
  float modelView[4][4];
  FieldMatrix(run, f.mvMatrix, modelView);
  // The eye light compares the normal with the line of sight in view space, so the normal matrix
  // must match the position matrix for this draw.
  LoadNormalMatrix(modelView);
  // Read once and passed to both the channel and the plan, so the factor and the colours it mixes
  // agree.
  const FalloffColours colours = LoadFalloffColours(run, f.startColour, f.endColour);
  SetFalloffChannel(colours);

  int layer1Stage = 0;
  const MeshStagePlan plan = PlanStages(run, f, colours, layer1Stage);
  ApplyMeshStages(run, mesh, plan, state);
  const auto environmentStage = static_cast<GXTevStageID>(GX_TEVSTAGE0 + layer1Stage);
  // The environment is always layer 1 here. Without one the call is skipped and `sphereMap` is
  // false.
  const bool sphereMap = environment && SetEnvironmentLayer(run, f.environment, 1, environmentStage);
  GXSetNumChans(2);
  ZQGL::TARExtension::SetNumTexGens(plan.texGenCount);
  TevStage::SetNumActiveStages(static_cast<uint8_t>(plan.stageCount));
  state.Use();
  // SetEnvironmentLayer has already dealt with layer 1's texture, so only layer 0 is left to bind
  // in this branch.
  if (environment) {
    // Texture matrices 0 and 1 belong to the environment.
    LoadLayerTextureMatrixAt(run, 0, f.matAnim0, GX_TEXMTX2);
    if (run.bindTexture[0]) {
      if (auto* texture = reinterpret_cast<ZQGL::TAR*>(FieldData(run, f.texture))) texture->Use();
    }
  } else {
    BindLayer(run, 0, f.texture, f.matAnim0);
    if (f.texture1 >= 0) BindLayer(run, 1, f.texture1, f.matAnim1);
  }
  TevStage::SetHardware();
  DrawPrimitive(run, statics);

  if (fading) RestorePrimitiveState(state, saved);
  // Takes the indirect lookup off the stage it was set on, so that later draws sample directly.
  if (environment) EndEnvironmentDraw(sphereMap, environmentStage);
  SwitchFogOff();
}

}  // namespace ZQGLInternal
