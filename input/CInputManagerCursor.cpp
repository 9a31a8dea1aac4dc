// The pointer's place on the HUD: each frame of play the cursors of a port's view
// follow the port's pointer, except on the front-end shell and while a tutorial is
// asked for or showing.
#include "game/CGameSettings.h"
#include "game/Services.h"
#include "input/CInputManager.h"
#include "input/InputSteps.h"
#include "scene/IAvatarContext.h"

void CInputManager::UpdatePointerCursors() {
  const kestrel::input::Steps& steps = kestrel::input::g_steps;
  if (!kestrel::game::LevelInPlay() || g_GameSettings.CurrentLevelIsShell()) return;
  if (steps.tutorialActive != nullptr && steps.tutorialActive()) return;
  if (steps.placePointerCursor == nullptr) return;
  for (uint8_t port = 0; port < m_deviceManager.GetNumDevices(); ++port) {
    if (m_deviceManager.GetDeviceState(port) == nullptr) continue;
    CVector2 pointer;
    GetPointerCoords(port, pointer);
    const CVector2 offset = PointerViewOffset(port);
    steps.placePointerCursor(port, CVector2(pointer.x - offset.x, pointer.y - offset.y));
  }
}
