/*
 * Finds a port's player by walking the scene's avatars anew on each call.
 */
#include "input/PortPlayer.h"

#include "input/IInputPlayer.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"

PortPlayer PlayerOfPort(int port) {
  for (int index = 0; index < CScene::g_scene.GetNumAvatars(); ++index) {
    SceneNode* avatar = CScene::g_scene.GetAvatar(index);
    IInputPlayer* player = SceneNodeCast<IInputPlayer>(avatar);
    // Avatars that are not input players are skipped; the first match wins.
    if (player != nullptr && player->GetControllerID() == port) {
      return PortPlayer{SceneNodeCast<IAvatarContext>(avatar), player};
    }
  }
  return PortPlayer{};
}
