/*
 * Hands one layout code to both the display and the camera base, and reaches the display from a
 * plain camera pointer through a checked cast.
 */
#include "ui/hud/CHudCamera.h"

void CHudCamera::Initialize(int layout) {
  m_hud.Initialize(layout);
  CCamera::Initialize(layout);
}

CHeadsUpDisplay* HudOf(CCamera* camera) {
  CHudCamera* viewCamera = SceneNodeCast<CHudCamera>(camera);
  return viewCamera != nullptr ? &viewCamera->GetHUD() : nullptr;
}
