/*
 * Runs a draw for any render method and supplies the helpers its computation block calls.
 * RunRenderEntry has the draw program fill a run record, and that record's change flags decide how
 * much GPU set-up is sent again before the method's block is looked up and called. StaticData
 * carries what must outlast a draw: the index widths last sent, and the vertex colour flag that
 * FirstUse stores and SetFrameChannels reads. The field readers turn big-endian data into native
 * values and give zeros or an identity matrix for a field without data.
 */
#include "gfxlib/rendermethods/RenderMethodFrame.h"

#include "gfxlib/Device.h"
#include "gfxlib/RenderContext.h"
#include "gfxlib/TAR.h"
#include "gfxlib/TevStage.h"

namespace ZQGLInternal {

namespace {

// Flag index of an attribute in the index8 flags (position 10, normal 11, colours
// 14 and 15, texture coordinates 16 to 23).
int Index8Flag(GXAttr attribute) {
  // GX_VA_POS is 9 and gives 10; GX_VA_CLR0 is 11 and gives 14; GX_VA_TEX0 is 13 and gives 16. The
  // step from +1 to +3 skips flags 12 and 13.
  return attribute <= GX_VA_NRM ? static_cast<int>(attribute) + 1 : static_cast<int>(attribute) + 3;
}

bool IsTextureCoordinate(GXAttr attribute) { return attribute >= GX_VA_TEX0 && attribute <= GX_VA_TEX7; }

// After a change of method or computation index the GPU defaults every block
// builds on: white channel registers, the default stages and generators.
void ResetGpuDefaults() {
  const GXColor white{255, 255, 255, 255};
  GXSetChanAmbColor(GX_COLOR0A0, white);
  GXSetChanMatColor(GX_COLOR0A0, white);
  ZQGL::TevStage::ResetToDefault();
  ZQGL::TARExtension::ResetTexCoordGens();
}

// The cache belongs to one method, so after another method has drawn it may match while the GPU
// holds that other descriptor; hence a method change counts as a change by itself. Otherwise only
// the flags of the member's own attributes are compared.
bool DescriptorChanged(const PCodeData& run, const MemberLayout& member, const StaticData& statics) {
  if (run.methodChanged) return true;
  for (int i = 0; i < member.attributeCount; ++i) {
    const int flag = Index8Flag(member.attributes[i].attribute);
    if (run.index8[flag] != statics.index8Cache[flag]) return true;
  }
  return false;
}

// The vertex descriptor: 16-bit indices, 8-bit where the program says so.
void SetVertexDescriptor(PCodeData& run, const MemberLayout& member, StaticData& statics) {
  if (!DescriptorChanged(run, member, statics)) return;
  // Makes DrawOwnDisplayList go through GXCallDisplayList, which sends pending GX state first. The
  // raw call command would skip that, and the list would be read with the old descriptor.
  run.inlineCallAllowed = 0;
  // Clearing first drops attributes that the previous method enabled and this one does not list;
  // left on, they would shift the reading of each vertex.
  GXClearVtxDesc();
  if (member.skinned) GXSetVtxDesc(GX_VA_PNMTXIDX, GX_DIRECT);
  for (int i = 0; i < member.attributeCount; ++i) {
    const GXAttr attribute = member.attributes[i].attribute;
    const int flag = Index8Flag(attribute);
    statics.index8Cache[flag] = run.index8[flag];
    GXSetVtxDesc(attribute, run.index8[flag] ? GX_INDEX8 : GX_INDEX16);
  }
  // The descriptor no longer is the one last recorded as the current vertex format:
  // record the mask alone, so the next request for a whole index width is sent.
  ZQGL::GeoPrimStateExtension::SetCurrentVertex(member.attributeMask, -1);
}

// First draw after another method: formats, generators, channels, the recorded mask.
void FirstUse(const MemberLayout& member, StaticData& statics) {
  // Counts the texture coordinates among the attributes, which becomes the number of active
  // generators. A block may still replace these defaults with its own generators.
  int texGens = 0;
  for (int i = 0; i < member.attributeCount; ++i) {
    const MemberAttribute& a = member.attributes[i];
    ZQGL::GeoPrimStateExtension::SetAttributeFormat(GX_VTXFMT0, a.attribute, a.components, a.type, a.fractionBits);
    if (!IsTextureCoordinate(a.attribute)) continue;
    // Coordinate set n feeds generator n unchanged: GX_VA_TEX0 + 1 gives n = 1 and the source
    // GX_TG_TEX0 + 1.
    const uint32_t n = a.attribute - GX_VA_TEX0;
    ZQGL::TARExtension::SetTexCoordGen(static_cast<int>(n), GX_TG_MTX2x4, static_cast<GXTexGenSrc>(GX_TG_TEX0 + n),
                                       GX_IDENTITY, false, GX_PTIDENTITY);
    ++texGens;
  }
  ZQGL::TARExtension::SetNumTexGens(texGens);
  GXSetNumChans(static_cast<uint8_t>(member.channelCount));
  statics.attributeMask = member.attributeMask;
  statics.attributeCount = member.attributeCount;
  statics.vertexRecorded = 1;
  ZQGL::GeoPrimStateExtension::SetCurrentVertex(statics.attributeMask, -1);
  // Has to be stored before the block runs, because SetFrameChannels picks vertex or register
  // colours by it.
  statics.vertexColours = member.vertexColours ? 1 : 0;
}

void SetArrays(const PCodeData& run, const MemberLayout& member) {
  if (member.arrays == nullptr) return;
  // Zeroed so that a slot the member does not fill goes out as a null base with stride 0. Both
  // arrays hold eight entries, which is why the count is capped below.
  ArrayBases bases = {};
  ArrayStrides strides = {};
  member.arrays(run, bases, strides);
  const int count = member.attributeCount < 8 ? member.attributeCount : 8;
  for (int i = 0; i < count; ++i) ZQGL::RenderMethod::SetArray(member.attributes[i].attribute, bases[i], strides[i]);
}

// The first entry with a matching index wins. With no match the caller skips the block but still
// runs the member's after pass.
ComputationBlock FindBlock(const MemberLayout& member, int32_t computationIndex) {
  for (int i = 0; i < member.blockCount; ++i)
    if (member.blocks[i].computationIndex == computationIndex) return member.blocks[i].block;
  return nullptr;
}

int MethodFieldCount(const ZQGL::GeoPrim& primitive) {
  const ZQGL::RenderMethod* method = primitive.renderMethod.get();
  return method != nullptr ? method->FieldCount() : 0;
}

}  // namespace

// The reservations are cleared first, so an address from an earlier draw cannot be taken for one
// of this draw. The steps after the program depend on what it writes into `run`, so none of them
// can move ahead of it.
void RunRenderEntry(ZQGL::GeoPrim* primitive, const MemberDescription& member, StaticData& statics,
                    AfterBlockPass after) {
  if (primitive == nullptr) return;
  const MemberLayout& layout = member.layout;
  *member.statics.noUploadsConstantSize = nullptr;
  *member.statics.noUploadsVariableSize = nullptr;
  PCodeData run;
  run.identifier = member.statics.identifier;
  run.volatileData = member.statics.volatileData;
  run.lastVolatileSource = member.statics.lastVolatileSource;
  run.numVolatiles = member.statics.numVolatiles;
  run.noUploadsConstantSize = member.statics.noUploadsConstantSize;
  run.noUploadsVariableSize = member.statics.noUploadsVariableSize;
  run.defaultPCode = member.statics.defaultPCode;
  run.fieldCount = MethodFieldCount(*primitive);
  run.methodName = member.name;
  ProcessPCode(run, primitive, layout.computationIndexField);
  // A refused program sends no set-up and draws nothing, yet the variations are still rewound
  // below.
  if (!run.refused) {
    // Must precede FirstUse: it resets the texture generators, and would wipe out the ones
    // FirstUse sets for the method.
    if (run.stateChanged) ResetGpuDefaults();
    SetVertexDescriptor(run, layout, statics);
    if (run.methodChanged) FirstUse(layout, statics);
    // Comes after the program because a base may lie in a region the program has just reserved, as
    // the skinned colours do.
    SetArrays(run, layout);
    if (ComputationBlock block = FindBlock(layout, run.computationIndex)) block(run, statics);
    if (after != nullptr) after(run, statics);
  }
  RewindVariations(run);
}

// ---- Field access -----------------------------------------------------------------

uint32_t FieldWord(const PCodeData& run, int field, int word) {
  // Word 1 is bytes 4 to 7. The index is not checked against the field's size, so the caller must
  // keep it in range.
  const uint8_t* data = FieldData(run, field);
  return data != nullptr ? kestrel::LoadBE32(data + 4 * word) : 0;
}

float FieldFloat(const PCodeData& run, int field, int index) {
  const uint8_t* data = FieldData(run, field);
  return data != nullptr ? kestrel::LoadBEFloat(data + 4 * index) : 0.0f;
}

void FieldMatrix(const PCodeData& run, int field, float out[4][4]) {
  const uint8_t* data = FieldData(run, field);
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      // Row 3, column 0, the x translation, is read from byte 48.
      out[row][column] = data != nullptr ? kestrel::LoadBEFloat(data + 4 * (4 * row + column))
                                         : (row == column ? 1.0f : 0.0f);
    }
  }
}

// ---- Skeleton of a computation block ------------------------------------------------

SavedPrimitiveState SavePrimitiveState(const ZQGL::GeoPrimState& state) {
  // Starts from opaque defaults, so a value that a getter leaves unwritten still restores to
  // something defined.
  SavedPrimitiveState saved{ZQGL::ABM_OFF, GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY,
                            ZQGL::TM_OPAQUE, false, ZQGL::ATM_ALWAYS, 0};
  ZQGL::AlphaBlendMode blend = ZQGL::ABM_OFF;
  state.GetAlphaBlendMode(blend);
  saved.alphaBlendMode = blend;
  state.GetBlendMode(saved.blendMode, saved.sourceFactor, saved.destinationFactor, saved.logicOperation);
  ZQGL::TransparencyMethod transparency = ZQGL::TM_OPAQUE;
  state.GetTransparencyMethod(transparency);
  saved.transparencyMethod = transparency;
  state.GetAlphaTestEnable(saved.alphaTestEnable);
  ZQGL::AlphaTestMethod test = ZQGL::ATM_ALWAYS;
  state.GetAlphaTestMethod(test);
  saved.alphaTestMethod = test;
  state.GetAlphaCompareValue(saved.alphaCompareValue);
  return saved;
}

void RestorePrimitiveState(ZQGL::GeoPrimState& state, const SavedPrimitiveState& saved) {
  // The separate factors are put back only for a custom mode; any other mode is restored by its
  // name alone.
  if (saved.alphaBlendMode == ZQGL::ABM_CUSTOM) {
    state.SetBlendMode(saved.blendMode, saved.sourceFactor, saved.destinationFactor, saved.logicOperation);
  } else {
    state.SetAlphaBlendMode(static_cast<ZQGL::AlphaBlendMode>(saved.alphaBlendMode));
  }
  state.SetTransparencyMethod(static_cast<ZQGL::TransparencyMethod>(saved.transparencyMethod));
  state.SetAlphaTestEnable(saved.alphaTestEnable);
  state.SetAlphaTestMethod(static_cast<ZQGL::AlphaTestMethod>(saved.alphaTestMethod));
  state.SetAlphaCompareValue(saved.alphaCompareValue);
}

void SetFrameChannels(const StaticData& statics) {
  const GXColorSrc source = statics.vertexColours ? GX_SRC_VTX : GX_SRC_REG;
  // With vertex colours the channel count stays as FirstUse or the block set it.
  if (!statics.vertexColours) GXSetNumChans(1);
  // With lighting disabled the channel passes its material source straight through. In the
  // register case that is the white from ResetGpuDefaults, unless a block has loaded another
  // colour.
  GXSetChanCtrl(GX_COLOR0A0, false, source, source, GX_LIGHT_NULL, GX_DF_CLAMP, GX_AF_NONE);
  GXSetChanCtrl(GX_COLOR1A1, false, source, source, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
}

void SetFrameColourChannels(const StaticData& statics, bool overbrightColour) {
  SetFrameChannels(statics);
  ZQGL::TevStage::SetPS2StyleOverBright(overbrightColour, false);
}

namespace {

// Null when there is no device or no current context; both fog functions then do nothing.
ZQGL::RenderContextExtension* CurrentContextExtension() {
  ZQGL::Device* device = ZQGL::Device::Get();
  ZQGL::RenderContext* context = device != nullptr ? device->GetCurrentRenderContext() : nullptr;
  return context != nullptr ? &context->Extension() : nullptr;
}

}  // namespace

void SwitchFogOff() {
  ZQGL::RenderContextExtension* extension = CurrentContextExtension();
  if (extension != nullptr && extension->GetFogEnable()) extension->SetFogEnable(false);
}

void SetFogByRenderFlag(float flag) {
  ZQGL::RenderContextExtension* extension = CurrentContextExtension();
  if (extension == nullptr) return;
  // The flag is truncated, not rounded: 0.5 leaves fog off, while 1.0 and -1.0 turn it on.
  const bool on = RenderFlagSet(flag);
  if (on != extension->GetFogEnable()) extension->SetFogEnable(on);
}

void LoadPositionMatrix(const float matrix[4][4]) {
  // Our matrices take row vectors on the left; the GPU's take column vectors on the
  // right, so it gets the first three rows of the transpose.
  Mtx gpu;
  // The translation in matrix[3][0..2] lands in the last GPU column, gpu[0..2][3]. The fourth
  // column of `matrix` is dropped, so it should be 0, 0, 0, 1.
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 4; ++column) gpu[row][column] = matrix[column][row];
  GXLoadPosMtxImm(gpu, GX_PNMTX0);
  GXSetCurrentMtx(GX_PNMTX0);
}

void LoadTextureMatrix(const float matrix[4][4], uint32_t id, GXTexMtxType type) {
  Mtx gpu;
  // Three rows are filled whatever the type; for a 2x4 matrix GX loads just the first two.
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 4; ++column) gpu[row][column] = matrix[column][row];
  GXLoadTexMtxImm(gpu, id, type);
}

void LoadNormalMatrix(const float matrix[4][4]) {
  Mtx gpu;
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 4; ++column) gpu[row][column] = matrix[column][row];
  // GX keeps only the 3x3 part of a normal matrix, so the translation copied above has no effect
  // on normals.
  GXLoadNrmMtxImm(gpu, GX_PNMTX0);
}

}  // namespace ZQGLInternal
