#include "game/flow/GameLoop.h"

#include <string>

#include "anim/AnimClasses.h"
#include "audio/Sound.h"
#include "core/DiscServices.h"
#include "core/GameTicks.h"
#include "core/MemoryLibrary.h"
#include "core/VirtualMemory.h"
#include "core/Vesk.h"
#include "effects/CFader.h"
#include "effects/MotionBlur.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/QorLoader.h"
#include "game/SCoreGameSettings.h"
#include "game/Services.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/Game.h"
#include "game/flow/HomeMenuService.h"
#include "game/flow/LevelLifecycle.h"
#include "game/flow/LevelLoad.h"
#include "game/flow/MultiplayerClock.h"
#include "game/flow/RunSummary.h"
#include "game/flow/SaveLoop.h"
#include "script/services/SlowMotion.h"
#include "game/flow/StartUp.h"
#include "game/flow/Views.h"
#include "input/CInputManager.h"
#include "platform/host/HostOptions.h"
#include "platform/os/OSReport.h"
#include "render/CDrawContext.h"
#include "save/CMemoryCard.h"
#include "script/triggers/EndLevelTrigger.h"
#include "script/match/MapCycle.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/ScriptMessages.h"
#include "objects/PropertyModHandler.h"
#include "ui/CHomeMenu.h"
#include "ui/CPauseMenu.h"
#include "ui/CStaticScreen.h"

namespace {

constexpr float kPlainFadeTicks = 30.0f;
constexpr int32_t kLeakTolerance = 1024;

// Frames of play of the current level, and the levels loaded before it, for
// --level-frames and the run's summary (main thread). A restart carries on the count.
int64_t g_levelFramesPlayed = 0;
uint64_t g_levelsLoaded = 0;
// The current level's count of frames ran out.
bool g_levelFrameLimitReached = false;

GameFlow& Flow() { return Game::s_Game.gameFlow; }

// --level-frames: once the level has played its count of frames it ends as a requested
// level change does, and the level table's next level is loaded.
void EndLevelAtItsFrameLimit() {
  const uint64_t level = g_levelsLoaded > 0 ? g_levelsLoaded - 1 : 0;
  const int64_t limit = kestrel::host::LevelFrameLimit(kestrel::host::GetHostOptions(), level);
  ++g_levelFramesPlayed;
  if (limit > 0 && g_levelFramesPlayed >= limit) {
    Flow().changeRequested = 1;
    g_levelFrameLimitReached = true;
  }
}

// Why the level that is over stopped: a run that ends it at its frame count says so
// whatever else happened in its last frame.
LevelEnding EndingOfLevel() {
  if (g_levelFrameLimitReached) return LevelEnding::kFrameLimit;
  if (g_GameSettings.IsLevelCompleted()) return LevelEnding::kScriptSuccess;
  return LevelEnding::kChangeAsked;
}

// A match round whose end has run its course (the round end showed the result on
// every view through its delay, set the level-completed bit and opened the front
// end's statistics screen) finishes its level, and the loop goes on to the level the
// rotation names next. The front end draws no statistics screen, so none waits for
// the players' go-ahead.
void FinishCompletedMatchRound() {
  if (g_GameSettings.IsMultiplayer() && g_GameSettings.IsLevelCompleted()) Flow().SetLevelFinished(true);
}

// Steps 2 to 6: the level loaded and ready to play.
void LoadCurrentLevel() {
  g_StaticScreen.SetMode(0);
  g_StaticScreen.StartLoading();
  g_GameSettings.PerformLevelReset();
  Flow().changeRequested = 0;
  Flow().SetLevelFinished(false);
  g_levelFramesPlayed = 0;
  g_levelFrameLimitReached = false;
  ++g_levelsLoaded;
  // A restart from the checkpoint asked for as the last level ended (the player's death
  // in the frame that changed the level) belonged to that level: this one starts fresh.
  Flow().restartFromCheckpoint = 0;
  if (CheckpointMgr* checkpoints = CheckpointMgr::GetSingleton()) checkpoints->SetRestoringCheckpoint(false);
  EndLevelTrigger::ClearEndOfLevelFlag();
  const Level* level = Game::s_Game.levelInfo.GetCurrentLevel();
  if (level != nullptr) {
    // A path no disc can hold is the level table's fault: waiting for the other disc
    // would wait for ever.
    const std::string refusal = DiscServices::LevelPathRefusal(level->GetDataPath());
    if (!refusal.empty()) {
      VESK_abortmessage("%s: the level data path \"%s\" %s; the disc refuses it", kGameDefinition,
                        level->GetDataPath(), refusal.c_str());
    } else if (!DiscServices::LevelExistsOnCurrentDisc(level->GetDataPath())) {
      DiscServices::SwapDiscs(DiscServices::kSwapNoCancel);
    }
  }
  Gameloop_LoadLevel(&g_StaticScreen);
  g_StaticScreen.StopLoading();
  if (Gameloop_LevelLoadFailed()) {
    // A level that cannot be read cannot be played; carrying on would run a
    // half-built level.
    VESK_abortmessage("cannot play the level: %s", Gameloop_LevelLoadError());
  }
  RecordLevelLoaded(level != nullptr ? std::to_string(level->nameNumbers[0]) + "_" + std::to_string(level->nameNumbers[1])
                                     : std::string("(none)"));
  QorLoaderRvl* loader = QorLoaderRvl::InstanceRvl();
  if (loader != nullptr && loader->IsGameDataValid() && g_hMemoryCard != nullptr) {
    g_hMemoryCard->OnStartup_RebootVersion();
  }
  if (g_GameSettings.GetCurrentSavePointID() != 0) g_GameSettings.RestoreSerializedData();
  Gameloop_Level_Prologue();
}

// Step 7: the fade from black at the start of play; after a checkpoint was restored
// on the player tuning's timing. (The restore clears the checkpoint manager's
// restoring flags before play resumes, so the fade is told instead of reading them.)
void FadeIn(bool checkpointRestored) {
  CFader::Reset();
  float fadeTicks = kPlainFadeTicks;
  const kestrel::game::PlayerTuning tuning = kestrel::game::CurrentPlayerTuning();
  if (checkpointRestored && tuning.checkpointFadeTime > 0.0f) {
    CFader::SetFadeDelay(kTicksPerSecond * tuning.checkpointFadeDelay, 0);
    fadeTicks = kTicksPerSecond * tuning.checkpointFadeTime;
  }
  CFader::FadeIn(CFader::BLACK, fadeTicks, true, 0, 0);
}

void StopRumble() {
  for (uint8_t port = 0; port < CInputManager::kNumPorts; ++port) {
    g_inputMgr.SetBlockVibrations(false, port);
    g_inputMgr.SetFeedback(port, 0, 0, 0.0f, 0.0f);
    g_inputMgr.SetFeedback(port, 0, 1, 0.0f, 0.0f);
  }
}

// Each port with an event table takes its control scheme's profile again.
void ReapplyControllerProfiles() {
  for (uint8_t port = 0; port < CInputManager::kNumPorts; ++port) {
    if (g_inputMgr.GetDeviceManager().GetEventTable(port) != nullptr && gControllerProfiles[port] != nullptr) {
      gControllerProfiles[port]->Activate(port);
    }
  }
}

// Steps 7 to 12: play until the level finishes, a change is asked for, or a
// checkpoint restart.
void PlayLevel(bool reenteredFromRestart, bool checkpointRestored) {
  FadeIn(checkpointRestored);
  if (g_GameSettings.IsMultiplayer()) {
    SCoreGameSettings* core = g_GameSettings.GetCoreSettings();
    StartMultiplayerClock(core->mpMaxTime);
    core->ResetStats();
  }
  if (!reenteredFromRestart) g_GameSettings.StoreSaveData(false);
  g_inputMgr.Reset();
  ReapplyControllerProfiles();
  StopRumble();
  g_inputMgr.Update(1.0f);
  PlayDemoMovie_Reset();
  Flow().inPlay = 1;
  ClearTimer();
  const SCoreGameSettings* core = g_GameSettings.GetCoreSettings();
  if (core != nullptr) SoundSetVolumes(core->profile.volumes[0], core->profile.volumes[1]);
  while (!Flow().levelFinished && !Flow().changeRequested && !Flow().restartFromCheckpoint) {
    Gameloop_Update(&g_StaticScreen);
    EndLevelAtItsFrameLimit();
    FinishCompletedMatchRound();
  }
  g_viewport = g_mpViewports[0];
  // The context keeps the viewport it is given: the full screen's own, not g_viewport,
  // which each split-screen view of the next level moves.
  if (CDrawContext* context = g_screen.GetOrthographicDrawContext()) context->SetViewport(g_mpViewports[0]);
  Flow().inPlay = 0;
  StopRumble();
  g_inputMgr.Update(1.0f);
  SlowQOR_Stop();
  MotionBlur::StopFrameBlur();
}

// A level its end-of-level trigger finished without success plays again from here: it
// starts, as every level does, without the end's transition, blur or hidden HUD.
void RestartInPlace() {
  EndLevelTrigger::ClearEndOfLevelFlag();
  CFader::FadeOut(CFader::BLACK, 0.0f, true, 0, 0);
  ClearScreen();
  Gameloop_Restart();
  Flow().SetLevelFinished(false);
}

bool LevelIsOver() {
  const QorLoaderRvl* loader = QorLoaderRvl::InstanceRvl();
  return g_GameSettings.IsLevelCompleted() || Flow().changeRequested || (loader != nullptr && loader->IsReturnFromAttract());
}

// Step 16: the campaign's end-of-level rewards and autosave.
void FinishCampaignLevel() {
  g_GameSettings.SetCheatsUnlocked();
  g_GameSettings.AwardCampaignMedals();
  g_GameSettings.SetSavePending(true);
  Saveloop_Startup();
  CHomeMenu* home = CHomeMenu::GetInstance();
  const CHomeMenu::Mode mode = home->GetMode();
  home->SetMode(CHomeMenu::MODE_ICON);
  while (Saveloop_Status()) Saveloop_Update();
  Saveloop_Shutdown();
  home->SetMode(mode);
  while (home->IsActive()) {
    ServiceHomeMenuAndDraw();
    WaitScreen();
  }
}

// Step 17.
void ChooseNextLevel() {
  const bool shell = Flow().shell != 0;
  const SCoreGameSettings* core = g_GameSettings.GetCoreSettings();
  if (shell || !g_GameSettings.IsMultiplayer()) {
    Game::s_Game.levelInfo.SelectLevel(g_GameSettings.GetNextLevelCrc());
    g_GameSettings.SaveData();
  } else if (core != nullptr && (core->mpSessionFlags & SCoreGameSettings::kMapCycleInUse)) {
    GameSettings::MapCycle* cycle = Xml::MapCycleHandler::GetInstance()->m_pMapCycle;
    g_GameSettings.SetNextLevelCrc(cycle != nullptr ? cycle->CallNextLevel() : 0);
    g_GameSettings.SaveData();
  }
}

// Step 19: the settings in the persistent block are the game's from now on, both for
// the settings' start-up that follows and for a console restart.
void MarkGameDataValid() {
  QorLoaderRvl* loader = QorLoaderRvl::InstanceRvl();
  if (loader == nullptr) return;
  loader->ValidateGameData();
  loader->SetGameDataValid(true);
}

// Step 20. The console formatted these reports and sent them nowhere; they are
// computed the same way and kept out of the output.
void CheckForLeaks() {
  const int32_t total = MEM_totalunused(0);
  const int32_t largest = MEM_largestunused(0);
  const bool leaking = StartupTotalUnused() - total > kLeakTolerance;
  const bool fragmenting = !leaking && StartupLargestUnused() - largest > kLeakTolerance;
  (void)fragmenting;
  VirtualMemory::GetSingleton().FlushAll();
  ResourceManager::PropertyModHandler::Shutdown();
}

}  // namespace

// Step 14: restart from the start or from the checkpoint. The restart itself sees
// the restoring-checkpoint flag and acquires the checkpoint's compartments; the
// restore clears the flag, and only then do the scripts hear that the level started.
// A checkpoint that cannot be restored restarts the level from its start.
bool Gameloop_RestartLevel() {
  const bool fromCheckpoint = Flow().restartFromCheckpoint != 0;
  RestartInPlace();
  g_GameSettings.ResetStats();
  if (fromCheckpoint) g_GameSettings.PerformLevelReset();
  Flow().ResetGameFlow();
  if (!fromCheckpoint) return false;
  CheckpointMgr* checkpoints = CheckpointMgr::GetSingleton();
  const CheckpointMgr::ERestoreResult result =
      checkpoints != nullptr ? checkpoints->RestoreCheckpoint() : CheckpointMgr::RESTORE_NO_CHECKPOINT;
  Flow().restartFromCheckpoint = 0;
  if (result != CheckpointMgr::RESTORE_RESTART_LEVEL) {
    BSSendMessageToGroup(0, ScriptMessage::kLevelStart, nullptr, nullptr, nullptr, nullptr);
    return result == CheckpointMgr::RESTORE_DONE;
  }
  RestartInPlace();
  g_GameSettings.ResetStats();
  Flow().ResetGameFlow();
  return false;
}

void Gameloop_BeginLevel() {
  GameLoop_InitLevel();
  kestrel::anim::InitScriptHost();
  Gameloop_Startup();
  Gameloop_PreloadLevel();
  LoadCurrentLevel();
}

void Gameloop_PlayLevel() {
  bool reentered = false;
  bool checkpointRestored = false;
  for (;;) {
    PlayLevel(reentered, checkpointRestored);
    checkpointRestored = false;
    if (!LevelIsOver()) {
      RecordLevelRestart(Flow().restartFromCheckpoint != 0);
      checkpointRestored = Gameloop_RestartLevel();
      reentered = true;
      continue;
    }
    RecordLevelEnded(EndingOfLevel(), g_levelFramesPlayed);
    Gameloop_Level_Epilogue();
    if (g_GameSettings.IsMultiplayer() && g_PauseScreen.IsReplayRequested()) {
      g_PauseScreen.ClearReplayRequest();
      RestartInPlace();
      g_bMPEndLevel = false;
      reentered = true;
      continue;
    }
    return;
  }
}

void Gameloop_EndLevel() {
  const Level* level = Game::s_Game.levelInfo.GetCurrentLevel();
  if (!Flow().shell && g_GameSettings.IsLevelCompleted() && level != nullptr && level->type != Level::kTypeMultiplayer &&
      !g_GameSettings.IsMultiplayer()) {
    FinishCampaignLevel();
  }
  ChooseNextLevel();
  TouchGameDefinition();
  Gameloop_Shutdown();
  MarkGameDataValid();
  if (!g_GameSettings.IsMultiplayer()) g_GameSettings.Init();
  if (SCoreGameSettings* core = g_GameSettings.GetCoreSettings()) core->ClearMatchScores();
  Flow().changeRequested = 0;
  kestrel::anim::ShutdownScriptHost();
  CheckForLeaks();
}

void RunOuterLevelLoop() {
  for (;;) {
    Gameloop_BeginLevel();
    Gameloop_PlayLevel();
    Gameloop_EndLevel();
  }
}
