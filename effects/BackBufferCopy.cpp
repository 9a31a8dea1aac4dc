/*
 * Keeps copies of the frame buffer for screen effects and draws a radial blur from such a copy.
 * InitClass makes five buffers at a half, a quarter and an eighth of the context's size; until
 * then the buffer getters return null. GetCopy grabs the current view on demand and reuses the
 * result until it is marked stale. The depth copy and BorrowMemory use the same buffer, so both
 * mark it stale. Each grab also updates the shared viewport rectangle, which RadialBlurImpl::Apply
 * later covers with a slightly enlarged picture of its source.
 */
#include "effects/BackBufferCopy.h"

#include <algorithm>
#include <new>

#include "effects/ScreenPixels.h"
#include "gfxlib/Device.h"
#include "gfxlib/DrawTexturedShared.h"
#include "gfxlib/RenderContext.h"
#include "gfxlib/Shape.h"
#include "gfxlib/TAR.h"
#include "gfxlib/ViewPort.h"
#include "render/CColor.h"
#include "render/CViewport.h"
#include "render/GCRenderUtil.h"
#include "render/RenderSteps.h"

// The region that is grabbed and drawn over: the viewport with even sizes, moved back where it
// would pass the right or bottom edge of the context.
BackBufferCopy::Rect BackBufferCopy::m_AdjustVPRect;
// Only x and y follow the viewport; the size stays at the quarter size set by InitClass.
BackBufferCopy::Rect BackBufferCopy::m_WorkVPRect;
// The share of the context's width and height that the view covers, 1 for the full screen.
float BackBufferCopy::m_fViewW = 1.0f;
float BackBufferCopy::m_fViewH = 1.0f;
// How many pixels m_AdjustVPRect was moved left and up to fit.
int32_t BackBufferCopy::m_viewXAdjustDelta = 0;
int32_t BackBufferCopy::m_viewYAdjustDelta = 0;
int32_t BackBufferCopy::m_RCW = 0;
int32_t BackBufferCopy::m_RCH = 0;

namespace {

// The copy buffers, made once at start-up in storage that is never destroyed (the
// program's exit does not free arena memory).
enum BufferSlot { kBackBuffer, kSaveBuffer2, kSaveBuffer, kBlurred, kBlurredBloomedColor, kBufferCount };
alignas(GCRenderUtil::CTextureBuffer) unsigned char s_bufferStorage[kBufferCount][sizeof(GCRenderUtil::CTextureBuffer)];
GCRenderUtil::CTextureBuffer* s_buffers[kBufferCount] = {};
// A reference to the first slot, so MakeBuffer and ShutdownClass change it through the array.
GCRenderUtil::CTextureBuffer*& s_BackBuffer = s_buffers[kBackBuffer];
// True while the back buffer does not hold a colour copy that GetCopy may hand out again.
bool s_stale = true;

constexpr int32_t kRgba8Depth = 32;
constexpr float kQuadDepth = 0.5f;

int32_t RoundUpToEven(int32_t value) { return value + (value & 1); }
int32_t RoundUpToEight(int32_t value) { return (value + 7) / 8 * 8; }

GCRenderUtil::CTextureBuffer* MakeBuffer(BufferSlot slot, int32_t width, int32_t height) {
  auto* buffer = new (s_bufferStorage[slot]) GCRenderUtil::CTextureBuffer;
  // The slot is filled only when Create succeeds; otherwise it stays null, which users of the
  // buffer must check for.
  if (buffer->Create(width, height, kRgba8Depth)) s_buffers[slot] = buffer;
  return s_buffers[slot];
}

}  // namespace

void BackBufferCopy::InitClass() {
  // Set before the early return, so the hook is in place even when there is no context yet.
  kestrel::render::g_steps.invalidateBackBufferCopy = &BackBufferCopy::InvalidateCache;
  ZQGL::RenderContext* context = ScreenPixels::CurrentContext();
  // Buffers that already exist are kept: making them again would construct new objects over live
  // ones.
  if (context == nullptr || s_BackBuffer != nullptr) return;
  float width = 0.0f, height = 0.0f;
  context->GetSize(width, height);
  m_RCW = static_cast<int32_t>(width);
  m_RCH = static_cast<int32_t>(height);
  m_AdjustVPRect = Rect{0, 0, m_RCW, m_RCH};
  // For a 1280x720 context the half size is 640x360. The quarter size is 320x180, rounded up to
  // 320x184, and the last buffer gets 160x92.
  const int32_t quarterW = RoundUpToEight(m_RCW / 2 / 2), quarterH = RoundUpToEight(m_RCH / 2 / 2);
  m_WorkVPRect = Rect{0, 0, quarterW, quarterH};
  MakeBuffer(kBackBuffer, m_RCW / 2, m_RCH / 2);
  MakeBuffer(kSaveBuffer2, m_RCW / 2, m_RCH / 2);
  MakeBuffer(kSaveBuffer, quarterW, quarterH);
  MakeBuffer(kBlurred, quarterW, quarterH);
  MakeBuffer(kBlurredBloomedColor, quarterW / 2, quarterH / 2);
  InvalidateCache();
}

void BackBufferCopy::ShutdownClass() {
  for (GCRenderUtil::CTextureBuffer*& buffer : s_buffers) {
    if (buffer == nullptr) continue;
    // The objects were built by placement new in static storage, so the destructor is called
    // directly and nothing is deleted. The cleared slot lets InitClass build them again.
    buffer->~CTextureBuffer();
    buffer = nullptr;
  }
  InvalidateCache();
}

void BackBufferCopy::InvalidateCache() {
  s_stale = true;
}

GCRenderUtil::CTextureBuffer* BackBufferCopy::SaveBuffer2() { return s_buffers[kSaveBuffer2]; }
GCRenderUtil::CTextureBuffer* BackBufferCopy::SaveBuffer() { return s_buffers[kSaveBuffer]; }
GCRenderUtil::CTextureBuffer* BackBufferCopy::Blurred() { return s_buffers[kBlurred]; }
GCRenderUtil::CTextureBuffer* BackBufferCopy::BlurredBloomedColor() { return s_buffers[kBlurredBloomedColor]; }

void BackBufferCopy::AdjustViewportParameters(float x, float y, float width, float height) {
  const auto left = static_cast<int32_t>(x);
  const auto top = static_cast<int32_t>(y);
  // With a context 1280 wide, x = 641 and width = 639, w2 becomes 640. The right edge would be
  // 1281, so dx is 1 and the region starts at 640. m_fViewW is then 0.5.
  const int32_t w2 = RoundUpToEven(static_cast<int32_t>(width));
  const int32_t h2 = RoundUpToEven(static_cast<int32_t>(height));
  const int32_t dx = std::max(0, left + w2 - m_RCW);
  const int32_t dy = std::max(0, top + h2 - m_RCH);
  m_AdjustVPRect = Rect{left - dx, top - dy, w2, h2};
  m_WorkVPRect.x = RoundUpToEven(left);
  m_WorkVPRect.y = RoundUpToEven(top);
  // Before InitClass the context size is 0, and the test avoids dividing by it.
  m_fViewW = m_RCW > 0 ? static_cast<float>(w2) / static_cast<float>(m_RCW) : 1.0f;
  m_fViewH = m_RCH > 0 ? static_cast<float>(h2) / static_cast<float>(m_RCH) : 1.0f;
  m_viewXAdjustDelta = dx;
  m_viewYAdjustDelta = dy;
}

namespace {

// Copies the current view's region of the frame buffer into the half-size copy and
// points its extent at the viewport's place inside it.
void CopyView(GXTexFmt format, bool half) {
  const CViewport& view = g_viewport;
  BackBufferCopy::AdjustViewportParameters(view.Left(), view.Top(), view.Width(), view.Height());
  const BackBufferCopy::Rect& rect = BackBufferCopy::m_AdjustVPRect;
  s_BackBuffer->GrabEFB(rect.x, rect.y, rect.width, rect.height, format, half, false, true, true);
  const float tw = s_BackBuffer->GetShapeW();
  const float th = s_BackBuffer->GetShapeH();
  const float scale = half ? 0.5f : 1.0f;
  // The grabbed region can be larger than the view and start before it, so the extent marks the
  // view's own part in texture coordinates. For a view from 641 to 1280, a region starting at 640,
  // half size and a shape 640 wide, u runs from 0.5 / 640 to 320 / 640 = 0.5.
  s_BackBuffer->SetExtent((view.Left() - static_cast<float>(rect.x)) * scale / tw,
                          (view.Top() - static_cast<float>(rect.y)) * scale / th,
                          (view.Left() + view.Width() - static_cast<float>(rect.x)) * scale / tw,
                          (view.Top() + view.Height() - static_cast<float>(rect.y)) * scale / th);
}

}  // namespace

GCRenderUtil::CTextureBuffer* BackBufferCopy::GetCopy(bool half) {
  if (s_BackBuffer == nullptr) return nullptr;
  // While the copy is fresh, neither half nor the current viewport is looked at; a different copy
  // needs InvalidateCache first.
  if (!s_stale) return s_BackBuffer;
  CopyView(GX_TF_RGBA8, half);
  s_stale = false;
  return s_BackBuffer;
}

GCRenderUtil::CTextureBuffer* BackBufferCopy::GetZBufferHalfSize() {
  if (s_BackBuffer == nullptr) return nullptr;
  CopyView(GX_TF_Z24X8, true);
  // The buffer now holds depth instead of colour, so the next GetCopy must grab again.
  s_stale = true;
  return s_BackBuffer;
}

void* BackBufferCopy::BorrowMemory(int bytes) {
  if (s_BackBuffer == nullptr || s_BackBuffer->GetShape() == nullptr || bytes < 0) return nullptr;
  void* shape = s_BackBuffer->GetShape();
  uint8_t* pixels = SHAPE_getpixeladr(shape, 0, 0, 0);
  if (pixels == nullptr) return nullptr;
  // The room is counted from the first pixel to the shape's end, because what lies before the
  // pixels is not lent out. If they start 128 bytes into a 4096-byte shape, 3968 bytes fit.
  const uint8_t* end = static_cast<const uint8_t*>(shape) + SHAPE_size(shape);
  if (end - pixels < bytes) return nullptr;
  // The borrower may overwrite the picture, so it no longer counts as a copy. The memory still
  // belongs to the buffer, and the next grab reuses it.
  s_stale = true;
  return pixels;
}

// ---- Radial blur ---------------------------------------------------------------------

BackBufferCopy::RadialBlurImpl::RadialBlurImpl(GCRenderUtil::CTextureBuffer& source, ZQGL::TAR* mask,
                                               bool additive)
    : m_source(source), m_mask(mask), m_additive(additive) {}

BackBufferCopy::RadialBlurImpl::~RadialBlurImpl() = default;

void BackBufferCopy::RadialBlurImpl::StepCoordinates(float s, float t, float uv[4]) const {
  const float* extent = m_source.GetExtent();
  // Moves each edge inward by the fraction s or t of the extent. With u from 0 to 0.5 and s = 0.1,
  // du is 0.05 and u runs from 0.05 to 0.45, so the picture is enlarged about its centre; at 0.5
  // it shrinks to a single point.
  const float du = (extent[2] - extent[0]) * s, dv = (extent[3] - extent[1]) * t;
  uv[0] = extent[0] + du;
  uv[1] = extent[1] + dv;
  uv[2] = extent[2] - du;
  uv[3] = extent[3] - dv;
}

void BackBufferCopy::RadialBlurImpl::Apply(const uint8_t colour[4], float s, float t) {
  if (m_mask != nullptr) {
    ApplyMasked(colour, s, t);
    return;
  }
  ZQGL::RenderContext* context = ScreenPixels::CurrentContext();
  if (context == nullptr || m_source.GetTexture() == nullptr) return;
  GCRenderUtil::GraphicStateSave saved(true);
  const float width = static_cast<float>(m_RCW), height = static_cast<float>(m_RCH);
  ScreenPixels::SetUp(*context, width, height);

  // The batch lives on between calls, so its state is set anew each time instead of being assumed.
  static ZQGL::DrawTexturedShared batch;
  ZQGL::GeoPrimState& state = batch.GetState();
  state.SetTransparencyMethod(ZQGL::TM_ALPHA);
  state.SetAlphaBlendMode(ZQGL::ABM_BLEND);
  // Adds the source times its alpha to the full destination, so a pass can only brighten. It
  // follows the normal blend setting in order to replace it.
  if (m_additive) state.SetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_ONE, GX_LO_CLEAR);
  // With the depth test always passing and depth writes off, the quad covers the scene whatever
  // its depth and leaves the depth buffer unchanged.
  state.SetDepthTestMethod(ZQGL::DTM_ALWAYS);
  state.SetAlphaTestEnable(false);
  state.SetAlphaTestMethod(ZQGL::ATM_ALWAYS);
  state.SetCullEnable(false);
  state.SetZWritesEnable(false);
  batch.SetTexture(m_source.GetTexture());
  batch.SetPrimitiveType(GX_QUADS);

  float uv[4];
  StepCoordinates(s, t, uv);
  const float u0 = uv[0], v0 = uv[1], u1 = uv[2], v1 = uv[3];
  // This is the rectangle left by the latest AdjustViewportParameters call, so the source should
  // be a copy of that same view.
  const Rect& rect = m_AdjustVPRect;
  const float left = static_cast<float>(rect.x), top = static_cast<float>(rect.y);
  const float right = left + static_cast<float>(rect.width), bottom = top + static_cast<float>(rect.height);
  const uint32_t packed = PackColorWord(colour[0], colour[1], colour[2], colour[3]);
  // All four corners carry the same colour, so its alpha weights the whole pass evenly.
  batch.AddVertex(left, top, kQuadDepth, u0, v0, packed);
  batch.AddVertex(right, top, kQuadDepth, u1, v0, packed);
  batch.AddVertex(right, bottom, kQuadDepth, u1, v1, packed);
  batch.AddVertex(left, bottom, kQuadDepth, u0, v1, packed);
  ScreenPixels::EndBatch(batch);
}
