/*
 * Picks out and checks the soldiers who may speak a line, and turns their heads toward the player.
 * An event's payload becomes a soldier through SoldierOfEvent, which may give null, so a caller
 * has to test the result before handing it to the filters, which take references. Nothing is
 * remembered between calls.
 */
#include "script/sequences/DialogueSpeaker.h"

#include "ai/agent/SoldierAI.h"
#include "ai/agent/TargetableObject.h"
#include "objects/CSoldierObject.h"
#include "scene/CScene.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/TriggerObject.h"

namespace DialogueSpeaker {

CSoldierObject* SoldierOfEvent(const IEvent& event) {
  void* data = nullptr;
  // The payload has to have been stored as a SceneNode pointer, since static_cast from void*
  // checks nothing.
  if (const BSScriptEvent* script = event.AsBSScriptEvent()) data = script->GetPayload();
  else if (const BSMessageEvent* message = event.AsBSMessageEvent()) data = message->GetPayload();
  return data != nullptr ? SceneNodeCast<CSoldierObject>(static_cast<SceneNode*>(data)) : nullptr;
}

bool IsOnTeam(const CSoldierObject& soldier, int32_t team) {
  return soldier.HasAgent() && soldier.GetAgent().GetTeam() == team;
}

bool HasAnyTag(const CSoldierObject& soldier, const propertydata::FlexPropList& tags) {
  if (tags.GetCount() == 0) return false;
  const BSObject* script = soldier.GetBSObject();
  const TriggerObject* record = script != nullptr ? script->GetTrigger() : nullptr;
  if (record == nullptr) return false;
  const propertydata::FlexPropList own = record->GetList(kSoldierTagsField);
  for (uint32_t i = 0; i < own.GetCount(); ++i) {
    if (tags.Contains(own.Get(i))) return true;
  }
  return false;
}

bool MatchesTeamOrTags(const CSoldierObject& soldier, int32_t team, const propertydata::FlexPropList& tags) {
  // Tags replace the team and are not added to it: with a filled list, a soldier of the right team
  // who carries none of the tags is refused.
  return tags.GetCount() != 0 ? HasAnyTag(soldier, tags) : IsOnTeam(soldier, team);
}

bool PlayerAimPoint(CVector3& out) {
  SceneNode* avatar = CScene::g_scene.GetNumAvatars() > 0 ? CScene::g_scene.GetAvatar(0) : nullptr;
  const TargetableObject* player = avatar != nullptr ? SceneNodeCast<TargetableObject>(avatar) : nullptr;
  if (player == nullptr) return false;
  out = player->GetVisualAimLocation(nullptr);
  return true;
}

void LookAtPlayer(CSoldierObject& soldier) {
  CVector3 aim(0.0f, 0.0f, 0.0f);
  if (PlayerAimPoint(aim)) soldier.SetTrackingTargetPosition(aim);
  soldier.SetHeadTracking(true);
}

void ReleaseHead(CSoldierObject& soldier) {
  soldier.SetHeadTracking(false);
  soldier.SetTrackingProvider(nullptr, CSoldierObject::kTrackNone);
}

}  // namespace DialogueSpeaker
