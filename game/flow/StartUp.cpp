#include "game/flow/StartUp.h"

#include <cmath>
#include <cstdio>

#include "core/AllocInfo.h"
#include "core/CRC32.h"
#include "core/CoreThread.h"
#include "core/CpuInfo.h"
#include "core/DiscServices.h"
#include "core/FileFunctions.h"
#include "core/FileSystem.h"
#include "core/MathFun.h"
#include "core/MathRandom.h"
#include "core/MemoryLibrary.h"
#include "core/Registry.h"
#include "core/SyncTask.h"
#include "core/Timer.h"
#include "core/VOP.h"
#include "core/Vesk.h"
#include "core/XmlReader.h"
#include "game/CGameSettings.h"
#include "game/QorLoader.h"
#include "game/SCoreGameSettings.h"
#include "game/SMapCycleRecord.h"
#include "game/flow/Game.h"
#include "game/flow/InitObjectClasses.h"
#include "game/flow/LoadSaveJobs.h"
#include "game/flow/Level.h"
#include "game/flow/SplitScreenMatch.h"
#include "game/flow/TitleMovie.h"
#include "gfxlib/SymbolPool.h"
#include "input/CInputManager.h"
#include "input/Keymap.h"
#include "objects/DumpObjects.h"
#include "objects/SpawnNpc.h"
#include "platform/dvd/DVD.h"
#include "platform/host/HostOptions.h"
#include "platform/os/OSTime.h"
#include "platform/wpad/HostInput.h"
#include "save/CMemoryCard.h"
#include "save/SaveBanner.h"
#include "script/match/MapCycle.h"
#include "script/services/PlacedCharacters.h"
#include "script/ScriptClasses.h"
#include "scriptobjects/PlacedTriggers.h"
#include "ui/CHomeMenu.h"
#include "ui/CMoviePlayer.h"
#include "ui/CStaticScreen.h"
#include "ui/CUIManager.h"
#include "ui/frontend/CVyxManager.h"
#include "ui/hud/CFontManager.h"
#include "ui/hud/HeadsUpDisplays.h"
#include "vehicles/SpawnSmartObject.h"
#include "world/HavokBase.h"

constinit CScreenZQGL g_screen(SCREEN_WIDTH_640, EFrameFormat(2), EDepthFormat(1));
CScreen* g_pScreen = &g_screen;

namespace {

constexpr uint32_t kShellLevelType = Level::kTypeShell;
constexpr int32_t kUiStateFrontEnd = 14;

int32_t s_startupTotalUnused = 0;
int32_t s_startupLargestUnused = 0;

// Runs the multiplayer map rotation of the core settings block (bound at each level
// initialisation), read by the MAPCYCLE documents and asked for the next map after
// each multiplayer level.
GameSettings::MapCycle s_mapCycle;

QorLoaderRvl* Loader() { return QorLoaderRvl::InstanceRvl(); }

bool GameDataValid() {
  QorLoaderRvl* loader = Loader();
  return loader != nullptr && loader->IsGameDataValid();
}

SCoreGameSettings* CoreBlock() { return static_cast<SCoreGameSettings*>(QorLoader::GameData()); }

// The platform core, the disc check, the file system and the movie player.
void InitVESK() {
  AllocInfo label("InitVESK");
  CPU_detect();
  TIMER_init(100);
  THREAD_init();
  SYNCTASK_init();
  SYNCTASK_add(DiscServices::CheckDiscDriveSyncTask, -1, 0);
  ZQGL::SetSymbolPoolDefaultSize(512);
  FILESYS_setmemcallbacks(VOP_alloc, VOP_free);
  FILESYS_init(0, 1500, 0);
  ASYNCFILE_init(8, 0);
  CMoviePlayer::InitClass();
}

void InitScreen() {
  FixHavokAlloc();
  CScreen::Init();
  g_screen.SetCurrent();
  g_screen.SetClearColor(CColor{0, 0, 0, 255});
  g_screen.SetClear(false);
}

// The level table and campaign from the game definition; a restart resumes the
// level it was on.
void InitLevelTable() {
  const SCoreGameSettings* core = CoreBlock();
  const uint32_t savedLevelId = core != nullptr ? static_cast<uint32_t>(core->levelId) : 0;
  Game::s_Game.Init("Brasshelm");
  // The game's workers stop in the exit chain, while the platform still runs.
  VESK_addexit([] { Game::s_Game.Shutdown(); });
  Xml::FileReader(kGameDefinition);
  Game::s_Game.campaign.Init(Game::s_Game.levelInfo);
  if (GameDataValid()) Game::s_Game.levelInfo.SelectLevel(savedLevelId);
}

void RecordStartupFreeSpace() {
  s_startupTotalUnused = MEM_totalunused(0);
  s_startupLargestUnused = MEM_largestunused(0);
}

// The rotation a match falls back on when its file is refused and it holds no level of
// its own: one round of the level the match starts on, in the block's variation.
void PlayStartLevelAlone() {
  const Level* level = Game::s_Game.levelInfo.GetCurrentLevel();
  if (level == nullptr) return;
  char name[GameSettings::MapCycle::kNameLength + 2] = {};
  std::snprintf(name, sizeof name, "%d_%d", static_cast<int>(level->nameNumbers[0]),
                static_cast<int>(level->nameNumbers[1]));
  s_mapCycle.AddLevel(name, SMapCycleRecord::kNoVariation, -1);
}

// A match with the rotation on plays the rotation's current level, or, once the
// rotation has finished or the match was left, goes back to the front end.
void SelectMultiplayerLevel(SCoreGameSettings& core) {
  const bool mapCycleOn = (core.mpSessionFlags & SCoreGameSettings::kMapCycleInUse) != 0;
  if (!GameDataValid() && mapCycleOn) {
    // The options' flow and rotation file.
    s_mapCycle.SetFlow(GameSettings::MapCycle::FlowFromSetting(core.mpObjective));
    s_mapCycle.SetPreset(core.mpMapCycleFileType);
    // A refused file, or a rotation file number the flow has no file for, leaves a
    // rotation that may hold no level.
    s_mapCycle.LoadCycleWithCurrentSettings();
    if (s_mapCycle.GetLevelCount() == 0) PlayStartLevelAlone();
  }
  if (s_mapCycle.IsFinished()) core.ClearMatchScores();
  if (!mapCycleOn) return;
  LevelInfo& levels = Game::s_Game.levelInfo;
  if (s_mapCycle.IsFinished() || s_mapCycle.ReturnsToFrontEnd()) {
    s_mapCycle.SetReturnToFrontEnd(false);
    core.mpGameFlags &= static_cast<uint8_t>(~SCoreGameSettings::kMultiplayer);
    levels.AddLevel("1_99", static_cast<Level::LevelType>(kShellLevelType));
    levels.SelectLevel(Level::kShellLevelCrc);
    CUIManager::SetGameState(kUiStateFrontEnd);
    return;
  }
  const uint8_t current = s_mapCycle.GetCurrentEntry();
  if (current >= GameSettings::MapCycle::kMaxLevels) return;
  const GameSettings::MapCycle::Entry& entry = s_mapCycle.GetEntry(current);
  levels.AddLevel(entry.name, Level::kTypeMultiplayer);
  levels.SelectLevel(ZQ::CRC32::CalcIString(entry.name));
  // The settings read the variation the level is played in from this entry of the
  // core block's rotation.
  core.mpMapCycleIndex = current;
}

// The score limit the round is played to: the rotation level's own when the rotation
// is in use and gives one, else the options' limit; an options' limit of 0 is none.
int32_t MatchScoreLimit(const SCoreGameSettings& core) {
  const bool mapCycleOn = (core.mpSessionFlags & SCoreGameSettings::kMapCycleInUse) != 0;
  const uint8_t current = s_mapCycle.GetCurrentEntry();
  if (mapCycleOn && current < GameSettings::MapCycle::kMaxLevels && s_mapCycle.GetEntry(current).scoreLimit != -1) {
    return s_mapCycle.GetEntry(current).scoreLimit;
  }
  return core.mpFragLimit > 0 ? core.mpFragLimit : -1;
}

}  // namespace

int32_t StartupTotalUnused() { return s_startupTotalUnused; }
int32_t StartupLargestUnused() { return s_startupLargestUnused; }

void InitCORE() {
  AllocInfo label("InitCORE");
  Loader()->Initialize();
  InitVESK();
  InitScreen();
  MathLLAngleInit();
  // The seed is the time base's ticks; a replay takes the one its recording kept.
  MathFunSRandom(kestrel::wpad::RandomSeed(kestrel::wpad::StartUpFrame(0), static_cast<uint32_t>(OSGetTick())));
  System::Registry::Manager::InitClass();
  InitLevelTable();
  g_GameSettings.Init();
  g_inputMgr.Init();
  g_inputMgr.SetKeymap(0, g_keymap.data());
  InitObjectClasses(&g_screen);
  PlacedCharacters::InitClass();
  SpawnNpc::InitClass();
  CDumpObjectContainer::InitClass();
  PlacedTriggers::InitClass();
  InitScriptClasses();
  // Placed smart objects' spawners.
  SpawnSmartObject::InitClass();
  g_StaticScreen.Init(g_pScreen);
  g_StaticScreen.SetUpdateTextureFadeWS(false);
}

void GameLoop_InitLevel() {
  Xml::MapCycleHandler::GetInstance()->m_pMapCycle = &s_mapCycle;
  SCoreGameSettings* core = CoreBlock();
  if (core != nullptr) {
    s_mapCycle.UseRecord(&core->mpMapCycle);
    const kestrel::host::HostOptions& options = kestrel::host::GetHostOptions();
    // A split-screen match started cold on a level of any type plays it as a
    // multiplayer level: the options file's map rotation keys for it apply, unless
    // --rotation names the rotation itself.
    if (!GameDataValid() && options.players >= 2 && options.rotation < 0) g_GameSettings.ApplyLevelMapCycleOptions();
    SetUpSplitScreenMatch(*core, options.players, options.rotation);
    SetSplitScreenMatchRules(*core, options.players, options.variation, options.timeLimit, options.scoreLimit);
  }
  if (core != nullptr && (core->mpGameFlags & SCoreGameSettings::kMultiplayer)) {
    SelectMultiplayerLevel(*core);
    g_GameSettings.SetMPPointLimit(MatchScoreLimit(*core));
  }
  const Level* level = Game::s_Game.levelInfo.GetCurrentLevel();
  if (level == nullptr) return;
  GameFlow& flow = Game::s_Game.gameFlow;
  if (level->type == static_cast<int32_t>(kShellLevelType)) {
    flow.shell = 1;
    HeadsUpDisplays::SetDrawEnabled(false);
    return;
  }
  flow.shell = 0;
  HeadsUpDisplays::SetDrawEnabled(true);
  if (core != nullptr && !(core->mpGameFlags & SCoreGameSettings::kMultiplayer)) core->mpPlayerCount = 1;
}

void TouchGameDefinition() {
  DVDFileInfo file;
  if (!DVDOpen(kGameDefinition, &file)) return;
  alignas(32) static uint8_t head[128];
  DiscServices::DVDSafeRead(&file, head, sizeof(head), 0);
  DVDClose(&file);
}

void GameStartUp() {
  kestrel::core::MathInstallArcGuards();
  QorLoaderRvl* loader = Loader();
  if (g_pPersistent != nullptr) g_pPersistent->initialised = 0;
  InitCORE();
  // The game's fonts, which the movies' text fields draw with; then the movie player,
  // with the host the front end gives it: its start-up movie runs its first frame here.
  CFontManager::GetInstance()->Init();
  CVyxManager::Initialize();
  VESK_addexit([] { CVyxManager::Shutdown(); });
  // The movies' commands, queries and extern variables reach the game from the first
  // screen on.
  CUIManager::Initialize();
  CHomeMenu::GetInstance()->Init();
  // The save memory's jobs are there before the title, whose first frame checks it.
  LoadStaticRevIconData();
  FillLoadSaveJobs();
  if (!loader->IsGameDataValid()) {
    CHomeMenu::GetInstance()->SetMode(CHomeMenu::MODE_ICON);
    if (!kestrel::host::GetHostOptions().noReminders) {
      ShowTitleMovie();
      WiiDisplayStrapReminderScreen();
      WiiDisplayNunchukReminderScreen();
    } else {
      // Without the screens, their picture's name is still chosen: that choice gives a
      // multi-language product the console's language.
      GetLocalizedStrapFilename("DATA/STRAP/strap");
    }
  }
  g_inputMgr.InitializeControllers();
  RecordStartupFreeSpace();
  if (loader->IsGameDataValid()) g_GameSettings.InitCheatsFromOptions();
}
