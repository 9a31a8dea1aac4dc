#pragma once
// The mesh colour method Qor3_Msh_Color: untextured meshes coloured per vertex.
// Block 3 draws the vertex colour unlit with doubled output; block 4 multiplies it
// by a per-vertex irradiance colour the CPU computes into the draw's colour region.
//
// Threads: the render thread, inside a model draw.

#include <cstdint>

#include "gfxlib/DrawProgram.h"
#include "gfxlib/RenderMethod.h"
#include "gfxlib/rendermethods/MeshBlockSteps.h"
#include "gfxlib/rendermethods/RenderMethodFrame.h"

namespace ZQGLInternal {

// What decides a block's stages.
struct ColourStageInputs {
  int block = 3;                  // 3 or 4
  float fadeAlpha = 1.0f;         // global colour scale alpha; below 1 the object fades
  int32_t combineMode = 1;        // RenderFlags[1] truncated
  bool fogStage = false;          // FogStageWanted
  bool fixedAlpha = false;        // bit 0 of FixedAlphaBlend word 0
  uint8_t fixedAlphaValue = 255;  // low byte of FixedAlphaBlend word 1
  bool overbrightColour = false;  // the stage table's overbright colour flag now
};

// Vertex colour (with the fixed alpha), then the lit-mesh tail: irradiance (block
// 4) or fade, fog, alpha multiply. No generator but the fog stage's.
MeshStagePlan PlanColourStages(const ColourStageInputs& inputs);

}  // namespace ZQGLInternal

ZQGL_DECLARE_RENDER_METHOD(Qor3_Msh_Color, 0);

void CompBlock003Qor3_Msh_Color(ZQGLInternal::PCodeData& run, ZQGLInternal::StaticData& statics);
void CompBlock004Qor3_Msh_Color(ZQGLInternal::PCodeData& run, ZQGLInternal::StaticData& statics);
