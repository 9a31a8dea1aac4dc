#pragma once
// The environment-mapped mesh methods Qor3_Msh_Texture1Envmap and
// Qor3_Msh_Texture2Envmap: one or two texture layers, then an environment layer laid
// on by blend mode, each layer its texture times the vertex colour with an optional
// fixed alpha; block 3 unlit and doubled (fading by the global colour scale alpha),
// block 4 times a per-vertex irradiance colour; distance fog by a texture stage.
//
// The environment layer is looked up either by the world-space direction from the
// camera to the vertex (normalised, scaled by 0.875 into s and t), or, when the first
// word of EnvMapType is zero, as a sphere map by the unit view-space normal
// (s = 0.5 - 0.866 nx, t = 0.92 - 0.866 ny), shifted by the splay: an indirect stage
// reads the splay texture (map 5) at the vertex's place on the screen.
//
// Threads: the render thread, inside a model draw.

#include <cstdint>

#include "gfxlib/DrawProgram.h"
#include "gfxlib/RenderMethod.h"
#include "gfxlib/rendermethods/MeshBlockSteps.h"
#include "gfxlib/rendermethods/RenderMethodFrame.h"

namespace ZQGLInternal {

// What decides a block's stages.
struct EnvmapStageInputs {
  int block = 3;                // 3 or 4
  int layers = 2;               // 2: texture + environment; 3: two textures + environment
  float fadeAlpha = 1.0f;       // global colour scale alpha
  int32_t modes[3] = {1, 1, 1}; // RenderFlags[1..3] truncated: layer modes, above layer 0 also blend modes
  bool fogStage = false;        // FogStageWanted
  bool sphereMap = false;       // the screen coordinate takes a generator before the fog's
  uint32_t fixedAlphaBits = 0;  // FixedAlphaBlend word 0: bit n for layer n
  uint8_t fixedAlpha[3] = {255, 255, 255};
  bool overbrightColour = false;
};

struct EnvmapStagePlan {
  MeshStagePlan mesh;
  int environmentStage = 0;  // the stage that samples the environment layer
};

EnvmapStagePlan PlanEnvmapStages(const EnvmapStageInputs& inputs);

// The sphere-map mode: only an all-zero first word of EnvMapType (-0.0 is not).
bool SphereMapMode(uint32_t envMapTypeWord);

// The splay's indirect matrix entry for an environment texture `size` texels wide (or
// high): 0.5 x size / 255, capped below 1.
float SplayScale(int16_t size);

// The fields the environment layer reads; a model matrix of -1 is the identity
// (geometry placed in the world by its offset alone).
struct EnvironmentFields {
  int mvMatrix, viewMatrix, modelMatrix, offset, texture, splayTexture, envMapType;
};

// The direction mode's t coordinate: the direction's z (along the ground) or its y.
enum DirectionLookup { kGroundDirection, kViewUpDirection };

// Per run: the splay on texture map 5 and the two post-transform matrices.
void SetEnvironmentRunState(const PCodeData& run, const EnvironmentFields& fields,
                            DirectionLookup lookup = kGroundDirection);
// The environment layer `layer` (its texture map, palette slot, bind flag and
// coordinate), sampled by `stage`: its texture bound when the program asks, its
// coordinate generated, and in the sphere-map mode the screen coordinate (the next
// one) and the splay's indirect stage on `stage`. True in the sphere-map mode.
bool SetEnvironmentLayer(const PCodeData& run, const EnvironmentFields& fields, int layer, GXTevStageID stage);
// After the draw: no indirect stage, and `stage` (sphere-map mode) or stage 0 direct.
void EndEnvironmentDraw(bool sphereMap, GXTevStageID stage);

// The fields of an environment-mapped member.
struct EnvmapFields {
  MeshFields mesh;
  int viewMatrix, globalColorScale, state, texture, texture1, texture2, splayTexture, renderFlags,
      fixedAlphaBlend, fogTexture, envMapType, matAnim0, matAnim1;  // -1 for one the member lacks
};

// A whole block of either member (the layer count follows from `texture2`).
void EnvmapBlock(PCodeData& run, StaticData& statics, const EnvmapFields& fields, int block);

}  // namespace ZQGLInternal

ZQGL_DECLARE_RENDER_METHOD(Qor3_Msh_Texture1Envmap, 0);
ZQGL_DECLARE_RENDER_METHOD(Qor3_Msh_Texture2Envmap, 0);
