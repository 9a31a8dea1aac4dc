// The per-frame check of a full-screen movie the front end plays ("playMovie"): the
// HOME menu stays reachable, and a skippable movie stops on the key map's skip presses.

#include "input/CInputManager.h"
#include "input/EventTable.h"
#include "ui/CHomeMenu.h"
#include "ui/CMoviePlayer.h"
#include "ui/CUIManager.h"
#include "ui/hud/TwoDPass.h"

namespace {

// Whether any device's channel reports the event this frame.
bool AnyChannelReports(uint16_t event) {
  const uint8_t ports = g_inputMgr.GetDeviceManager().GetNumDevices();
  for (uint8_t port = 0; port < ports; ++port) {
    if (g_inputMgr.GetValue(port, event, 0, 0) != 0) return true;
  }
  return false;
}

}  // namespace

bool CUIManager::MovieContinueCallback(CMoviePlayer* player) {
  g_inputMgr.Update(1.0f);
  CHomeMenu* menu = CHomeMenu::GetInstance();
  if (!menu->IsActive() && AnyChannelReports(kEventHome)) menu->Activate();
  if (menu->IsActive()) {
    menu->Update(1.0f);
    hud::InTwoDPass(hud::WholeScreenView(), [menu] { menu->Draw(); });
  }
  const bool skippable = player != nullptr && player->SkipAllowed();
  if (!skippable || (menu->IsActive() && menu->GetMode() != CHomeMenu::MODE_ICON)) return true;
  if (g_inputMgr.GetDeviceManager().GetNumDevices() == 0) g_inputMgr.CheckControllers(false);
  if (!AnyChannelReports(kEventMovieSkip) && !AnyChannelReports(kEventMovieSkipSecond)) return true;
  // The press that skipped the movie does not reach the movies as well.
  for (int32_t& state : nPrevPadState) state |= UB_A | UB_PLUS;
  return false;
}
