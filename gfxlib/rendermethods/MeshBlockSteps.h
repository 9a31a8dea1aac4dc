#pragma once
// Steps the irradiance-lit mesh methods share: the stage plan record and the
// helpers that build it (untextured stages, konst alphas in claim order, the
// alpha-multiply stage), applying a plan, the offset position matrix and the
// per-vertex irradiance colours written into the draw's colour region.
//
// Threads: the render thread, inside a model draw.

#include <cstdint>

#include "gfxlib/DrawProgram.h"
#include "gfxlib/GeoPrimState.h"
#include "gfxlib/TevStage.h"
#include "gfxlib/rendermethods/RenderMethodFrame.h"
#include "platform/gx/GX.h"

namespace ZQGLInternal {

// A block's stages, konst colours (GX_KCOLOR0 onwards, in claim order), generator
// count and the changes it makes to the primitive's state.
struct MeshStagePlan {
  static constexpr int kMaxStages = 11;
  static constexpr int kMaxKonst = 4;
  ZQGL::TevStage stages[kMaxStages];
  int stageCount = 0;
  GXColor konst[kMaxKonst] = {};
  int konstCount = 0;
  int texGenCount = 1;              // texture-coordinate generators in use
  bool fogStage = false;            // the last generator is the fog stage's
  bool fading = false;
  bool setAlphaTest = false;        // compare value below with ATM_GREATER
  int32_t alphaCompareValue = 0;
  bool switchToAlphaBlend = false;  // ABM_BLEND and TM_ALPHA for this draw
};

// The fields of a lit mesh the shared steps read; -1 for one the member lacks.
struct MeshFields {
  int parameters;
  int mvMatrix;
  int modelMatrix;
  int irradBlock;
  int directNormals;
  int offset;
  int fogParams;
};

// The vertex layout of the meshes with GPU normals (light-map and falloff members):
// positions U16 with 8 fraction bits, colour 0 RGBA8, normals S8 with 6, then up to
// three texture-coordinate sets S16 with 10; a member takes the first 4, 5 or 6.
extern const MemberAttribute kNormalMeshAttributes[6];

// A stage that reads no texture, on the given colour channel.
ZQGL::TevStage UntexturedStage(GXChannelID channel);
// Appends a stage (ignored past the plan's capacity).
void AppendStage(MeshStagePlan& plan, const ZQGL::TevStage& stage);
// Claims the next konst colour for a stage, which selects it for colour and alpha;
// past the fourth konst colour the stage keeps its selections.
void ClaimKonst(MeshStagePlan& plan, ZQGL::TevStage& stage, GXColor colour);
// ClaimKonst of (255, 255, 255, alpha), for a stage that scales alpha by it.
void ClaimKonstAlpha(MeshStagePlan& plan, ZQGL::TevStage& stage, uint8_t alpha);
// Colour times alpha; DIVIDE_2 when the overbright raise will double it.
ZQGL::TevStage AlphaMultiplyStage(bool overbrightColour);
// What decides the stages every lit mesh block ends with.
struct MeshTailInputs {
  bool lit;                // irradiance stage on the second channel (else a fade stage)
  float fadeAlpha;         // global colour scale alpha; below 1 the object fades
  int32_t combineMode;     // RenderFlags[1] truncated
  bool fogStage;           // FogStageWanted
  bool overbrightColour;   // the stage table's overbright colour flag now
};
// Appends, in order: the irradiance stage (lit) or, while fading, the fade stage
// (both scale alpha by the fade, konst claimed next, with the state overrides of a
// fading draw); the fog stage on the next generator; the alpha multiply (mode 3).
void AppendMeshTail(MeshStagePlan& plan, const MeshTailInputs& inputs);
// The stage that combines two texture layers (layer 0 in C0/A0, layer 1 in
// CPREV/APREV) by blend mode `mode` (0..16; any other value, negatives included,
// blends as 1).
ZQGL::TevStage LayerBlendStage(int32_t mode);
// A texture layer's stage: its map and coordinate times the vertex colour; alpha the
// texture's times the vertex alpha (the konst 1 for mode 0); colour bias a half for
// modes 13 and 14.
ZQGL::TevStage TextureLayerStage(GXTexMapID map, GXTexCoordID coordinate, int32_t mode, GXTevRegID out);
// A fixed-alpha stage: colour passes, alpha times the next konst claimed.
ZQGL::TevStage FixedAlphaStage(MeshStagePlan& plan, uint8_t alpha, GXTevRegID out);
// The konst alpha of a fade: 255 x alpha, fraction dropped, saturated to 0..255.
uint8_t FadeKonstAlpha(float alpha);

// A float flag truncated toward zero; values beyond the 32-bit range saturate.
int32_t TruncatedFlag(float value);

// Loads the plan's stages and konst colours, makes its state changes and, with a
// fog stage, the fog texture matrix on its generator.
void ApplyMeshStages(const PCodeData& run, const MeshFields& fields, const MeshStagePlan& plan,
                     ZQGL::GeoPrimState& state);

// A vertex p lands at (p + Offset) x MVMatrix: loaded as position matrix 0.
void LoadOffsetPositionMatrix(const PCodeData& run, const MeshFields& fields);

// The 4-byte colours the draw program reserved at `region` in the current volatile
// buffer; 0 for a region outside it.
uint32_t ColourRegionEntries(const uint8_t* region);

// Irradiance colours of the mesh's vertices into the draw's colour region: no more
// than Parameters word 1, the normals the primitive has and the bytes reserved.
void LightMeshVertices(const PCodeData& run, const MeshFields& fields);

}  // namespace ZQGLInternal
