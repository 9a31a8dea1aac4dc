// Saving across a restart of the program. A first process plays 2_1 to its checkpoint,
// pauses, chooses "options" in the HUD pause menu, sets the volumes and a button of
// its own on the options screen and saves the profile from the memory-card screen
// (the disc's profile movie stands in for the options screen's save item), answering
// the question it shows; then it ends at once, without any shutdown. A second process
// starts on the same --save folder, checks the save memory and loads the profile from
// the menu: the profile is byte for byte the one saved (its progress records, its
// name, the volumes and the button map), and the language is still the console's,
// which a load keeps.
//
// Each process is this test program run again with one of the phases below, which run
// only when the parent names their folder.

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/PauseReasons.h"
#include "game/flow/GameLoop.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/Mission21Start.h"
#include "tests/app/ProfileMovieScreen.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/SaveFolder.h"
#include "ui/CPauseMenu.h"
#include "ui/CStaticScreen.h"
#include "ui/CUIManager.h"
#include "ui/UIActionTable.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/HudPauseMenu.h"
#include "vui/VyxHost.h"

extern char** environ;

namespace save_restart_test {

using namespace kestrel::test;

// The work folder the parent gives a phase: the --save folder "save" in it, and the
// profile as the first process saved it, "saved.profile".
constexpr char kWorkVariable[] = "KESTREL_SAVE_RESTART_WORK";
constexpr char kProfileName[] = "Pvt Lee";

std::string WorkFolder() {
  const char* work = std::getenv(kWorkVariable);
  return work != nullptr ? work : "";
}

// Ends the process at once, as a player switching off: no level end, no shutdown.
[[noreturn]] void EndProcess() {
  std::fflush(nullptr);
  std::_Exit(testing::Test::HasFailure() ? 1 : 0);
}

SPlayerProfile& Profile() { return g_GameSettings.GetProfile(); }

TEST(SaveAcrossARestartPhase, DISABLED_PlayToTheCheckpointAndSaveFromThePauseMenu) {
  const std::string work = WorkFolder();
  if (work.empty()) GTEST_SKIP() << "run by SaveAcrossARestart";
  SaveFolder scratch;
  scratch.UseFolder(work + "/save");
  FramedInputFile remote(KESTREL_SOURCE_DIR "/tests/app/save_restart_input.txt");
  BeginMission21(remote);
  hud::HudPauseMenu* menu = nullptr;
  bool atOptions = false;
  for (int frame = 0; frame < 240 && !atOptions; ++frame) {
    Gameloop_Update(&g_StaticScreen);
    ++remote.frame;
    CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD;
    menu = hud != nullptr ? hud->GetPauseMenu() : nullptr;
    atOptions = (kestrel::game::g_pauseReasons & CPauseMenu::PT_PAUSE_BUTTON) != 0 && menu != nullptr &&
                menu->GetSelectedItem() == hud::HudPauseMenu::kOptions;
  }
  ASSERT_TRUE(atOptions) << "paused with the pause menu on \"options\"";
  ASSERT_TRUE(CheckpointMgr::GetSingleton()->HasCheckpoint()) << "the checkpoint was stored before the pause";
  // The menu chooses its selected item: the options screen.
  menu->ExecuteSelectedAction();
  Gameloop_Update(&g_StaticScreen);
  ASSERT_EQ(CUIManager::GetGameState(), CUIManager::GS_PAUSE_OPTIONS);

  ShowProfileMovie();
  Press("startCard");
  PlayUntilAnswered("started", {});
  ASSERT_EQ(MovieVariable("started"), "true");
  // The options screen's choices: music 30, movies 40, effects 50; on the second map
  // the fifth button does the third action.
  gVyxFuncs.fsCommand("setAudioVolume", "30,40,50");
  gVyxFuncs.fsCommand("setButtonMaps", "1,0,0,0,0,3");
  std::memset(Profile().saveName, 0, sizeof Profile().saveName);
  std::strcpy(Profile().saveName, kProfileName);
  Press("saveProfile");
  const std::vector<uint32_t> asked = PlayUntilAnswered("saved", {0});  // yes, save
  ASSERT_EQ(MovieVariable("saved"), "save_success");
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.front(), StorageMessages::kGameMessageId);

  std::ofstream saved(work + "/saved.profile", std::ios::binary);
  saved.write(reinterpret_cast<const char*>(&Profile()), sizeof(SPlayerProfile));
  saved.close();
  EndProcess();
}

TEST(SaveAcrossARestartPhase, DISABLED_LoadFromTheMenu) {
  const std::string work = WorkFolder();
  if (work.empty()) GTEST_SKIP() << "run by SaveAcrossARestart";
  std::ifstream file(work + "/saved.profile", std::ios::binary);
  const std::vector<char> saved{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  ASSERT_EQ(saved.size(), sizeof(SPlayerProfile));
  SPlayerProfile expected;
  std::memcpy(static_cast<void*>(&expected), saved.data(), sizeof expected);

  SaveFolder scratch;
  scratch.UseFolder(work + "/save");
  StartProgramOnDemoDisc();
  const int32_t language = g_GameSettings.GetLanguage();
  EXPECT_NE(std::memcmp(&Profile(), &expected, sizeof expected), 0) << "a new process starts with its own profile";
  Gameloop_BeginLevel();
  for (int frame = 0; frame < 10; ++frame) Gameloop_Update(&g_StaticScreen);
  ShowProfileMovie();
  Press("startCard");
  PlayUntilAnswered("started", {});
  ASSERT_EQ(MovieVariable("started"), "true");
  Press("loadProfile", kProfileName);
  PlayUntilAnswered("loaded", {});
  EXPECT_EQ(MovieVariable("loaded"), std::string("true|") + kProfileName);

  EXPECT_EQ(std::memcmp(&Profile(), &expected, sizeof expected), 0) << "the profile as it was saved";
  EXPECT_STREQ(Profile().saveName, kProfileName);
  EXPECT_FLOAT_EQ(Profile().volumes[1], 0.3f);
  EXPECT_FLOAT_EQ(Profile().volumes[2], 0.4f);
  EXPECT_FLOAT_EQ(Profile().volumes[0], 0.5f);
  EXPECT_EQ(static_cast<uint16_t>(Profile().buttonArrays[1][kestrel::ui::UiActionSlot(3)]), 0x80);
  EXPECT_EQ(g_GameSettings.GetLanguage(), language);
  EndProcess();
}

// Runs this test program again with one phase and the work folder; its exit status.
int RunPhase(const std::string& phase, const std::string& work) {
  std::vector<std::string> texts;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    // The parent's test selection (shards, output) is not the phase's.
    if (std::strncmp(*variable, "GTEST_", 6) != 0) texts.emplace_back(*variable);
  }
  texts.push_back(std::string(kWorkVariable) + "=" + work);
  std::vector<char*> environment;
  for (std::string& text : texts) environment.push_back(text.data());
  environment.push_back(nullptr);
  std::string program = "/proc/self/exe";
  std::string filter = "--gtest_filter=SaveAcrossARestartPhase." + phase;
  std::string disabled = "--gtest_also_run_disabled_tests";
  char* arguments[] = {program.data(), filter.data(), disabled.data(), nullptr};
  const std::string log = work + "/" + phase + ".log";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, arguments, environment.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (code != 0) {
    std::ifstream text(log);
    ADD_FAILURE() << phase << " ended with " << code << ":\n" << std::string(std::istreambuf_iterator<char>(text), {});
  }
  return code;
}

TEST(SaveAcrossARestart, TheProfileSavedFromThePauseMenuLoadsBackInTheNextProcess) {
  char pattern[] = "/tmp/kestrel-save-restart-XXXXXX";
  const std::string work = mkdtemp(pattern);
  ASSERT_EQ(mkdir((work + "/save").c_str(), 0700), 0);
  ASSERT_EQ(RunPhase("DISABLED_PlayToTheCheckpointAndSaveFromThePauseMenu", work), 0);
  ASSERT_TRUE(std::ifstream(work + "/save/" + kProfileName).good()) << "the save file";
  EXPECT_EQ(RunPhase("DISABLED_LoadFromTheMenu", work), 0);
  std::error_code ignored;
  if (!HasFailure()) std::filesystem::remove_all(work, ignored);
}

}  // namespace save_restart_test
