#pragma once
// The program in the test program: the hook tables filled and the memory started as
// the game's main does, then the game's whole start-up (a cold start, without the
// reminder screens, as `kestrel --no-reminders` starts) on the demo disc and a console
// set to French, once per test program. Tests that play a level begin and end it as the outer level loop
// does, so every test finds the program between two levels, the disc's first level the next.
//
// The levels' tutorial pop-ups pause the game until the player answers them. Tests
// play without them unless they ask for them (PlayWithTutorialPopUps, before the level
// begins): the levels' tutorial-text objects then never allow them, as if each level
// had none, and the input files of the tests need not answer them. Ending a level turns
// them off again.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "core/CoreThread.h"
#include "core/ResourceManager.h"
#include "core/Vesk.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/SCoreGameSettings.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "game/flow/GameMain.h"
#include "game/flow/StartUp.h"
#include "input/PointerProcessing.h"
#include "platform/dvd/DVD.h"
#include "platform/host/HostOptions.h"
#include "platform/sc/SC.h"
#include "script/services/ScriptSteps.h"
#include "tests/support/TestMain.h"
#include "ui/CUIManager.h"
#include "ui/frontend/CVyxManager.h"
#include "ui/hud/TutorialTextManager.h"
#include "vui/Vyx.h"

namespace kestrel::test {

// The level stream's type handlers as the start-up left them (before any level ran).
struct StartUpHandlers {
  const Vantor::ResourceManager::Handler* defaultHandler = nullptr;
  std::map<uint32_t, const Vantor::ResourceManager::Handler*> byType;
};

inline StartUpHandlers& HandlersAfterStartUp() {
  static StartUpHandlers handlers;
  return handlers;
}

// The profile's tutorial-seen marks as the start-up left them.
using TutorialMarks = std::array<uint8_t, sizeof(SPlayerProfile::tutorialShown)>;
inline TutorialMarks& TutorialMarksAfterStartUp() {
  static TutorialMarks marks{};
  return marks;
}

// The level-start copy of the checkpoint region, and whether it holds one, as the
// start-up left them.
struct SlotBackup {
  std::unique_ptr<SCheckpointRegion> region = std::make_unique<SCheckpointRegion>();
  bool valid = false;
};
inline SlotBackup& SlotBackupAfterStartUp() {
  static SlotBackup backup;
  return backup;
}

// The last FS command the movies had sent when the start-up ended ("" for none): later
// movies (the title's tests) send their own.
inline std::string& FSCommandAfterStartUp() {
  static std::string command;
  return command;
}

// The start-up's step that lets a level's tutorial-text object allow the pop-ups.
inline void (*&TutorialAllowStep())() {
  static void (*step)() = nullptr;
  return step;
}

// No tutorial pop-up shows until PlayWithTutorialPopUps.
inline void PlayWithoutTutorialPopUps() {
  kestrel::script::g_steps.allowTutorialTexts = nullptr;
  if (TutorialTextManager* texts = TutorialTextManager::GetExisting()) texts->SetDisabled(true);
}

// The next level's tutorial-text objects allow the pop-ups, as in the game.
inline void PlayWithTutorialPopUps() { kestrel::script::g_steps.allowTutorialTexts = TutorialAllowStep(); }

inline void StartProgramOnDemoDisc() {
  static const bool started = [] {
    DVDSetDiscFolderForTest(KESTREL_DEMO_DISC);
    host::HostOptions options = host::GetHostOptions();
    options.language = SC_LANG_FRENCH;  // as `kestrel --language 3`
    options.noReminders = true;
    host::SetHostOptions(options);
    GameMain_Prepare();
    GameStartUp();
    const char* command = CVyxManager::GetLastFSCommand();
    FSCommandAfterStartUp() = command != nullptr ? command : "";
    StartUpHandlers& handlers = HandlersAfterStartUp();
    handlers.defaultHandler = Vantor::ResourceManager::GetDefaultHandler();
    for (auto* entry = Vantor::ResourceManager::g_Handlers.m_head; entry != nullptr; entry = entry->next) {
      handlers.byType.emplace(entry->id.GetValue(), entry->handler);  // the first (newest) entry wins
    }
    std::memcpy(TutorialMarksAfterStartUp().data(), g_GameSettings.GetProfile().tutorialShown,
                sizeof(TutorialMarks));
    *SlotBackupAfterStartUp().region = g_GameSettings.GetSlotBackup();
    SlotBackupAfterStartUp().valid = g_GameSettings.IsSlotBackupValid();
    g_endProgram = VESK_restore;  // the exit chain, as the program's end runs it
    TutorialAllowStep() = kestrel::script::g_steps.allowTutorialTexts;
    PlayWithoutTutorialPopUps();
    return true;
  }();
  (void)started;
}

// The UI and the start-up movie as the start-up left them: a level played before ends
// by shutting the UI down, which unloads level 0, so the start-up movie is loaded there
// again and runs until the opcodes movie it loads onto level 1 has played its first
// frames (a few level frames past its arrival). Movies loaded later start a tick of
// level 0's movie away, as after the start-up.
inline void UiAsTheStartUpLeftIt() {
  CUIManager::Initialize();
  if (VyxDebugIsPlaying(0) >= 0) return;
  ASSERT_TRUE(CVyxManager::LoadScreenNow(CVyxManager::kStartupMovie, "_level0"));
  CUIManager::Update(2.0f);
  for (int frame = 0; frame < 120 && VyxDebugIsPlaying(1) < 0; ++frame) {
    CUIManager::Update(2.0f);
    THREAD_yield(1);
  }
  for (int frame = 0; frame < 5; ++frame) CUIManager::Update(2.0f);
}

// Ends a level begun with Gameloop_BeginLevel as a requested level change does. The
// level table leads on to the disc's next level; the first is selected again, so that
// every test begins with it. The tutorials the level showed are unseen again, as the
// start-up left them, so every test meets each tutorial for the first time. The
// pointers the play placed are forgotten, as the program starts without them: a frame
// that no input update aims does not depend on the tests before it. A checkpoint the
// level stored is forgotten, so a later test's restart begins its level from the start.
// Tutorial pop-ups are off again.
// The copy of the checkpoint region the level stored as it started (or with its
// checkpoint) is the start-up's again: a later test's restart does not bring back this
// test's settings (its map variation, its save point).
inline void EndLevelByChangeRequest() {
  Game::s_Game.gameFlow.changeRequested = 1;
  Gameloop_PlayLevel();
  Gameloop_EndLevel();
  g_GameSettings.SetSlotBackupForTests(*SlotBackupAfterStartUp().region, SlotBackupAfterStartUp().valid);
  Game::s_Game.levelInfo.SelectLevel(0);
  std::memcpy(g_GameSettings.GetProfile().tutorialShown, TutorialMarksAfterStartUp().data(), sizeof(TutorialMarks));
  resetPointerRecovery();
  if (CheckpointMgr* checkpoints = CheckpointMgr::GetSingleton()) checkpoints->ForgetCheckpointForTests();
  PlayWithoutTutorialPopUps();
}

}  // namespace kestrel::test
