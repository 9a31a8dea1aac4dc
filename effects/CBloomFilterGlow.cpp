// The bloom's drawing: the glow region borrowed before the scene's glowing objects
// draw (render bin 27), and the glow multiplied, blurred and added over the view
// (render bin 32).

#include <cstdint>

#include "effects/BackBufferCopy.h"
#include "effects/ScreenPixels.h"
#include "effects/CBloomFilter.h"
#include "gfxlib/Device.h"
#include "gfxlib/RenderContext.h"
#include "gfxlib/ViewPort.h"
#include "render/CDrawContextZQGL.h"
#include "render/CViewport.h"
#include "render/GCRenderUtil.h"

namespace {

constexpr int kGlowSetUpBin = 27;
constexpr uint32_t kFarDepth = 0xFFFFFF;
constexpr float kBlurRadius = 1.5f;
constexpr unsigned char kBlurBoost = 1;

// The view's rectangle (left, right, top, bottom) while its glow region is borrowed.
constinit float s_afViewportSettings[4] = {};
// The half-size glow region over the half-size copy (the depth and the glow image)
// and over the save of what the region held.
constinit GCRenderUtil::CTextureRenderViewport s_HalfTRV;
constinit GCRenderUtil::CTextureRenderViewport s_HalfTRV2;

// A texture-render viewport at the work origin the size of `buffer`'s image.
GCRenderUtil::CTextureRenderViewport WorkViewport(GCRenderUtil::CTextureBuffer* buffer) {
  const BackBufferCopy::Rect& work = BackBufferCopy::m_WorkVPRect;
  return GCRenderUtil::CTextureRenderViewport(work.x, work.y, buffer->GetShapeW(), buffer->GetShapeH(), buffer);
}

// The quarter-size copy of the view. Each borrowing of the glow region ends the view's
// drawing pass, so every borrowing makes it afresh.
void MakeBlurredCopy() {
  GCRenderUtil::CTextureBuffer* copy = BackBufferCopy::GetCopy(true);
  GCRenderUtil::CTextureBuffer* save = BackBufferCopy::SaveBuffer();
  if (copy == nullptr || save == nullptr) return;
  GCRenderUtil::CTextureRenderViewport work = WorkViewport(save);
  work.SaveRegion(false);
  BackBufferCopy::MakeTextureFullSize(&work, copy, BackBufferCopy::Blurred(), true);
  work.RestoreRegion();
}

GXColor BackgroundOf(CDrawContext& drawContext) {
  auto* zqgl = dynamic_cast<CDrawContextZQGL*>(&drawContext);
  ZQGL::ViewPort* viewPort = zqgl != nullptr ? zqgl->GetViewPort() : nullptr;
  if (viewPort == nullptr) return GXColor{0, 0, 0, 0};
  const ZQGL::Colour c = viewPort->GetBackgroundColour();
  return GXColor{c.red, c.green, c.blue, c.alpha};
}

}  // namespace

void CBloomFilter::Prepare(CDrawContext& drawContext) {
  const int player = PlayerOfView(drawContext);
  if (!m_players[player].enabled) return;
  // The set-up works on the singleton: the command carries no argument.
  QueueCommand(drawContext, kGlowSetUpBin, &CBloomFilter::PrepareForGlowRendering, 0);
}

void CBloomFilter::PrepareForGlowRendering(CDrawContext* drawContext, uint32_t*) {
  CBloomFilter& filter = *GetSingleton();
  if (drawContext == nullptr || !filter.m_enabled) return;
  const int player = PlayerOfView(*drawContext);
  if (filter.m_players[player].off) return;
  filter.m_currentPlayer = player;
  filter.BorrowGlowRegion(*drawContext, player);
  filter.m_currentPlayer = -1;
}

void CBloomFilter::BorrowGlowRegion(CDrawContext& drawContext, int player) {
  ZQGL::RenderContext* context = ScreenPixels::CurrentContext();
  CViewport* viewport = drawContext.GetViewport();
  GCRenderUtil::CTextureBuffer* saveBuffer2 = BackBufferCopy::SaveBuffer2();
  // Every work buffer is needed; without one (memory was short at start-up) no region
  // is borrowed and no bloom drawn.
  if (context == nullptr || viewport == nullptr || saveBuffer2 == nullptr || BackBufferCopy::Blurred() == nullptr ||
      BackBufferCopy::SaveBuffer() == nullptr || BackBufferCopy::BlurredBloomedColor() == nullptr) {
    return;
  }
  const auto grey = static_cast<uint8_t>(m_players[player].current.intensity);
  MakeBlurredCopy();

  // The half-size region at the work origin.
  GCRenderUtil::CTextureBuffer* depth = BackBufferCopy::GetZBufferHalfSize();
  if (depth == nullptr) return;
  const BackBufferCopy::Rect& work = BackBufferCopy::m_WorkVPRect;
  const int32_t halfW = BackBufferCopy::m_AdjustVPRect.width / 2, halfH = BackBufferCopy::m_AdjustVPRect.height / 2;
  s_HalfTRV.Set(work.x, work.y, halfW, halfH, depth);
  s_HalfTRV2.Set(work.x, work.y, halfW, halfH, saveBuffer2);

  // What the region holds is saved and the region cleared to the grey; then the view's
  // depth, at half size, is written into it with colour writes off. (A clearing copy
  // also clears depth, so the depth goes in after it.)
  bool depthWrites = true;
  context->GetZWritesEnable(depthWrites);
  GXSetCopyClear(GXColor{grey, grey, grey, 255}, kFarDepth);
  s_HalfTRV2.SaveRegion(true);
  ZQGL::RenderContextExtensionBase::SetColourWritesEnable(false);
  context->SetZWritesEnable(true);
  GXSetZMode(true, GX_LEQUAL, true);
  BackBufferCopy::BlitAsZBuffer(&s_HalfTRV, depth);
  ZQGL::RenderContextExtensionBase::SetColourWritesEnable(true);
  context->SetZWritesEnable(depthWrites);
  GXSetZMode(true, GX_LEQUAL, false);
  GXSetCopyClear(BackgroundOf(drawContext), kFarDepth);

  // The view now draws into the region: the glowing objects, tested against its depth.
  drawContext.EndDraw();
  s_afViewportSettings[0] = viewport->Left();
  s_afViewportSettings[1] = viewport->Right();
  s_afViewportSettings[2] = viewport->Top();
  s_afViewportSettings[3] = viewport->Bottom();
  viewport->SetRect(static_cast<float>(work.x), static_cast<float>(work.y), static_cast<float>(work.x + halfW),
                    static_cast<float>(work.y + halfH));
  drawContext.BeginDraw(false);
  m_glowRegionBorrowed = true;
}

void CBloomFilter::Apply(CDrawContext& drawContext) {
  const int player = PlayerOfView(drawContext);
  const Player& p = m_players[player];
  if (p.off || !p.enabled) {
    GiveBackGlowRegion(drawContext);  // nothing borrowed unless a flag changed since the set-up
    return;
  }
  m_currentPlayer = player;
  Apply_NGC(drawContext);
  m_currentPlayer = -1;
}

void CBloomFilter::RestoreViewport(CDrawContext& drawContext) {
  m_glowRegionBorrowed = false;
  CViewport* viewport = drawContext.GetViewport();
  if (viewport == nullptr) return;
  drawContext.EndDraw();
  viewport->SetRect(s_afViewportSettings[0], s_afViewportSettings[2], s_afViewportSettings[1],
                    s_afViewportSettings[3]);
  drawContext.BeginDraw(false);
}

void CBloomFilter::GiveBackGlowRegion(CDrawContext& drawContext) {
  if (!m_glowRegionBorrowed) return;
  RestoreViewport(drawContext);
  s_HalfTRV2.RestoreRegion();
}

void CBloomFilter::Apply_NGC(CDrawContext& drawContext) {
  if (!m_enabled) {
    GiveBackGlowRegion(drawContext);
    return;
  }
  if (!m_glowRegionBorrowed) return;
  RestoreViewport(drawContext);

  // The glow image at quarter size, times the quarter-size view, blurred.
  GCRenderUtil::CTextureBuffer* glow = BackBufferCopy::SaveBuffer();
  GCRenderUtil::CTextureBuffer* bloomed = BackBufferCopy::BlurredBloomedColor();
  glow->GrabEFB(s_HalfTRV.X(), s_HalfTRV.Y(), s_HalfTRV.Width(), s_HalfTRV.Height(), GX_TF_RGBA8, true, false, true,
                false);
  GCRenderUtil::CTextureRenderViewport work = WorkViewport(bloomed);
  BackBufferCopy::MakeMaskedTexture(&work, BackBufferCopy::Blurred(), glow, bloomed, true);
  const Setting& current = m_players[m_currentPlayer < 0 ? 0 : m_currentPlayer].current;
  for (int pass = 0; pass < current.level; ++pass) {
    BackBufferCopy::MakeBlurredTexture(&work, bloomed, bloomed, true, kBlurRadius, kBlurBoost);
  }
  // The view's pixels under the borrowed region come back, then the glow goes on top.
  s_HalfTRV2.RestoreRegion();
  BackBufferCopy::ApplyBloom(bloomed, current.colour);
}
