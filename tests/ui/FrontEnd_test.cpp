// The front end while its screens are absent: the game is paused only when something
// pauses it, its sound a countdown later, the HOME menu is open only after Activate and closes on its next update,
// movies are refused, and the end-of-level autosave reports on the UI's next update,
// after the save loop has started, that it ended with nothing saved.

#include <gtest/gtest.h>

#include <vector>

#include "core/Services.h"
#include "effects/CSprite.h"
#include "render/CScreen.h"
#include "game/Services.h"
#include "tests/support/SavedHooks.h"
#include "ui/CHomeMenu.h"
#include "ui/CMoviePlayer.h"
#include "ui/CPauseMenu.h"
#include "ui/CStaticScreen.h"
#include "ui/CUIManager.h"
#include "ui/hud/HudNotificationText.h"
#include "ui/UiServices.h"

namespace {

TEST(PauseMenu, ReasonsAreZeroUntilSomethingPauses) {
  CPauseMenu menu;
  menu.Init();
  menu.EnablePauseGame();
  menu.Update(1.0f);
  EXPECT_EQ(g_PauseScreen.GetPauseReasons(), 0);
  EXPECT_EQ(menu.GetPauseReasons(), 0);
  menu.PauseGame(CPauseMenu::PT_TUTORIAL, 0);
  EXPECT_EQ(menu.GetPauseReasons(), CPauseMenu::PT_TUTORIAL);
  menu.UnpauseGame(CPauseMenu::PT_TUTORIAL, 0);
  EXPECT_EQ(menu.GetPauseReasons(), 0);
}

// The sound's pause follows a pause by its countdown: two updates, 300 ms of frames and
// one more with the HOME menu open in menu mode, never in icon mode; a resume leaving no
// reason resumes sound and drops a countdown still running.
TEST(PauseMenu, SoundPausesAfterItsCountdownAndResumesWithTheGame) {
  kestrel::test::SavedHooks gameHooks(kestrel::game::g_services);
  static std::vector<bool> calls;
  kestrel::game::g_services.soundPauseAll = [](bool pause) { calls.push_back(pause); };
  const float tickInv = CScreen::m_sTickPerSecondInv;
  const int32_t vblanks = CScreen::m_VblanksToWait;
  CScreen::m_sTickPerSecondInv = 1.0f / 50.0f;  // 20 ms frames: 300 ms is 15 of them
  CScreen::m_VblanksToWait = 1;
  struct Case {
    const char* name;
    int homeMode;         // -1: the HOME menu is closed
    int resumeAfter;      // updates before the resume
    int pausedAtUpdate;   // the update that pauses sound; 0: none before the resume
  };
  const Case cases[] = {
      {"plain pause", -1, 30, 2},
      {"HOME menu in menu mode", CHomeMenu::MODE_MENU, 30, 16},
      {"HOME menu in icon mode", CHomeMenu::MODE_ICON, 30, 0},
      {"resumed within the countdown", -1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    CHomeMenu* home = CHomeMenu::GetInstance();
    if (c.homeMode >= 0) {
      home->SetMode(static_cast<CHomeMenu::Mode>(c.homeMode));
      home->Activate();
    }
    CPauseMenu menu;
    menu.Init();
    menu.PauseGame(CPauseMenu::PT_TUTORIAL, 0);
    int pausedAt = 0;
    for (int update = 1; update <= c.resumeAfter; ++update) {
      menu.Update(1.0f);
      if (pausedAt == 0 && !calls.empty()) pausedAt = update;
    }
    EXPECT_EQ(pausedAt, c.pausedAtUpdate);
    menu.UnpauseGame(CPauseMenu::PT_TUTORIAL, 0);
    ASSERT_FALSE(calls.empty());
    EXPECT_FALSE(calls.back()) << "the resume resumes sound";
    for (int update = 0; update < 20; ++update) menu.Update(1.0f);
    EXPECT_FALSE(calls.back()) << "nothing pauses sound after the resume";
    home->Update(1.0f);  // closes it
    home->SetMode(CHomeMenu::MODE_MENU);
  }
  CScreen::m_sTickPerSecondInv = tickInv;
  CScreen::m_VblanksToWait = vblanks;
}

TEST(HomeMenu, OpensOnlyOnActivateAndClosesOnItsNextUpdate) {
  CHomeMenu* menu = CHomeMenu::GetInstance();
  menu->Init();
  menu->Update(1.0f);
  EXPECT_FALSE(menu->IsActive());
  menu->Activate();
  EXPECT_TRUE(menu->IsActive());
  menu->Update(1.0f);
  EXPECT_FALSE(menu->IsActive());
}

TEST(HomeMenu, ModeSetWhileOpenTakesEffectWhenItCloses) {
  CHomeMenu* menu = CHomeMenu::GetInstance();
  menu->SetMode(CHomeMenu::MODE_MENU);
  menu->Activate();
  menu->SetMode(CHomeMenu::MODE_ICON);
  EXPECT_EQ(menu->GetMode(), CHomeMenu::MODE_ICON);
  menu->Update(1.0f);
  EXPECT_EQ(menu->GetMode(), CHomeMenu::MODE_ICON);
  menu->SetMode(CHomeMenu::MODE_MENU);
  EXPECT_EQ(menu->GetMode(), CHomeMenu::MODE_MENU);
}

TEST(HomeMenu, DiscScreenServiceRunsOnlyWhileOpenInMenuMode) {
  kestrel::test::SavedHooks coreHooks(kestrel::core::g_services);
  kestrel::test::SavedHooks gameHooks(kestrel::game::g_services);
  FillUiServices();
  kestrel::core::Services& core = kestrel::core::g_services;
  CHomeMenu* menu = CHomeMenu::GetInstance();
  menu->SetMode(CHomeMenu::MODE_MENU);
  EXPECT_FALSE(core.homeMenuServiceOpen());
  menu->Activate();
  EXPECT_TRUE(core.homeMenuServiceOpen());
  EXPECT_FALSE(core.homeMenuServiceOpen());
  EXPECT_FALSE(core.moviePause(true));
}

TEST(Hud, NotificationIsRefusedWithoutAnActiveHud) {
  EXPECT_FALSE(hud::HudNotificationText::AddNotification(0x1234u, 6, 3.0f, 0));
}

TEST(StaticScreen, KeepsItsLoadingStateModeAndText) {
  CStaticScreen screen;
  screen.Init(nullptr);
  screen.SetMode(2);
  screen.StartLoading();
  EXPECT_TRUE(screen.IsLoading());
  EXPECT_EQ(screen.GetLoadingTextId(), CStaticScreen::kDefaultLoadingText);
  EXPECT_EQ(screen.GetMode(), 2);
  screen.StopLoading();
  EXPECT_FALSE(screen.IsLoading());
}

TEST(StaticScreen, FadeInHoldsAndFadeOutStopsAtItsEnd) {
  CStaticScreen screen;
  screen.Init(nullptr);
  CSprite empty(static_cast<const char*>(nullptr), CSprite::kLoadDefault);  // draws nothing
  CSprite* picture = &empty;
  screen.FadeTextureIn(picture, 30.0f);
  for (int frame = 0; frame < 40; ++frame) screen.UpdateTextureFade(1.0f);
  EXPECT_FLOAT_EQ(screen.GetFadeElapsed(), 30.0f);
  screen.FadeTextureOut(picture, 20.0f);
  for (int frame = 0; frame < 40; ++frame) screen.UpdateTextureFade(1.0f);
  EXPECT_FLOAT_EQ(screen.GetFadeElapsed(), 20.0f);
}

// The save loop as the game flow runs it: state, then the active flag, then frames.
bool g_autoSaving = false;
bool g_saved = true;
void AutoSaveComplete(bool saved) {
  g_autoSaving = false;
  g_saved = saved;
}

TEST(UIManager, AutoSaveStateEndsTheSaveLoopSayingNothingWasSaved) {
  CUIManager::SetAutoSaveCompleteCallback(AutoSaveComplete);
  CUIManager::SetGameStateInGame(CUIManager::GS_AUTOSAVE_PROFILE);
  g_autoSaving = true;
  g_saved = true;
  for (int frames = 0; g_autoSaving && frames < 10; ++frames) CUIManager::Update(1.0f);
  EXPECT_FALSE(g_autoSaving);
  EXPECT_FALSE(g_saved);
  CUIManager::Shutdown();
  EXPECT_EQ(CUIManager::GetGameState(), CUIManager::GS_NONE);
  CUIManager::SetAutoSaveCompleteCallback(nullptr);
}

TEST(UIManager, ShutdownDropsAPendingAutoSaveReport) {
  g_autoSaving = true;
  CUIManager::SetAutoSaveCompleteCallback(AutoSaveComplete);
  CUIManager::SetGameStateInGame(CUIManager::GS_AUTOSAVE_PROFILE);
  CUIManager::Shutdown();
  CUIManager::Update(1.0f);
  EXPECT_TRUE(g_autoSaving);
  CUIManager::SetAutoSaveCompleteCallback(nullptr);
}

}  // namespace
