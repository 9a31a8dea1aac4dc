#include "input/PortPlayer.h"

#include "player/Player.h"
#include "scene/CScene.h"

Player* PlayerOfPort(int port) {
  for (int index = 0; index < CScene::g_scene.GetNumAvatars(); ++index) {
    SceneNode* avatar = CScene::g_scene.GetAvatar(index);
    IAvatarContext* context = avatar != nullptr ? SceneNodeCast<IAvatarContext>(avatar) : nullptr;
    Player* player = context != nullptr ? context->AsPlayer() : nullptr;
    if (player != nullptr && player->GetControllerID() == port) {
      return player;
    }
  }
  return nullptr;
}

bool IsHoldingGrenade(const Player& player) {
  return player.GetCurrentPlayerWeapon() != nullptr && player.GetCurrentPlayerWeapon() == player.GetGrenadePlayerWeapon();
}
