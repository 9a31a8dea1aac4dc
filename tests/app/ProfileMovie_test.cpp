// The front end saves and loads the player's profile as its menus do: the disc's
// profile movie, on level 0 while the UI manager runs, sends the load/save commands;
// the game runs their jobs on the "MemoryCard" worker and answers the movie's
// callbacks from the frame loop; the questions the jobs ask are read and answered
// through the movie's query and command. The profile saved in one level loads back in the next,
// into the settings, with its name, progress and volumes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "audio/Sound.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/GameLoop.h"
#include "save/CLoadSaveMgr.h"
#include "save/CMemoryCard.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/SaveFolder.h"
#include "ui/CStaticScreen.h"
#include "ui/CUIManager.h"
#include "ui/frontend/CVyxManager.h"
#include "vui/Vyx.h"
#include "vui/VyxHost.h"

namespace profile_movie_test {

using kestrel::test::EndLevelByChangeRequest;
using kestrel::test::StartProgramOnDemoDisc;

std::string MovieVariable(const char* name) {
  char text[256] = {};
  VyxGetVariableText(0, name, text, sizeof text);
  return text;
}

// A press of one of the movie's buttons: its function called with `argument`.
void Press(const char* function, const char* argument = nullptr) {
  const char* arguments[] = {argument};
  ASSERT_TRUE(VyxCallFunction(function, nullptr, 0, nullptr, argument != nullptr ? 1 : 0, arguments));
}

// What the movie's query answers (the player frees the text).
std::string MovieQuery(const char* name) {
  char* reply = gVyxFuncs.loadVariables(name);
  std::string text = reply != nullptr ? reply : "(null)";
  CVyxManager::VyxMemFree(reply);
  return text;
}

// Plays frames until the movie's variable `name` is set, answering each question
// shown with the next of `answers` (options numbered in the order shown) through the
// movie's query and command. The message ids shown, in order.
std::vector<uint32_t> PlayUntilAnswered(const char* name, std::deque<int> answers) {
  std::vector<uint32_t> shown;
  StorageMessages& messages = CLoadSaveMgr::GetSingleton()->Messages();
  for (int frame = 0; frame < 3000 && MovieVariable(name).empty(); ++frame) {
    Gameloop_Update(&g_StaticScreen);
    const TRCMsg current = messages.CurrentMessage();
    if (current.messageId == 0) continue;
    shown.push_back(current.messageId);
    const std::string info = MovieQuery("memcardMsgInfo");
    EXPECT_EQ(info.rfind("memcardMsgID=" + std::to_string(current.messageId) + "&memcardOptionID=", 0), 0u) << info;
    if (current.needsReply != 0 && !answers.empty()) {
      messages.messageDrawn.store(true);  // the alert is on the screen
      const std::string reply = std::to_string(current.messageId) + "," + std::to_string(answers.front());
      gVyxFuncs.fsCommand("respondToMemcardMsg", reply.c_str());
      answers.pop_front();
    }
    messages.ClearCurrentMessage();
  }
  EXPECT_FALSE(MovieVariable(name).empty()) << "the movie was never called back";
  return shown;
}

// Puts `movie` on level 0 in place of what it holds (the unloading takes a tick of
// the movies).
void PutOnLevel0(const char* movie) {
  CVyxManager::LoadScreen("", "_level0");
  for (int frame = 0; frame < 60 && VyxDebugIsPlaying(0) >= 0; ++frame) Gameloop_Update(&g_StaticScreen);
  ASSERT_LT(VyxDebugIsPlaying(0), 0);
  ASSERT_TRUE(CVyxManager::LoadScreenNow(movie, "_level0"));
}

// The menu as the front end's level shows it: that level's set-up starts the UI
// manager (the demo's levels are missions, so the test starts it as that set-up
// does), and its save-memory work ends before the menu is shown, since a command
// sent while a job runs is dropped.
void ShowProfileMovie() {
  CUIManager::Initialize();
  CLoadSaveMgr* manager = CLoadSaveMgr::GetSingleton();
  for (int frame = 0; frame < 3000 && manager->IsBusy(); ++frame) Gameloop_Update(&g_StaticScreen);
  ASSERT_FALSE(manager->IsBusy());
  PutOnLevel0("profiles");
  for (int frame = 0; frame < 60 && MovieVariable("ready").empty(); ++frame) Gameloop_Update(&g_StaticScreen);
  ASSERT_EQ(MovieVariable("ready"), "1");
  // The movie asked that the questions wait for the player's answers.
  ASSERT_FALSE(CLoadSaveMgr::GetSingleton()->Messages().useDefaultReplies.load());
}

TEST(ProfileMovie, TheMenusSaveAProfileInOneLevelAndLoadItBackInTheNext) {
  StartProgramOnDemoDisc();
  kestrel::test::SaveFolder folder;
  const SCoreGameSettings before = *g_GameSettings.GetCoreSettings();
  const bool readyBefore = g_GameSettings.IsSaveMemoryReady();
  const bool inUseBefore = g_GameSettings.IsProfileInUse();

  Gameloop_BeginLevel();
  for (int frame = 0; frame < 10; ++frame) Gameloop_Update(&g_StaticScreen);
  ShowProfileMovie();
  const int32_t state = CUIManager::GetGameState();
  CMemoryCard::ForgetStartupForTests();
  Press("startCard");
  EXPECT_TRUE(CUIManager::s_bMemoryCardStarup);
  PlayUntilAnswered("started", {});
  EXPECT_EQ(MovieVariable("started"), "true");
  EXPECT_TRUE(g_GameSettings.IsSaveMemoryReady());
  EXPECT_FALSE(CUIManager::s_bMemoryCardStarup);

  // The player's profile as he has played it.
  SPlayerProfile& profile = g_GameSettings.GetProfile();
  std::memset(profile.saveName, 0, sizeof profile.saveName);
  std::strcpy(profile.saveName, "Pvt Lee");
  profile.finishedLevels[0].campaign = 1;
  profile.finishedLevels[0].mission = 2;
  profile.finishedLevels[0].completed = 1;
  profile.volumes[1] = 0.3f;
  Press("saveProfile");
  EXPECT_EQ(CUIManager::GetGameState(), CUIManager::GS_MEMORY_CARD);
  const std::vector<uint32_t> asked = PlayUntilAnswered("saved", {0});  // yes, save
  EXPECT_EQ(MovieVariable("saved"), "save_success");
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.front(), StorageMessages::kGameMessageId);
  EXPECT_EQ(CUIManager::GetGameState(), state);
  EXPECT_TRUE(folder.Has("Pvt Lee"));

  // The next level begins with another profile in the settings.
  EndLevelByChangeRequest();
  profile.TotalReset();
  std::strcpy(profile.saveName, "Other");
  g_GameSettings.SetProfileInUse(false);
  Gameloop_BeginLevel();
  ShowProfileMovie();
  Press("loadProfile", "Pvt Lee");
  PlayUntilAnswered("loaded", {});
  EXPECT_EQ(MovieVariable("loaded"), "true|Pvt Lee");
  EXPECT_STREQ(profile.saveName, "Pvt Lee");
  EXPECT_EQ(static_cast<int32_t>(profile.finishedLevels[0].mission), 2);
  EXPECT_EQ(profile.finishedLevels[0].completed, 1);
  EXPECT_FLOAT_EQ(profile.volumes[1], 0.3f);
  EXPECT_TRUE(g_GameSettings.IsProfileInUse());
  EXPECT_EQ(MovieQuery("profileFileName"), "profileFileName=Pvt Lee");
  EXPECT_EQ(MovieQuery("levelsCompletedInfo").rfind("levelsCompletedInfo=2:3:1", 0), 0u);

  // The menu plays on until the movies, held for a moment after the memory-card
  // state, move again; then level 0 holds the start-up movie, as the program's start
  // left it.
  for (int frame = 0; frame < CUIManager::kSaveStateFreeze; ++frame) Gameloop_Update(&g_StaticScreen);
  PutOnLevel0(CVyxManager::kStartupMovie);
  EndLevelByChangeRequest();
  *g_GameSettings.GetCoreSettings() = before;
  SoundSetVolumes(before.profile.volumes[0], before.profile.volumes[1]);
  g_GameSettings.SetSaveMemoryReady(readyBefore);
  g_GameSettings.SetProfileInUse(inUseBefore);
}

}  // namespace profile_movie_test
