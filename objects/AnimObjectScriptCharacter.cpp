#include "objects/AnimObjectScriptCharacter.h"

#include "objects/CAnimObject.h"
#include "player/Player.h"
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
  Player* player = parent != nullptr ? SceneNodeCast<Player>(parent) : nullptr;
  if (player == nullptr) return false;
  out.movementSpeed = player->GetMovementSpeedBlend();
  out.headTurn = player->GetHeadTurnBlend();
  out.headLook = player->GetHeadLookBlend();
  out.strafe = player->GetStrafeBlend();
  out.turnSpeed = player->GetTurnSpeed();
  out.lookSpeed = player->GetLookSpeed();
  out.hitReactionBlend = player->GetHitReactionBlend();
  out.mountedGunX = player->GetMMGControllerX();
  out.mountedGunZ = player->GetMMGControllerZ();
  return true;
}
