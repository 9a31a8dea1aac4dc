#pragma once
// What the animation script queries (anim/ScriptQueries.h) read of the character
// behind a choreographer client. Animated objects implement it for the kinds they
// are; every answer has the neutral value of "no such character" by default, so a
// query asked of another kind gets 0.

#include <cstdint>

namespace ORVO::Anim::Pose {

class Choreographer;

// The last damage a soldier received, as its health controller keeps it.
struct ScriptDamage {
  int hitLocation = 0;
  int hitDirection = 0;
  int damageType = 0;
  int weaponKind = 0;
  float intensity = 0.0f;
  float amount = 0.0f;
};

class ScriptCharacter {
 public:
  virtual ~ScriptCharacter() = default;
  virtual Choreographer* GetScriptChoreographer() { return nullptr; }
  // Soldiers.
  virtual bool IsScriptSoldier() const { return false; }
  // Class CRC of the weapon in slot 0 (0 without one) and its clip count.
  virtual uint32_t GetSlot0WeaponClass() const { return 0; }
  virtual int GetSlot0WeaponClip() const { return 0; }
  virtual ScriptDamage GetLastDamage() const { return ScriptDamage(); }
  virtual float GetHealth() const { return 0.0f; }
  virtual float GetMaxHealth() const { return 0.0f; }
  virtual int GetHealthState() const { return 0; }
  virtual float GetTargetIsBelow() const { return 0.0f; }
  virtual bool GetIsNemesis() const { return false; }
  virtual uint32_t GetRigFlags() const { return 0; }
  virtual uint32_t GetRigType() const { return 0; }
};

}  // namespace ORVO::Anim::Pose
