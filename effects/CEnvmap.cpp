/*
 * Builds a small mirrored gradient texture on the first InitClass call and publishes it by name.
 * Later calls find the texture in its static and only publish it again.
 */
#include "effects/CEnvmap.h"

#include "gfxlib/DynamicLoader.h"
#include "gfxlib/TAR.h"
#include "render/TiledTexture.h"

constinit void* CEnvmap::s_pSplayTextureShape = nullptr;
constinit ZQGL::TAR* CEnvmap::s_pSplayTextureTAR = nullptr;

namespace {

// 255 x i / 3 in single precision, truncated.
uint8_t Gradient(int i) { return static_cast<uint8_t>(255.0f * static_cast<float>(i) / 3.0f); }

// Texel (1, 2) gets 255, 170, 85, 170: green follows x, red and blue follow y.
void FillSplay(void* shape) {
  for (int y = 0; y < CEnvmap::kSplaySize; ++y) {
    for (int x = 0; x < CEnvmap::kSplaySize; ++x) StoreTiledTexel32(shape, x, y, 255, Gradient(y), Gradient(x), Gradient(y));
  }
}

}  // namespace

void CEnvmap::InitClass() {
  if (s_pSplayTextureTAR != nullptr) {
    ZQGL::DynamicLoader::RegisterVar("CEnvmap::pSplayTexture", s_pSplayTextureTAR);
    return;
  }
  // Tested apart from the texture, so an image kept from an earlier call is reused.
  if (s_pSplayTextureShape == nullptr) {
    s_pSplayTextureShape = CreateTiledImage32(kSplaySize, kSplaySize);
    if (s_pSplayTextureShape == nullptr) return;
    FillSplay(s_pSplayTextureShape);
  }
  s_pSplayTextureTAR = new ZQGL::TAR(s_pSplayTextureShape);
  if (s_pSplayTextureTAR == nullptr) return;
  s_pSplayTextureTAR->SetClampMode(ZQGL::CM_MIRROR);
  s_pSplayTextureTAR->SetFilterMode(ZQGL::FM_BILINEAR);
  ZQGL::DynamicLoader::RegisterVar("CEnvmap::pSplayTexture", s_pSplayTextureTAR);
}
