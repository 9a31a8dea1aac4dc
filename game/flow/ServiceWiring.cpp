#include "game/flow/ServiceWiring.h"

#include "audio/AudioServices.h"
#include "core/Services.h"
#include "game/QorLoader.h"
#include "game/Services.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/Game.h"
#include "game/flow/HomeMenuService.h"
#include "game/flow/Level.h"
#include "input/CInputManager.h"
#include "input/Keymap.h"
#include "render/CScreenZQGL.h"
#include "script/ObjectiveServices.h"
#include "ui/CStaticScreen.h"
#include "ui/UiServices.h"

void PollResetAndPower() {
  QorLoaderRvl* loader = QorLoaderRvl::InstanceRvl();
  if (loader != nullptr && loader->IsResetConsoleRequested()) loader->ResetConsole();
}

namespace {

// One pass of keeping the console alive while files are read.
void KeepConsoleAlive() {
  g_inputMgr.Update(1.0f);
  ServiceHomeMenuAndDraw();
  WaitScreen();
}

void UpdateHomeMenu() {
  g_inputMgr.CheckControllers(false);
  g_inputMgr.Update(1.0f);
  ServiceHomeMenuInput();
}

void StopAllRumble() { g_inputMgr.StopAllVibrations(); }

bool CurrentLevel(kestrel::game::CurrentLevelInfo* info) {
  const Level* level = Game::s_Game.levelInfo.GetCurrentLevel();
  if (level == nullptr || info == nullptr) return false;
  info->type = level->type;
  info->numbers[0] = level->nameNumbers[0];
  info->numbers[1] = level->nameNumbers[1];
  info->id = level->nameCrc;
  return true;
}

bool LevelIsShell() { return Game::s_Game.gameFlow.shell != 0; }
void SetLevelIsShell(bool shell) { Game::s_Game.gameFlow.shell = shell ? 1 : 0; }

void FillCoreHooks() {
  auto& core = kestrel::core::g_services;
  core.screenMemInit = CScreenZQGL::MemInit;
  core.stringLoadPump = KeepConsoleAlive;
  core.pollResetAndPower = PollResetAndPower;
  core.countWaitFrame = CountFrameTowardsLimit;
  core.homeMenuUpdate = UpdateHomeMenu;
  core.stopAllRumble = StopAllRumble;
}

void FillGameHooks() {
  auto& game = kestrel::game::g_services;
  game.currentLevel = CurrentLevel;
  game.levelIsShell = LevelIsShell;
  game.setLevelIsShell = SetLevelIsShell;
}

}  // namespace

void FillServiceHooks() {
  FillCoreHooks();
  FillGameHooks();
  FillLevelTableServices();
  FillAudioServices();
  FillObjectiveServices();
  FillUiServices();
}
