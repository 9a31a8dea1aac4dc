#pragma once
// Bullets that fly as projectiles (tracer rounds). The scene moves them: one long
// ray predicts the impact, short rays are cast only once a frame's step reaches it.
// A hit hands the bullet to the struck node, which lets it penetrate or stops it.

#include "objects/CBullet.h"

class CScreen;

class CProjectileBullet : public CBullet {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  static void InitClass(CScreen* screen);
  static void DeInitTracerTexture();

  CProjectileBullet* AsProjectile() override { return this; }
  void Destroy() override { delete this; }

  // Raises the in-collision flag and lets the struck node handle the bullet; the
  // bullet stops unless the node let it penetrate.
  void OnCollision(const CCollision& collision) override;
  void Penetrate(const CCollision&) override { m_inCollision = false; }

  // Flight state the scene reads and writes.
  float m_life = 0.0f;             // frames left
  float m_pullBackDistance = 0.0f;  // set by the firing weapon
  CVector3 m_predictedImpact{0.0f, 0.0f, 0.0f};
  CVector3 m_lastHitPoint{0.0f, 0.0f, 0.0f};
  bool m_impactPredicted = false;
  bool m_pulledBack = false;
  bool m_inCollision = false;
  bool m_stopped = false;
};
