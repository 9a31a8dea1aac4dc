/*
 * Describes a shape image to the GPU as a texture and binds it. Building reads the image header
 * into a GX texture object, plus a palette object for colour-index images; the setters then only
 * adjust the record's settings, or the wrap modes inside the GX object. Filter, level range and
 * bias reach the GX object on each bind, just before it is loaded, so render-context overrides
 * take effect without a rebuild. The texture-coordinate generators are a separate static table
 * that mirrors what was last sent to the GPU.
 */
#include "gfxlib/TAR.h"

#include "gfxlib/TextureObjects.h"

#include "gfxlib/RenderContext.h"
#include "gfxlib/Shape.h"
#include "gfxlib/ZQGLMemory.h"

namespace ZQGL {

uint32_t TARImageWidth(const void* shape) { return kestrel::LoadBE16(static_cast<const uint8_t*>(shape) + 4); }
uint32_t TARImageHeight(const void* shape) { return kestrel::LoadBE16(static_cast<const uint8_t*>(shape) + 6); }

namespace {

using kestrel::LoadBE16;
using kestrel::LoadBE32;

// The image block's header: type in the top byte of word 0, width and height at 4
// and 6, flags at 12, the pixel offset at 16 when the pixels lie elsewhere.
uint8_t ImageType(const void* shape) { return static_cast<const uint8_t*>(shape)[0]; }
uint32_t ImageWidth(const void* shape) { return TARImageWidth(shape); }
uint32_t ImageHeight(const void* shape) { return TARImageHeight(shape); }
uint32_t ImageFlags(const void* shape) { return LoadBE32(static_cast<const uint8_t*>(shape) + 12); }

// Clearing the lowest set bit leaves nothing only for a power of two: 64 & 63 is 0, but 48 & 47 is
// 32. Zero would pass that test too, so it is ruled out first.
bool IsPowerOfTwo(uint32_t n) { return n != 0 && (n & (n - 1)) == 0; }

GXTexWrapMode Wrap(int mode) { return static_cast<GXTexWrapMode>(mode); }

void* PaletteEntries(const void* palette) { return static_cast<uint8_t*>(const_cast<void*>(palette)) + 16; }

}  // namespace

void* TARImagePixels(const void* shape) {
  auto* block = static_cast<uint8_t*>(const_cast<void*>(shape));
  // The stored offset counts from the start of the image block, not from the end of the header.
  return block + ((ImageFlags(shape) & SHAPE_FLAG_PIXELSELSEWHERE) ? LoadBE32(block + 16) : 16);
}

const void* PlaceholderShape() { return SHAPE_fileshape(const_cast<uint8_t*>(failed_shape), 0); }

int TARFormatForImageType(uint8_t imageType) {
  switch (imageType) {
    case 0x10: return GX_TF_I4;
    case 0x11: return GX_TF_I8;
    case 0x12: return GX_TF_IA4;
    case 0x13: return GX_TF_IA8;
    case 0x14: return GX_TF_RGB565;
    case 0x15: return GX_TF_RGB5A3;
    case 0x16: return GX_TF_RGBA8;
    case 0x18: return GX_TF_C4;
    case 0x19: return GX_TF_C8;
    case 0x1A: return GX_TF_C14X2;
    // Types not listed above fall through to CMPR, so the lookup has no failure result.
    default: return GX_TF_CMPR;
  }
}

// This range must match the C4, C8 and C14X2 cases of TARFormatForImageType, since InitFromShape
// picks the colour-index initialiser by it.
bool TARImageTypeHasPalette(uint8_t imageType) { return imageType >= 0x18 && imageType <= 0x1A; }

GXTlutFmt TARTlutFormatForPaletteType(uint8_t paletteType) {
  if (paletteType == 0x31) return GX_TL_RGB565;
  if (paletteType == 0x32) return GX_TL_RGB5A3;
  // The split palette type also lands here, which suits it: Use reads both of its halves as IA8.
  return GX_TL_IA8;
}

// ---- TARExtension ----

bool TARExtension::AxisIsPowerOfTwo(bool vertical) const {
  const void* shape = mShape.get();
  // Without an image there is no size to object to, so wrap and mirror requests are kept as asked.
  if (shape == nullptr) return true;
  return IsPowerOfTwo(vertical ? ImageHeight(shape) : ImageWidth(shape));
}

// Uses the clamp modes already in the record, so a caller that wants others must store them first,
// as the TAR constructor does. Filter, mipmap mode and bias are not touched.
bool TARExtension::InitFromShape(const void* shape) {
  if (shape == nullptr) shape = PlaceholderShape();
  mShape = static_cast<const uint8_t*>(shape);
  const uint32_t width = ImageWidth(shape), height = ImageHeight(shape);
  int levels = static_cast<int>((ImageFlags(shape) & SHAPE_FLAG_MIPMASK) >> SHAPE_FLAG_MIPSHIFT) + 1;
  // The header field counts the levels beyond the base, so a field of 3 means 4 levels. Images
  // with an axis that is not a power of two use the base level alone: 48x64 with a field of 3 ends
  // up with 1.
  if (levels > 1 && (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))) levels = 1;
  mMipLevels = levels;
  mGXFormat = TARFormatForImageType(ImageType(shape));
  // Must be set before SetClut runs below, because SetClut refuses while the flag is 0.
  mPaletteFlag = TARImageTypeHasPalette(ImageType(shape)) ? 1 : 0;
  // The mip chain is enabled later, through the LOD settings.
  if (mPaletteFlag) {
    SetClut(SHAPE_clut(const_cast<void*>(shape)));
    GXInitTexObjCI(&mTexObj, TARImagePixels(shape), static_cast<uint16_t>(width), static_cast<uint16_t>(height),
                   static_cast<GXCITexFmt>(static_cast<int>(mGXFormat)), Wrap(mClampU), Wrap(mClampV), false, 0);
  } else {
    GXInitTexObj(&mTexObj, TARImagePixels(shape), static_cast<uint16_t>(width), static_cast<uint16_t>(height),
                 static_cast<GXTexFmt>(static_cast<int>(mGXFormat)), Wrap(mClampU), Wrap(mClampV), false);
  }
  return true;
}

bool TARExtension::SetClut(const void* palette) {
  // A refusal leaves the previous palette object in place, so an image without its own palette can
  // still be given one later.
  if (!mPaletteFlag || palette == nullptr) return false;
  // A palette block has the same header layout as an image; its width is the number of entries.
  GXInitTlutObj(&mTlutObj, PaletteEntries(palette), TARTlutFormatForPaletteType(ImageType(palette)),
                static_cast<uint16_t>(ImageWidth(palette)));
  return true;
}

void TARExtension::SetTextureLODStates() {
  // Below, -1 for the two modes and 0.0 for the bias stand for "no override", and the record's own
  // setting is used.
  int overrideMipmap = -1, overrideFilter = -1, overrideAniso = 2;
  float overrideBias = 0.0f;
  RenderContextExtensionBase::GetMipMapModeOverride(overrideMipmap);
  RenderContextExtensionBase::GetFilterModeOverride(overrideFilter);
  RenderContextExtensionBase::GetMipmapLODBiasOverride(overrideBias);
  RenderContextExtensionBase::GetMaxAnisotropyOverride(overrideAniso);
  // Levels count from 0, so a texture with 5 levels has a maximum LOD of 4.0.
  float maxLOD = static_cast<float>(static_cast<int>(mMipLevels) - 1);
  GXTexFilter minFilter = mMipLevels == 1 ? GX_LINEAR : GX_LIN_MIP_NEAR;
  const int mipmap = overrideMipmap != -1 ? overrideMipmap : static_cast<int>(mMIPMAPMode);
  if (mipmap == MMM_OFF) maxLOD = 0.0f;
  // Runs after the MMM_OFF test so that a single-level texture, whose maxLOD is 0, gets plain
  // linear filtering. Palette textures also get GX_LINEAR here and are never blended between
  // levels.
  if (mipmap == MMM_LINEAR) minFilter = (mPaletteFlag || maxLOD == 0.0f) ? GX_LINEAR : GX_LIN_MIP_LIN;
  // An override outside FM_POINT to FM_ANISOTROPIC is ignored in favour of the record's mode.
  const bool filterOverridden = overrideFilter >= FM_POINT && overrideFilter <= FM_ANISOTROPIC;
  int filter = filterOverridden ? overrideFilter : static_cast<int>(mFilterMode);
  if (mPaletteFlag && filter == FM_ANISOTROPIC) filter = FM_BILINEAR;
  const float bias = overrideBias != 0.0f ? overrideBias : static_cast<float>(mLODBias);
  const GXAnisotropy aniso =
      (overrideAniso >= 0 && overrideAniso <= 2) ? static_cast<GXAnisotropy>(overrideAniso) : GX_ANISO_4;
  const bool clamp = mLODBiasClamp != 0;
  switch (filter) {
    case FM_POINT:
      GXInitTexObjLOD(&mTexObj, GX_NEAR, GX_NEAR, 0.0f, 0.0f, bias, clamp, false, GX_ANISO_1);
      break;
    case FM_BILINEAR:
      GXInitTexObjLOD(&mTexObj, minFilter, GX_LINEAR, 0.0f, maxLOD, bias, clamp, false, GX_ANISO_1);
      break;
    case FM_ANISOTROPIC:
      GXInitTexObjLOD(&mTexObj, minFilter, GX_LINEAR, 0.0f, maxLOD, bias, clamp, false, aniso);
      break;
    // An unknown mode leaves the LOD state already in the texture object as it was.
    default:
      break;
  }
}

bool TARHasSplitPalette(const void* shape) {
  const void* palette = shape != nullptr ? SHAPE_clut(const_cast<void*>(shape)) : nullptr;
  return palette != nullptr && ImageType(palette) == kTARSplitPaletteType;
}

void TARExtension::Use(GXTexMapID map, unsigned tlut) {
  // The order matters: loading sends the object's current contents to the GPU, so the LOD state
  // and the palette slot must be written into it before GXLoadTexObj.
  SetTextureLODStates();
  if (mPaletteFlag) {
    GXLoadTlut(&mTlutObj, tlut);
    GXInitTexObjTlut(&mTexObj, tlut);
  }
  GXLoadTexObj(&mTexObj, map);
  const void* shape = mShape.get();
  const void* palette = shape ? SHAPE_clut(const_cast<void*>(shape)) : nullptr;
  if (palette == nullptr || ImageType(palette) != kTARSplitPaletteType) return;
  // A 32-bit palette is two palettes of 16-bit entries; the second starts at the first
  // 32-byte boundary after the first. The texture is bound once with each half.
  const uint32_t entries = ImageWidth(palette);
  GXTlutObj second;
  // The size of the first half is rounded up to a multiple of 32. With 20 entries it takes 40
  // bytes, (40 + 31) / 32 * 32 gives 64, and the second half starts 64 bytes in.
  GXInitTlutObj(&second, static_cast<uint8_t*>(PaletteEntries(palette)) + (entries * 2 + 31) / 32 * 32, GX_TL_IA8,
                static_cast<uint16_t>(entries));
  GXLoadTlut(&second, tlut + 1);
  // The same texture object is pointed at the second palette, so it still names tlut + 1 on
  // return; the next Use sets it back before loading. Callers must leave tlut + 1 and map + 1 free
  // for split palettes.
  GXInitTexObjTlut(&mTexObj, tlut + 1);
  GXLoadTexObj(&mTexObj, static_cast<GXTexMapID>(map + 1));
}

void TARExtension::SetClampModeU(GCClampMode mode) {
  // Wrap and mirror are replaced by clamp when the width is not a power of two; V is judged
  // separately by the height.
  mClampU = (mode != GCCM_CLAMP && !AxisIsPowerOfTwo(false)) ? GCCM_CLAMP : mode;
  GXInitTexObjWrapMode(&mTexObj, Wrap(mClampU), Wrap(mClampV));
}

void TARExtension::SetClampModeV(GCClampMode mode) {
  mClampV = (mode != GCCM_CLAMP && !AxisIsPowerOfTwo(true)) ? GCCM_CLAMP : mode;
  GXInitTexObjWrapMode(&mTexObj, Wrap(mClampU), Wrap(mClampV));
}

// ---- texture-coordinate generators ----

// Generator i: 2x4 matrix, texture coordinate i, identity matrices (60, 125), no
// normalisation.
GXTexGenType TARExtension::gTexGenType[kTexGenCount] = {GX_TG_MTX2x4, GX_TG_MTX2x4, GX_TG_MTX2x4, GX_TG_MTX2x4,
                                                         GX_TG_MTX2x4, GX_TG_MTX2x4, GX_TG_MTX2x4, GX_TG_MTX2x4};
GXTexGenSrc TARExtension::gTexGenSource[kTexGenCount] = {GX_TG_TEX0, GX_TG_TEX1, GX_TG_TEX2, GX_TG_TEX3,
                                                          GX_TG_TEX4, GX_TG_TEX5, GX_TG_TEX6, GX_TG_TEX7};
uint32_t TARExtension::gTexGenMatrix[kTexGenCount] = {60, 60, 60, 60, 60, 60, 60, 60};
bool TARExtension::gTexGenNormalise[kTexGenCount] = {};
uint32_t TARExtension::gTexGenPostMatrix[kTexGenCount] = {125, 125, 125, 125, 125, 125, 125, 125};
int TARExtension::gNumTexGens = 1;

// Restores the table only. Nothing is sent to the GPU here, and gNumTexGens keeps its value.
void TARExtension::ResetTexCoordGens() {
  for (int i = 0; i < kTexGenCount; ++i) {
    gTexGenType[i] = GX_TG_MTX2x4;
    gTexGenSource[i] = static_cast<GXTexGenSrc>(GX_TG_TEX0 + i);
    gTexGenMatrix[i] = 60;
    gTexGenNormalise[i] = false;
    gTexGenPostMatrix[i] = 125;
  }
}

void TARExtension::SetNumTexGens(int count) {
  gNumTexGens = count;
  GXSetNumTexGens(static_cast<uint8_t>(count < 0 ? 0 : count));
}

void TARExtension::SetTexCoordGen(int coordinate, GXTexGenType type, GXTexGenSrc source, uint32_t matrix,
                                  bool normalise, uint32_t postMatrix) {
  if (coordinate < 0 || coordinate >= kTexGenCount) return;
  gTexGenType[coordinate] = type;
  gTexGenSource[coordinate] = source;
  gTexGenMatrix[coordinate] = matrix;
  gTexGenNormalise[coordinate] = normalise;
  gTexGenPostMatrix[coordinate] = postMatrix;
  // Sent at once rather than deferred; the arrays record what was sent.
  GXSetTexCoordGen2(static_cast<GXTexCoordID>(coordinate), type, source, matrix, normalise, postMatrix);
}

// ---- TAR ----

void* TAR::operator new(std::size_t size) noexcept {
  // As this operator is noexcept, a null result makes the new-expression yield null without
  // running the constructor.
  return ZQGLInternal::ZQGLMalloc(static_cast<unsigned long>(size), "ZQGL::TAR");
}

void TAR::operator delete(void* block) noexcept {
  if (block == nullptr) return;
  // The address is forgotten before the block is freed, so the list of live textures does not name
  // memory that may be reused.
  ZQGLInternal::ForgetTextureObjects(block, kRecordBytes);
  ZQGLInternal::ZQGLFree(block, kRecordBytes);
}

TAR::TAR() { ZQGLInternal::RememberTextureObject(this); }  // NOLINT: mReserved left as found

TAR::TAR(const void* shape) {
  ZQGLInternal::RememberTextureObject(this);
  if (shape == nullptr) shape = PlaceholderShape();
  // One unsuitable axis clamps both: a 64x48 image starts with U and V clamped. The modes are
  // stored before InitFromShape because it copies them into the GX object.
  const bool square = IsPowerOfTwo(ImageWidth(shape)) && IsPowerOfTwo(ImageHeight(shape));
  mExtension.mClampU = square ? CM_WRAP : CM_CLAMP;
  mExtension.mClampV = square ? CM_WRAP : CM_CLAMP;
  mExtension.InitFromShape(shape);
}

void TAR::Use() { mExtension.Use(GX_TEXMAP0, 0); }

bool TAR::SetClampMode(ClampMode mode) {
  TARExtension& e = mExtension;
  const bool powers = e.AxisIsPowerOfTwo(false) && e.AxisIsPowerOfTwo(true);
  // Unlike the per-axis setters, this falls back to clamp on both axes if either size is not a
  // power of two, and it still returns true.
  const int stored = (mode != CM_CLAMP && !powers) ? CM_CLAMP : mode;
  e.mClampU = stored;
  e.mClampV = stored;
  GXInitTexObjWrapMode(&e.mTexObj, Wrap(stored), Wrap(stored));
  return true;
}

bool TAR::SetFilterMode(FilterMode mode) {
  // Palette textures refuse every filter change, so they keep the mode already stored.
  if (mode == FM_UNAVAILABLE || mExtension.IsPaletteTexture()) return false;
  mExtension.mFilterMode = mode;
  return true;
}

bool TAR::GetFilterMode(FilterMode& mode) const {
  mode = static_cast<FilterMode>(static_cast<int>(mExtension.mFilterMode));
  return true;
}

bool TAR::SetMIPMAPLODBias(float bias) {
  float stored = bias;
  if (stored < TARExtension::kMinLODBias) stored = TARExtension::kMinLODBias;
  if (stored > TARExtension::kMaxLODBias) stored = TARExtension::kMaxLODBias;
  // A NaN fails both range comparisons and would be stored unchanged without this test. The result
  // is true only if the bias was kept exactly: 5.0 is stored as 3.99 and returns false.
  if (!(bias == bias)) stored = 0.0f;  // not a number: no bias
  mExtension.mLODBias = stored;
  return stored == bias;
}

bool TAR::SetMIPMAPMode(MIPMAPMode mode) {
  if (mExtension.IsPaletteTexture() && mode == MMM_LINEAR) {
    // False here does not mean unchanged: the mode has become MMM_NEAREST.
    mExtension.mMIPMAPMode = MMM_NEAREST;
    return false;
  }
  mExtension.mMIPMAPMode = mode;
  return true;
}

// The clamp, filter, mipmap and bias settings carry over to the new image, and null selects the
// placeholder.
void TAR::SwapShape(const void* shape) { mExtension.InitFromShape(shape); }

}  // namespace ZQGL
