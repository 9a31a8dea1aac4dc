#pragma once
// The two-texture mesh methods Qor3_Msh_Texture2 and Qor3_Msh_Texture2AnimUV: two
// texture layers, each times the vertex colour and optionally a fixed alpha,
// combined by one of seventeen blend modes; block 3 unlit and doubled (fading by the
// global colour scale alpha), block 4 times a per-vertex irradiance colour; distance
// fog by a texture stage. The animated member loads its two texture-coordinate
// matrices on every draw, the other on the first primitive of a run.
//
// Threads: the render thread, inside a model draw.

#include <cstdint>

#include "gfxlib/DrawProgram.h"
#include "gfxlib/RenderMethod.h"
#include "gfxlib/rendermethods/MeshBlockSteps.h"
#include "gfxlib/rendermethods/RenderMethodFrame.h"

namespace ZQGLInternal {

// What decides a block's stages.
struct Texture2StageInputs {
  int block = 3;                  // 3 or 4
  float fadeAlpha = 1.0f;         // global colour scale alpha
  int32_t layer0Mode = 1;         // RenderFlags[1] truncated
  int32_t layer1Mode = 1;         // RenderFlags[2] truncated: also the layer blend mode
  bool fogStage = false;          // FogStageWanted
  uint32_t fixedAlphaBits = 0;    // FixedAlphaBlend word 0: bit 0 layer 0, bit 1 layer 1
  uint8_t fixedAlpha[2] = {255, 255};
  bool overbrightColour = false;
};

MeshStagePlan PlanTexture2Stages(const Texture2StageInputs& inputs);

void Texture2Block(PCodeData& run, StaticData& statics, int block, bool animatedUV);
void SetTexture2Arrays(const PCodeData& run, ArrayBases& bases, ArrayStrides& strides);
extern const MemberAttribute kTexture2Attributes[5];

enum Texture2Field : int {
  kTexture2ComputationIndex = 18,
};

}  // namespace ZQGLInternal

ZQGL_DECLARE_RENDER_METHOD(Qor3_Msh_Texture2, 0);
ZQGL_DECLARE_RENDER_METHOD(Qor3_Msh_Texture2AnimUV, 0);
