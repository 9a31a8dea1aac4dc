#include "script/triggers/EnteringPlayer.h"

#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "scene/SceneNode.h"
#include "scriptobjects/BSObject.h"

// The data is compared with the scene's avatars, never read: an event's data may be
// anything its sender chose.
IAvatarContext* EnteringPlayer(const IEvent& event) {
  const BSScriptEvent* script = event.AsBSScriptEvent();
  if (script == nullptr) return nullptr;
  for (int i = 0; i < CScene::g_scene.GetNumAvatars(); ++i) {
    SceneNode* avatar = CScene::g_scene.GetAvatar(i);
    if (avatar == nullptr) continue;
    const bool sent = script->GetSender() != nullptr && avatar->GetScriptObject() == script->GetSender();
    if (sent || script->GetPayload() == static_cast<void*>(avatar)) return PlayerContextOf(avatar);
  }
  return nullptr;
}

int EnteringPlayerIndex(const IEvent& event) {
  const IAvatarContext* player = EnteringPlayer(event);
  return player != nullptr ? player->GetPlayerIndex() : -1;
}
