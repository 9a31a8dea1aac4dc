// The fog's ramp texture and its publication to the render methods.

#include "gfxlib/DynamicLoader.h"
#include "gfxlib/TAR.h"
#include "platform/gx/GX.h"
#include "render/CFog.h"
#include "render/TiledTexture.h"

CFog::TextureBuffer CFog::s_FogTexture;

namespace {

// Start-up fill: every texel of row i opaque white with blue (255 x i) / 8.
void FillStartUpRows(void* shape) {
  for (int row = 0; row < CFog::kTextureSize; ++row) {
    const auto blue = static_cast<uint8_t>(255 * row / 8);
    for (int x = 0; x < CFog::kTextureSize; ++x) StoreTiledTexel32(shape, x, row, 255, 255, 255, blue);
  }
}

// Creates the texture once; false when there is no memory for it.
bool CreateFogTexture() {
  CFog::TextureBuffer& buffer = CFog::s_FogTexture;
  if (buffer.texture != nullptr) return true;
  if (buffer.shape == nullptr) buffer.shape = CreateTiledImage32(CFog::kTextureSize, CFog::kTextureSize);
  if (buffer.shape == nullptr) return false;
  buffer.texture = new ZQGL::TAR(buffer.shape);
  if (buffer.texture == nullptr) return false;
  buffer.texture->SetClampMode(ZQGL::CM_CLAMP);
  return true;
}

}  // namespace

void CFog::InitClass() {
  if (CreateFogTexture()) {
    FillStartUpRows(s_FogTexture.shape);
    s_FogTexture.texture->SetFilterMode(ZQGL::FM_BILINEAR);
    GXInvalidateTexAll();
    ZQGL::DynamicLoader::RegisterVar("CFog::fogTexture", s_FogTexture.texture);
  }
  ZQGL::DynamicLoader::RegisterVar("CFog::fogParams", &s_FogParams);
  for (int k = 0; k < kFogCount; ++k) {
    g_fog[k].m_index = static_cast<uint8_t>(k);
    g_fog[k].m_textureRow = static_cast<float>(k) * 0.125f;
    g_fog[k].m_textureRowWritten = false;
  }
  RegisterCheckpoints();
}

bool CFog::IsLastTextureSettingsNeedUpdate(unsigned char rampStart, unsigned char rampEnd, CColor& colour) {
  return rampStart != m_lastRampStart || rampEnd != m_lastRampEnd || colour.r != m_lastTextureColour.r ||
         colour.g != m_lastTextureColour.g || colour.b != m_lastTextureColour.b;
}

void CFog::ComputeTexture(int row, unsigned char rampStart, unsigned char rampEnd, CColor& colour) {
  m_lastTextureColour = colour;
  m_lastRampStart = rampStart;
  m_lastRampEnd = rampEnd;
  void* shape = s_FogTexture.shape;
  if (shape == nullptr || row < 0 || row >= kTextureSize) return;
  // Single precision throughout: with a ramp of 0 to 255 the last texel is 254.
  const float step = static_cast<float>(rampEnd - rampStart) / static_cast<float>(kTextureSize - 1);
  for (int x = 0; x < kTextureSize; ++x) {
    const float alpha = static_cast<float>(rampStart) + static_cast<float>(x) * step;
    StoreTiledTexel32(shape, x, row, static_cast<uint8_t>(alpha), colour.r >> 1, colour.g >> 1, colour.b >> 1);
  }
  m_textureRowWritten = true;
  GXInvalidateTexAll();
}
