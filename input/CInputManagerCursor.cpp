// The pointer's place on the HUD: each frame the crosshair of a port's view follows
// the port's pointer, except while a tutorial is asked for or showing.
#include "input/CInputManager.h"
#include "render/CCamera.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "ui/CHeadsUpDisplay.h"
#include "ui/TutorialManager.h"

void CInputManager::UpdatePointerCursors() {
  const TutorialManager* tutorials = TutorialManager::GetTutorialManager();
  if (tutorials != nullptr && tutorials->GetCurrentTutorial() != -1) return;
  for (uint8_t port = 0; port < m_deviceManager.GetNumDevices(); ++port) {
    if (m_deviceManager.GetDeviceState(port) == nullptr) continue;
    CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD;
    SceneNode* avatar = port < CScene::g_scene.GetNumAvatars() ? CScene::g_scene.GetAvatar(port) : nullptr;
    const IAvatarContext* context = avatar != nullptr ? avatar->AsAvatarContext() : nullptr;
    if (CCamera* camera = context != nullptr ? context->GetCamera() : nullptr) hud = &camera->GetHUD();
    if (hud == nullptr) continue;
    CVector2 pointer;
    GetPointerCoords(port, pointer);
    const CVector2 offset = PointerViewOffset(port);
    hud::HudObject& crosshair = hud->GetCrosshair();
    crosshair.x = pointer.x - offset.x;
    crosshair.y = pointer.y - offset.y;
    crosshair.depth = 0.0f;
  }
}
