/*
 * Computes a light's two colours from the keys of its definition. Each update of an animated light
 * starts the next segment if the current one is over, blends between the segment's from-key and
 * to-key, advances the clock and darkens the result by camera distance. GenerateFromDef sets up
 * the first segment, and NextSegment picks the later ones according to the definition's type.
 */
#include "render/CAnimLight.h"

#include <algorithm>

#include "core/GameTicks.h"
#include "core/MathRandom.h"
#include "render/CAnimLightManager.h"
#include "render/CCamera.h"
#include "scene/IVolume.h"
#include "render/CDrawContext.h"
#include "scene/CScene.h"

namespace {


void Blend(const CColor4f& from, const CColor4f& to, float u, CColor4f& out) {
  out.r = from.r * (1.0f - u) + to.r * u;
  out.g = from.g * (1.0f - u) + to.g * u;
  out.b = from.b * (1.0f - u) + to.b * u;
}

}  // namespace

CAnimLightDef::CAnimLightDef(EType type_, unsigned int identifier_, float radius_, float fadeStart_, float cutOff_,
                             EFunction function_, float minPeriod_, float maxPeriod_, float jitter_, int keyCount_,
                             const CColor4f& a0, const CColor4f& b0, const CColor4f& a1, const CColor4f& b1,
                             const CColor4f& a2, const CColor4f& b2, const CColor4f& a3, const CColor4f& b3,
                             const CColor4f& a4, const CColor4f& b4)
    : type(type_),
      identifier(identifier_),
      radius(radius_),
      fadeStart(std::min(fadeStart_, cutOff_)),
      cutOff(cutOff_),
      function(function_),
      minPeriod(std::min(minPeriod_, maxPeriod_)),
      maxPeriod(maxPeriod_),
      jitter(jitter_),
      keyCount(std::min(keyCount_, kMaxKeys)),
      colors{a0, a1, a2, a3, a4},
      colors2{b0, b1, b2, b3, b4} {
  // Every animated type moves between two keys at least: with fewer the light keeps
  // key 0 as a constant one.
  if (keyCount < 2) {
    // NextSegment and RandomKeyOtherThan rely on this: with two keys or more, count - 2 is a valid
    // key and a different key can be found.
    keyCount = 1;
    type = kConstant;
  }
}

// Keeps a pointer to the definition, not a copy, so the definition must stay in place while the
// light reads it.
CAnimLight::CAnimLight(const CAnimLightDef& definition) : m_def(&definition) {
  m_radius = definition.radius;
  GenerateFromDef();
}

float CAnimLight::RandomPeriod() const { return MathFunRandomReal(m_def->minPeriod, m_def->maxPeriod); }

// A draw that repeats the key moves to the next one, or to the previous one at the end: with five
// keys, 2 becomes 3 and 4 becomes 3.
int CAnimLight::RandomKeyOtherThan(int key) const {
  int other = int(MathFunRandomI64(0, m_def->keyCount - 1));
  if (other == key) other = key + 1 < m_def->keyCount ? key + 1 : key - 1;
  return other;
}

void CAnimLight::GenerateFromDef() {
  m_time = 0.0f;
  m_period = -1.0f;
  m_fromKey = -1;
  m_toKey = -1;
  m_forward = true;
  switch (m_def->type) {
    case CAnimLightDef::kRandom:
      m_period = RandomPeriod();
      m_fromKey = int(MathFunRandomI64(0, m_def->keyCount - 1));
      m_toKey = RandomKeyOtherThan(m_fromKey);
      break;
    case CAnimLightDef::kOnce:
    case CAnimLightDef::kLoop:
    case CAnimLightDef::kPingPong:
      m_period = RandomPeriod();
      m_fromKey = 0;
      m_toKey = 1;
      break;
    default:
      break;
  }
}

void CAnimLight::NextSegment() {
  const int count = m_def->keyCount;
  // Carries the overshoot into the next segment: at time 0.52 with a period of 0.5, the new
  // segment starts at 0.02.
  m_time -= m_period;
  m_period = RandomPeriod();
  switch (m_def->type) {
    case CAnimLightDef::kOnce:
      // No range check here, because BeginUpdate ends the light once m_toKey is the last key.
      ++m_fromKey;
      ++m_toKey;
      break;
    case CAnimLightDef::kLoop:
      m_fromKey = (m_fromKey + 1) % count;
      m_toKey = (m_toKey + 1) % count;
      break;
    case CAnimLightDef::kPingPong:
      if (m_forward) {
        ++m_fromKey;
        // With three keys the segments run 0-1, 1-2, 2-1, 1-0 and then 0-1 again.
        if (++m_toKey >= count) {
          m_toKey = count - 2;
          m_forward = false;
        }
      } else {
        --m_fromKey;
        if (--m_toKey < 0) {
          m_toKey = 1;
          m_forward = true;
        }
      }
      break;
    default:  // kRandom
      m_fromKey = m_toKey;
      m_toKey = RandomKeyOtherThan(m_fromKey);
      break;
  }
}

void CAnimLight::BeginUpdate(float frames) {
  SceneNode::BeginUpdate(frames);
  if (m_def->type == CAnimLightDef::kConstant) {
    // Written again each frame although constant, because FadeWithDistance scales the colours in
    // place and the fade would otherwise build up.
    m_color = m_def->colors[0];
    m_color2 = m_def->colors2[0];
  } else {
    if (m_time >= m_period) {
      if (m_def->type == CAnimLightDef::kOnce && m_toKey == m_def->keyCount - 1) {
        MarkForDestruction(0);
        return;
      }
      NextSegment();
    }
    _EvaluateColors(m_time, m_period, m_def->function, m_def->jitter, m_def->colors[m_fromKey],
                    m_def->colors[m_toKey], m_def->colors2[m_fromKey], m_def->colors2[m_toKey], m_color, m_color2);
    // The clock moves after the evaluation, so the first update shows time 0.
    m_time += frames * kSecondsPerTick;
  }
  FadeWithDistance();
}

// Works on squared distances, so the fade is not linear: with limits 20 and 30, a distance of 25
// gives (900 - 625) / (900 - 400) = 0.55. When both limits are equal the division is not reached.
void CAnimLight::FadeWithDistance() {
  const CCamera* camera = CScene::g_scene.GetCamera(0);
  if (camera == nullptr) return;
  const float distanceSquared = (camera->GetPosition() - GetPosition()).LengthSquared();
  const float far = m_def->cutOff * m_def->cutOff;
  const float near = m_def->fadeStart * m_def->fadeStart;
  float scale = 1.0f;
  if (distanceSquared >= far) scale = 0.0f;
  else if (distanceSquared > near) scale = (far - distanceSquared) / (far - near);
  else return;
  for (CColor4f* colour : {&m_color, &m_color2}) {
    colour->r *= scale;
    colour->g *= scale;
    colour->b *= scale;
  }
}

void CAnimLight::_EvaluateColors(float time, float period, CAnimLightDef::EFunction function, float jitter,
                                 const CColor4f& from, const CColor4f& to, const CColor4f& from2,
                                 const CColor4f& to2, CColor4f& out, CColor4f& out2) {
  switch (function) {
    case CAnimLightDef::kLinear:
      // Also guards the division: a period of 0 takes the other branch and shows the to-key.
      if (time < period) {
        const float u = time / period;
        Blend(from, to, u, out);
        Blend(from2, to2, u, out2);
      } else {
        out = to;
        out2 = to2;
      }
      break;
    case CAnimLightDef::kStep:
      out = time >= period ? to : from;
      out2 = time >= period ? to2 : from2;
      break;
    case CAnimLightDef::kJittered: {
      // A segment without length has nothing to jitter over: it shows its end.
      if (!(period > 0.0f)) {
        out = to;
        out2 = to2;
        break;
      }
      // With a period of 2, a jitter of 10 and time 1, t is drawn between 0.9 and 1.1. One draw
      // serves both colours, so they flicker together.
      const float e = period * (jitter / 100.0f) * 0.5f;
      const float t = MathFunRandomReal(std::max(0.0f, time - e), std::min(period, time + e));
      const float u = t / period;
      Blend(from, to, u, out);
      Blend(from2, to2, u, out2);
      break;
    }
    default:
      break;
  }
}

// Measures from the camera being drawn for, while the fade uses scene camera 0, so the two
// distances can differ.
bool CAnimLight::IsVisible(CDrawContext& drawContext) const {
  const CCamera* camera = drawContext.GetCamera();
  if (camera != nullptr) {
    const float distanceSquared = (camera->GetPosition() - GetPosition()).LengthSquared();
    if (distanceSquared > m_def->cutOff * m_def->cutOff) return false;
  }
  return CVolSphere(m_radius, GetPosition()).TestVisibility(drawContext);
}

// Runs this object's destructor, so nothing may use the light afterwards.
void CAnimLight::Destroy() { CAnimLightManager::GetSingleton()._FinalDestroyAnimLight(*this); }
