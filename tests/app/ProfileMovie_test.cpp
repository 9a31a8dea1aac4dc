// The front end saves and loads the player's profile as its menus do: the disc's
// profile movie, on level 0 while the UI manager runs, sends the load/save commands;
// the game runs their jobs on the "MemoryCard" worker and answers the movie's
// callbacks from the frame loop; the questions the jobs ask show in the movie's alert
// text and are answered through its command. The profile saved in one level loads back in the next,
// into the settings, with its name, progress and volumes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "audio/Sound.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/GameLoop.h"
#include "platform/nand/NAND.h"
#include "save/CLoadSaveMgr.h"
#include "save/CMemoryCard.h"
#include "tests/app/ProfileMovieScreen.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/SaveFolder.h"
#include "ui/CStaticScreen.h"
#include "ui/CUIManager.h"
#include "ui/frontend/CVyxManager.h"
#include "vui/Vyx.h"
#include "vui/VyxHost.h"

namespace profile_movie_test {

using kestrel::test::EndLevelByChangeRequest;
using kestrel::test::MovieQuery;
using kestrel::test::MovieVariable;
using kestrel::test::PlayUntilAnswered;
using kestrel::test::Press;
using kestrel::test::PutOnLevel0;
using kestrel::test::ShowProfileMovie;
using kestrel::test::StartProgramOnDemoDisc;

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
  // The last message shown is still in the alert text, with its options' labels.
  EXPECT_EQ(MovieVariable("alertText"), "#" + std::to_string(asked.back()) + " #0 #1 #2 #3");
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

// The menu on a level of its own, the settings as they were afterwards.
class ProfileMenu : public testing::Test {
 protected:
  void SetUp() override {
    StartProgramOnDemoDisc();
    before_ = *g_GameSettings.GetCoreSettings();
    readyBefore_ = g_GameSettings.IsSaveMemoryReady();
    inUseBefore_ = g_GameSettings.IsProfileInUse();
    Gameloop_BeginLevel();
    ShowProfileMovie();
    CMemoryCard::ForgetStartupForTests();
    Press("startCard");
    PlayUntilAnswered("started", {});
    ASSERT_EQ(MovieVariable("started"), "true");
    SPlayerProfile& profile = g_GameSettings.GetProfile();
    std::memset(profile.saveName, 0, sizeof profile.saveName);
    std::strcpy(profile.saveName, "Pvt Lee");
  }
  void TearDown() override {
    for (int frame = 0; frame < CUIManager::kSaveStateFreeze; ++frame) Gameloop_Update(&g_StaticScreen);
    PutOnLevel0(CVyxManager::kStartupMovie);
    EndLevelByChangeRequest();
    *g_GameSettings.GetCoreSettings() = before_;
    SoundSetVolumes(before_.profile.volumes[0], before_.profile.volumes[1]);
    g_GameSettings.SetSaveMemoryReady(readyBefore_);
    g_GameSettings.SetProfileInUse(inUseBefore_);
  }

  kestrel::test::SaveFolder folder_;
  SCoreGameSettings before_{};
  bool readyBefore_ = false;
  bool inUseBefore_ = false;
};

TEST_F(ProfileMenu, ADeletedSaveIsNoLongerListed) {
  Press("saveProfile");
  PlayUntilAnswered("saved", {0});  // yes, save
  ASSERT_EQ(MovieVariable("saved"), "save_success");
  Press("deleteProfile", "Pvt Lee");
  const std::vector<uint32_t> asked = PlayUntilAnswered("deleted", {0});  // the question shows "delete" first
  EXPECT_EQ(MovieVariable("deleted"), "delete_success");
  EXPECT_FALSE(asked.empty()) << "the delete asks first";
  EXPECT_FALSE(folder_.Has("Pvt Lee"));
  Press("scanProfiles");
  PlayUntilAnswered("listed", {});
  EXPECT_EQ(MovieVariable("listed"), CLoadSaveMgr::kNoProfileInfo);
}

// A save folder without room: the check-space flow says which limit the save would
// pass, with its answers; the player gives up and nothing is written.
TEST_F(ProfileMenu, ASaveFolderWithoutRoomSaysWhichLimitAndNothingIsWritten) {
  const struct {
    const char* fill;
    uint32_t question;
  } cases[] = {
      {"files", 42},   // the title's 33 files
      {"blocks", 41},  // the title's 1,024 blocks
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fill);
    for (const std::string& name : folder_.HostNames()) std::filesystem::remove(folder_.PathOf(name));
    if (std::string(c.fill) == "files") {
      for (int i = 0; i < 33; ++i) folder_.Write("fill" + std::to_string(i), {1});
    } else {
      std::filesystem::resize_file((folder_.Write("fill", {}), folder_.PathOf("fill")),
                                   std::uintmax_t{1024} * kNANDBlockBytes);
    }
    Press("onSaved", "");  // the last save's answer forgotten
    Press("saveProfile");
    const std::vector<uint32_t> asked = PlayUntilAnswered("saved", {0, 0});  // give up
    EXPECT_NE(std::find(asked.begin(), asked.end(), c.question), asked.end());
    EXPECT_EQ(MovieVariable("saved"), "save_failure");
    EXPECT_FALSE(folder_.Has("Pvt Lee"));
  }
}

// Each question of the flows, as the menu shows it, answered each way the player
// can: the job ends where that answer leads, and the save is written, kept or gone
// accordingly. Every case starts from a save of the profile the player agreed to.
TEST_F(ProfileMenu, EachAnswerToTheFlowsQuestionsLeadsWhereItShould) {
  Press("saveProfile");
  PlayUntilAnswered("saved", {0});
  ASSERT_EQ(MovieVariable("saved"), "save_success");
  const std::vector<uint8_t> good = folder_.Read("Pvt Lee");
  const struct {
    const char* what;
    bool damage;             // the save is damaged first
    bool noCard;             // the save folder is gone for the job
    const char* function;    // the menu's button
    const char* argument;
    const char* answerName;  // the movie's variable its answer lands in
    const char* callback;    // the movie's function that sets it
    std::deque<int> answers;
    uint32_t question;       // the question shown on the way
    const char* result;
    bool fileKept;           // the good save is still there, as it was
  } cases[] = {
      {"save declined, then given up", false, false, "saveProfile", nullptr, "saved", "onSaved", {1, 1}, 100, "save_failure", true},
      {"damaged save, not deleted", true, false, "loadProfile", "Pvt Lee", "loaded", "onLoaded", {0}, 22, "false|Pvt Lee", false},
      // The back end reports no declined delete: keeping the file ends as a failure.
      {"delete declined", false, false, "deleteProfile", "Pvt Lee", "deleted", "onDeleted", {1}, 18, "delete_failure", true},
      // A missing save folder has no room: the space question, given up.
      {"no save folder", false, true, "saveProfile", nullptr, "saved", "onSaved", {0}, 41, "save_failure", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    folder_.UseFolder(c.noCard ? folder_.PathOf("gone") : folder_.Path());
    folder_.Write("Pvt Lee", good);
    std::vector<uint8_t> damaged = good;
    if (c.damage) {
      damaged[72 + 300] ^= 0x10;
      folder_.Write("Pvt Lee", damaged);
    }
    Press(c.callback, "");  // the last answer forgotten
    Press(c.function, c.argument);
    const std::vector<uint32_t> asked = PlayUntilAnswered(c.answerName, c.answers);
    std::string shown;
    for (uint32_t id : asked) shown += std::to_string(id) + " ";
    EXPECT_EQ(MovieVariable(c.answerName), c.result) << "after " << shown;
    EXPECT_NE(std::find(asked.begin(), asked.end(), c.question), asked.end()) << shown;
    EXPECT_EQ(folder_.Read("Pvt Lee"), c.fileKept ? good : damaged);
  }
  folder_.UseFolder(folder_.Path());
}

}  // namespace profile_movie_test
