#include "input/PortPlayer.h"

#include "input/IInputPlayer.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"

IAvatarContext* PlayerOfPort(int port) {
  for (int index = 0; index < CScene::g_scene.GetNumAvatars(); ++index) {
    SceneNode* avatar = CScene::g_scene.GetAvatar(index);
    IAvatarContext* context = SceneNodeCast<IAvatarContext>(avatar);
    const IInputPlayer* player = context != nullptr && context->IsPlayer() ? context->AsInputPlayer() : nullptr;
    if (player != nullptr && player->GetControllerID() == port) {
      return context;
    }
  }
  return nullptr;
}

bool IsHoldingGrenade(const IAvatarContext& player) {
  const IInputPlayer* input = player.AsInputPlayer();
  return input != nullptr && input->IsHoldingGrenade();
}
