#pragma once
// Thrown bullets (grenades, charges). The scene moves them along their velocity and
// hands them the first hit of each step.

#include "objects/CBullet.h"

class CThrownBullet : public CBullet {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  static void InitClass();

  CThrownBullet* AsThrown() override { return this; }
  void Destroy() override { delete this; }
  // Counts the hit and keeps the struck node; the bullet flies on unchanged.
  void OnCollision(const CCollision& collision) override;

  int m_numHits = 0;
  SceneNode* m_lastStruck = nullptr;
};
