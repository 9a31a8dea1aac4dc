// GX calls for colour channels and lights. Light objects are built in the CPU's
// memory and reach the transform unit only through GXLoadLightObjImm.

#include <cmath>
#include <numbers>

#include "platform/gx/GX.h"
#include "platform/gx/GXPackets.h"

using namespace kestrel::gx;

void GXSetNumChans(uint8_t count) { WriteXF(kXFNumChans, count > 2 ? 2u : count); }

void GXSetChanCtrl(GXChannelID channel, GXBool enable, GXColorSrc ambientSource,
                   GXColorSrc materialSource, uint32_t lightMask, GXDiffuseFn diffuse,
                   GXAttnFn attenuation) {
  // Attenuation register values: 0 none, 1 specular, 2 spot.
  const uint32_t attn = attenuation == GX_AF_SPEC ? 1u : attenuation == GX_AF_SPOT ? 2u : 0u;
  using namespace chan_ctrl;
  const uint32_t value = kEnable.Place(enable ? 1 : 0) | kAmbientSource.Place(ambientSource) |
                         kMaterialSource.Place(materialSource) | kLightMask.Place(lightMask) |
                         kDiffuse.Place(diffuse) | kAttenuation.Place(attn);
  // COLOR0A0 and COLOR1A1 set both the colour and the alpha control.
  switch (channel) {
    case GX_COLOR0: WriteXF(kXFColor0Ctrl, value); break;
    case GX_COLOR1: WriteXF(kXFColor0Ctrl + 1, value); break;
    case GX_ALPHA0: WriteXF(kXFAlpha0Ctrl, value); break;
    case GX_ALPHA1: WriteXF(kXFAlpha0Ctrl + 1, value); break;
    case GX_COLOR0A0: WriteXF(kXFColor0Ctrl, value); WriteXF(kXFAlpha0Ctrl, value); break;
    case GX_COLOR1A1: WriteXF(kXFColor0Ctrl + 1, value); WriteXF(kXFAlpha0Ctrl + 1, value); break;
    default: break;
  }
}

namespace {

// Channel 0 or 1 for the ids that name one; -1 otherwise.
int ChannelIndex(GXChannelID channel) {
  switch (channel) {
    case GX_COLOR0: case GX_ALPHA0: case GX_COLOR0A0: return 0;
    case GX_COLOR1: case GX_ALPHA1: case GX_COLOR1A1: return 1;
    default: return -1;
  }
}

}  // namespace

void GXSetChanAmbColor(GXChannelID channel, GXColor color) {
  const int i = ChannelIndex(channel);
  if (i >= 0) WriteXF(static_cast<uint16_t>(kXFAmbColor0 + i), PackColor(color));
}

void GXSetChanMatColor(GXChannelID channel, GXColor color) {
  const int i = ChannelIndex(channel);
  if (i >= 0) WriteXF(static_cast<uint16_t>(kXFMatColor0 + i), PackColor(color));
}

void GXInitLightColor(GXLightObj* light, GXColor color) { light->color = PackColor(color); }

void GXInitLightPos(GXLightObj* light, float x, float y, float z) {
  light->position[0] = x, light->position[1] = y, light->position[2] = z;
}

void GXInitLightDir(GXLightObj* light, float x, float y, float z) {
  // Stored pointing from the light towards what it lights, as given.
  light->direction[0] = x, light->direction[1] = y, light->direction[2] = z;
}

// Cosine attenuation a0 + a1 cos + a2 cos^2 for the spot functions; outside the
// cutoff (0 to 90 degrees) the spot is off.
void GXInitLightSpot(GXLightObj* light, float cutoffDegrees, GXSpotFn function) {
  float a0 = 1.0f, a1 = 0.0f, a2 = 0.0f;
  if (cutoffDegrees > 0.0f && cutoffDegrees <= 90.0f && function != GX_SP_OFF) {
    const float c = std::cos(cutoffDegrees * std::numbers::pi_v<float> / 180.0f);
    switch (function) {
      case GX_SP_FLAT: a0 = -1000.0f * c, a1 = 1000.0f, a2 = 0.0f; break;
      case GX_SP_COS: a0 = -c / (1.0f - c), a1 = 1.0f / (1.0f - c), a2 = 0.0f; break;
      case GX_SP_COS2: a0 = 0.0f, a1 = -c / (1.0f - c), a2 = 1.0f / (1.0f - c); break;
      case GX_SP_SHARP: {
        const float d = (1.0f - c) * (1.0f - c);
        a0 = c * (c - 2.0f) / d, a1 = 2.0f / d, a2 = -1.0f / d;
        break;
      }
      case GX_SP_RING1: {
        const float d = (1.0f - c) * (1.0f - c);
        a0 = -4.0f * c / d, a1 = 4.0f * (1.0f + c) / d, a2 = -4.0f / d;
        break;
      }
      case GX_SP_RING2: {
        const float d = (1.0f - c) * (1.0f - c);
        a0 = 1.0f - 2.0f * c * c / d, a1 = 4.0f * c / d, a2 = -2.0f / d;
        break;
      }
      default: break;
    }
  }
  light->a[0] = a0, light->a[1] = a1, light->a[2] = a2;
}

// Distance attenuation k0 + k1 d + k2 d^2 chosen so that the brightness at the
// reference distance is `referenceBrightness` (0 < b < 1).
void GXInitLightDistAttn(GXLightObj* light, float referenceDistance, float referenceBrightness,
                         GXDistAttnFn function) {
  float k0 = 1.0f, k1 = 0.0f, k2 = 0.0f;
  const float d = referenceDistance, b = referenceBrightness;
  if (d > 0.0f && b > 0.0f && b < 1.0f) {
    switch (function) {
      case GX_DA_GENTLE: k1 = (1.0f - b) / (b * d); break;
      case GX_DA_MEDIUM: k1 = 0.5f * (1.0f - b) / (b * d), k2 = 0.5f * (1.0f - b) / (b * d * d); break;
      case GX_DA_STEEP: k2 = (1.0f - b) / (b * d * d); break;
      default: break;
    }
  }
  light->k[0] = k0, light->k[1] = k1, light->k[2] = k2;
}

void GXLoadLightObjImm(const GXLightObj* light, GXLightID id) {
  int index = -1;
  for (int i = 0; i < 8; ++i) {
    if (id == (1u << i)) index = i;
  }
  if (index < 0) return;
  uint32_t words[kLightWords] = {};
  words[kLightColor] = light->color;
  for (int i = 0; i < 3; ++i) {
    words[kLightA0 + i] = FloatBits(light->a[i]);
    words[kLightK0 + i] = FloatBits(light->k[i]);
    words[kLightPosition + i] = FloatBits(light->position[i]);
    words[kLightDirection + i] = FloatBits(light->direction[i]);
  }
  WriteXF(static_cast<uint16_t>(kXFLightMemory + kLightWords * index), words, kLightWords);
}
