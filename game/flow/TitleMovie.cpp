#include "game/flow/TitleMovie.h"

#include "core/GameTicks.h"
#include "game/QorLoader.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/HomeMenuService.h"
#include "game/flow/StartUp.h"
#include "input/CInputManager.h"
#include "render/CDrawContext.h"
#include "ui/CHomeMenu.h"
#include "ui/CUIManager.h"
#include "ui/frontend/CVyxManager.h"
#include "ui/frontend/CVyxPadInput.h"
#include "vui/Vyx.h"

bool LoadTitleMovie() {
  CVyxPadInput::Reset();
  if (!CVyxManager::LoadScreenNow(kTitleMovie, kTitleMovieLevel)) return false;
  CUIManager::Initialize();
  return true;
}

bool TitleMovieFrame() {
  // The movies advance by a tick's whole milliseconds a frame, as in the levels.
  static const uint32_t kMillisecondsPerTick = static_cast<uint32_t>(1000.0f / kTicksPerSecond);
  QorLoaderRvl* loader = QorLoaderRvl::InstanceRvl();
  if (loader != nullptr && loader->IsResetConsoleRequested()) loader->ResetConsole();
  g_inputMgr.CheckControllers(false);
  g_inputMgr.Update(1.0f);
  ServiceHomeMenuInput();
  if (!CHomeMenu::GetInstance()->IsActive()) {
    CVyxPadInput::FeedControllers();
    CVyxManager::Update(kMillisecondsPerTick);
  }
  CUIManager::Draw(nullptr, 1.0f);
  CDrawContext* context = g_screen.GetOrthographicDrawContext();
  if (context != nullptr) context->BeginDraw(false);
  CHomeMenu::GetInstance()->Draw();
  if (context != nullptr) context->EndDraw();
  WaitScreen();
  return VyxDebugIsPlaying(kTitleMovieLevelNumber) >= 0;
}

void EndTitleMovie() {
  CVyxManager::LoadScreen("", kTitleMovieLevel);
  CUIManager::Shutdown();
}

void ShowTitleMovie() {
  if (!LoadTitleMovie()) return;
  for (int32_t frame = 0; frame < kTitleMovieMostFrames && TitleMovieFrame(); ++frame) {
  }
  EndTitleMovie();
  // Black frames part the title from the reminders.
  ClearScreen();
}
