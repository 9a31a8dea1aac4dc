#include "ui/UiServices.h"

#include <cstdint>

#include "core/Services.h"
#include "game/Services.h"
#include "ui/CHomeMenu.h"
#include "ui/CStaticScreen.h"
#include "ui/CUIManager.h"
#include "ui/HudNotificationText.h"
#include "ui/HudRanking.h"

namespace {

int HomeMenuMode() { return CHomeMenu::GetInstance()->GetMode(); }

void SetHomeMenuMode(int mode) {
  CHomeMenu::GetInstance()->SetMode(mode == 0 ? CHomeMenu::MODE_MENU : CHomeMenu::MODE_ICON);
}

// One frame of an open menu in menu mode; the caller shows the frame.
bool HomeMenuServiceOpen() {
  CHomeMenu* menu = CHomeMenu::GetInstance();
  if (!menu->IsActive() || menu->GetMode() != CHomeMenu::MODE_MENU) return false;
  menu->Update(1.0f);
  menu->Draw();
  return true;
}

void HomeMenuDraw() { CHomeMenu::GetInstance()->Draw(); }

// No movie ever plays, so there is none to pause or resume.
bool MoviePause(bool) { return false; }

bool LoadingScreenUp() { return g_StaticScreen.IsLoading(); }

bool HudNotification(uint32_t textId, int32_t type, float seconds, uint32_t notificationId) {
  return hud::HudNotificationText::AddNotification(textId, type, seconds, notificationId);
}

// The active HUD would show it; there is none while the HUD draws nothing.
void HudTextMessage(const char*, int32_t) {}

void HudSetRanking(int, int rank) { hud::HudRanking::SetRanking(rank); }

}  // namespace

void FillUiServices() {
  kestrel::core::Services& core = kestrel::core::g_services;
  core.homeMenuMode = HomeMenuMode;
  core.setHomeMenuMode = SetHomeMenuMode;
  core.homeMenuServiceOpen = HomeMenuServiceOpen;
  core.homeMenuDraw = HomeMenuDraw;
  core.moviePause = MoviePause;
  core.loadingScreenUp = LoadingScreenUp;
  kestrel::game::Services& game = kestrel::game::g_services;
  game.uiSetGameState = CUIManager::SetGameState;
  game.hudNotification = HudNotification;
  game.hudTextMessage = HudTextMessage;
  game.hudSetRanking = HudSetRanking;
}
