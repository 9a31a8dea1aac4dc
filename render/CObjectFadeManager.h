#pragma once
// An alpha that fades an object in or out over a duration, after a delay given as a
// share of the duration. Times are in the caller's units, the same for Update and the
// start functions. Objects that appear or disappear multiply their alpha by FadeValue.

#include <cstdint>

class CObjectFadeManager {
 public:
  enum EState : int32_t { kNone = 0, kFadingIn = 1, kFadingOut = 2 };

  void StartFadeIn(float duration, float startFraction);
  void StartFadeOut(float duration, float startFraction);
  // A fade in ends once its duration has passed; a fade out stays faded out.
  void Update(float dt);
  float FadeValue() const;
  bool WillFade() const { return m_state != kNone; }
  bool AreFading() const { return m_state != kNone && m_elapsed > m_startFraction * m_duration; }
  bool HalfDone() const { return m_elapsed > (m_startFraction + (1.0f - m_startFraction) * 0.5f) * m_duration; }
  bool Done() const { return m_elapsed > m_duration; }
  // Kept within 0 to 1.
  void SetAlphaBase(float alpha);
  float GetAlphaBase() const { return m_alphaBase; }
  EState GetState() const { return m_state; }

 private:
  EState m_state = kNone;
  float m_alphaBase = 1.0f;
  float m_elapsed = 0.0f;
  float m_duration = 0.0f;
  float m_startFraction = 0.0f;
};
