#pragma once
// A soldier's rig controller (ai/rigs/RigController.h). While a level is in play the
// soldier's rigs hear him enter and leave them. The controller owns four rigs of the
// soldier's own that move with him (two for fixed fire, one for hit reactions, one for
// melee), made by Init and destroyed with the controller. It also holds the melee rig
// of the enemy the soldier goes for in close combat, one at a time, and gives it back
// when he turns to another, dies or goes (held weakly: the enemy may go first, taking
// his rig along). The soldier is reached through what the controller asks of the agent
// it serves (IRigUser below). Main thread only.

#include <cstdint>

#include "ai/rigs/RigController.h"
#include "scene/ISubject.h"

class CMatrix;
class SceneNode;

namespace AI::RuntimeRig {

// What a soldier's rig controller asks of the agent it serves (ai/agent/SoldierAI.h fills it
// in): the soldier's body, which his rigs' receivers hear enter and leave them and at
// which his own rigs are placed; and an interrupt when a rig is deleted under him.
class IRigUser {
 public:
  virtual SceneNode* GetGameObject() const = 0;
  // Empties the agent's queue so that it weighs its tactics again (the crc names who
  // asks; 0 nobody); false when the agent refuses.
  virtual bool InterruptAI(uint32_t crc) = 0;

 protected:
  ~IRigUser() = default;
};

class RigControllerNPC : public RigController {
 public:
  // The definitions of the special rigs.
  static constexpr uint32_t kFixedFireDefinition = 0x619A7533;
  static constexpr uint32_t kHitReactionDefinition = 0x3CE7AA84;

  RigControllerNPC() = default;
  // Gives up the current rig (the exit event names no soldier), the enemy's melee rig
  // and the special rigs.
  ~RigControllerNPC() override;

  // Binds the controller to its agent and makes the special rigs.
  void Init(IRigUser* agent);
  void RigDestroyed(IRigInstance* rig) override;
  IRigInstance* GetMeleeRig() const override { return m_melee; }
  void SetRig(IRigInstance* rig) override;
  void CreateSpecialRigs() override;
  void DestroySpecialRigs() override;
  // The soldier's animation controller forgets the rigs it was asked for.
  void CurrentRigIsNull() override;
  void SpecialRigDestroyed(IRigInstance* rig) override;

  // The first of the current rig, fixed-fire rig A and the hit-reaction rig whose
  // flags hold every protocol bit asked for; a special rig nobody holds is first placed
  // at the soldier. Null when none does.
  IRigInstance* GetRigOfProtocol(uint32_t protocols);
  // A fixed-fire rig placed at the matrix: A, or B when A is in use as the current rig.
  IRigInstance* GetFixedFireRigAtDestination(const CMatrix& matrix);

  // Locks an enemy's melee rig nobody holds for the soldier's attack, giving back the
  // one he held for another enemy; true when the rig is then his.
  bool LockEnemyMeleeRig(IRigInstance* rig);
  // Gives the enemy's melee rig back (unless it is the current rig and evenIfCurrent
  // is false); a rig someone else holds by now is left alone.
  void ReleaseEnemyMeleeRig(bool evenIfCurrent);
  IRigInstance* GetEnemyMeleeRig() const { return m_enemyMelee.Get(); }

  IRigInstance* GetFixedFireRig(int which) const { return which == 0 ? m_fixedFireA : m_fixedFireB; }
  IRigInstance* GetHitReactionRig() const { return m_hitReaction; }

 private:
  IRigInstance* m_fixedFireA = nullptr;
  IRigInstance* m_fixedFireB = nullptr;
  IRigInstance* m_hitReaction = nullptr;
  IRigInstance* m_melee = nullptr;
  WeakPtr<IRigInstance, SUBJECT_EVENT_DESTROYED> m_enemyMelee;
  // The last enemy melee rig he locked, watched even after he gives it back: it may
  // stay his current rig, unlocked, and go with its enemy, which then tells nobody.
  WeakPtr<IRigInstance, SUBJECT_EVENT_DESTROYED> m_lastEnemyMelee;
  IRigInstance* m_lastEnemyMeleeAddress = nullptr;
  IRigUser* m_agent = nullptr;
};

}  // namespace AI::RuntimeRig
