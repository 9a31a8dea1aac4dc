// A glare's work in its view (render bin 25): the occlusion query on the billboard at
// the light, and the flare drawn from the answer of the query two frames before.

#include <algorithm>
#include <cmath>

#include "effects/CGlare.h"
#include "effects/CGlareManager.h"
#include "effects/CGlareResource.h"
#include "effects/ScreenPixels.h"
#include "gfxlib/Device.h"
#include "gfxlib/DrawTexturedShared.h"
#include "gfxlib/GeoPrimState.h"
#include "gfxlib/RenderContext.h"
#include "gfxlib/ViewPort.h"
#include "render/CCamera.h"
#include "render/CColor.h"
#include "render/CDrawContextZQGL.h"
#include "render/CScreen.h"
#include "render/GCRenderUtil.h"

namespace {

constexpr float kFlareDepth = 0.5f;
constexpr float kFaintest = 0.01f;

// The view's entries in the in-flight table: each local player's view has its own.
int ViewSlot(const CDrawContext& drawContext) {
  const uint8_t player = IRenderNode::ViewPlayerIndex(drawContext);
  return player < GlareVisibilitySlots::kViews ? player : 0;
}

bool ReadPixelCounters(int entry, uint16_t& visible, uint16_t& total) {
  return ZQGL::RenderContextExtensionBase::GetVisibilityTestResult(entry, visible, total);
}

// The drawer both passes share: blended by alpha, texels of alpha 0 dropped.
ZQGL::GeoPrimState GlareState() {
  ZQGL::GeoPrimState state;
  state.SetTransparencyMethod(ZQGL::TM_ALPHA);
  state.SetAlphaBlendMode(ZQGL::ABM_ADD);
  state.SetDepthTestMethod(ZQGL::DTM_LEQUAL);
  state.SetAlphaTestEnable(true);
  state.SetAlphaCompareValue(0);
  state.SetAlphaTestMethod(ZQGL::ATM_GREATER);
  state.SetCullEnable(false);
  state.SetZWritesEnable(false);
  return state;
}

// The occluder (the image's bottom half) as a billboard of half-extent `size` facing
// the camera at `point`, counted by the GPU's pixel counters and drawn into neither
// colour nor depth.
void IssueQuery(int entry, const CCamera& camera, const CVector3& point, float size, ZQGL::TAR* texture,
                uint8_t alpha) {
  bool colourWrites = true;
  ZQGL::RenderContextExtensionBase::GetColourWritesEnable(colourWrites);
  ZQGL::RenderContextExtensionBase::SetColourWritesEnable(false);
  ZQGL::RenderContextExtensionBase::StartVisibilityTest();
  static ZQGL::DrawTexturedShared batch;
  ZQGL::GeoPrimState state = GlareState();
  state.mAlphaWrites = 0;
  batch.SetState(state);
  batch.SetTexture(texture);
  batch.SetPrimitiveType(GX_QUADS);
  const CMatrix& basis = camera.GetTMLocalToWorld();
  const CVector3 right = basis.GetRight() * size, up = basis.GetUp() * size;
  const uint32_t colour = PackColorWord(255, 255, 255, alpha);
  const CVector3 corners[4] = {point - right + up, point + right + up, point + right - up, point - right - up};
  const float v[4] = {0.5f, 0.5f, 1.0f, 1.0f};
  const float u[4] = {0.0f, 1.0f, 1.0f, 0.0f};
  for (int i = 0; i < 4; ++i) batch.AddVertex(corners[i].x, corners[i].y, corners[i].z, u[i], v[i], colour);
  batch.End();
  ZQGL::RenderContextExtensionBase::StopVisibilityTest(entry);
  ZQGL::RenderContextExtensionBase::SetColourWritesEnable(colourWrites);
}

// The flare (the image's top half) as a square of half-side `halfSize` pixels centred
// on the projected light, over the whole screen's pixels.
void DrawFlare(const CScreen& screen, float x, float y, float halfSize, ZQGL::TAR* texture, uint8_t alpha) {
  ZQGL::RenderContext* context = ScreenPixels::CurrentContext();
  if (context == nullptr) return;
  GCRenderUtil::GraphicStateSave saved(true);
  ScreenPixels::SetUp(*context, static_cast<float>(screen.Width()), static_cast<float>(screen.Height()));
  static ZQGL::DrawTexturedShared batch;
  ZQGL::GeoPrimState state = GlareState();
  state.SetDepthTestMethod(ZQGL::DTM_ALWAYS);
  batch.SetState(state);
  batch.SetTexture(texture);
  batch.SetPrimitiveType(GX_QUADS);
  const uint32_t colour = PackColorWord(255, 255, 255, alpha);
  batch.AddVertex(x - halfSize, y - halfSize, kFlareDepth, 0.0f, 0.0f, colour);
  batch.AddVertex(x + halfSize, y - halfSize, kFlareDepth, 1.0f, 0.0f, colour);
  batch.AddVertex(x + halfSize, y + halfSize, kFlareDepth, 1.0f, 0.5f, colour);
  batch.AddVertex(x - halfSize, y + halfSize, kFlareDepth, 0.0f, 0.5f, colour);
  ScreenPixels::EndBatch(batch);
}

}  // namespace

void CGlare::Render(CDrawContext& drawContext) const {
  auto* zqglContext = dynamic_cast<CDrawContextZQGL*>(&drawContext);
  const CCamera* camera = drawContext.GetCamera();
  CGlareManager* manager = CGlareManager::Get();
  if (zqglContext == nullptr || zqglContext->GetViewPort() == nullptr || camera == nullptr || manager == nullptr ||
      drawContext.GetScreen() == nullptr || m_record == nullptr || m_record->texture == nullptr)
    return;
  const CVector3 point = GlarePoint(*camera);
  const CVector3 toPoint = point - camera->GetPosition();
  const float depth = toPoint.Dot(camera->GetTMLocalToWorld().GetFront());
  if (!(depth > camera->GetNearPlane())) return;
  const COORD3 world{point.x, point.y, point.z};
  COORD3 screen{};
  zqglContext->GetViewPort()->Extension().TransformProject(1, &world, &screen);

  const float distance = toPoint.Length();
  const float cosine = distance > 0.0f ? depth / distance : 1.0f;
  const float brightness = m_record->Brightness(distance, cosine);
  if (brightness < kFaintest) return;
  const auto alpha = static_cast<uint8_t>(255.0f * brightness);

  GlareVisibilitySlots& slots = manager->Visibility();
  const int view = ViewSlot(drawContext);
  const int entry = GlareVisibilitySlots::Entry(s_frameId, m_id, view);
  if (entry >= 0 && !slots.QueryPending(entry, s_frameId)) {
    IssueQuery(entry, *camera, point, m_record->size, m_record->texture, alpha);
    slots.MarkInFlight(entry, s_frameId);
  }
  const float visible = slots.ReadTwoFramesAgo(s_frameId, m_id, view, &ReadPixelCounters);
  if (visible <= 0.0f) return;
  const float b = std::clamp(visible, 0.0f, 1.0f) * static_cast<float>(alpha) / 255.0f;
  DrawFlare(*drawContext.GetScreen(), screen.x, screen.y, GlareFlareHalfSize(b), m_record->texture,
            static_cast<uint8_t>(255.0f * b));
}
