#include "game/flow/LevelLoad.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "anim/AnimClasses.h"
#include "audio/TLT.h"
#include "core/CoreThread.h"
#include "core/ORVOFileSystem.h"
#include "core/ResourceManager.h"
#include "core/UpdateVESK.h"
#include "game/flow/Game.h"
#include "game/flow/StartUp.h"
#include "game/flow/HomeMenuService.h"
#include "game/flow/Level.h"
#include "game/flow/LevelInfo.h"
#include "game/flow/LoadProgress.h"
#include "input/CInputManager.h"
#include "platform/os/OSReport.h"
#include "platform/vi/VI.h"
#include "ui/CStaticScreen.h"
#include "world/CWorldObject.h"

SGameLoopLoad g_GameLoop;

namespace {

namespace ResMgr = Vantor::ResourceManager;

constexpr int kFilePriority = 100;
constexpr char kStreamFileName[] = "level_a.str";

// The stream being read (main thread only).
struct LevelStream {
  HANDLE_def* file = nullptr;
  ResMgr::StreamInstance* stream = nullptr;
  int recordedSize = 0;
  char path[256] = {};
};
LevelStream s_levelStream;

// Why the load failed; empty while it has not (written by the main thread, read
// after the load).
char s_loadError[512] = {};

// The fix-up phases of the load; read by both sides, written only between loads.
std::atomic<const SFixupCallback*> s_fixups{g_FixupCallbacks};

void FailLoad(const char* what) {
  // Paths in the message use one separator, whichever the game's code joined them with.
  std::snprintf(s_loadError, sizeof(s_loadError), "%s", what);
  for (char& c : s_loadError) {
    if (c == '\\') c = '/';
  }
  OSReport("Level load failed: %s\n", s_loadError);
  g_GameLoop.loadState.store(LOAD_STATE_DONE);
}

void SetState(ELoadState state) { g_GameLoop.loadState.store(state); }

void StartSoundLoading() {
  TLT_Init();
  TLT_Async_Start();
  SetState(LOAD_STATE_SOUND_BANKS);
}

void StepSoundBanks() {
  Gameloop_UpdateProgress(TLT_Async_CurrentFilename(), kProgressOpenEnded);
  if (!TLT_Async_Load()) SetState(LOAD_STATE_OPEN_STREAM);
}

void OpenLevelStream() {
  LevelStream& level = s_levelStream;
  const Level* current = Game::s_Game.levelInfo.GetCurrentLevel();
  if (current == nullptr) {
    char what[200];
    std::snprintf(what, sizeof(what), "%s: the game definition gives no level to start (it is "
                  "broken or empty, or its start level is not one of its levels)", kGameDefinition);
    FailLoad(what);
    return;
  }
  // A level archive that is there (the disc check found it) but cannot be opened is
  // a damaged disc: the level would play without its rooms and collision.
  if (g_pWorld != nullptr && !g_pWorld->IsArchiveOpen()) {
    char what[400];
    std::snprintf(what, sizeof(what), "%s: the level's streaming archive cannot be opened", g_pWorld->GetArchivePath());
    FailLoad(what);
    return;
  }
  // The level's folder is a console path: its files join it with the same separator.
  std::snprintf(level.path, sizeof(level.path), "%s\\%s", current->GetDataPath(), kStreamFileName);
  level.file = ORVOFileSystem::File_Open(level.path, 1, kFilePriority);
  if (level.file == nullptr) {
    char what[400];
    std::snprintf(what, sizeof(what), "%s: the level's resource stream cannot be opened", level.path);
    FailLoad(what);
    return;
  }
  level.stream = &ResMgr::ProcessStream(level.file, 0, level.path);
  level.recordedSize = 0;
  SetState(LOAD_STATE_READ_STREAM);
}

void CloseLevelStream() {
  LevelStream& level = s_levelStream;
  if (level.stream != nullptr) ResMgr::Terminate(*level.stream);
  if (level.file != nullptr) ORVOFileSystem::File_Close(level.file, kFilePriority);
  level.stream = nullptr;
  level.file = nullptr;
}

// The share of the stream still to read names the stage the bar shows.
void ReportStreamProgress(int remaining, int recorded) {
  const float left = static_cast<float>(remaining) / static_cast<float>(recorded);
  const char* message = nullptr;
  if (left > 0.75f) {
    message = "ResMgr: Stage01";
  } else if (left > 0.5f) {
    message = "ResMgr: Stage02";
  } else if (left > 0.25f) {
    message = "ResMgr: Stage03";
  }
  Gameloop_UpdateProgress(message, 1.0f - left);
}

void StepLevelStream() {
  LevelStream& level = s_levelStream;
  if (ResMgr::IsFailed(*level.stream)) {
    char what[400];
    std::snprintf(what, sizeof(what), "%s", ResMgr::GetError(*level.stream));
    CloseLevelStream();
    FailLoad(what);
    return;
  }
  if (ResMgr::IsComplete(*level.stream)) {
    Gameloop_UpdateProgress("ResMgr: Stage04", 1.0f);
    CloseLevelStream();
    SetState(LOAD_STATE_FIXUPS);
    return;
  }
  ResMgr::ReadStream(*level.stream);
  const int remaining = ResMgr::GetBytesRemaining(*level.stream);
  if (level.recordedSize <= 0) {
    level.recordedSize = remaining;  // the header gives the size on the first read
  } else {
    ReportStreamProgress(remaining, level.recordedSize);
  }
}

// Runs the current fix-up when it belongs to the calling side.
bool RunFixupIfOurs(bool onBackground) {
  const int index = g_GameLoop.fixupIndex.load();
  if (index >= kFixupCount) return false;
  const SFixupCallback& fixup = s_fixups.load()[index];
  if ((fixup.runOnBackground != 0) != onBackground) return false;
  Gameloop_UpdateProgress(nullptr, kProgressOpenEnded);
  fixup.function();
  g_GameLoop.fixupIndex.store(index + 1);
  return true;
}

void StepFixups() {
  THREAD_yield(1);
  if (g_GameLoop.fixupIndex.load() >= kFixupCount) {
    SetState(LOAD_STATE_ANIMATION_BANKS);
    return;
  }
  RunFixupIfOurs(false);
  Gameloop_UpdateProgress(nullptr, kProgressOpenEnded);
}

void StepAnimationBanks() {
  float progress = 0.0f;
  if (kestrel::anim::StepPendingBanks(&progress)) {
    Gameloop_UpdateProgress("AnimationBank Priming", progress / 100.0f);
    return;
  }
  SetState(LOAD_STATE_COMPARTMENTS);
}

void StepCompartments() {
  if (g_pWorld != nullptr && g_pWorld->GetNumPendingAcquireRequests() > 0) {
    g_pWorld->BeginUpdate(1.0f);
    Gameloop_UpdateProgress("Compartments", kProgressOpenEnded);
    return;
  }
  SetState(LOAD_STATE_DONE);
}

void DrawLoadingFrame(CStaticScreen* screen) {
  if (screen == nullptr) return;
  screen->DrawScreensRVL();
  screen->DrawLoadingText();
  screen->DrawLoadingProgress(std::clamp(Gameloop_GetProgress(), 0.0f, 1.0f));
}

}  // namespace

void LoadLevelPlayMovie_ForegroundThread() {
  switch (g_GameLoop.loadState.load()) {
    case LOAD_STATE_SOUND_STARTED: StartSoundLoading(); return;
    case LOAD_STATE_SOUND_BANKS: StepSoundBanks(); return;
    case LOAD_STATE_OPEN_STREAM: OpenLevelStream(); return;
    case LOAD_STATE_READ_STREAM: StepLevelStream(); return;
    case LOAD_STATE_FIXUPS: StepFixups(); return;
    case LOAD_STATE_ANIMATION_BANKS: StepAnimationBanks(); return;
    case LOAD_STATE_COMPARTMENTS: StepCompartments(); return;
    case LOAD_STATE_DONE: return;
    default: SetState(LOAD_STATE_SOUND_STARTED); return;  // 0, and anything above 8
  }
}

void LoadLevelPlayMovie_BackgroundThread(ThreadJob*) {
  while (g_GameLoop.loadState.load() != LOAD_STATE_DONE) {
    if (g_GameLoop.loadState.load() == LOAD_STATE_FIXUPS && RunFixupIfOurs(true)) {
      THREAD_yieldticks(1);
    } else {
      THREAD_yieldticks(20);
    }
  }
}

void Gameloop_WaitLoadLevelDone(CStaticScreen* screen, bool firstFrameOnly, void* heap,
                                int heapSize) {
  if (g_GameLoop.loadState.load() == LOAD_STATE_DONE) return;
  if (firstFrameOnly) DrawFirstLoadingPicture(screen, heap, heapSize);
  // A loading frame each retrace: how many passes the loop makes meanwhile is the
  // host's speed, and the frames shown (the crash meter turns a step each) must not be.
  uint32_t drawnAt = VIGetRetraceCount();
  while (g_GameLoop.loadState.load() != LOAD_STATE_DONE) {
    g_inputMgr.Update(1.0f);
    ServiceHomeMenuInput();
    UpdateVESK();
    THREAD_yield(0);
    LoadLevelPlayMovie_ForegroundThread();
    if (VIGetRetraceCount() != drawnAt) {
      DrawLoadingFrame(screen);
      drawnAt = VIGetRetraceCount();
    }
  }
}

void Gameloop_ResetLoadState() {
  g_GameLoop.fixupIndex.store(0);
  g_GameLoop.loadState.store(LOAD_STATE_START);
  s_loadError[0] = '\0';
}

void Gameloop_SetFixupTable(const SFixupCallback* table) {
  s_fixups.store(table != nullptr ? table : g_FixupCallbacks);
}

bool Gameloop_LevelLoadFailed() { return s_loadError[0] != '\0'; }
const char* Gameloop_LevelLoadError() { return s_loadError; }
const char* Gameloop_LevelStreamPath() { return s_levelStream.path; }
