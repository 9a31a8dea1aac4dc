#include "game/flow/TitleMovie.h"

#include "core/CoreThread.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/HomeMenuService.h"
#include "game/flow/ServiceWiring.h"
#include "game/flow/StartUp.h"
#include "render/CDrawContext.h"
#include "save/CLoadSaveMgr.h"
#include "ui/CHomeMenu.h"
#include "ui/CUIManager.h"
#include "ui/frontend/CVyxManager.h"
#include "vui/Vyx.h"

namespace {
// Whether the title started the UI, which it then shuts down as it ends; a UI already
// running (the start-up's) runs on.
bool s_titleStartedTheUi = false;
}  // namespace

bool LoadTitleMovie() {
  if (!CVyxManager::LoadScreenNow(kTitleMovie, kTitleMovieLevel)) return false;
  s_titleStartedTheUi = !CUIManager::IsInitialized();
  CUIManager::Initialize();
  // The title learns where the pointers are on its first frame.
  CUIManager::ForgetPointers();
  return true;
}

bool TitleMovieFrame() {
  PollResetAndPower();
  ServiceControllersAndHomeMenu();
  if (!CHomeMenu::GetInstance()->IsActive()) CUIManager::Update(1.0f);
  CUIManager::Draw(nullptr, 1.0f);
  CDrawContext* context = g_screen.GetOrthographicDrawContext();
  if (context != nullptr) context->BeginDraw(false);
  CHomeMenu::GetInstance()->Draw();
  if (context != nullptr) context->EndDraw();
  WaitScreen();
  CLoadSaveMgr::GetSingleton()->Update();
  return VyxDebugIsPlaying(kTitleMovieLevelNumber) >= 0;
}

void EndTitleMovie() {
  // A save-memory job the title started ends, and its answer reaches the title, before
  // the title goes.
  CLoadSaveMgr* saving = CLoadSaveMgr::GetSingleton();
  while (saving->IsBusy()) {
    saving->Update();
    THREAD_yield(1);  // a wait the platform sees, so the worker's time moves on
  }
  saving->Update();
  CVyxManager::LoadScreen("", kTitleMovieLevel);
  if (s_titleStartedTheUi) CUIManager::Shutdown();
  s_titleStartedTheUi = false;
}

void ShowTitleMovie() {
  if (!LoadTitleMovie()) return;
  for (int32_t frame = 0; frame < kTitleMovieMostFrames && TitleMovieFrame(); ++frame) {
  }
  EndTitleMovie();
  // Black frames part the title from the reminders.
  ClearScreen();
}
