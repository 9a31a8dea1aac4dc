#include "scene/IAvatarContext.h"

#include "scene/CScene.h"
#include "scene/SceneNode.h"

IAvatarContext* PlayerContextOf(SceneNode* node) {
  IAvatarContext* context = SceneNodeCast<IAvatarContext>(node);
  return context != nullptr && context->IsPlayer() ? context : nullptr;
}

const IAvatarContext* PlayerContextOf(const SceneNode* node) {
  const IAvatarContext* context = SceneNodeCast<IAvatarContext>(node);
  return context != nullptr && context->IsPlayer() ? context : nullptr;
}

IAvatarContext* MultiplayerPlayerContextOf(SceneNode* node) {
  IAvatarContext* context = PlayerContextOf(node);
  return context != nullptr && context->IsMultiplayerPlayer() ? context : nullptr;
}

SceneNode* FirstPlayerAvatar() {
  // Only the slots below the count: a slot at or past it may still name an avatar of a
  // reset scene.
  for (int i = 0; i < CScene::g_scene.GetNumAvatars(); ++i) {
    SceneNode* avatar = CScene::g_scene.GetAvatar(i);
    if (PlayerContextOf(avatar) != nullptr) return avatar;
  }
  return nullptr;
}
