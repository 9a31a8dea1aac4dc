/*
 * Finds the local player behind a controller channel and copies his yaw, pitch and field-of-view
 * share into the caller's view, which stays untouched when the result is false.
 */
#include "game/flow/MouseLookView.h"

#include "game/flow/Game.h"
#include "game/flow/LevelPlayers.h"
#include "input/CInputManager.h"
#include "player/interfaces/ILocalPlayer.h"
#include "ui/CPauseMenu.h"

bool ReadMouseLookView(int32_t channel, kestrel::wpad::LookView* view) {
  const GameFlow& flow = Game::s_Game.gameFlow;
  if (flow.inPlay == 0 || flow.OnShellLevel() || g_PauseScreen.GetPauseReasons() != 0) return false;
  // The mask keeps the channel within 0 to 3.
  const int8_t port = g_inputMgr.GetDeviceManager().GetPortNum(static_cast<uint8_t>(channel & 3));
  const ILocalPlayer* player = LevelPlayerOfIndex(port);
  if (player == nullptr) return false;
  player->GetLookView(&view->yaw, &view->pitch, &view->fieldOfViewShare);
  return true;
}
