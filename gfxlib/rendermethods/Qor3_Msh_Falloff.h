#pragma once
// The falloff mesh methods Qor3_Msh_Falloff_Texture1 and Qor3_Msh_Falloff_Texture2:
// one texture, or two combined by one of seventeen blend modes, times the vertex
// colour, then the falloff between the start and end colours by the angle to the
// eye; fixed alphas, fading, the fog stage and the premultiply. Block 3 doubles the
// output, block 4 does not. Qor3_Msh_Falloff_Texture1Envmap is the two-layer block
// with an environment layer (EnvmapSteps.h) in place of the second texture.
//
// Threads: the render thread, inside a model draw.

#include "gfxlib/DrawProgram.h"
#include "gfxlib/RenderMethod.h"
#include "gfxlib/rendermethods/EnvmapSteps.h"
#include "gfxlib/rendermethods/RenderMethodFrame.h"

namespace ZQGLInternal {

// Where a falloff member keeps its fields; -1 for the second layer's of the
// one-texture member. A member with an environment (envMapType not -1) has it as
// its second layer, and its first layer's texture matrix at GX_TEXMTX2.
struct FalloffFields {
  int parameters, mvMatrix, globalColorScale, state, texture, texture1, offset, renderFlags, fixedAlphaBlend,
      startColour, endColour, fogTexture, fogParams, matAnim0, matAnim1;
  EnvironmentFields environment;
};

void FalloffBlock(PCodeData& run, StaticData& statics, int block, const FalloffFields& fields);

}  // namespace ZQGLInternal

ZQGL_DECLARE_RENDER_METHOD(Qor3_Msh_Falloff_Texture1, 0);
ZQGL_DECLARE_RENDER_METHOD(Qor3_Msh_Falloff_Texture2, 0);
ZQGL_DECLARE_RENDER_METHOD(Qor3_Msh_Falloff_Texture1Envmap, 0);
