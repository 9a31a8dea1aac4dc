// Gameloop_LoadLevel and its steps: the level's set-up around the load state machine
// (LevelLoad.cpp), the intro movie, and the world object made before each load.

#include <cstdio>

#include "anim/AnimClasses.h"
#include "audio/Sound.h"
#include "core/AllocInfo.h"
#include "core/StringTable.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "game/flow/FrameTiming.h"
#include "game/flow/Game.h"
#include "game/flow/HomeMenuService.h"
#include "game/flow/Level.h"
#include "game/flow/LevelLoad.h"
#include "game/flow/StartUp.h"
#include "game/flow/Views.h"
#include "input/CInputManager.h"
#include "input/EventTable.h"
#include "input/Keymap.h"
#include "save/CLoadSaveMgr.h"
#include "scriptobjects/ScriptMessages.h"
#include "script/medals/WeaponExpertTrigger.h"
#include "scriptobjects/BSUtil.h"
#include "ui/hud/CFontManager.h"
#include "ui/CHomeMenu.h"
#include "ui/CMoviePlayer.h"
#include "ui/CPauseMenu.h"
#include "ui/CStaticScreen.h"
#include "ui/CUIManager.h"
#include "ui/SpecificHeap.h"
#include "ui/hud/SubtitleHandler.h"
#include "world/CWorldObject.h"

namespace {

// Used both for the loan and for the size told to the player, so the player is never told of more
// memory than was asked for.
constexpr int32_t kMovieMemoryBytes = 3'000'000;
constexpr int kMovieSkipEvents[] = {kEventMovieSkip, kEventMovieSkipSecond};

void SetHomeMode(CHomeMenu::Mode mode) { CHomeMenu::GetInstance()->SetMode(mode); }

// A movie of the level's movie settings, played in memory borrowed from the world.
// Returns false when there is no such movie or no memory for it.
bool PlayLevelMovie(const char* name) {
  // A level with no movie gives a null or empty name, and the memory can only come from a world,
  // so all three cases end before anything is borrowed.
  if (name == nullptr || name[0] == '\0' || g_pWorld == nullptr) return false;
  char path[256];
  std::snprintf(path, sizeof(path), "data/shared/movies/%s", name);
  CMoviePlayer player(true);
  if (!player.SetMovieFilename(path)) return false;
  BorrowMemToken token = g_pWorld->BorrowMemory(1, kMovieMemoryBytes);
  if (token.GetBorrowedMem() == nullptr) return false;
  token.FinalizeMemoryAcquire();
  // The mode is saved because the callers differ: the intro plays while Gameloop_LoadLevel has the
  // icon mode set, and that mode must be back afterwards.
  const CHomeMenu::Mode previous = CHomeMenu::GetInstance()->GetMode();
  // Only a movie that streams from memory allows the full menu. MovieCallBack relies on the same
  // property when it decides whether a movie can be skipped.
  SetHomeMode(player.StreamsFromMemory() ? CHomeMenu::MODE_MENU : CHomeMenu::MODE_ICON);
  player.PlayMovie(token.GetBorrowedMem(), kMovieMemoryBytes, MovieCallBack);
  SetHomeMode(previous);
  g_pWorld->ReturnBorrowedMemory();
  // True means that the movie was started, even if the player skipped it.
  return true;
}

void DrawLastLoadingFrame(CStaticScreen* screen) {
  screen->DrawScreensRVL();
  screen->DrawLoadingText();
  // The bar is drawn full whatever the last reported progress was, since the wait loop draws only
  // on a new retrace and can end with the bar part way.
  screen->DrawLoadingProgress(1.0f);
  // Pairs with InitDrawScreensRVL in Gameloop_LoadLevel, so the screen must not be drawn again
  // after this without a new Init.
  screen->CleanupDrawScreensRVL();
}

// Whether a device bound to the locked port (any port when none is locked) asks to
// skip the movie.
bool SkipRequested() {
  const SCoreGameSettings* core = g_GameSettings.GetCoreSettings();
  const int lockedPort = core != nullptr ? core->lockedPort : SCoreGameSettings::kNoLockedPort;
  const CDeviceManager& devices = g_inputMgr.GetDeviceManager();
  // With no device listed the loop below would have nothing to ask, so the controllers are checked
  // first.
  if (devices.GetNumDevices() == 0) g_inputMgr.CheckControllers(false);
  for (uint8_t port = 0; port < devices.GetNumDevices(); ++port) {
    // The loop variable is a place in the device list, not the port the device is bound to. With
    // port 2 locked, a first device on port 1 is passed over and a second on port 2 is read, while
    // GetValue still takes the list place.
    const int channel = devices.GetPortNum(port);
    if (lockedPort != SCoreGameSettings::kNoLockedPort && channel != lockedPort) continue;
    for (int event : kMovieSkipEvents) {
      if (g_inputMgr.GetValue(port, event, 0, 0) != 0) return true;
    }
  }
  return false;
}

}  // namespace

void DrawFirstLoadingPicture(CStaticScreen* screen, void* heap, int heapSize) {
  if (screen == nullptr) return;
  // Drawing happens between the set-up and the release of the heap, so the null test must stay
  // above the pair and no return may be added between them.
  SetupSpecificHeap(heap, heapSize);
  screen->DrawScreensRVL();
  screen->DrawLoadingText();
  ReleaseSpecificHeap();
}

void Gameloop_PreloadLevel() {
  kestrel::anim::InitBankManagerClass();
  AllocInfo label("mainloop:1469");
  // The pointer is overwritten without a delete, so the former world must be released before this
  // is called.
  g_pWorld = new CWorldObject;
}

void Gameloop_SetupControllers() {
  const SCoreGameSettings* core = g_GameSettings.GetCoreSettings();
  if (core == nullptr) return;
  const bool sharedScreen = (core->mpSessionFlags & SCoreGameSettings::kPortsLocked) != 0;
  if (g_GameSettings.IsMultiplayer() || sharedScreen) {
    // Bounded by kLocalPlayers as well as the session's count, so a larger count cannot run past
    // the local players.
    for (int player = 0; player < core->mpPlayerCount && player < SCoreGameSettings::kLocalPlayers;
         ++player) {
      g_inputMgr.SetController(static_cast<uint8_t>(player), static_cast<int8_t>(core->mpPlayers[player].controllerId));
      g_inputMgr.SetKeymap(static_cast<uint8_t>(player), GetConfiguredKeymap(player));
    }
    // Leaving here keeps the single-player map below from replacing the one just given to player
    // 0.
    return;
  }
  if (core->lockedPort != SCoreGameSettings::kNoLockedPort) {
    g_inputMgr.SetSPLockedPort(static_cast<int8_t>(core->lockedPort));
  }
  // A single-player level reads the single-player map, whatever map a match before it
  // left on port 0.
  g_inputMgr.SetKeymap(0, g_keymap.data());
}

void Gameloop_LoadLevel(CStaticScreen* screen) {
  AllocInfo label("Gameloop_LoadLevel");
  SetHomeMode(CHomeMenu::MODE_ICON);

  System::StringTable::LoadPlinthStringTables(0);
  SoundInitMem();
  SoundInit(g_GameSettings.GetSoundModeValue());

  Gameloop_SetupViewports();
  // Created once and kept for later loads. The viewports are set up first because the context is
  // built from g_viewport.
  if (g_pDrawContext == nullptr) g_pDrawContext = g_screen.NewDrawContext(*GetGlobalCamera(), g_viewport);

  CFontManager::GetInstance()->Init();
  SubtitleHandler::StartupSubtitles();
  CLoadSaveMgr::GetSingleton()->SetLanguageForMultiLangLOCFiles();
  Gameloop_SetupControllers();

  // Must come before the worker is started. A load state still at done from the previous level
  // would end both the worker's loop and the wait loop at once, with nothing loaded.
  Gameloop_ResetLoadState();
  WeaponExpertTrigger::RemoveAllWeapons();

  screen->InitDrawScreensRVL();
  screen->DrawScreensRVL();
  Gameloop_LoadLevelPlayIntroMovie(screen);
  DrawLastLoadingFrame(screen);

  // A failed load also reaches this point, so the caller has to ask Gameloop_LevelLoadFailed
  // before playing the level.
  BSSendMessageToGroup(0, ScriptMessage::kLevelStart, nullptr, nullptr, nullptr, nullptr);
  g_logicalFrameNum = 0;
  g_GameTicks = 0.0f;

  if (Game::s_Game.gameFlow.OnShellLevel()) {
    CUIManager::Initialize();
    CUIManager::LoadScreen("main");
    CRevDevice::sm_bDPDsEnabled = false;
  } else {
    CRevDevice::sm_bDPDsEnabled = true;
    CPauseMenu::sm_bPauseCtrlDisconnect = true;
  }
  SetHomeMode(CHomeMenu::MODE_MENU);
}

void Gameloop_LoadLevelPlayIntroMovie(CStaticScreen* screen) {
  // Queued before the wait because the wait loop only steps the main thread's side. Without the
  // worker, the fix-ups flagged for it would never run and the load would stay in the fix-up
  // state.
  Game::s_Game.background.Add(LoadLevelPlayMovie_BackgroundThread, nullptr, -3, nullptr, nullptr);
  if (g_GameSettings.GetCurrentSavePointID() != 0) {
    // The flag adds one picture at the start; the call still waits until the whole load is done.
    Gameloop_WaitLoadLevelDone(screen, true, nullptr, 0);  // resuming: no intro movie
    return;
  }
  Gameloop_WaitLoadLevelDone(screen, false, nullptr, 0);
  if (Gameloop_LevelLoadFailed()) return;
  const Level* level = Game::s_Game.levelInfo.GetCurrentLevel();
  const char* intro = level != nullptr ? level->GetMovieSettings().GetIntroMovieName() : nullptr;
  if (PlayLevelMovie(intro)) {
    WaitForCompartmentsToLoad();
    // Clears the input gathered during the movie, so the press that skipped it does not carry over
    // into the level.
    g_inputMgr.Reset();
  } else {
    WaitForCompartmentsToLoad();
  }
}

bool PlayLevelOuttroMovie() {
  const Level* level = Game::s_Game.levelInfo.GetCurrentLevel();
  if (level == nullptr) return false;
  return PlayLevelMovie(level->GetMovieSettings().GetOuttroMovieName());
}

bool MovieCallBack(CMoviePlayer* player) {
  // Updated first, so the skip test below reads this frame's input.
  g_inputMgr.Update(1.0f);
  ServiceHomeMenuAndDraw();
  if (player == nullptr || !player->StreamsFromMemory()) return true;
  CHomeMenu* menu = CHomeMenu::GetInstance();
  // While the menu is open, buttons belong to it and cannot skip the movie.
  if (menu->IsActive() && menu->GetMode() != CHomeMenu::MODE_ICON) return true;
  return !SkipRequested();
}
