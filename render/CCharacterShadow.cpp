/*
 * Places one projector per character at a light offset from the caster, aims it at the caster and
 * sets its strength on every Draw. SetShadowCaster supplies the host and normally creates the
 * projector; Draw creates it later if that failed. The fade distances, light offset and volume are
 * globals shared by all shadows, and the squared values that Draw compares against are current
 * only after RecomputeFade.
 */
#include "render/CCharacterShadow.h"

#include <cmath>

#include "core/CRC32.h"
#include "core/MathFun.h"
#include "core/VOP.h"
#include "render/CCamera.h"
#include "render/CDrawContext.h"
#include "render/CProjector.h"
#include "render/ProjectorTypeFields.h"
#include "scene/CScene.h"
#include "render/ISkinnedRenderNodeHost.h"

float g_ShadowAlpha = 0.6f;
namespace {

// The fade tuning as the program starts, and the squares derived from it.
constexpr float kFadeDistance = 17.0f;
constexpr float kStartFadeDelta = 7.0f;
constexpr float kFadeStart = kFadeDistance - kStartFadeDelta;

}  // namespace

// Constant-initialised, so the derived squares already match the tuning before RecomputeFade first
// runs: 17 and 7 give 289, a start of 10 squared = 100, and 1/189.
constinit float g_FadeDistance = kFadeDistance;
constinit float g_StartFadeDelta = kStartFadeDelta;
constinit float g_FadeDistanceSq = kFadeDistance * kFadeDistance;
constinit float g_FadeStartSq = kFadeStart * kFadeStart;
constinit float g_OneOverFadeRangeSq = 1.0f / (kFadeDistance * kFadeDistance - kFadeStart * kFadeStart);
float g_light_xvalue = 0.0f, g_light_yvalue = 2.0f, g_light_zvalue = 6.0f;
float g_shadow_near = 4.0f, g_shadow_far = 8.0f;
float g_ShadowWidth = 0.6f, g_ShadowHeight = 0.5f;

namespace {

// At or below this strength Draw switches the projector off instead of projecting a barely visible
// shadow.
constexpr float kHiddenAlpha = 0.03f;
float g_levelShadowAlpha = 0.6f;

// A vector whose length is not a normal positive number becomes zero.
CVector3 Normalised(const CVector3& v) {
  const float length = v.Length();
  if (!std::isnormal(length) || length <= 0.0f) return CVector3{0.0f, 0.0f, 0.0f};
  return v * (1.0f / length);
}

}  // namespace

uint32_t CCharacterShadow::ShadowDefinitionId() {
  return ZQ::CRC32::CalcString(ProjectorTypeField::kCharacterShadowName);
}

void CCharacterShadow::InitClass() {
  const char* previous = VOP_getallocid();
  VOP_setallocid("CCharacterShadow::InitClass");
  RecomputeFade();
  VOP_setallocid(previous);
}

void CCharacterShadow::SetLevelShadowAlpha(float alpha) { g_levelShadowAlpha = alpha; }

// Must run after either fade distance changes. The delta must leave the two squares different,
// since their difference is the divisor.
void CCharacterShadow::RecomputeFade() {
  g_FadeDistanceSq = g_FadeDistance * g_FadeDistance;
  const float start = g_FadeDistance - g_StartFadeDelta;
  g_FadeStartSq = start * start;
  g_OneOverFadeRangeSq = 1.0f / (g_FadeDistanceSq - g_FadeStartSq);
}

// The level's alpha goes into the shared g_ShadowAlpha, so constructing a shadow also changes the
// strength of those already alive.
CCharacterShadow::CCharacterShadow() {
  g_ShadowAlpha = g_levelShadowAlpha;
  RecomputeFade();
}

// The projector is disabled before it is queued, so it does not go on projecting while it waits
// for destruction.
CCharacterShadow::~CCharacterShadow() {
  if (m_projector == nullptr) return;
  m_projector->SetEnabled(false);
  m_projector->MarkForDestruction(1);
  m_projector = nullptr;
}

void CCharacterShadow::DisableProjector() {
  if (m_projector != nullptr) m_projector->SetEnabled(false);
}

// For a player's weapon or arms this clears m_enabled, so later draws stop at their first test and
// do not retry the creation. A new projector stays off until Draw has placed it.
void CCharacterShadow::CreateProjector() {
  if (m_host == nullptr) return;
  if (m_host->IsPlayerWeaponOrArms()) {
    m_enabled = false;
    return;
  }
  m_projector = CProjector::Create(ShadowDefinitionId(), true);
  if (m_projector == nullptr) return;
  m_projector->SetOwner(m_host->AsAnimObject());
  m_projector->SetEnabled(false);
}

void CCharacterShadow::SetShadowCaster(ISkinnedRenderNodeHost* host) {
  m_host = host;
  m_leftHip = host != nullptr ? host->FindSkeletonJoint(ZQ::CRC32::CalcString("JO_hip_L")) : -1;
  m_rightHip = host != nullptr ? host->FindSkeletonJoint(ZQ::CRC32::CalcString("JO_hip_R")) : -1;
  if (m_projector == nullptr) CreateProjector();
}

void CCharacterShadow::AttachProjector() {
  const CVector3 eye = m_centre + CVector3{g_light_xvalue, g_light_yvalue, g_light_zvalue};
  const CVector3 front = Normalised(m_centre - eye);
  // Built from front's horizontal part, so the light offset needs a non-zero x or y; otherwise
  // right and up both become zero. The starting offset (0, 2, 6) gives front about (0, -0.32,
  // -0.95), right (1, 0, 0) and up (0, -0.95, 0.32).
  const CVector3 right = Normalised(CVector3{-front.y, front.x, 0.0f});
  const CVector3 up = Normalised(CVector3{front.y * right.z - front.z * right.y, front.z * right.x - front.x * right.z,
                                          front.x * right.y - front.y * right.x});
  CMatrix matrix{true};
  matrix.SetRight(right);
  matrix.SetFront(front);
  matrix.SetUp(up);
  matrix.SetPos(eye);
  m_projector->SetTMLocalToWorld(matrix);
}

void CCharacterShadow::Draw(CDrawContext& context) {
  if (!m_enabled || m_host == nullptr) {
    DisableProjector();
    return;
  }
  m_centre = m_host->GetWorldPosition();
  const CCamera* camera = context.GetCamera();
  // Without a camera the distance counts as 0, which gives full presence.
  const float distanceSquared = camera != nullptr ? (m_centre - camera->GetPosition()).LengthSquared() : 0.0f;
  if (distanceSquared >= g_FadeDistanceSq) {
    DisableProjector();
    return;
  }
  if (m_projector == nullptr) CreateProjector();
  if (m_projector == nullptr) return;
  AttachProjector();
  // Overwrites the scale on each draw that gets this far, so a value set from outside lasts only
  // until then.
  SetAlphaScale(m_host->FadeValue());
  // Linear in squared distance: at 14 units it is 1 - (196 - 100)/189, about 0.49. Nearer than 10
  // units the clamp holds it at 1.
  const float presence = MathFunClamp(1.0f - (distanceSquared - g_FadeStartSq) * g_OneOverFadeRangeSq, 0.0f, 1.0f);
  m_alpha = presence * g_ShadowAlpha * m_alphaScale;
  if (m_alpha <= kHiddenAlpha) {
    m_projector->SetEnabled(false);
    return;
  }
  m_projector->SetVolume(g_ShadowWidth, g_ShadowHeight, g_shadow_near, g_shadow_far);
  m_projector->UpdateProjection();
  m_projector->SetAlphaScale(m_alpha);
  m_projector->SetEnabled(true);
}
