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
  BSObjectTriggerEvent(death, kScriptInitializeEvent, nullptr, nullptr);
  BSObjectTriggerEvent(death, kScriptDeathOwnerEvent, own, own);
}

bool AnimObjectScriptCharacter::GetScriptPlayer(ORVO::Anim::Pose::ScriptPlayer& out) {
  SceneNode* parent = m_object.GetParent();
  IAvatarContext* player = SceneNodeCast<IAvatarContext>(parent);
  IAvatarContext::AnimationBlends blends;
  if (player == nullptr || !player->IsPlayer() || !player->GetAnimationBlends(blends)) return false;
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
