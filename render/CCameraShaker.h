#pragma once
// Short rotational shakes of a view (explosions, hits, weapons, scripted shakes).
// A shake is a magnitude that falls linearly to 0 over its duration and phases that
// run down to 0, so the view swings about "cycles" times. A directional shake kicks
// the view about one world axis away from the direction of the blow; a random shake
// wobbles it about its own three axes. Main thread only.
//
// Times are game ticks (1/59.94 s); angles are radians.

#include "core/CVector3.h"

class CCamera;
class CMatrix;

class CCameraShaker {
 public:
  // The preset shakes; a value of 20 or more names none.
  enum CameraShakeType : int {
    kCameraShakeTypeCount = 20,
  };

  struct CameraShakeInitalizer {
    float magnitude = 0.0f;
    float cycles = 0.0f;
    float duration = 0.0f;  // ticks
  };

  CCameraShaker() = default;

  // Fills the initialiser from the preset table; a type outside it leaves it as it is.
  static void getshakeparams(int type, CameraShakeInitalizer& init);
  // Starts a shake unless the free-fly camera is on or a longer or stronger one runs.
  // direction (world space, may be null) makes it a directional shake.
  void start(CameraShakeInitalizer init, const CVector3* direction);
  // Advances the shake by dt ticks and turns cameraToWorld's axes by it; the
  // position row is left as it is.
  void update(float dt, CMatrix& cameraToWorld);

  void SetTarget(CCamera* camera) { m_target = camera; }
  float GetRemainingTime() const { return m_remaining; }
  float GetMagnitude() const { return m_magnitude; }
  bool IsDirectional() const { return m_directional; }
  const CVector3& GetAxis() const { return m_axis; }

 private:
  void StartDirectional(const CVector3& direction);
  void StartRandom();
  float RateFor(float phase) const;

  CVector3 m_axis{0.0f, 1.0f, 0.0f};  // world-space axis of a directional shake
  float m_remaining = 0.0f;           // ticks; 0 = idle
  float m_magnitude = 0.0f;
  float m_cycles = 0.0f;
  float m_decay = 0.0f;  // magnitude lost per tick
  float m_phaseX = 0.0f;
  float m_phaseY = 0.0f;
  float m_phaseZ = 0.0f;
  float m_rateX = 0.0f;  // phase lost per tick
  float m_rateZ = 0.0f;
  float m_rateY = 0.0f;
  CCamera* m_target = nullptr;
  bool m_directional = false;
};
