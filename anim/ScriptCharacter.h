#pragma once
// What the animation script queries (anim/ScriptQueries.h) read of the character
// behind a choreographer client. Animated objects implement it for the kinds they
// are (soldiers, avatar bodies, parts of the player); every answer has the neutral
// value of "no such character" by default, so a query asked of another kind gets 0.

#include <cstdint>

#include "core/CVector3.h"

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

// What the player's animation blends are when the character is a part of the
// player's (its parent scene node is the player).
struct ScriptPlayer {
  float movementSpeed = 0.0f;
  float headTurn = 0.0f;
  float headLook = 0.0f;
  float strafe = 0.0f;
  float turnSpeed = 0.0f;
  float lookSpeed = 0.0f;
  float hitReactionBlend = 0.0f;
  float mountedGunX = 0.0f;  // the mounted gun's control values
  float mountedGunZ = 0.0f;
};

// What a multiplayer avatar's body keeps of its avatar.
struct ScriptAvatar {
  uint32_t weaponClass = 0;        // class CRC of the weapon shown, 0 without one
  CVector3 velocity{0.0f, 0.0f, 0.0f};  // the avatar's world velocity, units a frame
  float peek = 0.0f;
  float lean = 0.0f;
  int hitDirection = 0;            // of the last hit: 0 front, 1 back, 2 left, 3 right
  float moveDirection = 0.0f;      // radians, movement relative to the body's heading
  float forwardBackBlend = 0.0f;
  float idleMoveBlend = 0.0f;
};

class ScriptCharacter {
 public:
  virtual ~ScriptCharacter() = default;
  virtual Choreographer* GetScriptChoreographer() { return nullptr; }
  // Any animated object: starts a scripted death of the named script class (the
  // character's script object and the new object exchange their death events).
  virtual void StartScriptDeath(const char* /*className*/) {}
  // Parts of the player: true with the player's blends.
  virtual bool GetScriptPlayer(ScriptPlayer&) { return false; }
  // Avatar bodies: true with what the body keeps of its avatar.
  virtual bool GetScriptAvatar(ScriptAvatar&) const { return false; }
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
  // First-person weapon models: the clip count of the model's weapon (-1 for any other
  // object).
  virtual int GetWeaponModelClip() const { return -1; }
  // Weapon models and parts of the player (which ask of the player's current model):
  // the model's weapon carries the modifier with the id; the id is the upgrade being
  // attached to the model; the model's special-reload counter modulo 2 with its sign
  // (0, 1 or -1), which a part of the player counts up by one with each question.
  virtual bool GetWeaponHasUpgrade(uint32_t /*id*/) const { return false; }
  virtual bool GetAttachingUpgrade(uint32_t /*id*/) const { return false; }
  virtual int GetSpecialReloadCounter() { return 0; }
};

}  // namespace ORVO::Anim::Pose
