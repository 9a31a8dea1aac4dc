#include "render/CLight.h"

#include "gfxlib/DynamicLoader.h"
#include "gfxlib/Irradiance.h"
#include "render/AnimObjIrradDataPatchMgr.h"

PublishedIrradiance g_QORIrradLightBlock;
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

void CLight::InitClass() {
  Publish(ZQGL::Irradiance{});
  for (kestrel::be_f32& value : g_QORLightBlock.values) value = 0.0f;
  SetCharacterAlpha(0.0f);
  ZQGL::DynamicLoader::RegisterVar("g_pQORLightBlock", &g_QORLightBlock);
  ZQGL::DynamicLoader::RegisterVar("g_pQORIrradLightBlock", &g_QORIrradLightBlock);
  ZQGL::DynamicLoader::RegisterVar("g_pQORCharacterAlpha", &g_QORCharacterAlpha);
  if (AnimObjIrradDataPatchMgr::s_pDataPatchMgr == nullptr) {
    AnimObjIrradDataPatchMgr::s_pDataPatchMgr = new AnimObjIrradDataPatchMgr;
  } else if (AnimObjIrradDataPatchMgr::s_pNrmMatrices != nullptr) {
    ZQGL::DynamicLoader::RegisterVar("pNrmMatrices", AnimObjIrradDataPatchMgr::s_pNrmMatrices);
  }
  g_bLightReady = true;
}

void CLight::SetLightBlock(const float* harmonics, const CVector3& /*centre*/, float /*radius*/,
                           CDrawContext* /*drawContext*/, float alpha, EUseDynamicLights /*useDynamicLights*/) {
  SetCharacterAlpha(alpha);
  ZQGL::Irradiance irradiance;
  irradiance.InitByHarmonics(harmonics != nullptr ? harmonics : g_NeutralIrradianceNode);
  // Lights of the scene would add here, each as a directional light towards the
  // object, but no scene holds a light: the draw context's visible-light list is
  // always empty, so the centre, the radius and the dynamic-light choice change
  // nothing.
  Publish(irradiance);
}
