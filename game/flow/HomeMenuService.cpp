/*
 * Polls the HOME input on each port and steps the menu, with the wrappers adding controller
 * updates before or drawing after.
 */
#include "game/flow/HomeMenuService.h"

#include "input/CInputManager.h"
#include "ui/CHomeMenu.h"

void ServiceHomeMenuInput() {
  CHomeMenu* menu = CHomeMenu::GetInstance();
  const uint8_t ports = g_inputMgr.GetDeviceManager().GetNumDevices();
  for (uint8_t port = 0; port < ports; ++port) {
    // An open menu skips the poll, so a held button does not call Activate on every pass.
    if (menu->IsActive()) continue;
    if (g_inputMgr.GetValue(port, CInputManager::kEventHome, 0, 0) != 0) menu->Activate();
  }
  menu->Update(1.0f);
}

void ServiceControllersAndHomeMenu() {
  g_inputMgr.CheckControllers(false);
  g_inputMgr.Update(1.0f);
  ServiceHomeMenuInput();
}

void ServiceHomeMenuAndDraw() {
  ServiceHomeMenuInput();
  CHomeMenu* menu = CHomeMenu::GetInstance();
  if (menu->IsActive()) menu->Draw();
}
