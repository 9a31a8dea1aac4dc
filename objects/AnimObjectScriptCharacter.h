#pragma once
// What the animation scripts read of any animated object (anim/ScriptCharacter.h):
// its choreographer, the player's blends when the object is a part of the player (its
// parent scene node is the player), and the scripted death that starts a script
// object of a named class. Soldiers and avatar bodies add what they keep. Main thread
// only.

#include "anim/ScriptCharacter.h"

class CAnimObject;
class IAvatarContext;

class AnimObjectScriptCharacter : public ORVO::Anim::Pose::ScriptCharacter {
 public:
  explicit AnimObjectScriptCharacter(CAnimObject& object) : m_object(object) {}
  ORVO::Anim::Pose::Choreographer* GetScriptChoreographer() override;
  // Event ids of the scripted death: the object's script object hears 56 from the new
  // object; the new object hears 1, then 94 naming the object's script object.
  static constexpr int kScriptDeathStartedEvent = 56;
  static constexpr int kScriptInitializeEvent = 1;
  static constexpr int kScriptDeathOwnerEvent = 94;
  // Nothing when the class is not registered.
  void StartScriptDeath(const char* className) override;
  bool GetScriptPlayer(ORVO::Anim::Pose::ScriptPlayer& out) override;
  // A part of the player asks of the player's current weapon model.
  bool GetWeaponHasUpgrade(uint32_t id) const override;
  bool GetAttachingUpgrade(uint32_t id) const override;
  int GetSpecialReloadCounter() override;

 protected:
  // The player the object is a part of (its parent scene node), or null.
  IAvatarContext* PlayerParent() const;

  CAnimObject& m_object;
};
