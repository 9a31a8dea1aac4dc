// The GPU passes of the back-buffer copy that the bloom is built from: each draws one
// quad in frame-buffer pixels, under the state every pass shares, then copies the
// drawn rectangle out into a texture when it fills one.

#include <algorithm>
#include <cstdint>

#include "effects/BackBufferCopy.h"
#include "effects/ScreenPixels.h"
#include "gfxlib/Device.h"
#include "gfxlib/GeoPrimState.h"
#include "gfxlib/RenderContext.h"
#include "gfxlib/Shape.h"
#include "gfxlib/TAR.h"
#include "gfxlib/TevStage.h"
#include "gfxlib/VertexFormatBits.h"
#include "gfxlib/ViewPort.h"
#include "render/CColor.h"
#include "render/CViewport.h"
#include "render/GCRenderUtil.h"

namespace {

using GCRenderUtil::CTextureBuffer;
using GCRenderUtil::CTextureRenderViewport;

constexpr float kPassQuadDepth = 0.5f;
constexpr int kMaxCoordinates = 5;
constexpr uint32_t kOpaqueWhiteWord = PackColorWord(255, 255, 255, 255);
// The nine-tap blur's weights in 1/255 (centre, sides, corners) before the boost.
constexpr int kCentreWeight = 64, kSideWeight = 32, kCornerWeight = 16;

// A quad's screen rectangle and, per coordinate set, its texture rectangle (left u,
// top v, right u, bottom v).
struct PassQuad {
  float left = 0, top = 0, right = 0, bottom = 0;
  float uv[kMaxCoordinates][4] = {};
  int coordinates = 1;
  uint32_t colour = kOpaqueWhiteWord;  // RGBA8, red in the top byte
};

PassQuad QuadOver(const CTextureRenderViewport& rv) {
  PassQuad quad;
  quad.left = static_cast<float>(rv.X());
  quad.top = static_cast<float>(rv.Y());
  quad.right = quad.left + static_cast<float>(rv.Width());
  quad.bottom = quad.top + static_cast<float>(rv.Height());
  return quad;
}

void SetUv(PassQuad& quad, int set, const CTextureBuffer& texture, float du = 0.0f, float dv = 0.0f) {
  const float* extent = texture.GetExtent();
  quad.uv[set][0] = extent[0] + du;
  quad.uv[set][1] = extent[1] + dv;
  quad.uv[set][2] = extent[2] + du;
  quad.uv[set][3] = extent[3] + dv;
}

// The colour writes as the graphics library holds them, sent again: a pass draws
// colour when they are on (the depth blit's caller turns them off).
void ReapplyColourWrites() {
  bool colourWrites = true;
  ZQGL::RenderContextExtensionBase::GetColourWritesEnable(colourWrites);
  ZQGL::RenderContextExtensionBase::SetColourWritesEnable(colourWrites);
}

// The graphics library's stage table entries a pass fills, and its active count, kept
// for the pass's length and put back at its end (with the colour writes the library
// holds), so drawing after the pass finds the table as it left it.
class PassScope {
 public:
  PassScope() {
    for (int k = 0; k < kMaxCoordinates; ++k) m_stages[k] = ZQGL::TevStages::gTevStages[k];
    m_activeCount = ZQGL::TevStage::gNumActiveStages;
  }
  ~PassScope() {
    for (int k = 0; k < kMaxCoordinates; ++k) ZQGL::TevStages::gTevStages[k] = m_stages[k];
    ZQGL::TevStage::SetNumActiveStages(m_activeCount);
    ZQGL::TevStage::gTevStageDirtyFlag = 1;
    ReapplyColourWrites();
  }
  PassScope(const PassScope&) = delete;
  PassScope& operator=(const PassScope&) = delete;

 private:
  ZQGL::TevStage m_stages[kMaxCoordinates];
  uint8_t m_activeCount = 1;
};

// The state every pass draws with (the caller has saved the graphics state): no
// over-bright, no fog, the whole render context as viewport under a pixel projection,
// identity position matrix, one channel from the vertex colour without lighting, no
// culling, alpha compare always passing, depth after texturing, no blending and no
// depth test; `coordinates` generators straight from the vertex's coordinate pairs.
void BeginPass(ZQGL::RenderContext& context, int coordinates) {
  ZQGL::TevStage::SetPS2StyleOverBright(false, false);
  context.GetExtensionBase().SetFogEnable(false);
  float width = 0.0f, height = 0.0f;
  context.GetSize(width, height);
  GXSetViewport(0.0f, 0.0f, width, height, 0.0f, 1.0f);
  Mtx44 ortho;
  ZQGLInternal::BuildOrtho(ortho, 0.0f, height, 0.0f, width, 0.0f, -2.0f);
  GXSetProjection(ortho, GX_ORTHOGRAPHIC);
  GXSetCurrentMtx(GX_IDENTITY);
  GXSetNumChans(1);
  GXSetChanCtrl(GX_COLOR0A0, false, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
  GXSetCullMode(GX_CULL_NONE);
  GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_OR, GX_ALWAYS, 0);
  GXSetZCompLoc(false);
  GXSetZMode(false, GX_ALWAYS, false);
  GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
  ReapplyColourWrites();
  ZQGL::TARExtension::SetNumTexGens(coordinates);
  // Position, colour 0 and up to five coordinate pairs.
  uint32_t format = ZQGL::VertexFormatBits::kPosition | ZQGL::VertexFormatBits::kColour0;
  for (int k = 0; k < coordinates; ++k) {
    const auto coordinate = static_cast<GXTexCoordID>(GX_TEXCOORD0 + k);
    ZQGL::TARExtension::SetTexCoordGen(coordinate, GX_TG_MTX2x4, static_cast<GXTexGenSrc>(GX_TG_TEX0 + k),
                                       GX_IDENTITY, false, GX_PTIDENTITY);
    format |= ZQGL::VertexFormatBits::Coordinate(k);
  }
  ZQGL::GeoPrimStateExtension::SetCurrentVertex(format, GX_DIRECT);
  ZQGL::GeoPrimStateExtension::SetAttributeFormat(GX_VTXFMT5, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  ZQGL::GeoPrimStateExtension::SetAttributeFormat(GX_VTXFMT5, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  for (int k = 0; k < coordinates; ++k) {
    ZQGL::GeoPrimStateExtension::SetAttributeFormat(GX_VTXFMT5, static_cast<GXAttr>(GX_VA_TEX0 + k), GX_TEX_ST,
                                                    GX_F32, 0);
  }
}


// Stage `slot` samples map `slot` with coordinate `slot`: colour d + b c, alpha likewise,
// clamped, into PREV.
void SetStage(int slot, GXTevColorArg b, GXTevColorArg c, GXTevColorArg d, GXTevAlphaArg ab, GXTevAlphaArg ac,
              GXTevAlphaArg ad, bool sampled = true) {
  ZQGL::TevStage stage;
  stage.SetTextureMapAndUVs(sampled ? static_cast<uint32_t>(GX_TEXMAP0 + slot) : static_cast<uint32_t>(GX_TEXMAP_NULL),
                            sampled ? static_cast<GXTexCoordID>(GX_TEXCOORD0 + slot) : GX_TEXCOORD_NULL);
  stage.SetColourSource(GX_COLOR0A0);
  stage.SetColourIn(GX_CC_ZERO, b, c, d);
  stage.SetColourOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
  stage.SetAlphaIn(GX_CA_ZERO, ab, ac, ad);
  stage.SetAlphaOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
  stage.Use(slot);
}

void DrawQuad(const PassQuad& quad) {
  ZQGL::TevStage::SetHardware();
  const float corners[4][2] = {{quad.left, quad.top}, {quad.right, quad.top}, {quad.right, quad.bottom},
                               {quad.left, quad.bottom}};
  // Which texture corner each screen corner takes: (left, top), (right, top),
  // (right, bottom), (left, bottom).
  const int uIndex[4] = {0, 2, 2, 0}, vIndex[4] = {1, 1, 3, 3};
  GXBegin(GX_QUADS, GX_VTXFMT5, 4);
  for (int corner = 0; corner < 4; ++corner) {
    GXWriteF32(corners[corner][0]);
    GXWriteF32(corners[corner][1]);
    GXWriteF32(kPassQuadDepth);
    GXWriteU32(quad.colour);
    for (int k = 0; k < quad.coordinates; ++k) {
      GXWriteF32(quad.uv[k][uIndex[corner]]);
      GXWriteF32(quad.uv[k][vIndex[corner]]);
    }
  }
  GXEnd();
}

// Binds a texture to a map, clamped, with the filter given; gives back the filter it
// had so the caller can put it back.
ZQGL::FilterMode Bind(CTextureBuffer& texture, int map, ZQGL::FilterMode filter) {
  ZQGL::TAR& tar = *texture.GetTexture();
  ZQGL::FilterMode had = ZQGL::FM_BILINEAR;
  tar.GetFilterMode(had);
  tar.SetFilterMode(filter);
  tar.SetClampMode(ZQGL::CM_CLAMP);
  tar.Extension().Use(static_cast<GXTexMapID>(GX_TEXMAP0 + map), 0);
  return had;
}

// The copy format for a destination image's bit depth.
GXTexFmt CopyFormatForDepth(int bits) {
  switch (bits) {
    case 8: return GX_CTF_R8;
    case 15: return GX_TF_RGB5A3;
    case 16: return GX_TF_RGB565;
    default: return GX_TF_RGBA8;
  }
}

// Copies the texture-render viewport's rectangle out into `dst`, unscaled, not
// clearing; through the vertical blur filter when `blur`.
void CopyOut(const CTextureRenderViewport& rv, CTextureBuffer& dst, bool sync, bool blur) {
  const int bits = dst.GetShape() != nullptr ? SHAPE_depth(dst.GetShape()) : 32;
  dst.GrabEFB(rv.X(), rv.Y(), rv.Width(), rv.Height(), CopyFormatForDepth(bits), false, false, sync, blur);
}

bool Usable(const CTextureBuffer* buffer) { return buffer != nullptr && buffer->GetTexture() != nullptr; }

// Stage 0 passes the texture's colour with an opaque alpha (konst 1), as every copy pass
// starts.
void SetTextureColourStage() {
  SetStage(0, GX_CC_TEXC, GX_CC_ONE, GX_CC_ZERO, GX_CA_TEXA, GX_CA_KONST, GX_CA_ZERO);
  ZQGL::TevStages::gTevStages[0].SetKAlphaSel(GX_TEV_KASEL_1);
}

}  // namespace

void BackBufferCopy::BlitAsZBuffer(GCRenderUtil::CTextureRenderViewport* rv, GCRenderUtil::CTextureBuffer* tex) {
  ZQGL::RenderContext* context = ScreenPixels::CurrentContext();
  if (context == nullptr || rv == nullptr || !Usable(tex)) return;
  GCRenderUtil::GraphicStateSave saved(true);
  const PassScope scope;
  BeginPass(*context, 1);
  // Depth images are drawn texel for texel: filtering would mix the depth bytes.
  const ZQGL::FilterMode had = Bind(*tex, 0, ZQGL::FM_POINT);
  SetTextureColourStage();
  ZQGL::TevStage::SetNumActiveStages(1);
  GXSetZMode(true, GX_ALWAYS, true);
  GXSetZTexture(GX_ZT_REPLACE, GX_TF_Z24X8, 0);
  PassQuad quad = QuadOver(*rv);
  SetUv(quad, 0, *tex);
  DrawQuad(quad);
  GXSetZTexture(GX_ZT_DISABLE, GX_TF_Z24X8, 0);
  tex->GetTexture()->SetFilterMode(had);
}

void BackBufferCopy::MakeTextureFullSize(GCRenderUtil::CTextureRenderViewport* rv, GCRenderUtil::CTextureBuffer* src,
                                         GCRenderUtil::CTextureBuffer* dst, bool sync) {
  ZQGL::RenderContext* context = ScreenPixels::CurrentContext();
  if (context == nullptr || rv == nullptr || !Usable(src) || !Usable(dst)) return;
  GCRenderUtil::GraphicStateSave saved(true);
  const PassScope scope;
  BeginPass(*context, 1);
  const ZQGL::FilterMode had = Bind(*src, 0, ZQGL::FM_BILINEAR);
  SetTextureColourStage();
  ZQGL::TevStage::SetNumActiveStages(1);
  PassQuad quad = QuadOver(*rv);
  SetUv(quad, 0, *src);
  DrawQuad(quad);
  src->GetTexture()->SetFilterMode(had);
  CopyOut(*rv, *dst, sync, false);
}

void BackBufferCopy::MakeMaskedTexture(GCRenderUtil::CTextureRenderViewport* rv, GCRenderUtil::CTextureBuffer* a,
                                       GCRenderUtil::CTextureBuffer* b, GCRenderUtil::CTextureBuffer* dst, bool sync) {
  ZQGL::RenderContext* context = ScreenPixels::CurrentContext();
  if (context == nullptr || rv == nullptr || !Usable(a) || !Usable(b) || !Usable(dst)) return;
  GCRenderUtil::GraphicStateSave saved(true);
  const PassScope scope;
  BeginPass(*context, 2);
  const ZQGL::FilterMode hadA = Bind(*a, 0, ZQGL::FM_BILINEAR);
  const ZQGL::FilterMode hadB = Bind(*b, 1, ZQGL::FM_BILINEAR);
  // a's colour, then times b's.
  SetTextureColourStage();
  SetStage(1, GX_CC_CPREV, GX_CC_TEXC, GX_CC_ZERO, GX_CA_APREV, GX_CA_TEXA, GX_CA_ZERO);
  ZQGL::TevStage::SetNumActiveStages(2);
  PassQuad quad = QuadOver(*rv);
  quad.coordinates = 2;
  SetUv(quad, 0, *a);
  SetUv(quad, 1, *b);
  DrawQuad(quad);
  a->GetTexture()->SetFilterMode(hadA);
  b->GetTexture()->SetFilterMode(hadB);
  CopyOut(*rv, *dst, sync, false);
}

void BackBufferCopy::MakeBlurredTexture(GCRenderUtil::CTextureRenderViewport* rv, GCRenderUtil::CTextureBuffer* src,
                                        GCRenderUtil::CTextureBuffer* dst, bool sync, float radius,
                                        unsigned char boost) {
  ZQGL::RenderContext* context = ScreenPixels::CurrentContext();
  if (context == nullptr || rv == nullptr || !Usable(src) || !Usable(dst)) return;
  const float sourceW = src->GetShapeW(), sourceH = src->GetShapeH();
  if (!(sourceW > 0.0f) || !(sourceH > 0.0f)) return;
  GCRenderUtil::GraphicStateSave saved(true);
  const PassScope scope;
  BeginPass(*context, kMaxCoordinates);
  // The one texture on five maps; the filter it had before the first binding comes back.
  const ZQGL::FilterMode had = Bind(*src, 0, ZQGL::FM_BILINEAR);
  for (int map = 1; map < kMaxCoordinates; ++map) Bind(*src, map, ZQGL::FM_BILINEAR);
  // The weights, the same in all four channels, wrap as bytes.
  const auto weight = [](int value) {
    const auto byte = static_cast<uint8_t>(value);
    return GXColor{byte, byte, byte, byte};
  };
  GXSetTevKColor(GX_KCOLOR0, weight(kCentreWeight + boost));
  GXSetTevKColor(GX_KCOLOR1, weight(kSideWeight + boost / 2));
  GXSetTevKColor(GX_KCOLOR2, weight(kCornerWeight + boost / 4));
  const float rx = radius / sourceW, ry = radius / sourceH;
  PassQuad quad = QuadOver(*rv);
  quad.coordinates = kMaxCoordinates;

  // The centre and the four sides.
  const float sides[kMaxCoordinates][2] = {{0, 0}, {rx, 0}, {-rx, 0}, {0, ry}, {0, -ry}};
  for (int k = 0; k < kMaxCoordinates; ++k) {
    SetStage(k, GX_CC_TEXC, GX_CC_KONST, k == 0 ? GX_CC_ZERO : GX_CC_CPREV, GX_CA_TEXA, GX_CA_KONST,
             k == 0 ? GX_CA_ZERO : GX_CA_APREV);
    ZQGL::TevStage& stage = ZQGL::TevStages::gTevStages[k];
    stage.SetKColourSel(k == 0 ? GX_TEV_KCSEL_K0 : GX_TEV_KCSEL_K1);
    stage.SetKAlphaSel(k == 0 ? GX_TEV_KASEL_K0_A : GX_TEV_KASEL_K1_A);
    SetUv(quad, k, *src, sides[k][0], sides[k][1]);
  }
  ZQGL::TevStage::SetNumActiveStages(kMaxCoordinates);
  DrawQuad(quad);

  // The four corners, added over the first pass; the first stage adds nothing.
  const float corners[kMaxCoordinates][2] = {{0, 0}, {rx, ry}, {-rx, ry}, {-rx, -ry}, {rx, -ry}};
  SetStage(0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, false);
  for (int k = 1; k < kMaxCoordinates; ++k) {
    SetStage(k, GX_CC_TEXC, GX_CC_KONST, GX_CC_CPREV, GX_CA_TEXA, GX_CA_KONST, GX_CA_APREV);
    ZQGL::TevStage& stage = ZQGL::TevStages::gTevStages[k];
    stage.SetKColourSel(GX_TEV_KCSEL_K2);
    stage.SetKAlphaSel(GX_TEV_KASEL_K2_A);
  }
  for (int k = 0; k < kMaxCoordinates; ++k) SetUv(quad, k, *src, corners[k][0], corners[k][1]);
  GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_CLEAR);
  DrawQuad(quad);
  src->GetTexture()->SetFilterMode(had);
  CopyOut(*rv, *dst, sync, true);
}

void BackBufferCopy::ApplyBloom(GCRenderUtil::CTextureBuffer* tex, const CColor4f& colour) {
  ZQGL::RenderContext* context = ScreenPixels::CurrentContext();
  if (context == nullptr || !Usable(tex)) return;
  GCRenderUtil::GraphicStateSave saved(true);
  const PassScope scope;
  BeginPass(*context, 1);
  const ZQGL::FilterMode had = Bind(*tex, 0, ZQGL::FM_BILINEAR);
  SetStage(0, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO);
  ZQGL::TevStage::SetNumActiveStages(1);
  GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_CLEAR);
  const auto byte = [](float value) {
    return static_cast<uint8_t>(!(value > 0.0f) ? 0.0f : value >= 255.0f ? 255.0f : value);
  };
  PassQuad quad;
  const CViewport& view = g_viewport;
  quad.left = view.Left();
  quad.top = view.Top();
  quad.right = view.Left() + view.Width();
  quad.bottom = view.Top() + view.Height();
  quad.colour = PackColorWord(byte(colour.r), byte(colour.g), byte(colour.b), byte(colour.a));
  SetUv(quad, 0, *tex);
  DrawQuad(quad);
  tex->GetTexture()->SetFilterMode(had);
}

void BackBufferCopy::RadialBlurImpl::ApplyMasked(const uint8_t colour[4], float s, float t) {
  ZQGL::RenderContext* context = ScreenPixels::CurrentContext();
  if (context == nullptr || m_source.GetTexture() == nullptr) return;
  GCRenderUtil::GraphicStateSave saved(true);
  const PassScope scope;
  BeginPass(*context, 2);
  const ZQGL::FilterMode had = Bind(m_source, 0, ZQGL::FM_BILINEAR);
  m_mask->Extension().Use(GX_TEXMAP1, 0);
  // The vertex colour times the copy's colour, with the vertex alpha; then both times
  // the mask's.
  SetStage(0, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
  SetStage(1, GX_CC_CPREV, GX_CC_TEXC, GX_CC_ZERO, GX_CA_APREV, GX_CA_TEXA, GX_CA_ZERO);
  ZQGL::TevStage::SetNumActiveStages(2);
  GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, m_additive ? GX_BL_ONE : GX_BL_INVSRCALPHA, GX_LO_CLEAR);

  PassQuad quad;
  quad.left = static_cast<float>(m_AdjustVPRect.x);
  quad.top = static_cast<float>(m_AdjustVPRect.y);
  quad.right = quad.left + static_cast<float>(m_AdjustVPRect.width);
  quad.bottom = quad.top + static_cast<float>(m_AdjustVPRect.height);
  quad.coordinates = 2;
  quad.colour = PackColorWord(colour[0], colour[1], colour[2], colour[3]);
  StepCoordinates(s, t, quad.uv[0]);
  const float whole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  std::copy(whole, whole + 4, quad.uv[1]);
  DrawQuad(quad);
  m_source.GetTexture()->SetFilterMode(had);
}
