/*
 * Runs the frames shown while the autosave is in progress. Startup enables the pause screen and
 * registers the completion callback before it puts the UI into its autosave state, and each update
 * then advances input, menus and sound by one frame time. One flag links the calls: startup raises
 * it, and the callback or shutdown lowers it.
 */
#include "game/flow/SaveLoop.h"

#include "audio/Sound.h"
#include "audio/SoundMan.h"
#include "core/UpdateVESK.h"
#include "game/CGameSettings.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/FrameTiming.h"
#include "input/CInputManager.h"
#include "save/CLoadSaveMgr.h"
#include "ui/CPauseMenu.h"
#include "ui/CUIManager.h"

namespace {

constexpr int32_t kUiStateAutoSave = 16;

bool s_autoSavingActive = false;

}  // namespace

void Saveloop_Startup() {
  g_PauseScreen.EnablePauseGame();
  CUIManager::SetAutoSaveCompleteCallback(Saveloop_AutoSaveComplete);
  CUIManager::SetGameStateInGame(kUiStateAutoSave);
  s_autoSavingActive = true;
}

void Saveloop_Update() {
  const float dt = g_frameDel.load();
  g_inputMgr.Update(dt);
  g_PauseScreen.Update(dt);
  CUIManager::Update(dt);
  CUIManager::Draw(nullptr, dt);
  g_PauseScreen.Draw();
  UpdateVESK();
  Vantor::SoundMan::Instance()->Update(dt);
  SoundSync(dt);
  WaitScreen();
  CLoadSaveMgr::GetSingleton()->Update();
}

bool Saveloop_Status() { return s_autoSavingActive; }

void Saveloop_AutoSaveComplete(bool saved) {
  // A failed save still ends the loop, but the pending mark stays set.
  if (saved) g_GameSettings.SetSavePending(false);
  s_autoSavingActive = false;
}

void Saveloop_Shutdown() {
  CUIManager::Shutdown();
  s_autoSavingActive = false;
  g_PauseScreen.DisablePauseGame();
}
