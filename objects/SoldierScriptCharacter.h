#pragma once
// What the animation scripts read of a soldier (anim/ScriptCharacter.h), besides what
// any animated object answers: his slot-0 weapon, the last damage and the health his
// agent keeps, and the flags and type of the rig his agent's rig controller holds.
// The damage events carry no intensity (the query reads 0); his agent keeps no weapon
// controller to say whether the target is below, nor a nemesis flag: those queries
// answer 0. Main thread only.

#include "objects/AnimObjectScriptCharacter.h"

class CSoldierObject;

class SoldierScriptCharacter : public AnimObjectScriptCharacter {
 public:
  explicit SoldierScriptCharacter(CSoldierObject& soldier);
  bool IsScriptSoldier() const override { return true; }
  uint32_t GetSlot0WeaponClass() const override;
  int GetSlot0WeaponClip() const override;
  ORVO::Anim::Pose::ScriptDamage GetLastDamage() const override;
  float GetHealth() const override;
  float GetMaxHealth() const override;
  // The state of the agent's health (ai/agent/Health.h): 0 healthy, 1 wounded, 2 dead.
  int GetHealthState() const override;
  uint32_t GetRigFlags() const override;
  uint32_t GetRigType() const override;

 private:
  CSoldierObject& m_soldier;
};
