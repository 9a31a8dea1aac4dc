#include "scene/IAvatarContext.h"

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
