#pragma once
// The compartment render methods: level geometry drawn by material. Every member has
// three computation blocks: 3, the pre-lit pass (vertex colours carry the baked
// light); 4, the same with up to four of the compartment's point lights added by the
// GPU's lighting; 5, the projector pass that lays the projected texture over what is
// drawn. Blocks 3 and 4 build their texture layers by member, then the shared stages:
// the distance fade (the fade ramp on map 7, read by view depth through GX_TEXMTX7),
// the fog (the fog ramp on map 6, GX_TEXMTX6) and the halving of mode 3.
//
// Shared inputs reach the fields through published variables: the view and
// model-view matrices, the light cache "Compartment::Lights" (records of eight
// floats: red, green, blue 0..255, range, world x, y, z, one unused), the fade and fog
// ramps and their parameters, the projector's texture, matrix and intensity.
//
// Threads: the render thread, inside a model draw.

#include <cstdint>

#include "gfxlib/DrawProgram.h"
#include "gfxlib/RenderMethod.h"
#include "gfxlib/TevStage.h"
#include "gfxlib/rendermethods/MeshBlockSteps.h"
#include "gfxlib/rendermethods/RenderMethodFrame.h"

namespace ZQGLInternal {

// Active lights a primitive may name.
constexpr int kCompartmentActiveLights = 4;

enum class CompartmentKind {
  kColor,
  kTexture1,
  kTexture1OneBitAlpha,
  kTexture1AnimUV,
  kDetailBillboard,
  kTexture1Lightmap,
  kTexture1LightmapAnimUV,
  kTexture1Envmap,
  kTexture2,
  kTexture2AnimUV,
  kTexture2Lightmap,
  kTexture2Envmap,
};

// Where a member keeps each field it reads; -1 for one it lacks.
struct CompartmentFields {
  int parameters, mvMatrix, viewMatrix, lights, coordinates, colours, state, offset, renderFlags, fixedAlphaBlend,
      projInfo, projTexture, projMatrix, fogTexture, fogParams, fadeTexture, fadeParams, activeLights, envMapType,
      splayTexture, detailParams;
  int texture[3];
  int matAnim[3];
};

struct CompartmentMember {
  CompartmentKind kind;
  CompartmentFields fields;
};

// What decides the stages of blocks 3 and 4.
struct CompartmentStageInputs {
  CompartmentKind kind = CompartmentKind::kTexture1;
  int32_t modes[3] = {1, 1, 1};  // RenderFlags y, z, w truncated
  uint32_t fixedAlphaBits = 0;   // FixedAlphaBlend word 0: bit n for layer n
  uint8_t fixedAlpha[3] = {255, 255, 255};
  bool fading = false;            // FadeParams w below 1
  bool fogStage = false;          // fog flag set and FogParams w above 0
  bool sphereMap = false;         // environment members: the screen coordinate takes a generator
  bool alphaTestEnable = false;   // the state's alpha-test enable as saved
  int32_t alphaCompareValue = 0;  // the state's compare value before the block
  bool overbrightColour = false;  // the overbright colour flag now
};

// The stages of blocks 3 and 4 and the state changes they make.
struct CompartmentStagePlan {
  MeshStagePlan mesh;
  int fadeCoordinate = -1;  // the fade ramp's generator, -1 without one
  int fogCoordinate = -1;
  int environmentStage = -1;    // the stage that samples the environment layer
  bool alphaBlendFade = false;  // mode 0 while fading: ABM_BLEND and TM_ALPHA
  // The state's alpha test after the stages: set when `setAlphaTest`.
  bool setAlphaTest = false;
  int32_t alphaCompareValue = 0;
  int32_t alphaTestMethod = 0;
};

CompartmentStagePlan PlanCompartmentStages(const CompartmentStageInputs& inputs);

// The fade stage: the fade ramp (map 7) on `coordinate`; its alpha replaces the
// alpha (`replaceAlpha`, mode 0) or scales it.
ZQGL::TevStage CompartmentFadeStage(GXTexCoordID coordinate, bool replaceAlpha);

// Loads a plan: its stages and konst colours, its changes to the state, and the fade
// and fog ramps' matrices on their generators.
void ApplyCompartmentStages(const PCodeData& run, const CompartmentStagePlan& plan, ZQGL::GeoPrimState& state,
                            int viewField, int offsetField, int fadeField, int fogField);

// Whether a member doubles its output (the overbright colour flag) in block 3, 4 or 5.
bool CompartmentDoublesColour(CompartmentKind kind, int block);
// Whether a member ends with the halving stage in mode 3.
bool CompartmentHalves(CompartmentKind kind);

// Blocks 3 and 4 of every member; block 5 of every member.
void CompartmentBlock(PCodeData& run, StaticData& statics, const CompartmentMember& member, int block);
void CompartmentProjectorBlock(PCodeData& run, StaticData& statics, const CompartmentMember& member);

// The fields the projector pass reads, for the members that share it.
struct ProjectorFields {
  int state, offset, viewMatrix, projInfo, projTexture, projMatrix;
};
// The projector pass: the projected texture alpha-blended over what is drawn, its
// alpha scaled by the projector's intensity, through the projector's matrix with q
// its w; a default-program draw takes at most `vertexLimit` vertices.
void DrawProjectorPass(PCodeData& run, StaticData& statics, const ProjectorFields& fields, uint32_t vertexLimit);

// The depth ramp of fade or fog: rows of a 2x4 texture matrix that give s = scale x
// view depth of (p + offset) + bias and t = the constant, loaded at `slot`, and a
// generator `coordinate` from the position through it.
void LoadDepthRamp(const PCodeData& run, int viewField, int offsetField, int paramsField, uint32_t slot,
                   GXTexCoordID coordinate);

// Compartment lights of block 4 on channel 0: the vertex colour is the ambient
// term, each active light (at most four, records outside the cache skipped) a
// point light of its colour whose brightness halves at half its range.
void SetCompartmentLights(const PCodeData& run, int viewField, int lightsField, int activeLightsField);

// The vertex layout of the compartment members: positions U16 with 6 fraction bits,
// colour 0 RGBA8, normals S8 with 6, texture coordinates S16 with 10.
extern const MemberAttribute kCompartmentAttributes[6];

// The vertex mask of a member with `uvSets` texture-coordinate sets: position,
// normal, colour 0 and the sets.
constexpr uint32_t CompartmentAttributeMask(int uvSets) {
  uint32_t mask = 0x1600;
  for (int n = 0; n < uvSets; ++n) mask |= 0x4000u << n;
  return mask;
}

// Array bases for a member with `uvSets` texture-coordinate sets whose fields follow
// positions, colours and normals at `coordinates`, the UV fields at `firstUV`.
void SetCompartmentArrays(const PCodeData& run, int coordinates, int firstUV, int uvSets, ArrayBases& bases,
                          ArrayStrides& strides);

// The vertices a default-program draw may take: the Parameters count, no more than
// the shortest array of the primitive (a count past them is cut to them).
uint32_t CompartmentDrawableVertices(const PCodeData& run, int coordinates, int firstUV, int uvSets);

}  // namespace ZQGLInternal
