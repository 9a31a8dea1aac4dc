/*
 * Connects the function tables that lower layers call through to the game's live objects.
 * FillServiceHooks stores the functions, and the small adapters here look up the loader, the
 * current level or its data when they are called, so filling the core and game tables needs none
 * of those to exist yet. The level hooks meet in Game::s_Game.gameFlow: some set its flags to
 * finish, change or restart a level, and others read the same flags to answer queries. Adapters
 * whose source may be absent answer with null, zero or false.
 */
#include "game/flow/ServiceWiring.h"

#include "anim/AnimServices.h"
#include "audio/AudioHooks.h"
#include "audio/AudioServices.h"
#include "core/Services.h"
#include "game/CGameSettings.h"
#include "game/QorLoader.h"
#include "game/Services.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/Game.h"
#include "game/flow/HomeMenuService.h"
#include "game/flow/Level.h"
#include "game/flow/LevelData.h"
#include "game/flow/MouseLookView.h"
#include "game/flow/SaveDataStream.h"
#include "game/flow/StartUp.h"
#include "input/CInputManager.h"
#include "input/InputServices.h"
#include "input/Keymap.h"
#include "platform/os/OSThread.h"
#include "platform/wpad/HostInput.h"
#include "game/flow/FrameTiming.h"
#include "scene/CScene.h"
#include "render/CScreenZQGL.h"
#include "script/match/MultiPlayerLevelEnder.h"
#include "script/PlayerScriptSteps.h"
#include "scriptobjects/BSObject.h"
#include "script/match/ObjectiveServices.h"
#include "ui/CStaticScreen.h"
#include "render/SharedTextures.h"
#include "ui/UiServices.h"
#include "ui/hud/SubtitleHandler.h"

void PollResetAndPower() {
  // Only the game's own thread answers the buttons. The loader's background thread
  // keeps the console alive while it waits too, but ending the program there would
  // run the exit chain beside the game; the game thread's next poll sees the press.
  if (!OSIsMainThread()) return;
  QorLoaderRvl* loader = QorLoaderRvl::InstanceRvl();
  // There may be no loader instance yet, in which case the poll does nothing.
  if (loader != nullptr && loader->IsResetConsoleRequested()) loader->ResetConsole();
}

namespace {

// One pass of keeping the console alive while files are read.
void KeepConsoleAlive() {
  // The order makes a full frame: fresh controller state first, then the home menu that reacts to
  // it, then the wait for the screen.
  g_inputMgr.Update(1.0f);
  ServiceHomeMenuAndDraw();
  WaitScreen();
}

// A member call needs its object, so this free function supplies the global input manager and
// gives the table something it can hold.
void StopAllRumble() { g_inputMgr.StopAllVibrations(); }

int CurrentLanguage() { return static_cast<int>(g_GameSettings.GetLanguage()); }

const GXRenderModeObj* ScreenRenderMode() { return g_screen.GetGXRenderModeObj(); }

// The settings rebind a key map's buttons as a list of 16-bit words.
uint16_t* ConfiguredKeymap(int player) {
  KEYMAP* keymap = GetConfiguredKeymap(player);
  // A player without a configured key map gets null, so callers must test the result before they
  // write words through it.
  return keymap != nullptr ? KeymapWords(keymap) : nullptr;
}

// The rumble setting: the master block, which the frame loop's unblocking of the
// ports at the start of play leaves alone.
void BlockVibrations(int port, bool block) { g_inputMgr.SetMasterBlockVibrations(block, static_cast<uint8_t>(port)); }

// The flag is raised by FinishLevel when a checkpoint restore is asked for, and it stays up until
// ClearRestoringCheckpoint lowers it.
bool RestoringCheckpoint() { return Game::s_Game.gameFlow.restartFromCheckpoint != 0; }
void ClearRestoringCheckpoint() { Game::s_Game.gameFlow.restartFromCheckpoint = 0; }

bool CurrentLevel(kestrel::game::CurrentLevelInfo* info) {
  const Level* level = Game::s_Game.levelInfo.GetCurrentLevel();
  // On failure info is left untouched, so callers must look at the result before they use its
  // fields.
  if (level == nullptr || info == nullptr) return false;
  info->type = level->type;
  info->numbers[0] = level->nameNumbers[0];
  info->numbers[1] = level->nameNumbers[1];
  info->id = level->nameCrc;
  return true;
}

void RegisterSharedTextures(void* data, uint32_t size) { SharedTextures::GetSingleton()->RegisterTextures(data, size); }

void StartDelayedEndLevel(bool success, float seconds) { Game::s_Game.gameFlow.StartDelayedEndLevel(success, seconds); }

void FinishLevel(bool success, bool restoreCheckpoint) {
  Game::s_Game.gameFlow.SetLevelFinished(success);
  // False leaves the flag as it is and does not cancel a restore requested earlier.
  if (restoreCheckpoint) Game::s_Game.gameFlow.restartFromCheckpoint = 1;
}

bool RequestLevelChange(uint32_t levelCrc) {
  // The level is looked up before anything is changed, so a zero or unknown name leaves both the
  // selection and the flow alone.
  if (levelCrc == 0 || Game::s_Game.levelInfo.GetLevelByName(levelCrc) == nullptr) return false;
  Game::s_Game.levelInfo.SelectNextLevel(levelCrc);
  // The next level is selected first, so it is already in place when the flow sees the request.
  Game::s_Game.gameFlow.changeRequested = 1;
  return true;
}

bool LevelIsShell() { return Game::s_Game.gameFlow.OnShellLevel(); }

// The level runs: in play, not finished, no change asked for, no delayed end
// counting down, not the front-end shell.
bool LevelPlaying() {
  const GameFlow& flow = Game::s_Game.gameFlow;
  // A timer at or below zero means no delayed end is running. LevelEndingForReload reads the timer
  // the same way, so the two tests must stay in step.
  return flow.inPlay != 0 && flow.levelFinished == 0 && flow.changeRequested == 0 && flow.endTimer <= 0.0f &&
         !flow.OnShellLevel();
}
void SetLevelIsShell(bool shell) { Game::s_Game.gameFlow.shell = shell ? 1 : 0; }

void FillCoreHooks() {
  auto& core = kestrel::core::g_services;
  core.screenMemInit = CScreenZQGL::MemInit;
  // File reads call this while they wait, so one call has to stay a single short pass.
  core.stringLoadPump = KeepConsoleAlive;
  core.pollResetAndPower = PollResetAndPower;
  core.countWaitFrame = CountFrameTowardsLimit;
  core.homeMenuUpdate = ServiceControllersAndHomeMenu;
  core.stopAllRumble = StopAllRumble;
  core.currentLanguage = CurrentLanguage;
  core.waitScreen = WaitScreen;
  core.screenRenderMode = ScreenRenderMode;
  core.sharedTexturesRegister = RegisterSharedTextures;
}

uint32_t LevelDataCrc(uint32_t id) {
  // The record is fetched on each call and not kept, so the answer follows the level data in use.
  // With no record the result is 0, which a caller can't tell from a stored 0.
  const LevelDataRecord* record = Level::GetLevelData();
  return record != nullptr ? record->GetCrc(id) : 0;
}

int32_t LevelDataInt(uint32_t id) {
  const LevelDataRecord* record = Level::GetLevelData();
  return record != nullptr ? record->GetInt(id) : 0;
}

float LevelDataFloat(uint32_t id) {
  const LevelDataRecord* record = Level::GetLevelData();
  return record != nullptr ? record->GetFloat(id) : 0.0f;
}

void* LevelDataAsset(uint32_t id, uint32_t* size) {
  const LevelDataRecord* record = Level::GetLevelData();
  // With a record, GetAssetBlock handles the size. Without one the size is set to zero here, so
  // the pointer must not be null.
  if (record != nullptr) return record->GetAssetBlock(id, size);
  *size = 0;
  return nullptr;
}

void* CommonDataAsset(uint32_t id, uint32_t* size) {
  // Works like LevelDataAsset, but on the common data, which is held in a record of its own.
  const CommonDataRecord* record = Level::GetCommonData();
  if (record != nullptr) return record->GetAssetBlock(id, size);
  *size = 0;
  return nullptr;
}

bool LevelInPlay() { return Game::s_Game.gameFlow.inPlay != 0; }

bool MPLevelEnding() { return g_bMPEndLevel; }

void ClearMPLevelEnding() { g_bMPEndLevel = false; }

bool LevelEndingForReload() {
  // In multiplayer the level ender's static camera marks the end, and the flow's finished flag and
  // timer are not looked at.
  if (g_GameSettings.IsMultiplayer()) return MultiPlayerLevelEnder::IsUsingStaticCam();
  const GameFlow& flow = Game::s_Game.gameFlow;
  return flow.levelFinished != 0 || flow.endTimer > 0.0f;
}

void FillGameHooks() {
  auto& game = kestrel::game::g_services;
  game.currentLevel = CurrentLevel;
  game.finishLevel = FinishLevel;
  game.startDelayedEndLevel = StartDelayedEndLevel;
  game.requestLevelChange = RequestLevelChange;
  game.levelIsShell = LevelIsShell;
  game.levelInPlay = LevelInPlay;
  game.mpLevelEnding = MPLevelEnding;
  game.clearMPLevelEnding = ClearMPLevelEnding;
  game.levelEndingForReload = LevelEndingForReload;
  game.gameLoopState = Gameloop_QueryState;
  game.setLevelIsShell = SetLevelIsShell;
  game.inputKeymap = ConfiguredKeymap;
  game.inputBlockVibrations = BlockVibrations;
  game.restoringCheckpoint = RestoringCheckpoint;
  game.clearRestoringCheckpoint = ClearRestoringCheckpoint;
  // The save data stream needs no adapter, as its signature already fits; its false result for a
  // refused stream goes straight to the caller.
  game.serializeSaveData = SerializeSaveData;
  game.levelWeightedDrop = Level::GetWeightedDropObject;
  game.levelDropItem = Level::GetAmmoCRC;
  game.levelRandomAmmo = Level::GetRandomAmmo;
  game.levelDataCrc = LevelDataCrc;
  game.levelDataInt = LevelDataInt;
  game.levelDataFloat = LevelDataFloat;
  game.levelDataAsset = LevelDataAsset;
  game.commonDataAsset = CommonDataAsset;
}

}  // namespace

void FillServiceHooks() {
  // These two fill the core and game tables defined by the functions above; the calls after them
  // let other modules fill their own.
  FillCoreHooks();
  FillGameHooks();
  FillLevelTableServices();
  FillAudioServices();
  FillAnimServices();
  FillObjectiveServices();
  FillPlayerScriptSteps();
  FillScriptObjectServices();
  FillUiServices();
  SetSubtitleDisplay([](uint32_t alias) { SubtitleHandler::DisplaySubtitle(alias); });
  kestrel::input::g_services.levelPlaying = LevelPlaying;
  // The scene and the controller code are given functions instead of values, so they can ask for
  // the current time, frame or view whenever they need it.
  CScene::SetGameTimeSource(GetGameTime);
  CScene::SetFrameCountSource(GetFrameCount);
  kestrel::wpad::SetFrameClock(InputFrame);
  kestrel::wpad::SetLookViewReader(ReadMouseLookView);
}
