#pragma once
// The single-texture mesh methods Qor3_Msh_Texture1 and Qor3_Msh_Texture1AnimUV:
// base texture times vertex colour; block 3 unlit with doubled output, block 4 (and
// block 0, the same with an alpha-test threshold of 254) times a per-vertex
// irradiance colour; distance fog by a texture stage; a fading object (global colour
// scale alpha below 1) is drawn with its alpha scaled. The animated member loads
// its texture-coordinate matrix on every draw and has no block 0.
//
// Both register the same fields; their blocks share one body and one stage plan.
//
// Threads: the render thread, inside a model draw.

#include <cstdint>

#include "gfxlib/DrawProgram.h"
#include "gfxlib/RenderMethod.h"
#include "gfxlib/TevStage.h"
#include "gfxlib/rendermethods/MeshBlockSteps.h"
#include "gfxlib/rendermethods/RenderMethodFrame.h"
#include "platform/gx/GX.h"

namespace ZQGLInternal {

// Field indices, in the registered order.
enum Texture1Field : int {
  kTexture1Parameters = 0,
  kTexture1MVMatrix = 1,
  kTexture1ModelMatrix = 2,
  kTexture1IrradBlock = 3,
  kTexture1GlobalColorScale = 4,
  kTexture1Coordinates = 5,
  kTexture1VtxColours = 6,
  kTexture1UV = 7,
  kTexture1DirectNormals = 8,
  kTexture1State = 9,
  kTexture1Texture = 10,
  kTexture1Offset = 11,
  kTexture1RenderFlags = 12,
  kTexture1FixedAlphaBlend = 13,
  kTexture1FogTexture = 14,
  kTexture1FogParams = 15,
  kTexture1ComputationIndex = 16,
  kTexture1MatAnim0 = 17,
  kTexture1FieldCount = 18,
};

// What decides a block's stages.
struct Texture1StageInputs {
  int block = 3;                    // 0, 3 or 4
  float fadeAlpha = 1.0f;           // global colour scale alpha; below 1 the object fades
  int32_t combineMode = 1;          // RenderFlags[1] truncated
  bool fogStage = false;            // FogStageWanted
  bool fixedAlpha = false;          // bit 0 of FixedAlphaBlend word 0
  uint8_t fixedAlphaValue = 255;    // low byte of FixedAlphaBlend word 1
  bool alphaTestAfterTexture = true;  // false: the animated member's block 3
  bool overbrightColour = false;    // the stage table's overbright colour flag now
};

MeshStagePlan PlanTexture1Stages(const Texture1StageInputs& inputs);

// The body of every block of both members.
void Texture1Block(PCodeData& run, StaticData& statics, int block, bool animatedUV);

// Array bases of both members: positions, vertex colours, texture coordinates and
// the colour region (the vertex colours again when the program reserved none).
void SetTexture1Arrays(const PCodeData& run, ArrayBases& bases, ArrayStrides& strides);

// The attributes both members index, in descriptor order.
extern const MemberAttribute kTexture1Attributes[4];

}  // namespace ZQGLInternal

ZQGL_DECLARE_RENDER_METHOD(Qor3_Msh_Texture1, 0);
ZQGL_DECLARE_RENDER_METHOD(Qor3_Msh_Texture1AnimUV, 0);

void CompBlock000Qor3_Msh_Texture1(ZQGLInternal::PCodeData& run, ZQGLInternal::StaticData& statics);
void CompBlock003Qor3_Msh_Texture1(ZQGLInternal::PCodeData& run, ZQGLInternal::StaticData& statics);
void CompBlock004Qor3_Msh_Texture1(ZQGLInternal::PCodeData& run, ZQGLInternal::StaticData& statics);
void CompBlock003Qor3_Msh_Texture1AnimUV(ZQGLInternal::PCodeData& run, ZQGLInternal::StaticData& statics);
void CompBlock004Qor3_Msh_Texture1AnimUV(ZQGLInternal::PCodeData& run, ZQGLInternal::StaticData& statics);
