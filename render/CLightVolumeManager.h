#pragma once
// The light-volume state of one lit object: the (up to four) irradiance volumes it is
// inside, ordered by priority, and the lighting blended for its position, with a
// cross-fade when the governing volume changes. The object's render node feeds it
// volume enters and leaves, advances it each frame and asks it for lighting right
// before drawing, handing the result to CLight::SetLightBlock. Main thread only.

#include <cstdint>

#include "core/CVector3.h"
#include "render/LightVolumes.h"

struct PropVec2 {
  float x = 0.0f;
  float y = 0.0f;
};

class CLightVolumeManager {
 public:
  static constexpr int kMaxVolumes = 4;

  struct FindNearestData {
    const BPDIrradianceNode* best = nullptr;
    const BPDIrradianceVolume* volume = nullptr;
    float x = 0.0f;
    float y = 0.0f;
    float bestDistanceSquared = 3.4028234663852886e38f;
  };

  CLightVolumeManager() { Reset(); }

  void Reset();
  // The object entered or left the volume with that number in the level's volumes
  // (g_LightVolumes); an unknown number is ignored.
  void AddVolume(unsigned int number);
  void RemoveVolume(unsigned int number);
  // The same with the volume itself.
  void AddVolume(const BPDIrradianceVolume* volume);
  void RemoveVolume(const BPDIrradianceVolume* volume);
  // Advances a running cross-fade by the frame step (ticks of 1/59.94 s).
  void Update(float frames);
  // Brings the result up to date for the position and returns its 27 coefficients (the
  // harmonics argument of CLight::SetLightBlock). With `allowRemembered`, a position
  // within √0.5 of the remembered one answers from the last result.
  const float* GetVolume(const CVector3& position, bool allowRemembered);
  void GetShadowDir(CVector3& direction) const;
  const uint8_t* GetShadowColor() const { return m_shadowColor; }

  const BPDIrradianceVolume* GetSlot(int slot) const { return m_volumes[slot]; }
  const BPDIrradianceVolume* GetTransitionSource() const { return m_transitionSource; }
  float GetTransitionRemaining() const { return m_transitionRemaining; }
  float GetTransitionTotal() const { return m_transitionTotal; }

  static void FindNearest(FindNearestData* data, const BPDIrradianceNode* node, unsigned int axis);
  // The triangle of the nearest node's list that holds the point, else the one whose
  // closest point is nearest; false when the node has no triangles.
  static bool GetTriangle(const BPDIrradianceNode** nodes, float* weights, const BPDIrradianceVolume* volume,
                          const BPDIrradianceNode* nearest, const PropVec2& point);
  static bool isPointInTriangle(float& distanceSquared, float& w0, float& w1, float& w2, const PropVec2& p0,
                                const PropVec2& p1, const PropVec2& p2, const PropVec2& q);

 private:
  void UpdateTransition(const BPDIrradianceVolume* leaving);
  void Evaluate(const BPDIrradianceVolume* volume, float x, float y, float k, bool transition);
  void Blend(const BPDIrradianceNode* const* nodes, const float* weights, int count, float k);

  float m_coefficients[27] = {};
  float m_shadowDir[3] = {};
  CVector3 m_position{0.0f, 0.0f, 0.0f};
  const BPDIrradianceVolume* m_volumes[kMaxVolumes] = {};
  const BPDIrradianceVolume* m_transitionSource = nullptr;
  float m_transitionRemaining = 0.0f;
  float m_transitionTotal = 0.0f;
  uint8_t m_shadowColor[4] = {};
  bool m_valid = false;
};
