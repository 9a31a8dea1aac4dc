/*
 * Binds a player to an input port and passes that player's control scheme to the input manager.
 */
#include "player/CPlayerController.h"

#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "input/CInputManager.h"

void CPlayerController::SetControllerID(int id) {
  m_controllerId = id;
  // The id is kept even when it is out of range, but no port then gets a scheme.
  if (id < 0 || id >= CInputManager::kNumPorts) return;
  const SCoreGameSettings* core = g_GameSettings.GetCoreSettings();
  int32_t scheme = 0;
  if (g_GameSettings.IsMultiplayer()) {
    scheme = g_GameSettings.GetMPControllerConfig(id);
  } else if (core != nullptr) {
    scheme = core->profile.controlScheme;
  }
  g_inputMgr.SetGameControllerConfiguration(scheme, static_cast<uint8_t>(id));
}
