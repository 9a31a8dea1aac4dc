/*
 * Copies rectangles of the frame buffer into textures and draws them back as screen-space quads.
 * Both copy paths, GrabEFB and SaveRegion, first record in the buffer's extent which part of the
 * texture the copy fills, then go through CopyIntoBuffer; RestoreRegion takes its texture
 * coordinates from that extent. So a buffer must be created before a copy, and a save must come
 * before its restore, with no other copy into the same buffer in between. The render context is
 * looked up at each use, and without one copies and redraws are skipped.
 */
#include "render/GCRenderUtil.h"

#include "core/BigEndian.h"
#include "core/MEM2.h"
#include "core/MemoryLibrary.h"
#include "gfxlib/Device.h"
#include "gfxlib/GeoPrimState.h"
#include "gfxlib/RenderContext.h"
#include "gfxlib/Shape.h"
#include "gfxlib/TAR.h"
#include "gfxlib/TevStage.h"
#include "gfxlib/ViewPort.h"

namespace GCRenderUtil {

namespace {

ZQGL::RenderContext* CurrentContext() {
  ZQGL::Device* device = ZQGL::Device::Get();
  return device != nullptr ? device->GetCurrentRenderContext() : nullptr;
}

// Reads a big-endian 16-bit side from the image header; a null shape gives 0, which the copy
// methods turn away.
uint16_t ShapeSide(const void* shape, int offset) {
  return shape != nullptr ? kestrel::LoadBE16(static_cast<const uint8_t*>(shape) + offset) : 0;
}

// Fills the texture buffer's image from the current render context's frame buffer.
void CopyIntoBuffer(CTextureBuffer& buffer, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t format,
                    bool halfSize, bool clear, bool wait, bool filter) {
  ZQGL::RenderContext* context = CurrentContext();
  if (context == nullptr || buffer.GetTexture() == nullptr) return;
  // Describes the source rectangle and the destination size, so it has to come before the copy
  // itself.
  context->Extension().SetEFBCopy(x, y, width, height, buffer.GetShapeW(), buffer.GetShapeH(), format,
                                  halfSize ? 1 : 0);
  context->Extension().GetEFBAsTAR(buffer.GetTexture(), clear, wait, filter);
  // The texture cache may still hold texels of the image's former contents.
  GXInvalidateTexAll();
}

}  // namespace

// ---- GraphicStateSave -------------------------------------------------------------------

GraphicStateSave::GraphicStateSave(bool saveNow) : m_saved(saveNow) {
  if (saveNow) Save();
}

GraphicStateSave::~GraphicStateSave() {
  if (m_saved) Restore();
}

// There is one level, not a stack: a second Save replaces the values of the first.
void GraphicStateSave::Save() {
  m_saved = true;
  ZQGL::TevStage::GetPS2StyleOverBright(m_overBright[0], m_overBright[1]);
  GXGetProjectionv(m_projection);
  GXGetViewportv(m_viewport);
  ZQGL::RenderContext* context = CurrentContext();
  m_fogEnabled = context != nullptr && context->GetExtensionBase().GetFogEnable();
}

// Needs an earlier Save: m_saved is not checked here, and the fields start at zero.
void GraphicStateSave::Restore() {
  GXSetProjectionv(m_projection);
  GXSetViewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3], m_viewport[4], m_viewport[5]);
  ZQGL::TevStage::SetPS2StyleOverBright(m_overBright[0], m_overBright[1]);
  if (ZQGL::RenderContext* context = CurrentContext()) context->GetExtensionBase().SetFogEnable(m_fogEnabled);
  ZQGL::GeoPrimStateExtension::gStateInitialized = false;
  ZQGL::GeoPrimStateExtension::gVertexFormat = 0;
  ZQGL::GeoPrimStateExtension::gVertexDataType = 0;
  // Keeps the destructor from restoring again after an explicit Restore.
  m_saved = false;
}

// ---- CTextureBuffer ---------------------------------------------------------------------

bool CTextureBuffer::Create(int32_t width, int32_t height, int32_t texelFormat) {
  // Frees a former image first, so Create can be called again for another size.
  Destroy();
  void* shape = SHAPE_create(width, height, texelFormat, 0, 0, static_cast<uint32_t>(MEM2_getclassid()) | 0x100u, 0, 0);
  if (shape == nullptr) return false;
  auto* flags = static_cast<uint8_t*>(shape) + 12;
  // The flags word is big-endian; OR-ing the bit in keeps the flags that SHAPE_create set.
  kestrel::StoreBE32(flags, kestrel::LoadBE32(flags) | SHAPE_FLAG_TILED);
  auto* texture = new ZQGL::TAR(shape);
  if (texture == nullptr) {
    MEM_free(shape);
    return false;
  }
  texture->SetClampMode(ZQGL::CM_CLAMP);
  // Stored only once both exist, so a failed Create leaves the buffer empty.
  m_shape = shape;
  m_texture = texture;
  return true;
}

void CTextureBuffer::Destroy() {
  // The texture refers to the shape, so it goes before the shape's memory.
  if (m_texture != nullptr) {
    delete m_texture;
    m_texture = nullptr;
  }
  if (m_shape != nullptr) {
    MEM_free(m_shape);
    m_shape = nullptr;
  }
}

// A side above 32767 would turn negative here, and the copy methods refuse sizes that are not
// positive.
int16_t CTextureBuffer::GetShapeW() const { return static_cast<int16_t>(ShapeSide(m_shape, 4)); }
int16_t CTextureBuffer::GetShapeH() const { return static_cast<int16_t>(ShapeSide(m_shape, 6)); }

void CTextureBuffer::SetExtent(float s0, float t0, float s1, float t1) {
  m_extent[0] = s0;
  m_extent[1] = t0;
  m_extent[2] = s1;
  m_extent[3] = t1;
}

void CTextureBuffer::GrabEFB(const CRectRegion& region, GXTexFmt format, bool halfSize, bool clear, bool wait,
                             bool filter) {
  GrabEFB(region.x, region.y, region.width, region.height, format, halfSize, clear, wait, filter);
}

void CTextureBuffer::GrabEFB(int32_t x, int32_t y, int32_t width, int32_t height, GXTexFmt format, bool halfSize,
                             bool clear, bool wait, bool filter) {
  const float shapeWidth = GetShapeW();
  const float shapeHeight = GetShapeH();
  if (!(shapeWidth > 0.0f) || !(shapeHeight > 0.0f)) return;  // not created: nothing to fill
  // A 640x448 copy into a 1024x512 image gives s1 = 0.625 and t1 = 0.875; at half size it fills
  // 320x224 texels, so 0.3125 and 0.4375.
  float s1 = static_cast<float>(width) / shapeWidth;
  float t1 = static_cast<float>(height) / shapeHeight;
  if (halfSize) {
    s1 *= 0.5f;
    t1 *= 0.5f;
  }
  SetExtent(0.0f, 0.0f, s1, t1);
  CopyIntoBuffer(*this, x, y, width, height, format, halfSize, clear, wait, filter);
}

// ---- CTextureRenderViewport -------------------------------------------------------------

void CTextureRenderViewport::Set(int32_t x, int32_t y, int32_t width, int32_t height, CTextureBuffer* buffer) {
  m_x = x;
  m_y = y;
  m_width = width;
  m_height = height;
  m_buffer = buffer;
}

void CTextureRenderViewport::SaveRegion(bool clear) {
  if (m_buffer == nullptr || m_buffer->GetShapeW() <= 0 || m_buffer->GetShapeH() <= 0) return;
  m_buffer->SetExtent(0.0f, 0.0f, static_cast<float>(m_width) / m_buffer->GetShapeW(),
                      static_cast<float>(m_height) / m_buffer->GetShapeH());
  CopyIntoBuffer(*m_buffer, m_x, m_y, m_width, m_height, GX_TF_RGBA8, false, clear, true, false);
}

void CTextureRenderViewport::RestoreRegion() {
  ZQGL::TAR* texture = m_buffer != nullptr ? m_buffer->GetTexture() : nullptr;
  ZQGL::RenderContext* context = CurrentContext();
  if (texture == nullptr || context == nullptr) return;
  ZQGL::FilterMode filter = ZQGL::FM_POINT;
  const bool hadFilter = texture->GetFilterMode(filter);
  // Each texel goes back to the pixel it came from, so point sampling keeps neighbouring texels
  // from blending in.
  texture->SetFilterMode(ZQGL::FM_POINT);
  {
    // Built before the overrides below; its destructor puts the saved state back when this block
    // ends, after the quad is issued.
    GraphicStateSave saved(true);
    ZQGL::TevStage::SetPS2StyleOverBright(false, false);
    context->GetExtensionBase().SetFogEnable(false);
    float width = 0.0f;
    float height = 0.0f;
    context->GetSize(width, height);
    GXSetViewport(0.0f, 0.0f, width, height, 0.0f, 1.0f);
    Mtx44 ortho;
    // Built from the context's size in pixels with 0 at the top and left, so the quad's corners
    // can be given directly as frame-buffer pixels.
    ZQGLInternal::BuildOrtho(ortho, 0.0f, height, 0.0f, width, 0.0f, -2.0f);
    GXSetProjection(ortho, GX_ORTHOGRAPHIC);
    GXSetCurrentMtx(GX_IDENTITY);
    texture->Use();
    // One stage: colour and alpha straight from the texture.
    ZQGL::TevStage().Use(0);
    ZQGL::TevStage::SetNumActiveStages(1);
    ZQGL::TevStage& stage = ZQGL::TevStages::gTevStages[0];
    stage.SetColourOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
    // The stage computes d + (1 - c) * a + c * b; with a, b and c zero, only d, the texture's
    // colour, is left. The alpha inputs work the same way.
    stage.SetColourIn(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    stage.SetAlphaOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
    stage.SetAlphaIn(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
    GXSetNumTexGens(1);
    ZQGL::TARExtension::SetTexCoordGen(0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, false, GX_PTIDENTITY);
    ZQGL::GeoPrimStateExtension::SetCurrentVertex(0x4200, 1);
    ZQGL::GeoPrimStateExtension::SetAttributeFormat(GX_VTXFMT5, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    ZQGL::GeoPrimStateExtension::SetAttributeFormat(GX_VTXFMT5, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    ZQGL::TevStage::SetHardware();
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, false, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    // With no blending and an alpha test that passes everything, texels of alpha 0 are written
    // back too.
    GXSetBlendMode(GX_BM_NONE, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_OR, GX_ALWAYS, 0);
    GXSetZCompLoc(false);
    // Depth is neither tested nor written, so the quad covers what is there and leaves the depth
    // buffer alone.
    GXSetZMode(false, GX_ALWAYS, false);
    GXSetCullMode(GX_CULL_NONE);

    // The extent pairs with the corners: a 200x100 rectangle at (100, 50) in a 256x128 image runs
    // to (300, 150) with s and t from 0 to 0.78125.
    const float* extent = m_buffer->GetExtent();
    const float left = static_cast<float>(m_x);
    const float top = static_cast<float>(m_y);
    const float right = static_cast<float>(m_x + m_width);
    const float bottom = static_cast<float>(m_y + m_height);
    const float corners[4][4] = {{left, top, extent[0], extent[1]},
                                 {right, top, extent[2], extent[1]},
                                 {right, bottom, extent[2], extent[3]},
                                 {left, bottom, extent[0], extent[3]}};
    // Each of the four vertices must write exactly five floats, x, y, z, s, t, to match the two
    // attribute formats set above.
    GXBegin(GX_QUADS, GX_VTXFMT5, 4);
    for (const auto& corner : corners) {
      GXWriteF32(corner[0]);
      GXWriteF32(corner[1]);
      GXWriteF32(0.5f);
      GXWriteF32(corner[2]);
      GXWriteF32(corner[3]);
    }
    GXEnd();
  }
  // If no filter mode was reported, there is no former value to put back.
  if (hadFilter) texture->SetFilterMode(filter);
}

}  // namespace GCRenderUtil
