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

// A block's stages, konst colours (GX_KCOLOR0 onwards, in claim order), generator
// count and the changes it makes to the primitive's state.
struct Texture1StagePlan {
  static constexpr int kMaxStages = 5;
  ZQGL::TevStage stages[kMaxStages];
  int stageCount = 0;
  GXColor konst[2] = {};
  int konstCount = 0;
  int texGenCount = 1;             // GX_TEXCOORD0, and GX_TEXCOORD1 for the fog stage
  bool fogStage = false;
  bool fading = false;
  bool setAlphaTest = false;       // compare value below with ATM_GREATER
  int32_t alphaCompareValue = 0;
  bool switchToAlphaBlend = false;  // ABM_BLEND and TM_ALPHA for this draw
};

Texture1StagePlan PlanTexture1Stages(const Texture1StageInputs& inputs);

// The konst alpha of a fade: 255 x alpha, fraction dropped, saturated to 0..255.
uint8_t FadeKonstAlpha(float alpha);

// The body of every block of both members.
void Texture1Block(PCodeData& run, StaticData& statics, int block, bool animatedUV);

// Array bases of both members: positions, vertex colours, texture coordinates and
// the colour region (the vertex colours again when the program reserved none).
void SetTexture1Arrays(const PCodeData& run, ArrayBases& bases, ArrayStrides& strides);

// The attributes both members index, in descriptor order.
extern const MemberAttribute kTexture1Attributes[4];

}  // namespace ZQGLInternal

struct GeoPrim_Qor3_Msh_Texture1 {
  static uint32_t gIdentifier;
  static int32_t gNumVolatiles;
  static uint8_t* gVolatileData[1];
  static const uint8_t* gLastVolatileSource[1];
  static uint8_t* gNoUploadsConstantSize[1];
  static uint8_t* gNoUploadsVariableSize[1];  // the colour region during a draw
  static const uint8_t gDefaultPCode[9];
};

struct GeoPrim_Qor3_Msh_Texture1AnimUV {
  static uint32_t gIdentifier;
  static int32_t gNumVolatiles;
  static uint8_t* gVolatileData[1];
  static const uint8_t* gLastVolatileSource[1];
  static uint8_t* gNoUploadsConstantSize[1];
  static uint8_t* gNoUploadsVariableSize[1];
  static const uint8_t gDefaultPCode[9];
};

extern const char* const Qor3_Msh_Texture1_FieldNames[];
extern const int32_t Qor3_Msh_Texture1_FieldSizes[];
extern const char* const Qor3_Msh_Texture1AnimUV_FieldNames[];
extern const int32_t Qor3_Msh_Texture1AnimUV_FieldSizes[];
extern ZQGL::RenderMethod rm_Qor3_Msh_Texture1;
extern ZQGL::RenderMethod rm_Qor3_Msh_Texture1AnimUV;

void RenderQor3_Msh_Texture1(ZQGL::GeoPrim* primitive);
void RenderQor3_Msh_Texture1AnimUV(ZQGL::GeoPrim* primitive);
void CompBlock000Qor3_Msh_Texture1(ZQGLInternal::PCodeData& run, ZQGLInternal::StaticData& statics);
void CompBlock003Qor3_Msh_Texture1(ZQGLInternal::PCodeData& run, ZQGLInternal::StaticData& statics);
void CompBlock004Qor3_Msh_Texture1(ZQGLInternal::PCodeData& run, ZQGLInternal::StaticData& statics);
void CompBlock003Qor3_Msh_Texture1AnimUV(ZQGLInternal::PCodeData& run, ZQGLInternal::StaticData& statics);
void CompBlock004Qor3_Msh_Texture1AnimUV(ZQGLInternal::PCodeData& run, ZQGLInternal::StaticData& statics);
