// Tracers: each visible projectile bullet queues one command in the tracer bin of
// every view; the command draws a camera-facing streak from the bullet back along
// its flight (or a small square when it flies straight at the camera) through the
// one shared 200-vertex tracer renderer.

#include <cmath>
#include <new>

#include "core/MathRandom.h"
#include "gfxlib/DrawTexturedShared.h"
#include "gfxlib/TAR.h"
#include "objects/CProjectileBullet.h"
#include "platform/arena/ConsoleAddress.h"
#include "render/CCamera.h"
#include "scene/IAvatarContext.h"

// The fallback for definitions without a texture of their own; DeInitTracerTexture deletes it.
ZQGL::TAR* CProjectileBullet::sm_pTracerTexture = nullptr;

namespace {

constexpr uint8_t kTriangleStrip = 0x98;
// A cosine, equal to an angle of about 0.26 degrees between the flight and the line of sight.
constexpr float kFacingCamera = 0.9999899864196777f;

// A zero vector comes back as zero. If the tail lies exactly at the camera, the facing test then
// yields 0 and the streak is built.
CVector3 Unit(const CVector3& v) {
  CVector3 u = v;
  if (u.LengthSquared() > 0.0f) u.SetLength(1.0f);
  return u;
}

}  // namespace

ZQGL::DrawTexturedShared& CProjectileBullet::GetTracerRenderer() {
  // Never destroyed: its vertex buffer is the class's and outlives every draw.
  alignas(ZQGL::DrawTexturedShared) static unsigned char storage[sizeof(ZQGL::DrawTexturedShared)];
  static ZQGL::DrawTexturedShared* const renderer = new (storage) ZQGL::DrawTexturedShared;
  return *renderer;
}

// The renderer is shared, so its blend and depth state is set once here, and drawing a bullet
// changes only the texture and primitive type.
void InitTracerRenderer() {
  ZQGL::DrawTexturedShared& renderer = CProjectileBullet::GetTracerRenderer();
  ZQGL::GeoPrimState& state = renderer.GetState();
  state.SetTransparencyMethod(static_cast<ZQGL::TransparencyMethod>(1));
  state.SetAlphaBlendMode(static_cast<ZQGL::AlphaBlendMode>(2));
  state.SetDepthTestMethod(static_cast<ZQGL::DepthTestMethod>(3));
  state.SetAlphaCompareValue(0);
  state.SetAlphaTestMethod(static_cast<ZQGL::AlphaTestMethod>(7));
  // Without depth writes, a blended streak does not hide what is drawn behind it later.
  state.SetZWritesEnable(false);
  renderer.SetPrimitiveType(kTriangleStrip);
}

void CProjectileBullet::SetTracerTexture(ZQGL::TAR* texture) {
  sm_pTracerTexture = texture;
  GetTracerRenderer().SetTexture(texture);
}

void CProjectileBullet::DeInitTracerTexture() {
  delete sm_pTracerTexture;
  // Clears the static pointer and the renderer's texture together, so neither refers to the
  // deleted one.
  SetTracerTexture(nullptr);
}

bool CProjectileBullet::_IsVisible(CDrawContext& drawContext) const {
  if (m_drawEnabled == 0) return false;
  const CVector3 centre = (m_currentPosition + m_previousPosition) * 0.5f;
  // The radius is the whole step, not half of it: a step of 4 units is tested with radius 4 around
  // its middle, 2 more than its ends need.
  return drawContext.IsSphereInView(centre, m_currentPosition.Distance(m_previousPosition));
}

void CProjectileBullet::Draw(CDrawContext& drawContext) {
  if (m_properties == nullptr || m_properties->tracerScale == 0.0f || m_shutDown || m_inCollision ||
      m_tracerCountdown > 0.0f || !m_tracerEnabled || !_IsVisible(drawContext)) {
    return;
  }
  CDrawContext::DrawCommandElement* command = drawContext.AllocateEmptyDrawCommand();
  if (command == nullptr) return;
  command->execute = &CProjectileBullet::ExecuteDraw;
  // Stores the bullet's address, not its corners, so the bullet must still exist when the command
  // runs. The argument is 32 bits wide, hence the conversion that ExecuteDraw reverses.
  command->args[0] = kestrel::ToConsole(this);
  const CCamera* camera = drawContext.GetCamera();
  // The squared distance orders commands just as the distance would, without the root.
  command->sortKey1 = camera != nullptr ? camera->GetPosition().DistanceSquared(GetPosition()) : 0.0f;
  drawContext.AddPreAllocatedCommand(static_cast<ERenderBins>(kTracerBin), command);
}

bool CProjectileBullet::BuildTracer(const CCamera& camera, TracerQuad& quad) const {
  if (m_properties == nullptr || m_properties->tracerScale == 0.0f || !m_tracerEnabled) return false;
  const float scale = m_properties->tracerScale;
  const float lead = m_properties->playerTracerLead;
  SceneNode* shooter = GetFiredBy();
  const IAvatarContext* player = PlayerContextOf(shooter);
  const bool soldier = shooter != nullptr && shooter->GetRole() == SceneRole::Soldier;
  // A bullet fired by neither a player nor a soldier shows nothing until its age reaches twice the
  // lead.
  if (player == nullptr && !soldier && m_age < 2.0f * lead) return false;

  CVector3 start = m_startPosition;
  CVector3 tail = m_previousPosition;
  CVector3 head = m_currentPosition;
  // While younger than the lead, a player's tracer starts at the emitter position instead of the
  // bullet. Its random reach is drawn at each call, so it differs from frame to frame and between
  // views.
  if (player != nullptr && m_age < lead) {
    start = tail = m_playerTracerEmitterPosition;
    CVector3 reach = m_velocity;
    reach.SetLength(MathFunRandomReal(1.0f, 4.0f));
    head = tail + reach;
  }
  // Applies only to the square drawn when flying along the line of sight; the streak sets its own
  // width below.
  float width = 0.018f;
  if (player != nullptr) {
    if (camera.GetPlayerIndex() != player->GetPlayerIndex()) {
      // Other views see the tracer leave the shooter's third-person muzzle.
      for (CVector3* point : {&tail, &head}) {
        // 625 is 25 squared: the shift to the third-person muzzle is full at the start and gone
        // from 25 units on. A point 15 units out gets (625 - 225) / 625 = 0.64 of it.
        const float q = 625.0f - start.DistanceSquared(*point);
        if (q > 0.0f) *point += (m_tracerStart - start) * (q / 625.0f);
      }
    } else if (lead > 0.0f) {
      width = 0.03f;
    }
  }
  CVector3 along = tail - head;
  // Points this close give no usable direction, so this returns before along is scaled to unit
  // length.
  if (along.Length() < 0.01f) return false;
  along.SetLength(1.0f);
  const CMatrix& view = camera.GetTMLocalToWorld();
  const CVector3 toTail = Unit(tail - camera.GetPosition());
  // The absolute value covers flight both towards and away from the camera. A streak would be seen
  // end on, so a small square in the camera's plane replaces it, using the left third of the
  // texture; the streak uses the rest.
  if (std::fabs(toTail.Dot(along)) > kFacingCamera) {
    const float half = 0.5f * width * scale;
    const CVector3 right = view.GetRight() * half;
    const CVector3 up = view.GetUp() * half;
    quad = TracerQuad{{tail - right - up, tail + right - up, tail - right + up, tail + right + up},
                      {{0.0f, 0.0f}, {0.332f, 0.0f}, {0.0f, 1.0f}, {0.332f, 1.0f}}};
    return true;
  }
  // At right angles to both the flight and the line of sight, which turns the streak's flat side
  // to the camera. Within about 1.8 degrees of the line of sight this product is too short to
  // trust, so the camera's up replaces the line of sight.
  CVector3 side = along.Cross(toTail);
  if (side.LengthSquared() <= 0.001f) side = along.Cross(view.GetUp());
  side = Unit(side) * (0.05f * scale);
  const float speed = m_velocity.Length();
  // The length follows the speed, not the last step: at scale 1, speed 4 gives 1.25, 6 and above
  // 2, and 2 or less 0.75.
  const float length = (speed >= 6.0f ? 2.0f : speed <= 2.0f ? 0.75f : 1.25f * speed / 4.0f) * scale;
  const CVector3 back = along * length;
  quad = TracerQuad{{head + side, head - side, head - side + back, head + side + back},
                    {{0.333f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.333f, 1.0f}}};
  return true;
}

void CProjectileBullet::ExecuteDraw(CDrawContext* drawContext, uint32_t* arguments) {
  const CProjectileBullet* bullet = kestrel::ToHost<CProjectileBullet>(arguments[0]);
  const CCamera* camera = drawContext != nullptr ? drawContext->GetCamera() : nullptr;
  if (bullet == nullptr || camera == nullptr) return;
  TracerQuad quad;
  // Built for the camera of the view being drawn, so one bullet can look different in each view,
  // or be left out.
  if (!bullet->BuildTracer(*camera, quad)) return;
  ZQGL::DrawTexturedShared& renderer = GetTracerRenderer();
  renderer.SetTexture(bullet->m_properties->tracerTexture != nullptr ? bullet->m_properties->tracerTexture
                                                                      : sm_pTracerTexture);
  renderer.SetPrimitiveType(kTriangleStrip);
  for (int i = 0; i < 4; ++i) {
    const CVector3& corner = quad.corners[i];
    renderer.AddVertex(corner.x, corner.y, corner.z, quad.uv[i][0], quad.uv[i][1], bullet->m_tracerColor);
  }
  // Ended for each bullet, because its four vertices form a strip of their own and the next bullet
  // may need another texture.
  renderer.End();
}
