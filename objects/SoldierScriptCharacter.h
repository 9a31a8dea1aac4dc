#pragma once
// What the animation scripts read of a soldier (anim/ScriptCharacter.h): its slot-0
// weapon, the last damage and the health its agent keeps, and its choreographer.
// Damage intensity, the target-below answer, nemesis and the rig's flags are not
// kept by this program's soldiers: their queries answer 0. Main thread only.

#include "anim/ScriptCharacter.h"

class CSoldierObject;

class SoldierScriptCharacter : public ORVO::Anim::Pose::ScriptCharacter {
 public:
  explicit SoldierScriptCharacter(CSoldierObject& soldier) : m_soldier(soldier) {}
  ORVO::Anim::Pose::Choreographer* GetScriptChoreographer() override;
  bool IsScriptSoldier() const override { return true; }
  uint32_t GetSlot0WeaponClass() const override;
  int GetSlot0WeaponClip() const override;
  ORVO::Anim::Pose::ScriptDamage GetLastDamage() const override;
  float GetHealth() const override;
  float GetMaxHealth() const override;
  int GetHealthState() const override;

 private:
  CSoldierObject& m_soldier;
};
