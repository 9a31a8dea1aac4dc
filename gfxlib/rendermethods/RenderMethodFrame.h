#pragma once
// What every render method shares: the render entry's steps around its computation
// blocks (draw program, GPU defaults after a change, the vertex-descriptor cache,
// first-use set-up, dispatch, rewind), the skeleton helpers of a block (saving and
// restoring the primitive's state, colour channels, fog switch) and the draw path
// (the primitive's own display list, the shared sequential-index list or an
// immediate index stream).
//
// A member's source file lists its fields, its blocks and its MemberLayout, then
// ZQGL_DEFINE_RENDER_METHOD makes the rest: its statics (GeoPrim_<Name>), its
// description, its render entry Render<Name> (RunRenderEntry over those) and its
// RenderMethod rm_<Name>.
//
// Field data are big-endian console memory; the helpers below read them that way.
//
// Threads: the render thread, inside a model draw.

#include <cstdint>

#include "core/BigEndian.h"
#include "gfxlib/DrawProgram.h"
#include "gfxlib/GeoPrimState.h"
#include "gfxlib/RenderMethod.h"
#include "platform/gx/GX.h"

namespace ZQGLInternal {

// Kept per method between draws; zero until its first draw.
struct StaticData {
  int32_t attributeCount = 0;
  ZQGL::GeoPrimState* state = nullptr;  // the State field of the primitive drawn last
  uint32_t attributeMask = 0;
  uint8_t index8Cache[kIndex8Flags] = {};
  uint8_t vertexRecorded = 0;
  uint8_t vertexColours = 0;
};

// One indexed vertex attribute of a method, in the order its descriptor is set.
struct MemberAttribute {
  GXAttr attribute;
  GXCompCnt components;
  GXCompType type;
  uint8_t fractionBits;
};

using ComputationBlock = void (*)(PCodeData& run, StaticData& statics);

struct BlockEntry {
  int32_t computationIndex;
  ComputationBlock block;
};

// The per-method statics the run record points at.
struct MemberStatics {
  const uint8_t* identifier;  // address of the method's gIdentifier
  uint8_t** volatileData;
  const uint8_t** lastVolatileSource;
  int32_t numVolatiles;
  uint8_t** noUploadsConstantSize;
  uint8_t** noUploadsVariableSize;
  const uint8_t* defaultPCode;
};

// What a member tells the frame about its vertices and blocks.
struct MemberLayout {
  const MemberAttribute* attributes;
  int attributeCount;
  uint32_t attributeMask;
  int computationIndexField;  // -1: none, the index is 0
  int channelCount;
  bool vertexColours;
  bool skinned;  // matrix indices sent direct before the indexed attributes
  const BlockEntry* blocks;  // dispatch; an index not listed draws nothing
  int blockCount;
  // Array bases of the indexed attributes for a draw, in the member's order; null
  // for a member that sets none.
  void (*arrays)(const PCodeData& run, const uint8_t* (&bases)[8], uint32_t (&strides)[8]);
};

struct MemberDescription {
  const char* name;
  MemberLayout layout;
  MemberStatics statics;
};

// The array base of each indexed attribute for this draw, in the member's order.
using ArrayBases = const uint8_t* [8];
using ArrayStrides = uint32_t[8];
using ArraySetup = void (*)(const PCodeData& run, ArrayBases& bases, ArrayStrides& strides);

// A member's own work after its computation block, whatever the index, before the
// variations are rewound; null for none.
using AfterBlockPass = void (*)(PCodeData& run, StaticData& statics);

// The whole render entry: builds the run record over the member's statics (its
// reservations null until the program makes them), runs the program, the GPU
// defaults and vertex set-up, points the arrays, dispatches on the computation
// index, runs `after` and rewinds the variations.
void RunRenderEntry(ZQGL::GeoPrim* primitive, const MemberDescription& member, StaticData& statics,
                    AfterBlockPass after = nullptr);

// ---- Field access (big-endian console data) ---------------------------------------

inline uint8_t* FieldData(const PCodeData& run, int field) { return run.fields[field].data.get(); }
inline uint32_t FieldCount(const PCodeData& run, int field) { return run.fields[field].count; }
// Word `word` (32-bit, big-endian) of a field's data.
uint32_t FieldWord(const PCodeData& run, int field, int word);
// Float `index` (big-endian) of a field's data.
float FieldFloat(const PCodeData& run, int field, int index);
// A 4x4 matrix field (row-vector form, translation in the fourth row) as native floats.
void FieldMatrix(const PCodeData& run, int field, float out[4][4]);

// ---- Skeleton of a computation block ------------------------------------------------

struct SavedPrimitiveState {
  int32_t alphaBlendMode;
  uint32_t blendMode, sourceFactor, destinationFactor, logicOperation;
  int32_t transparencyMethod;
  bool alphaTestEnable;
  int32_t alphaTestMethod;
  int32_t alphaCompareValue;
};
SavedPrimitiveState SavePrimitiveState(const ZQGL::GeoPrimState& state);
void RestorePrimitiveState(ZQGL::GeoPrimState& state, const SavedPrimitiveState& saved);

// The frame's colour channels: vertex colours unlit on both channels when the method
// has them, else register colours on one channel.
void SetFrameChannels(const StaticData& statics);
// The frame's colour channels, then the overbright flags.
void SetFrameColourChannels(const StaticData& statics, bool overbrightColour);
// Whether a float render flag is set: truncated toward zero it is not 0, that is its
// magnitude is at least 1 (NaN counts as 0).
inline bool RenderFlagSet(float flag) { return flag >= 1.0f || flag <= -1.0f; }
// Switches the current render context's hardware fog off when it is on.
void SwitchFogOff();
// Fog on when `flag` is set, off when it is not, each only when it differs from the
// current setting.
void SetFogByRenderFlag(float flag);

// Loads `matrix` (row-vector form) transposed as position matrix 0 and makes it current.
void LoadPositionMatrix(const float matrix[4][4]);
// Loads `matrix` (row-vector form) transposed, its first three rows, as texture
// matrix `id` (GX_TEXMTX0 and on) of form `type`.
void LoadTextureMatrix(const float matrix[4][4], uint32_t id, GXTexMtxType type);
// Loads `matrix` (row-vector form) transposed as normal matrix 0.
void LoadNormalMatrix(const float matrix[4][4]);

// Draw path: the own display list (a program with one), else the shared list and
// an immediate index stream, else an immediate stream with 16-bit indices. A
// default-program draw takes the Parameters count of vertices, at most `vertexLimit`.
void DrawPrimitive(PCodeData& run, StaticData& statics, uint32_t vertexLimit = UINT32_MAX);
// Draw path A alone: the primitive's own display list; a program without one draws
// nothing.
void DrawOwnDisplayList(const PCodeData& run);

}  // namespace ZQGLInternal

// Slots of a member's volatile-address arrays: one per volatile field, at least one.
#define ZQGL_VOLATILE_SLOTS(numVolatiles) ((numVolatiles) > 0 ? (numVolatiles) : 1)

// Declares member Name: its statics, field lists, render entry and RenderMethod.
// `numVolatiles` is the number of fields its default program uploads.
#define ZQGL_DECLARE_RENDER_METHOD(Name, numVolatiles)                            \
  struct GeoPrim_##Name {                                                          \
    static uint32_t gIdentifier;                                                   \
    static int32_t gNumVolatiles;                                                  \
    static uint8_t* gVolatileData[ZQGL_VOLATILE_SLOTS(numVolatiles)];              \
    static const uint8_t* gLastVolatileSource[ZQGL_VOLATILE_SLOTS(numVolatiles)];  \
    static uint8_t* gNoUploadsConstantSize[1];                                     \
    static uint8_t* gNoUploadsVariableSize[1];                                     \
    static const uint8_t gDefaultPCode[];                                          \
  };                                                                               \
  extern const char* const Name##_FieldNames[];                                    \
  extern const int32_t Name##_FieldSizes[];                                        \
  extern ZQGL::RenderMethod rm_##Name;                                             \
  void Render##Name(ZQGL::GeoPrim* primitive)

// Defines what ZQGL_DECLARE_RENDER_METHOD declared, for a member whose
// Name_FieldNames, Name_FieldSizes and MemberLayout `layout` are defined before it;
// the remaining arguments are the bytes of its default draw program.
#define ZQGL_DEFINE_RENDER_METHOD(Name, numVolatiles, layout, ...) \
  ZQGL_DEFINE_RENDER_METHOD_WITH_PASS(Name, numVolatiles, layout, nullptr, __VA_ARGS__)

// The same for a member with its own AfterBlockPass `pass`.
#define ZQGL_DEFINE_RENDER_METHOD_WITH_PASS(Name, numVolatiles, layout, pass, ...)                         \
  uint32_t GeoPrim_##Name::gIdentifier = 0;                                                                \
  int32_t GeoPrim_##Name::gNumVolatiles = numVolatiles;                                                    \
  uint8_t* GeoPrim_##Name::gVolatileData[ZQGL_VOLATILE_SLOTS(numVolatiles)] = {};                          \
  const uint8_t* GeoPrim_##Name::gLastVolatileSource[ZQGL_VOLATILE_SLOTS(numVolatiles)] = {};              \
  uint8_t* GeoPrim_##Name::gNoUploadsConstantSize[1] = {};                                                 \
  uint8_t* GeoPrim_##Name::gNoUploadsVariableSize[1] = {};                                                 \
  const uint8_t GeoPrim_##Name::gDefaultPCode[] = {__VA_ARGS__};                                           \
  namespace {                                                                                              \
  ZQGLInternal::StaticData g##Name##StaticData;                                                            \
  const ZQGLInternal::MemberDescription k##Name##Member = {                                                \
      #Name, layout,                                                                                       \
      {reinterpret_cast<const uint8_t*>(&GeoPrim_##Name::gIdentifier), GeoPrim_##Name::gVolatileData,     \
       GeoPrim_##Name::gLastVolatileSource, numVolatiles, GeoPrim_##Name::gNoUploadsConstantSize,          \
       GeoPrim_##Name::gNoUploadsVariableSize, GeoPrim_##Name::gDefaultPCode}};                            \
  }                                                                                                        \
  void Render##Name(ZQGL::GeoPrim* primitive) {                                                            \
    ZQGLInternal::RunRenderEntry(primitive, k##Name##Member, g##Name##StaticData, pass);                   \
  }                                                                                                        \
  ZQGL::RenderMethod rm_##Name(Render##Name, Name##_FieldNames, Name##_FieldSizes, #Name)
