/*
 * Draws one block of an environment-mapped mesh, and supplies the environment layer as separate
 * calls that the falloff block shares: state for a run, the layer for a draw, and a reset after
 * it. EnvmapBlock reads the program's fields into plain inputs, PlanEnvmapStages turns them into a
 * stage list without touching the hardware, and the block then applies the list, adds the
 * environment layer, draws and restores what it changed. The plan must come first, because the
 * indirect lookup is attached by stage number. The environment takes texture matrices 0 and 1, so
 * the ordinary layers use 2 and 3.
 */
#include "gfxlib/rendermethods/EnvmapSteps.h"

#include "gfxlib/GeoPrimState.h"
#include "gfxlib/TAR.h"
#include "gfxlib/TevStage.h"
#include "gfxlib/Transform.h"
#include "gfxlib/rendermethods/FogTextureStage.h"
#include "gfxlib/rendermethods/LightMapSteps.h"

namespace ZQGLInternal {

namespace {

using ZQGL::TevStage;

// Post-transform matrices: 0.875 (dx, dz) of a unit world direction (or (dx, dy));
// and (0.5 - 0.866 nx, 0.92 - 0.866 ny) of a unit view-space normal.
void LoadPostMatrices(DirectionLookup lookup) {
  // The rows give s, t and the divisor; the last row is a constant 1, so the divide changes
  // nothing. A direction of (0, 0, 1) gives t = 0.875 through `ground` and t = 0 through `viewUp`.
  const Mtx ground = {{0.875f, 0, 0, 0}, {0, 0, 0.875f, 0}, {0, 0, 0, 1}};
  const Mtx viewUp = {{0.875f, 0, 0, 0}, {0, 0.875f, 0, 0}, {0, 0, 0, 1}};
  const Mtx& worldDirection = lookup == kViewUpDirection ? viewUp : ground;
  const Mtx sphereMap = {{-0.866f, 0, 0, 0.5f}, {0, -0.866f, 0, 0.92f}, {0, 0, 0, 1}};
  GXLoadTexMtxImm(worldDirection, GX_PTTEXMTX0, GX_MTX3x4);
  GXLoadTexMtxImm(sphereMap, GX_PTTEXMTX1, GX_MTX3x4);
}

// A negative field number marks a field the member lacks; it gives null, so callers need only test
// the pointer.
ZQGL::TAR* FieldTexture(const PCodeData& run, int field) {
  return field < 0 ? nullptr : reinterpret_cast<ZQGL::TAR*>(FieldData(run, field));
}

// Translate(Offset) x `matrixField`, row-vector form.
ZQGL::Transform OffsetMatrix(const PCodeData& run, const EnvironmentFields& f, int matrixField) {
  // Stays the identity when the field number is negative. With row vectors the left factor acts
  // first, so the offset is added in the mesh's own space, before the matrix turns or scales it.
  ZQGL::Transform matrix;
  matrix.BuildIdentity();
  if (matrixField >= 0) FieldMatrix(run, matrixField, matrix.GetMatrix().m);
  ZQGL::Transform out;
  out.BuildIdentity();
  out.AppendTranslate(FieldFloat(run, f.offset, 0), FieldFloat(run, f.offset, 1), FieldFloat(run, f.offset, 2));
  out.PostMult(matrix);
  return out;
}

// out = a x b for 3x4 matrices with an implied fourth row (0, 0, 0, 1).
void Concat(const Mtx a, const Mtx b, Mtx out) {
  // The result is built apart from `out` because `out` may be one of the inputs, as in the second
  // call in SphereMapCoordinates.
  Mtx product;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c)
      product[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c] + (c == 3 ? a[r][3] : 0.0f);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) out[r][c] = product[r][c];
}

// World-direction mode: GX_TEXMTX0 takes a stored position to its world position
// minus the camera's; the generator normalises that and scales by GX_PTTEXMTX0.
void WorldDirectionCoordinates(const PCodeData& run, const EnvironmentFields& f, GXTexCoordID coordinate) {
  ZQGL::Transform view, inverse;
  FieldMatrix(run, f.viewMatrix, view.GetMatrix().m);
  inverse.BuildIdentity();
  // The view matrix takes world to view, so row 3 of its inverse is the camera's position in the
  // world.
  ZQGL::Transform::Invert(view, inverse);
  ZQGL::Transform toCamera = OffsetMatrix(run, f, f.modelMatrix);
  // Row 3 is the translation in row-vector form. Subtracting here, after the model matrix is in,
  // keeps the axes along the world's and moves only the origin to the camera.
  for (int c = 0; c < 3; ++c) toCamera(3, c) -= inverse(3, c);
  LoadTextureMatrix(toCamera.GetMatrix().m, GX_TEXMTX0, GX_MTX3x4);
  ZQGL::TARExtension::SetTexCoordGen(coordinate, GX_TG_MTX3x4, GX_TG_POS, GX_TEXMTX0, true, GX_PTTEXMTX0);
}

// Sphere-map mode: GX_TEXMTX0 is the inverse transpose of the position matrix (no
// translation), taking a normal to view space; the generator normalises it and maps
// it by GX_PTTEXMTX1. Then the screen coordinate and the splay's indirect stage.
void SphereMapCoordinates(const PCodeData& run, const EnvironmentFields& f, GXTexCoordID coordinate,
                          GXTexCoordID screenCoordinate, GXTevStageID stage, const ZQGL::TAR* environment) {
  const ZQGL::Transform position = OffsetMatrix(run, f, f.mvMatrix);
  ZQGL::Transform inverse;
  inverse.BuildIdentity();
  ZQGL::Transform::Invert(position, inverse);
  // The GPU form of the normal matrix is the inverse's upper 3x3 as it stands, so the
  // row-vector matrix handed over (and transposed on loading) is its transpose.
  float normal[4][4] = {};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) normal[r][c] = inverse(c, r);
  normal[3][3] = 1.0f;
  LoadTextureMatrix(normal, GX_TEXMTX0, GX_MTX3x4);
  ZQGL::TARExtension::SetTexCoordGen(coordinate, GX_TG_MTX3x4, GX_TG_NRM, GX_TEXMTX0, true, GX_PTTEXMTX1);

  // The vertex's place on the screen, 0..1 left to right and top to bottom, after
  // the projective divide: S x P x M, P the perspective terms of the projection.
  float p[7];
  // GX gives the projection type in p[0] and the matrix terms after it. The two depth terms, p[5]
  // and p[6], are not needed for a place on the screen.
  GXGetProjectionv(p);
  // The last row makes the divisor -z, the perspective w. `toScreen` then adds half of w before
  // the divide: clip x = 0 gives s = 0.5, x = w gives s = 1, and y = w, the top edge, gives t = 0.
  const Mtx projection = {{p[1], 0, p[2], 0}, {0, p[3], p[4], 0}, {0, 0, -1, 0}};
  const Mtx toScreen = {{0.5f, 0, 0.5f, 0}, {0, -0.5f, 0.5f, 0}, {0, 0, 1, 0}};
  Mtx m, screen;
  // GXLoadTexMtxImm takes the column-vector form, so the row-vector matrix is transposed by hand
  // here; LoadTextureMatrix does that itself for the normal matrix.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] = position(c, r);
  Concat(toScreen, projection, screen);
  Concat(screen, m, screen);
  GXLoadTexMtxImm(screen, GX_TEXMTX1, GX_MTX3x4);
  // Not normalised, since the length carries the perspective; the 3x4 form is needed for its third
  // coordinate, the divisor.
  ZQGL::TARExtension::SetTexCoordGen(screenCoordinate, GX_TG_MTX3x4, GX_TG_POS, GX_TEXMTX1, false, GX_PTIDENTITY);

  GXSetNumIndStages(1);
  GXSetIndTexOrder(GX_INDTEXSTAGE0, screenCoordinate, GX_TEXMAP5);
  GXSetIndTexCoordScale(GX_INDTEXSTAGE0, GX_ITS_1, GX_ITS_1);
  // With no texture or no shape the sizes are 0, so both matrix entries are 0 and the splay shifts
  // nothing.
  const void* shape = environment != nullptr ? environment->GetShape() : nullptr;
  const int16_t width = shape != nullptr ? static_cast<int16_t>(ZQGL::TARImageWidth(shape)) : 0;
  const int16_t height = shape != nullptr ? static_cast<int16_t>(ZQGL::TARImageHeight(shape)) : 0;
  // The shift in s comes from the third splay component and the shift in t from the second. The
  // exponent of -1 halves the entries and the bias takes 128 off each component: for a 256-texel
  // side the entry is 0.502, so a component of 255 shifts by 127 x 0.251, about 32 texels, and 128
  // shifts by none.
  const float matrix[2][3] = {{0, 0, SplayScale(width)}, {0, SplayScale(height), 0}};
  GXSetIndTexMtx(GX_ITM_0, matrix, -1);
  GXSetTevIndirect(stage, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_STU, GX_ITM_0, GX_ITW_OFF, GX_ITW_OFF, false, false,
                   GX_ITBA_OFF);
}

// Declared ahead because SetRunState needs it before its definition.
EnvironmentFields Environment(const EnvmapFields& f);

// Called only when the run's state has changed, so nothing that varies from draw to draw belongs
// here.
void SetRunState(const PCodeData& run, const StaticData& statics, const EnvmapFields& f, int block) {
  SetFrameColourChannels(statics, block == 3);
  if (ZQGL::TAR* fog = FieldTexture(run, f.fogTexture)) fog->Extension().Use(GX_TEXMAP6, 6);
  SwitchFogOff();
  SetEnvironmentRunState(run, Environment(f));
}

// The environment is the last texture the member has: `texture2` when present, with `texture1`
// then an ordinary layer, otherwise `texture1`.
EnvironmentFields Environment(const EnvmapFields& f) {
  return {f.mesh.mvMatrix, f.viewMatrix, f.mesh.modelMatrix, f.mesh.offset, f.texture2 >= 0 ? f.texture2 : f.texture1,
          f.splayTexture, f.envMapType};
}

// Word 0 of RenderFlags is the fog flag and word 0 of FixedAlphaBlend the bit mask, so layer n
// reads word 1 + n of each. With two layers the third entries keep their defaults and are not read
// by the plan.
EnvmapStageInputs StageInputs(const PCodeData& run, const EnvmapFields& f, int block) {
  EnvmapStageInputs in;
  in.block = block;
  in.layers = f.texture2 >= 0 ? 3 : 2;
  in.fadeAlpha = FieldFloat(run, f.globalColorScale, 3);
  for (int n = 0; n < in.layers; ++n) in.modes[n] = TruncatedFlag(FieldFloat(run, f.renderFlags, 1 + n));
  in.fogStage = FogStageWanted(FieldFloat(run, f.renderFlags, 0), FieldFloat(run, f.mesh.fogParams, 3));
  in.sphereMap = SphereMapMode(FieldWord(run, f.envMapType, 0));
  in.fixedAlphaBits = FieldWord(run, f.fixedAlphaBlend, 0);
  for (int n = 0; n < in.layers; ++n) in.fixedAlpha[n] = static_cast<uint8_t>(FieldWord(run, f.fixedAlphaBlend, 1 + n));
  bool overbrightAlpha = false;
  TevStage::GetPS2StyleOverBright(in.overbrightColour, overbrightAlpha);
  return in;
}

}  // namespace

bool SphereMapMode(uint32_t envMapTypeWord) { return envMapTypeWord == 0; }

// Both post-transform matrices are loaded whichever mode is in use, so SetEnvironmentLayer can
// choose the mode per draw without loading them again.
void SetEnvironmentRunState(const PCodeData& run, const EnvironmentFields& f, DirectionLookup lookup) {
  if (ZQGL::TAR* splay = FieldTexture(run, f.splayTexture)) splay->Extension().Use(GX_TEXMAP5, 5);
  LoadPostMatrices(lookup);
}

// `stage` must be the planned stage that samples this layer, because the sphere-map mode attaches
// the splay lookup to it. For layer 2 the environment uses map 2 and coordinate 2, and the screen
// position takes coordinate 3.
bool SetEnvironmentLayer(const PCodeData& run, const EnvironmentFields& f, int layer, GXTevStageID stage) {
  const bool sphereMap = SphereMapMode(FieldWord(run, f.envMapType, 0));
  const auto coordinate = static_cast<GXTexCoordID>(GX_TEXCOORD0 + layer);
  ZQGL::TAR* environment = FieldTexture(run, f.texture);
  if (sphereMap) {
    // Mirrored repeat (a texture with a side that is not a power of two clamps).
    if (run.bindTexture[layer] && environment != nullptr) environment->SetClampMode(ZQGL::CM_MIRROR);
    SphereMapCoordinates(run, f, coordinate, static_cast<GXTexCoordID>(coordinate + 1), stage, environment);
  } else {
    WorldDirectionCoordinates(run, f, coordinate);
  }
  if (run.bindTexture[layer] && environment != nullptr) {
    environment->Extension().Use(static_cast<GXTexMapID>(GX_TEXMAP0 + layer), static_cast<unsigned>(layer));
  }
  return sphereMap;
}

// Pass the value SetEnvironmentLayer returned and the same stage. Only the sphere-map mode makes a
// stage indirect, and a stage left so would carry the lookup into later draws.
void EndEnvironmentDraw(bool sphereMap, GXTevStageID stage) {
  GXSetNumIndStages(0);
  GXSetTevDirect(sphereMap ? stage : GX_TEVSTAGE0);
}

float SplayScale(int16_t size) {
  const float scale = 0.5f * static_cast<float>(size) / 255.0f;
  return scale >= 1.0f ? 0.999f : scale;
}

// Each layer passes through the previous-stage register, so a result needed later is parked: layer
// 0 in register 0 and, with three layers, the blend of the first two in register 1. The final
// blend then reads the parked value together with the environment in the previous-stage register.
EnvmapStagePlan PlanEnvmapStages(const EnvmapStageInputs& in) {
  EnvmapStagePlan out;
  MeshStagePlan& plan = out.mesh;
  const int top = in.layers - 1;  // the environment layer
  // The sphere map's screen coordinate is counted before the mesh tail is appended, so that the
  // fog's coordinate comes after it.
  plan.texGenCount = in.layers + (in.sphereMap ? 1 : 0);
  auto fixed = [&](int layer) { return (in.fixedAlphaBits >> layer & 1) != 0; };

  // With a fixed alpha, layer 0 goes to the previous-stage register first and the extra stage
  // moves it on to register 0.
  AppendStage(plan, TextureLayerStage(GX_TEXMAP0, GX_TEXCOORD0, in.modes[0], fixed(0) ? GX_TEVPREV : GX_TEVREG0));
  if (fixed(0)) AppendStage(plan, FixedAlphaStage(plan, in.fixedAlpha[0], GX_TEVREG0));
  if (in.layers == 3) {
    AppendStage(plan, TextureLayerStage(GX_TEXMAP1, GX_TEXCOORD1, in.modes[1], GX_TEVPREV));
    if (fixed(1)) AppendStage(plan, FixedAlphaStage(plan, in.fixedAlpha[1], GX_TEVPREV));
    // The two textures blended into register 1, for the environment to be laid on.
    TevStage blend = LayerBlendStage(in.modes[1]);
    blend.mColourOut = GX_TEVREG1;
    blend.mAlphaOut = GX_TEVREG1;
    AppendStage(plan, blend);
  }
  // Taken just before the append, so it is the index of the next stage. Two layers without fixed
  // alphas give 1; three layers with bits 0 and 1 set give 5, after two textures, two fixed alphas
  // and a blend.
  out.environmentStage = plan.stageCount;
  const auto map = static_cast<GXTexMapID>(GX_TEXMAP0 + top);
  const auto coordinate = static_cast<GXTexCoordID>(GX_TEXCOORD0 + top);
  AppendStage(plan, TextureLayerStage(map, coordinate, in.modes[top], GX_TEVPREV));
  if (fixed(top)) AppendStage(plan, FixedAlphaStage(plan, in.fixedAlpha[top], GX_TEVPREV));
  TevStage blend = LayerBlendStage(in.modes[top]);
  if (in.layers == 3) {
    // Laid onto the blend in register 1; the alpha inputs keep layer 0's alpha.
    GXTevColorArg* inputs[] = {&blend.mColourA, &blend.mColourB, &blend.mColourC, &blend.mColourD};
    // LayerBlendStage names the underlying layer as register 0, so those colour inputs are
    // redirected to register 1.
    for (GXTevColorArg* input : inputs) {
      if (*input == GX_CC_C0) *input = GX_CC_C1;
      if (*input == GX_CC_A0) *input = GX_CC_A1;
    }
  }
  AppendStage(plan, blend);
  // Appended after the last blend, so the tail works on the combined layers.
  AppendMeshTail(plan, {in.block == 4, in.fadeAlpha, in.modes[0], in.fogStage, in.overbrightColour});
  plan.setAlphaTest = true;
  plan.alphaCompareValue = 0;
  return out;
}

void EnvmapBlock(PCodeData& run, StaticData& statics, const EnvmapFields& f, int block) {
  if (FieldData(run, f.state) == nullptr) return;  // nothing to draw with
  ZQGL::GeoPrimState& state = *reinterpret_cast<ZQGL::GeoPrimState*>(FieldData(run, f.state));
  const bool fading = FieldFloat(run, f.globalColorScale, 3) < 1.0f;
  SavedPrimitiveState saved{};
  // ApplyMeshStages is handed the shared primitive state, so a fading draw keeps a copy and puts
  // it back after drawing.
  if (fading) saved = SavePrimitiveState(state);
  statics.state = &state;
  if (run.stateChanged) SetRunState(run, statics, f, block);
  LoadOffsetPositionMatrix(run, f.mesh);
  if (block == 4) LightMeshVertices(run, f.mesh);

  const EnvmapStageInputs inputs = StageInputs(run, f, block);
  const EnvmapStagePlan plan = PlanEnvmapStages(inputs);
  ApplyMeshStages(run, f.mesh, plan.mesh, state);

  const int top = inputs.layers - 1;
  const auto envStage = static_cast<GXTevStageID>(GX_TEVSTAGE0 + plan.environmentStage);
  SetEnvironmentLayer(run, Environment(f), top, envStage);

  GXSetNumChans(block == 3 ? 1 : 2);
  ZQGL::TARExtension::SetNumTexGens(plan.mesh.texGenCount);
  TevStage::SetNumActiveStages(static_cast<uint8_t>(plan.mesh.stageCount));

  // Loaded into slots 2 and 3 because SetEnvironmentLayer has filled slot 0 and, for a sphere map,
  // slot 1.
  LoadLayerTextureMatrixAt(run, 0, f.matAnim0, GX_TEXMTX2);
  if (top == 2) LoadLayerTextureMatrixAt(run, 1, f.matAnim1, GX_TEXMTX3);
  if (run.bindTexture[0]) {
    if (ZQGL::TAR* texture = FieldTexture(run, f.texture)) texture->Use();
  }
  if (top == 2 && run.bindTexture[1]) {
    if (ZQGL::TAR* texture = FieldTexture(run, f.texture1)) texture->Extension().Use(GX_TEXMAP1, 1);
  }
  state.Use();
  TevStage::SetHardware();
  DrawPrimitive(run, statics);

  if (fading) RestorePrimitiveState(state, saved);
  EndEnvironmentDraw(inputs.sphereMap, envStage);
  SwitchFogOff();
}

}  // namespace ZQGLInternal
