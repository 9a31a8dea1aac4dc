#include "render/CFog.h"

#include "gfxlib/Colour.h"
#include "gfxlib/Device.h"
#include "gfxlib/RenderContext.h"
#include "render/CScreen.h"

constinit CFog g_fog[CFog::kFogCount];
kestrel::be_f32 CFog::s_FogParams[4];

namespace {

// A transition runs while more than this many seconds are left; a fog range this
// short or shorter gives parameters of 0 rather than a division by (nearly) zero.
constexpr float kMinimumSpan = 0.001f;

// The fog unit of the current render context; null while there is none.
ZQGL::RenderContextExtensionBase* FogUnit() {
  ZQGL::Device* device = ZQGL::Device::Get();
  ZQGL::RenderContext* context = device != nullptr ? device->GetCurrentRenderContext() : nullptr;
  return context != nullptr ? &context->GetExtensionBase() : nullptr;
}

ZQGL::FogTableMode TableModeOf(CFog::EFogMode mode) {
  switch (mode) {
    case CFog::FOG_MODE_LINEAR: return GX_FOG_PERSP_LIN;
    case CFog::FOG_MODE_EXPONENTIAL: return GX_FOG_PERSP_EXP;
    case CFog::FOG_MODE_EXPONENTIAL_SQUARED: return GX_FOG_PERSP_EXP2;
    default: return GX_FOG_NONE;
  }
}

// Colours and ramp ends saturate into 0-255: a restored checkpoint or a level's
// percentages may hold anything.
using ZQGL::TruncateToByte;

float Lerp(float from, float to, float t) { return from + t * (to - from); }

}  // namespace

void CFog::Enable() {
  if (ZQGL::RenderContextExtensionBase* unit = FogUnit()) unit->SetFogEnable(true);
  s_FogParams[3] = 1.0f;
}

void CFog::Disable() {
  if (ZQGL::RenderContextExtensionBase* unit = FogUnit()) unit->SetFogEnable(false);
  s_FogParams[3] = 0.0f;
}

void CFog::SetMode(EFogMode mode) {
  m_mode = mode;
  ZQGL::RenderContextExtensionBase* unit = FogUnit();
  if (unit == nullptr) return;
  unit->SetFogTableMode(TableModeOf(mode));
  unit->SetFogRangeAdjustEnable(false);
}

void CFog::SetStart(float distance) {
  m_start = distance;
  if (ZQGL::RenderContextExtensionBase* unit = FogUnit()) unit->SetFogStart(distance);
}

void CFog::SetEnd(float distance) {
  m_end = distance;
  if (ZQGL::RenderContextExtensionBase* unit = FogUnit()) unit->SetFogEnd(distance);
}

void CFog::SetColor(const CColor& color) {
  m_colour[0] = color.r;
  m_colour[1] = color.g;
  m_colour[2] = color.b;
  m_colour[3] = color.a;
  if (ZQGL::RenderContextExtensionBase* unit = FogUnit()) unit->SetFogColour({color.r, color.g, color.b, color.a});
}

void CFog::SetRamp(float start, float end) {
  m_rampStart = start;
  m_rampEnd = end;
}

void CFog::StartTransition(const CColor& colour, float start, float end, float rampStartPercent,
                           float rampEndPercent, float seconds) {
  m_targetColour[0] = colour.r;
  m_targetColour[1] = colour.g;
  m_targetColour[2] = colour.b;
  m_targetColour[3] = colour.a;
  m_targetStart = start;
  m_targetEnd = end;
  m_targetRampStart = rampStartPercent / 100.0f;
  m_targetRampEnd = rampEndPercent / 100.0f;
  m_transitionTimeLeft = seconds;
}

CColor CFog::GetColor() const {
  return {TruncateToByte(m_colour[0]), TruncateToByte(m_colour[1]), TruncateToByte(m_colour[2]),
          TruncateToByte(m_colour[3])};
}

// Each step covers its share of the time that remains, so the values move linearly.
// The step after which no more than the transition's last thousandth of a second is
// left ends it, so it lands on the targets exactly rather than just short of them.
void CFog::StepTransition(float seconds) {
  const float t = seconds / m_transitionTimeLeft;
  if (t >= 1.0f || m_transitionTimeLeft - seconds <= kMinimumSpan) {
    for (int channel = 0; channel < 3; ++channel) m_colour[channel] = m_targetColour[channel];
    m_start = m_targetStart;
    m_end = m_targetEnd;
    m_rampStart = m_targetRampStart;
    m_rampEnd = m_targetRampEnd;
  } else {
    for (int channel = 0; channel < 3; ++channel) m_colour[channel] = Lerp(m_colour[channel], m_targetColour[channel], t);
    m_start = Lerp(m_start, m_targetStart, t);
    m_end = Lerp(m_end, m_targetEnd, t);
    m_rampStart = Lerp(m_rampStart, m_targetRampStart, t);
    m_rampEnd = Lerp(m_rampEnd, m_targetRampEnd, t);
  }
  m_colour[3] = 255.0f;
  m_transitionTimeLeft -= seconds;
}

void CFog::UpdateSettings(float dt) {
  if (m_transitionTimeLeft > kMinimumSpan) StepTransition(dt * CScreen::m_sTickPerSecondInv);
  CColor colour = GetColor();
  if (ZQGL::RenderContextExtensionBase* unit = FogUnit()) {
    unit->SetFogColour({colour.r, colour.g, colour.b, colour.a});
    unit->SetFogStart(m_start);
    unit->SetFogEnd(m_end);
  }
  const uint8_t rampStart = TruncateToByte(255.0f * m_rampStart);
  const uint8_t rampEnd = TruncateToByte(255.0f * m_rampEnd);
  if (!m_textureRowWritten || IsLastTextureSettingsNeedUpdate(rampStart, rampEnd, colour)) {
    ComputeTexture(m_index, rampStart, rampEnd, colour);
  }
  const float span = m_end - m_start;
  const bool usable = span > kMinimumSpan;
  s_FogParams[0] = usable ? -1.0f / span : 0.0f;
  s_FogParams[1] = usable ? -m_start / span : 0.0f;
  s_FogParams[2] = m_textureRow;
}
