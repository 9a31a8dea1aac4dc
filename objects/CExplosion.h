#pragma once
// One blast: every damageable scene node near a point, found through a temporary
// overlap box in the physics world, takes explosion damage falling off linearly from
// the full-damage radius to the blast radius and a push away from the centre, unless
// solid geometry shields it. Avatars also get their player's shell shock, soldiers
// lose their helmets, and live grenades close by have their fuses cut short.
// Built on its creator's stack, given its numbers, activated once. Main thread.

#include <cstdint>

#include "core/CMatrix.h"
#include "core/CVector3.h"

class CSoldierObject;
class DamageEvent;
class IAvatarContext;
class SceneNode;

class CExplosion {
 public:
  using ExplosionType = int32_t;

  // What an avatar's view feels of a blast: shell-shock type and intensity.
  struct ShellShock {
    int32_t type = 0;
    float intensity = 0.0f;
  };

  CExplosion() = default;
  CExplosion(ExplosionType type, const CVector3& position);
  virtual ~CExplosion() = default;

  // Applies the blast once.
  void Activate();
  // The reaction of one node (called by Activate with the target point set).
  virtual void Visit(SceneNode& node);

  // The damage a node at normalised distance n takes when not obstructed: full
  // within the full-damage radius, linear fall-off to 0 at the blast radius, 0
  // beyond.
  float AmountAt(float n) const;
  // The shell shock an avatar at normalised distance n gets; none (type -1) when
  // the blast is too far for it.
  ShellShock ShellShockAt(float n, bool obstructed) const;

  bool CheckForObstructions(SceneNode& node);
  bool TestRay(const CVector3& nodePosition, const CVector3& a, const CVector3& b, const CMatrix& frame);
  bool ShouldHeightCheckBeFlipped(SceneNode& node) const;
  bool IsLargeExplosion() const { return m_blastRadius > 15.0f; }
  static float GetBlastRadiusForExplosionType(ExplosionType type);
  static float GetDamageForExplosionType(ExplosionType type);

  ExplosionType m_type = 0;
  CVector3 m_position{0.0f, 0.0f, 0.0f};
  CVector3 m_targetPoint{0.0f, 0.0f, 0.0f};
  float m_blastRadius = 0.0f;
  float m_fullDamageRadius = 0.0f;
  float m_damage = 0.0f;
  int32_t m_damageKind = -1;
  SceneNode* m_attacker = nullptr;
  bool m_attackerTakesFullDamage = false;

 private:
  // Away from the centre and a little upward: unit (u + (0, 0, 0.5)).
  static CVector3 PushDirection(const CVector3& u);
  // An avatar: the event, its reaction and the push within the blast, and the player's
  // explosion force and shell shock (also a little beyond the blast).
  void VisitAvatar(SceneNode& node, IAvatarContext& avatar, DamageEvent& event, const CVector3& u, float n,
                   bool obstructed);
  // A soldier within the blast: the event, the kill statistic, the push, the helmet.
  void VisitSoldier(CSoldierObject& soldier, DamageEvent& event, const CVector3& u);
};
