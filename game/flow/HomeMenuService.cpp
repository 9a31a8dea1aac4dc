#include "game/flow/HomeMenuService.h"

#include "input/CDeviceManager.h"
#include "input/CInputManager.h"
#include "ui/CHomeMenu.h"

void ServiceHomeMenuInput() {
  CHomeMenu* menu = CHomeMenu::GetInstance();
  for (int device = 0; device < CDeviceManager::GetNumDevices(); ++device) {
    const int port = CDeviceManager::GetPortNum(device);
    if (port < 0 || menu->IsActive()) continue;
    if (g_inputMgr.GetValue(port, CInputManager::kEventHome, 0, 0) != 0) menu->Activate();
  }
  menu->Update(1.0f);
}

void ServiceHomeMenuAndDraw() {
  ServiceHomeMenuInput();
  CHomeMenu* menu = CHomeMenu::GetInstance();
  if (menu->IsActive()) menu->Draw();
}
