/*
 * Turns a skinned draw's big-endian field data into GPU matrices, texture stages and lit vertex
 * colours. SkinSlotCount fixes how many slots the draw may use, and that number bounds the later
 * matrix and lighting steps. LoadSkinMatrices fills a native array of normal matrices, which
 * LightSkinVertices then turns into world space in place, so the two run in that order and once
 * each per draw. Split-palette textures take a path of their own: the result of
 * SetSplitPaletteSwaps picks the stages and tells the caller whether the swap tables need
 * restoring afterwards.
 */
#include "gfxlib/rendermethods/SkinBlockSteps.h"

#include <cstring>

#include "core/BigEndian.h"
#include "gfxlib/Colour.h"
#include "gfxlib/RenderContext.h"
#include "gfxlib/Shape.h"
#include "gfxlib/SkinPosMatricesOut.h"
#include "gfxlib/TAR.h"
#include "gfxlib/rendermethods/IrradianceVertexLighting.h"
#include "gfxlib/rendermethods/MeshBlockSteps.h"

namespace ZQGLInternal {

namespace {

using ZQGL::TevStage;

// A field matrix is sixteen big-endian floats, row after row: m[1][2] is read from byte 16 + 8 =
// 24.
void LoadMatrix(const uint8_t* data, MATRIX4& out) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out.m[r][c] = kestrel::LoadBEFloat(data + 16 * r + 4 * c);
}

void StoreMatrix(const MATRIX4& in, uint8_t* data) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) kestrel::StoreBEFloat(data + 16 * r + 4 * c, in.m[r][c]);
}

TevStage TextureStage(GXTexMapID map) {
  TevStage stage;
  stage.SetTextureMapAndUVs(map, GX_TEXCOORD0);
  stage.SetColourSource(GX_COLOR_NULL);
  return stage;
}

}  // namespace

// The weights pointer is tested first, so a non-zero result also promises LoadSkinMatrices that
// the array exists. Twelve entries give 10, which keeps its fixed arrays in bounds.
uint32_t SkinSlotCount(const PCodeData& run, const SkinFields& fields) {
  if (FieldData(run, fields.weights) == nullptr) return 0;
  const uint32_t slots = FieldCount(run, fields.weights);
  return slots < kSkinMaxMatrices ? slots : kSkinMaxMatrices;
}

bool SetSplitPaletteSwaps(const ZQGL::TAR* texture) {
  if (texture == nullptr || !ZQGL::TARHasSplitPalette(texture->GetShape())) return false;
  ZQGL::SetSplitPaletteSwapTables();
  return true;
}

void RestoreSplitPaletteSwaps() { ZQGL::ResetSplitPaletteSwapTables(); }

// A TEV stage computes d + (1 - c) * a + c * b. The ordinary path puts the texture in d with the
// rest zero, so it passes through unchanged. The split path ignores `konstAlpha` and needs the
// swap tables from SetSplitPaletteSwaps in place.
int SetSkinTextureStages(bool splitPalette, bool konstAlpha) {
  if (!splitPalette) {
    TevStage stage = TextureStage(GX_TEXMAP0);
    stage.SetColourIn(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    stage.SetAlphaIn(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, konstAlpha ? GX_CA_KONST : GX_CA_TEXA);
    stage.Use(0);
    return 1;
  }
  // Map 0 holds red (intensity) and alpha, map 1 blue (intensity) and green (alpha):
  // the swaps spread them so that konst red and konst green-blue pick each part.
  GXSetTevKColor(GX_KCOLOR0, GXColor{255, 0, 0, 255});
  GXSetTevKColor(GX_KCOLOR1, GXColor{0, 255, 255, 0});
  TevStage first = TextureStage(GX_TEXMAP0);
  // Texture times konst 0 leaves red alone: an intensity of 200 gives (200, 0, 0). The second
  // stage adds its green and blue to this through CPREV.
  first.SetColourIn(GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_ZERO);
  first.SetAlphaIn(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
  first.SetKColourSel(GX_TEV_KCSEL_K0);
  first.SetSwapMode(GX_TEV_SWAP0, GX_TEV_SWAP1);
  first.Use(0);
  TevStage second = TextureStage(GX_TEXMAP1);
  second.SetColourIn(GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_CPREV);
  // Alpha was complete after the first stage; map 1 carries green in its alpha channel, so the
  // previous alpha is handed on instead.
  second.SetAlphaIn(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
  second.SetKColourSel(GX_TEV_KCSEL_K1);
  second.SetSwapMode(GX_TEV_SWAP0, GX_TEV_SWAP2);
  second.Use(1);
  return 2;
}

void LoadSkinMatrices(const PCodeData& run, const SkinFields& fields, uint32_t slots, MATRIX4 normals[10]) {
  const uint8_t* normalData = FieldData(run, fields.nrmMatrices);
  // All ten entries are filled, not just the used slots, so the array holds no uninitialised
  // matrix. Without field data they become identity.
  for (uint32_t s = 0; s < kSkinMaxMatrices; ++s) {
    if (normalData != nullptr) {
      LoadMatrix(normalData + 64 * s, normals[s]);
    } else {
      normals[s] = MATRIX4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    }
  }
  const uint8_t* paletteData = FieldData(run, fields.palletMatrix);
  // Without a palette nothing is skinned or sent to the GPU, and `normals` stays as just read.
  if (paletteData == nullptr) return;
  MATRIX4 palette[kSkinPaletteMatrices];
  for (uint32_t j = 0; j < kSkinPaletteMatrices; ++j) LoadMatrix(paletteData + 64 * j, palette[j]);
  MATRIX4 modelView;
  FieldMatrix(run, fields.mvMatrix, modelView.m);
  SkinWeights records[kSkinMaxMatrices];
  const uint8_t* weights = FieldData(run, fields.weights);
  // The records are copied as raw bytes, with no byte swap here. `slots` must come from
  // SkinSlotCount: it is 0 when `weights` is null and never exceeds the size of `records`.
  for (uint32_t s = 0; s < slots; ++s) std::memcpy(&records[s], weights + 16 * s, sizeof(SkinWeights));
  SkinPosMatricesOut(records, slots, palette, kSkinPaletteMatrices, modelView, normals);
}

// The offsets sit in the last column, which a texture coordinate's implied 1 multiplies: an adjust
// of 0.5 moves s from 0.2 to 0.7. A 2x4 load takes two rows, so the third offset has no effect.
void LoadStqAdjust(const PCodeData& run, const SkinFields& fields) {
  Mtx matrix = {{1, 0, 0, FieldFloat(run, fields.stqAdjust, 0)},
                {0, 1, 0, FieldFloat(run, fields.stqAdjust, 1)},
                {0, 0, 1, FieldFloat(run, fields.stqAdjust, 2)}};
  GXLoadTexMtxImm(matrix, GX_TEXMTX0, GX_MTX2x4);
  ZQGL::TARExtension::SetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0, false, GX_PTIDENTITY);
}

// The scale is 256, so 0.5 gives 128, while 1.0 gives 256 and saturates to 255.
uint8_t CharacterAlphaByte(float alpha) { return ZQGL::TruncateToByte(256.0f * alpha); }

namespace {

// Normal-matrix slot s times the model matrix's 3x3 (column-vector form: T N with
// T the transposed model rows), rows 0..2; row 3 is kept.
void TurnIntoWorld(const float model[4][4], MATRIX4& slot) {
  // Each new row mixes all three old rows, so the result is built in a copy; writing into `slot`
  // directly would feed changed rows into later ones.
  MATRIX4 turned = slot;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) {
      turned.m[r][c] = model[0][r] * slot.m[0][c] + model[1][r] * slot.m[1][c] + model[2][r] * slot.m[2][c];
    }
  }
  slot = turned;
}

// The smallest of four limits wins, so no array is read or written past its end: a region of 500,
// 480 vertices, 480 normals and 400 indices light 400. A missing input array gives 0.
uint32_t LitVertexCount(const PCodeData& run, const SkinFields& fields, const uint8_t* region) {
  uint32_t count = ColourRegionEntries(region);
  if (FieldWord(run, fields.parameters, 1) < count) count = FieldWord(run, fields.parameters, 1);
  if (FieldCount(run, fields.directNormals) < count) count = FieldCount(run, fields.directNormals);
  if (FieldCount(run, fields.mtxIndices) < count) count = FieldCount(run, fields.mtxIndices);
  if (FieldData(run, fields.directNormals) == nullptr || FieldData(run, fields.mtxIndices) == nullptr ||
      FieldData(run, fields.irradBlock) == nullptr)
    return 0;
  return count;
}

}  // namespace

void LightSkinVertices(const PCodeData& run, const SkinFields& fields, uint32_t slots, MATRIX4 normals[10]) {
  float model[4][4];
  FieldMatrix(run, fields.modelMatrix, model);
  uint8_t* normalData = FieldData(run, fields.nrmMatrices);
  for (uint32_t s = 0; s < slots; ++s) {
    TurnIntoWorld(model, normals[s]);
    // The field gets the turned matrix in big-endian form, the layout LoadMatrix reads. This
    // happens even when no vertex is lit.
    if (normalData != nullptr) StoreMatrix(normals[s], normalData + 64 * s);
  }
  uint8_t* region = *run.noUploadsVariableSize;
  const uint32_t count = LitVertexCount(run, fields, region);
  if (count == 0) return;
  const IrradianceCoefficients irradiance = LoadIrradianceBlock(FieldData(run, fields.irradBlock));
  const uint8_t alpha = CharacterAlphaByte(FieldFloat(run, fields.characterAlpha, 3));
  const uint8_t* normalBytes = FieldData(run, fields.directNormals);
  const uint8_t* indices = FieldData(run, fields.mtxIndices);
  // The size announced here equals the sum of the batches below, four bytes for each lit vertex.
  ZQGL::RenderContextExtension::StartDataStuffing(region, 4 * count);
  constexpr uint32_t kBatch = 64;
  uint8_t batch[4 * kBatch];
  for (uint32_t first = 0; first < count; first += kBatch) {
    // The last batch may be short: 150 vertices go out as 64, 64 and 22.
    const uint32_t n = count - first < kBatch ? count - first : kBatch;
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t v = first + i;
      // A slot the primitive did not skin lights its vertex by slot 0.
      const uint32_t slot = indices[v] < slots ? indices[v] : 0;
      const MATRIX4& m = normals[slot];
      const uint8_t* b = normalBytes + 3 * v;
      // Normals are signed bytes in 1/64 steps: 64 becomes 1.0 and -32 becomes -0.5.
      const float n3[3] = {static_cast<float>(static_cast<int8_t>(b[0])) * 0.015625f,
                           static_cast<float>(static_cast<int8_t>(b[1])) * 0.015625f,
                           static_cast<float>(static_cast<int8_t>(b[2])) * 0.015625f};
      float turned[3];
      // Only the 3x3 part applies, because a normal is a direction and must not pick up the
      // translation column.
      for (int r = 0; r < 3; ++r) turned[r] = m.m[r][0] * n3[0] + m.m[r][1] * n3[1] + m.m[r][2] * n3[2];
      IrradianceChannels(irradiance, turned[0], turned[1], turned[2], 128.0f, batch + 4 * i);
      batch[4 * i + 3] = alpha;
    }
    ZQGL::RenderContextExtension::StuffData(batch, 4 * n);
  }
  ZQGL::RenderContextExtension::StopDataStuffing();
}

}  // namespace ZQGLInternal
