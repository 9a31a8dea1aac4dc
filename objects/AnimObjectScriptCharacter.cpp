/*
 * Answers animation-script queries for an animated object by passing them on to the object or to
 * the player it hangs from. The player queries go through PlayerParent, which checks the parent
 * node anew on each call, so an object without a player parent gets false or 0. StartScriptDeath
 * works apart from this, linking a new script object with the object's own through events.
 */
#include "objects/AnimObjectScriptCharacter.h"

#include "objects/CAnimObject.h"
#include "scene/IAvatarContext.h"
#include "scriptobjects/BSUtil.h"

ORVO::Anim::Pose::Choreographer* AnimObjectScriptCharacter::GetScriptChoreographer() {
  return &m_object.GetChoreographer();
}

void AnimObjectScriptCharacter::StartScriptDeath(const char* className) {
  BSObject* death = CreateBSObject(className, nullptr);
  if (death == nullptr) return;
  BSObject* own = m_object.GetScriptObject();
  BSObjectTriggerEvent(own, kScriptDeathStartedEvent, nullptr, death);
  // The new object is initialised before it is told its owner, so its handling of the owner event
  // can rely on the initialise event having been sent first.
  BSObjectTriggerEvent(death, kScriptInitializeEvent, nullptr, nullptr);
  BSObjectTriggerEvent(death, kScriptDeathOwnerEvent, own, own);
}

IAvatarContext* AnimObjectScriptCharacter::PlayerParent() const {
  IAvatarContext* player = SceneNodeCast<IAvatarContext>(m_object.GetParent());
  return player != nullptr && player->IsPlayer() ? player : nullptr;
}

bool AnimObjectScriptCharacter::GetScriptPlayer(ORVO::Anim::Pose::ScriptPlayer& out) {
  IAvatarContext* player = PlayerParent();
  IAvatarContext::AnimationBlends blends;
  // Both tests come before the first write, so out is untouched when this returns false.
  if (player == nullptr || !player->GetAnimationBlends(blends)) return false;
  out.movementSpeed = blends.movementSpeed;
  out.headTurn = blends.headTurn;
  out.headLook = blends.headLook;
  out.strafe = blends.strafe;
  out.turnSpeed = blends.turnSpeed;
  out.lookSpeed = blends.lookSpeed;
  out.hitReactionBlend = blends.hitReaction;
  out.mountedGunX = player->GetMMGControllerX();
  out.mountedGunZ = player->GetMMGControllerZ();
  return true;
}

bool AnimObjectScriptCharacter::GetWeaponHasUpgrade(uint32_t id) const {
  const IAvatarContext* player = PlayerParent();
  return player != nullptr && player->CurrentWeaponHasModifier(id);
}

bool AnimObjectScriptCharacter::GetAttachingUpgrade(uint32_t id) const {
  const IAvatarContext* player = PlayerParent();
  return player != nullptr && player->CurrentModelAttachingUpgrade(id);
}

int AnimObjectScriptCharacter::GetSpecialReloadCounter() {
  IAvatarContext* player = PlayerParent();
  return player != nullptr ? player->CountCurrentModelSpecialReload() : 0;
}
