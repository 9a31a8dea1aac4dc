/*
 * Blends a grey copy of the current view over the view itself. DrawViewGrey copies the view's
 * rectangle from the frame buffer into an intensity texture, then draws that texture back over the
 * same pixels with the share as its alpha. The texture lives in s_grey, is made on first need and
 * is reused until FreeGreyPicture drops it.
 */
#include "effects/GreyPicture.h"

#include <algorithm>
#include <cstdint>

#include "core/BigEndian.h"
#include "core/MEM2.h"
#include "core/MemoryLibrary.h"
#include "effects/BackBufferCopy.h"
#include "effects/ScreenPixels.h"
#include "gfxlib/DrawTexturedShared.h"
#include "gfxlib/GeoPrimState.h"
#include "gfxlib/RenderContext.h"
#include "gfxlib/Shape.h"
#include "gfxlib/TAR.h"
#include "render/CColor.h"
#include "render/CViewport.h"
#include "render/GCRenderUtil.h"

namespace {

constexpr float kGreyQuadDepth = 0.5f;
constexpr int32_t kSixteenBitFormat = 16;

// The copy of the view: intensity with the frame buffer's alpha (which the filters'
// bin-27 clear leaves opaque), so the copy blends by the vertex alpha alone. It is made
// as a 16-bit image and typed as intensity-alpha, whose texels have the same size and
// tiling, as the image library makes no intensity images.
struct GreyCopy {
  void* shape = nullptr;
  ZQGL::TAR* texture = nullptr;
  int32_t width = 0, height = 0;
};
GreyCopy s_grey;

bool MakeGreyCopy() {
  if (s_grey.texture != nullptr) return true;
  // The size is taken once, at creation. A later change of the back buffer size does not reach the
  // copy until it has been freed and made again.
  const int32_t width = BackBufferCopy::m_RCW, height = BackBufferCopy::m_RCH;
  if (width <= 0 || height <= 0) return false;
  void* shape = SHAPE_create(width, height, kSixteenBitFormat, 0, 0, static_cast<uint32_t>(MEM2_getclassid()) | 0x100u,
                             0, 0);
  if (shape == nullptr) return false;
  auto* block = static_cast<uint8_t*>(shape);
  block[0] = static_cast<uint8_t>(SHAPE_TYPE_IA8);
  // The flags word at byte 12 is stored big-endian, so it is read and written back through the
  // byte-order helpers; the other flags are kept.
  kestrel::StoreBE32(block + 12, kestrel::LoadBE32(block + 12) | SHAPE_FLAG_TILED);
  s_grey = GreyCopy{shape, new ZQGL::TAR(shape), width, height};
  s_grey.texture->SetClampMode(ZQGL::CM_CLAMP);
  return true;
}

}  // namespace

void DrawViewGrey(float share) {
  // Adding 0.5 rounds to the nearest step: a share of 0.5 gives 127.5 + 0.5 = 128. Shares below
  // about 0.002 round to 0 and skip the copy altogether.
  const auto alpha = static_cast<uint8_t>(std::clamp(share, 0.0f, 1.0f) * 255.0f + 0.5f);
  if (alpha == 0) return;
  ZQGL::RenderContext* context = ScreenPixels::CurrentContext();
  if (context == nullptr) return;
  if (!MakeGreyCopy()) return;

  const CViewport& view = g_viewport;
  BackBufferCopy::AdjustViewportParameters(view.Left(), view.Top(), view.Width(), view.Height());
  const BackBufferCopy::Rect rect = BackBufferCopy::m_AdjustVPRect;
  context->Extension().SetEFBCopy(rect.x, rect.y, rect.width, rect.height, s_grey.width, s_grey.height, GX_TF_IA8, 0);
  context->Extension().GetEFBAsTAR(s_grey.texture, false, true, false);
  // The copy changes the texture's memory behind the GPU's texture cache; without this the draw
  // could sample texels of an earlier copy.
  GXInvalidateTexAll();
  // The texture is sized for the whole back buffer, so a smaller view uses only part of it. A view
  // 320 wide in a copy 640 wide draws with s from 0 to 0.5.
  const float s1 = static_cast<float>(rect.width) / static_cast<float>(s_grey.width);
  const float t1 = static_cast<float>(rect.height) / static_cast<float>(s_grey.height);

  GCRenderUtil::GraphicStateSave saved(true);
  ScreenPixels::SetUp(*context, static_cast<float>(BackBufferCopy::m_RCW), static_cast<float>(BackBufferCopy::m_RCH));
  static ZQGL::DrawTexturedShared batch;
  ZQGL::GeoPrimState& state = batch.GetState();
  state.SetTransparencyMethod(ZQGL::TM_ALPHA);
  state.SetAlphaBlendMode(ZQGL::ABM_BLEND);
  state.SetDepthTestMethod(ZQGL::DTM_ALWAYS);
  state.SetAlphaTestEnable(false);
  state.SetAlphaTestMethod(ZQGL::ATM_ALWAYS);
  state.SetCullEnable(false);
  state.SetZWritesEnable(false);
  batch.SetTexture(s_grey.texture);
  batch.SetPrimitiveType(GX_QUADS);
  const float left = static_cast<float>(rect.x), top = static_cast<float>(rect.y);
  const float right = left + static_cast<float>(rect.width), bottom = top + static_cast<float>(rect.height);
  const uint32_t colour = PackColorWord(255, 255, 255, alpha);
  batch.AddVertex(left, top, kGreyQuadDepth, 0.0f, 0.0f, colour);
  batch.AddVertex(right, top, kGreyQuadDepth, s1, 0.0f, colour);
  batch.AddVertex(right, bottom, kGreyQuadDepth, s1, t1, colour);
  batch.AddVertex(left, bottom, kGreyQuadDepth, 0.0f, t1, colour);
  ScreenPixels::EndBatch(batch);
}

void FreeGreyPicture() {
  // The texture object was built on the shape's memory, so it goes first. Resetting the struct
  // makes a second call harmless and lets the next grey view create a new copy.
  delete s_grey.texture;
  if (s_grey.shape != nullptr) MEM_free(s_grey.shape);
  s_grey = GreyCopy{};
}
