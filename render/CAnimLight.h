#pragma once
// Animated lights: a light whose two colours move through up to five keys over time,
// from a definition (CAnimLightDef) that the level supplies by name, and that fades
// with the camera's distance. CAnimLightManager owns the definitions and a fixed pool
// of live lights. Main thread only; times in seconds, frame steps in ticks of
// 1/59.94 s.

#include <cstdint>

#include "render/CLight.h"

class CDrawContext;

class CAnimLightDef {
 public:
  enum EType : int32_t { kConstant = 0, kOnce = 1, kLoop = 2, kPingPong = 3, kRandom = 4 };
  enum EFunction : int32_t { kLinear = 0, kStep = 1, kJittered = 2 };
  static constexpr int kMaxKeys = 5;

  // The colours come interleaved: first colour key 0, second colour key 0, first
  // colour key 1, and so on. A fade-start beyond the cut-off and a minimum period above
  // the maximum are lowered to them. The key count is kept within 2 to 5; a definition
  // with fewer than two keys plays as a constant light (key 0).
  CAnimLightDef(EType type, unsigned int identifier, float radius, float fadeStart, float cutOff, EFunction function,
                float minPeriod, float maxPeriod, float jitter, int keyCount, const CColor4f& a0, const CColor4f& b0,
                const CColor4f& a1, const CColor4f& b1, const CColor4f& a2, const CColor4f& b2, const CColor4f& a3,
                const CColor4f& b3, const CColor4f& a4, const CColor4f& b4);

  EType type;
  unsigned int identifier;
  float radius;
  float fadeStart;
  float cutOff;
  EFunction function;
  float minPeriod;
  float maxPeriod;
  float jitter;  // percent of the period, for kJittered
  int keyCount;
  CColor4f colors[kMaxKeys];   // the first colour's keys
  CColor4f colors2[kMaxKeys];  // the second colour's keys
};

class CAnimLight : public CLight {
 public:
  explicit CAnimLight(const CAnimLightDef& definition);

  // Starts the animation from its first segment.
  void GenerateFromDef();
  // One frame: advances the segment, evaluates both colours, fades them with the
  // distance to the scene's camera. A once-light at the end of its keys marks itself
  // for destruction instead.
  void BeginUpdate(float frames) override;
  // False beyond the cut-off distance from the draw context's camera; otherwise
  // whether the light's sphere is in view.
  bool IsVisible(CDrawContext& drawContext) const override;
  // Returns the light's slot to the manager's pool.
  void Destroy() override;

  // The colour evaluation of one segment for both colours (from-key to to-key).
  static void _EvaluateColors(float time, float period, CAnimLightDef::EFunction function, float jitter,
                              const CColor4f& from, const CColor4f& to, const CColor4f& from2, const CColor4f& to2,
                              CColor4f& out, CColor4f& out2);

  const CAnimLightDef* GetDef() const { return m_def; }
  int GetFromKey() const { return m_fromKey; }
  int GetToKey() const { return m_toKey; }
  float GetTime() const { return m_time; }
  float GetPeriod() const { return m_period; }

 private:
  float RandomPeriod() const;
  int RandomKeyOtherThan(int key) const;
  void NextSegment();
  void FadeWithDistance();

  const CAnimLightDef* m_def;
  float m_time = 0.0f;
  float m_period = -1.0f;
  int m_fromKey = -1;
  int m_toKey = -1;
  bool m_forward = true;
};
