/*
 * Fills the global blocks that render methods read by name and combines an object's harmonics with
 * nearby lights into one irradiance. InitClass registers the addresses of the blocks, so later
 * writes go into the same storage and need no new registration. The specular map is registered as
 * an object instead, so replacing it means registering again. Before each lit draw, SetLightBlock
 * sums into a local irradiance and then copies the result out, overwriting what the previous
 * object left. InitClass has to run first, since Startup can only bind a shape once a specular-map
 * texture exists.
 */
#include "render/CLight.h"

#include <cmath>

#include "gfxlib/DynamicLoader.h"
#include "gfxlib/Irradiance.h"
#include "gfxlib/TAR.h"
#include "render/AnimObjIrradDataPatchMgr.h"
#include "render/CDrawContext.h"

PublishedIrradiance g_QORIrradLightBlock;
PublishedLightDirection g_QORLightDirection;
ZQGL::TAR* g_QORSpecularMap = nullptr;
PublishedLightBlock g_QORLightBlock;
PublishedCharacterAlpha g_QORCharacterAlpha;
bool g_bLightReady = false;

// clang-format off
const float g_NeutralIrradianceNode[27] = {
    1.0f, 1.0f, 1.0f,  // constant
    0.0f, 0.0f, 0.0f,  // x^2 - y^2
    0.0f, 0.0f, 0.0f,  // z^2
    0.0f, 0.0f, 0.0f,  // xy
    0.0f, 0.0f, 0.0f,  // xz
    0.0f, 0.0f, 0.0f,  // yz
    0.0f, 0.0f, 0.0f,  // x
    0.0f, 0.0f, 0.0f,  // y
    0.0f, 0.0f, 0.0f,  // z
};
// clang-format on

namespace {

// Copies float by float because the destination elements are big-endian: each assignment converts,
// which a raw memory copy would not do.
void Publish(const ZQGL::Irradiance& irradiance) {
  for (int row = 0; row < ZQGL::Irradiance::kRowCount; ++row) {
    const ZQGL::COORD4& from = irradiance.mRows[row];
    kestrel::be_f32* to = g_QORIrradLightBlock.rows[row];
    to[0] = from.x;
    to[1] = from.y;
    to[2] = from.z;
    to[3] = from.w;
  }
}

void SetCharacterAlpha(float alpha) {
  for (kestrel::be_f32& value : g_QORCharacterAlpha.values) value = alpha;
}

}  // namespace

namespace {

void SetLightDirection(const float* direction) {
  for (int i = 0; i < 3; ++i) g_QORLightDirection.values[i] = direction[i];
}

// Replaces the specular-map texture with a fresh empty one and publishes it.
void RenewSpecularMap() {
  // The name is withdrawn before the delete, so it doesn't refer to a freed texture in between.
  if (g_QORSpecularMap != nullptr) {
    ZQGL::DynamicLoader::UnRegisterVar("g_pQORSpecularMap");
    delete g_QORSpecularMap;
  }
  // If the allocation yields null, the name stays unregistered and BindSpecularShape does nothing.
  g_QORSpecularMap = new ZQGL::TAR(nullptr);
  if (g_QORSpecularMap != nullptr) ZQGL::DynamicLoader::RegisterVar("g_pQORSpecularMap", g_QORSpecularMap);
}

void BindSpecularShape(const void* shape) {
  if (shape == nullptr || g_QORSpecularMap == nullptr) return;
  g_QORSpecularMap->SwapShape(shape);
  g_QORSpecularMap->SetClampMode(ZQGL::CM_CLAMP);
}

}  // namespace

// The blocks get their values before their names are registered, and the ready flag is set last,
// after the specular map has been made.
void CLight::InitClass() {
  Publish(ZQGL::Irradiance{});
  for (kestrel::be_f32& value : g_QORLightBlock.values) value = 0.0f;
  SetCharacterAlpha(0.0f);
  SetLightDirection(kDefaultLightDirection);
  ZQGL::DynamicLoader::RegisterVar("g_pQORLightBlock", &g_QORLightBlock);
  ZQGL::DynamicLoader::RegisterVar("g_pQORIrradLightBlock", &g_QORIrradLightBlock);
  ZQGL::DynamicLoader::RegisterVar("g_pQORCharacterAlpha", &g_QORCharacterAlpha);
  ZQGL::DynamicLoader::RegisterVar("g_QORLightDirection", &g_QORLightDirection);
  if (AnimObjIrradDataPatchMgr::s_pDataPatchMgr == nullptr) {
    AnimObjIrradDataPatchMgr::s_pDataPatchMgr = new AnimObjIrradDataPatchMgr;
  } else if (AnimObjIrradDataPatchMgr::s_pNrmMatrices != nullptr) {
    ZQGL::DynamicLoader::RegisterVar("pNrmMatrices", AnimObjIrradDataPatchMgr::s_pNrmMatrices,
                                      AnimObjIrradDataPatchMgr::kMatrixCount);
  }
  RenewSpecularMap();
  g_bLightReady = true;
}

void CLight::Startup(const void* specularShape, const CVector3& lightDirection) {
  BindSpecularShape(specularShape);
  if (lightDirection.x != 0.0f || lightDirection.y != 0.0f || lightDirection.z != 0.0f) {
    const float direction[3] = {lightDirection.x, lightDirection.y, lightDirection.z};
    SetLightDirection(direction);
  }
}

// The order matters: Shutdown replaces the texture object, so a shape bound before it would be
// lost with the old one.
void CLight::ResetClass(const void* specularShape) {
  Shutdown();
  BindSpecularShape(specularShape);
}

void CLight::Shutdown() { RenewSpecularMap(); }

// The flag is set before the base call, so a nested or repeated request, such as a marked event
// followed by a destroyed one, returns at the first line.
void CLight::MarkForDestruction(int how) {
  if (m_marked) return;
  m_marked = true;
  SceneNode::MarkForDestruction(how);
}

void CLight::HandleEvent(ISubject* subject, ESubjectEvent event) {
  if (subject == nullptr || subject != GetObservedSubject()) return;
  SceneNode::HandleEvent(subject, event);
  if (event == SUBJECT_EVENT_MARKED_FOR_DESTRUCTION || event == SUBJECT_EVENT_DESTROYED) MarkForDestruction(0);
}

namespace {

// Adds one light's directional contribution to an object's irradiance.
void AddLight(ZQGL::Irradiance& irradiance, const CLight& light, const CVector3& centre, float radius, float alpha) {
  const CVector3 toLight = light.GetPosition() - centre;
  const float reach = radius + light.GetRadius();
  const float distanceSquared = toLight.LengthSquared();
  // Spheres that merely touch add nothing, and the negated test also rejects a NaN distance.
  if (!(distanceSquared < reach * reach)) return;
  const float distance = std::sqrt(distanceSquared);
  // A light exactly at the object's centre has no direction, so x, y and z stay 0 rather than
  // being divided by zero.
  ZQGL::COORD4 direction{0.0f, 0.0f, 0.0f, 1.0f};
  if (distance > 0.0f && std::isfinite(distance)) {
    direction.x = toLight.x / distance;
    direction.y = toLight.y / distance;
    direction.z = toLight.z / distance;
  }
  // Past the reach test, gap is less than the light's radius. With an object radius of 2, a light
  // radius of 10 and a distance of 7, gap is 5, ratio 0.5 and attenuation 0.75, so a red of 255
  // adds 3.75. A light centre inside the object's sphere gives a gap of 0 or less and full
  // strength.
  const float gap = distance - radius;
  const float ratio = light.GetRadius() > 0.0f ? gap / light.GetRadius() : 0.0f;
  const float attenuation = gap > 0.0f ? 1.0f - ratio * ratio : 1.0f;
  const float scale = (5.0f / 255.0f) * attenuation;
  const CColor4f& colour = light.GetColor();
  const ZQGL::COORD4 added{scale * colour.r, scale * colour.g, scale * colour.b, alpha};
  irradiance.UpdateByDirectionalLight(direction, added);
}

}  // namespace

void CLight::SetLightBlock(const float* harmonics, const CVector3& centre, float radius, CDrawContext* drawContext,
                           float alpha, EUseDynamicLights useDynamicLights) {
  SetCharacterAlpha(alpha);
  ZQGL::Irradiance irradiance;
  irradiance.InitByHarmonics(harmonics != nullptr ? harmonics : g_NeutralIrradianceNode);
  if (useDynamicLights != kNoDynamicLights && drawContext != nullptr && drawContext->GetVisibleLights() != nullptr) {
    CLight* const* lights = drawContext->GetVisibleLights();
    // The index is tested before the entry is read, because a full list has no null to end it.
    for (int i = 0; i < CDrawContext::kVisibleListSize && lights[i] != nullptr; ++i)
      AddLight(irradiance, *lights[i], centre, radius, alpha);
  }
  Publish(irradiance);
}
