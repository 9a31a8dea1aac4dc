/*
 * Sends the alias through a temporary emitter placed on avatar 0, or on no node when there are no
 * avatars.
 */
#include "ui/hud/HudSounds.h"

#include "audio/GameSoundEvents.h"
#include "audio/SoundEmitter.h"
#include "scene/CScene.h"

namespace hud {

void SendPlayerSound(uint32_t alias) {
  SceneNodeSoundEmitter emitter;
  emitter.SetSceneNode(CScene::g_scene.GetNumAvatars() > 0 ? CScene::g_scene.GetAvatar(0) : nullptr);
  SoundAliasEvent(alias, emitter, 1.0f).SendEvent();
}

}  // namespace hud
