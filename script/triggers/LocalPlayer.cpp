/*
 * Checks the avatar count before fetching avatar 0, and returns its context only when AsPlayer
 * answers non-null.
 */
#include "script/triggers/LocalPlayer.h"

#include "scene/CScene.h"
#include "scene/IAvatarContext.h"

IAvatarContext* SceneLocalPlayer() {
  SceneNode* avatar = CScene::g_scene.GetNumAvatars() > 0 ? CScene::g_scene.GetAvatar(0) : nullptr;
  IAvatarContext* context = PlayerContextOf(avatar);
  return context != nullptr && context->AsPlayer() != nullptr ? context : nullptr;
}
