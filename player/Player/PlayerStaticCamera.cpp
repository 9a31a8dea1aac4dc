// The static camera that takes the view away from the player: its attach node shows
// the view, the player's arms and weapon models are lowered, and his controllers do not
// run while it is in use.
#include "player/Player/Player.h"
#include "render/CCamera.h"

void Player::SetStaticCameraInUse(bool inUse, int index) {
  CCamera* camera = GetCamera();
  if (inUse && !m_staticCameraInUse) {
    if (camera != nullptr) {
      camera->Detach();
      camera->Reset();
    }
    Enable(kStaticCameraFlag);
  } else if (!inUse && m_staticCameraInUse) {
    if (camera != nullptr) {
      camera->Reset();
      AttachCamera(*camera);
    }
    Disable(kStaticCameraFlag);
  }
  m_staticCameraInUse = inUse;
  m_staticCameraIndex = index;
}
