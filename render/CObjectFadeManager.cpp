/*
 * Turns elapsed time into an alpha: a start function resets the clock, Update advances it, and
 * FadeValue derives the result from the stored times without changing them.
 */
#include "render/CObjectFadeManager.h"

#include <algorithm>

void CObjectFadeManager::StartFadeIn(float duration, float startFraction) {
  m_state = kFadingIn;
  m_elapsed = 0.0f;
  m_duration = duration;
  m_startFraction = startFraction;
}

void CObjectFadeManager::StartFadeOut(float duration, float startFraction) {
  m_state = kFadingOut;
  m_elapsed = 0.0f;
  m_duration = duration;
  m_startFraction = startFraction;
}

void CObjectFadeManager::Update(float dt) {
  if (m_state == kNone) return;
  m_elapsed += dt;
  // Back in kNone, FadeValue returns the plain base alpha, the value the finished fade in had
  // reached.
  if (m_state == kFadingIn && m_elapsed > m_duration) m_state = kNone;
}

float CObjectFadeManager::FadeValue() const {
  if (m_state == kNone) return m_alphaBase;
  // With duration 10 and start fraction 0.2 the delay is 2 and the span 8, so at 4 a fade in
  // stands at 0.25 and a fade out at 0.75.
  const float delay = m_startFraction * m_duration;
  float f = 0.0f;
  if (m_elapsed > delay) {
    const float span = (1.0f - m_startFraction) * m_duration;
    // A fade without length (or all delay) is complete as soon as its delay has passed.
    f = span > 0.0f ? std::min(1.0f, (m_elapsed - delay) / span) : 1.0f;
  }
  if (m_state == kFadingOut) f = 1.0f - f;
  return f * m_alphaBase;
}

void CObjectFadeManager::SetAlphaBase(float alpha) { m_alphaBase = std::clamp(alpha, 0.0f, 1.0f); }
