// A player saves his profile while the demo level plays, the game ends (the level's
// end stops the save-data library), and when it plays again the profile loads back
// from the same save folder as it was: the campaign's progress, the volumes and the
// button map. A damaged save is refused with its question and left as it is; a
// deleted one is no longer listed. The jobs run on the game's "MemoryCard" worker and
// the frame loop's manager step shows their questions, which the test answers as the
// front end's menus do.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "game/CGameSettings.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/GameLoop.h"
#include "platform/nand/NANDBanner.h"
#include "save/CLoadSaveMgr.h"
#include "save/CMemoryCard.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/SaveFolder.h"
#include "ui/CStaticScreen.h"

namespace save_game_test {

using kestrel::test::EndLevelByChangeRequest;
using kestrel::test::StartProgramOnDemoDisc;

std::string g_result;
bool g_called = false;

void OnResult(const char*, const char* result) {
  g_result = result != nullptr ? result : "";
  g_called = true;
}

// Plays frames until the job's result has reached the callback, answering each
// question the front end is shown with the next of `answers` (options numbered in
// the order shown). The message ids shown, in order.
std::vector<uint32_t> PlayUntilResult(std::deque<uint32_t> answers) {
  std::vector<uint32_t> shown;
  g_called = false;
  StorageMessages& messages = CLoadSaveMgr::GetSingleton()->Messages();
  for (int frame = 0; frame < 3000 && !g_called; ++frame) {
    Gameloop_Update(&g_StaticScreen);
    const TRCMsg current = messages.CurrentMessage();
    if (current.messageId == 0) continue;
    shown.push_back(current.messageId);
    if (current.needsReply != 0 && !answers.empty()) {
      messages.messageDrawn.store(true);  // the alert is on the screen
      messages.ProcessResponse(current.messageId, answers.front());
      answers.pop_front();
    }
    messages.ClearCurrentMessage();
  }
  EXPECT_TRUE(g_called) << "the job's result never came";
  return shown;
}

SPlayerProfile& SettingsProfile() { return g_GameSettings.GetCoreSettings()->profile; }

TEST(SaveGame, AProfileSavedInALevelLoadsBackAfterTheGameStartsAgain) {
  StartProgramOnDemoDisc();
  kestrel::test::SaveFolder folder;
  Gameloop_BeginLevel();
  for (int frame = 0; frame < 30; ++frame) Gameloop_Update(&g_StaticScreen);

  CLoadSaveMgr* manager = CLoadSaveMgr::GetSingleton();
  manager->Messages().useDefaultReplies.store(false);
  CMemoryCard::ForgetStartupForTests();
  manager->StartUp("onStart", OnResult);
  PlayUntilResult({});
  EXPECT_EQ(g_result, "true");

  // The player's profile as he has played it: a finished mission, his volumes, a
  // button of his own.
  SPlayerProfile& profile = SettingsProfile();
  std::memset(profile.saveName, 0, sizeof profile.saveName);
  std::strcpy(profile.saveName, "Pvt Lee");
  profile.finishedLevels[0].campaign = 1;
  profile.finishedLevels[0].mission = 0;
  profile.finishedLevels[0].completed = 1;
  profile.finishedLevels[0].medals = MEDAL_HEADSHOTS;
  profile.volumes[1] = 0.3f;
  profile.buttonArrays[1][4] = 0x0800;
  const SPlayerProfile played = profile;
  manager->SaveProfile(profile, "onSave", OnResult);
  const std::vector<uint32_t> asked = PlayUntilResult({0});  // yes, save
  EXPECT_EQ(g_result, "save_success");
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.front(), StorageMessages::kGameMessageId);
  EXPECT_TRUE(folder.Has("Pvt Lee"));
  // The title's banner holds the disc's banner picture, not a blank one.
  const std::vector<uint8_t> banner = folder.Read("banner.bin");
  const size_t image = offsetof(NANDBanner, bannerImage);
  ASSERT_GE(banner.size(), image + kNANDBannerImageBytes);
  EXPECT_LT(std::count(banner.begin() + image, banner.begin() + image + kNANDBannerImageBytes, uint8_t{0}),
            static_cast<std::ptrdiff_t>(kNANDBannerImageBytes));

  // The game ends: the level's end stops the library; the next run starts with a
  // fresh profile.
  EndLevelByChangeRequest();
  EXPECT_EQ(g_hMemoryCard, nullptr);
  profile.TotalReset();

  Gameloop_BeginLevel();
  manager = CLoadSaveMgr::GetSingleton();
  manager->Messages().useDefaultReplies.store(false);
  manager->LoadProfile("Pvt Lee", CLoadSaveMgr::GetDefaultDeviceIndex(), "onLoad", OnResult);
  PlayUntilResult({});
  EXPECT_EQ(g_result, "true");
  SPlayerProfile expected = played;
  expected.deviceIndex = 0;
  EXPECT_EQ(std::memcmp(&manager->GetProfile(), &expected, sizeof expected), 0);
  EXPECT_EQ(static_cast<int32_t>(manager->GetProfile().finishedLevels[0].campaign), 1);
  EXPECT_FLOAT_EQ(manager->GetProfile().volumes[1], 0.3f);

  // A damaged save: refused with the corrupted-save question, declined, kept.
  std::vector<uint8_t> bytes = folder.Read("Pvt Lee");
  bytes[72 + 300] ^= 0x10;
  folder.Write("Pvt Lee", bytes);
  manager->LoadProfile("Pvt Lee", 0, "onLoad", OnResult);
  const std::vector<uint32_t> damaged = PlayUntilResult({0});
  EXPECT_EQ(g_result, "false");
  EXPECT_NE(std::find(damaged.begin(), damaged.end(), 22u), damaged.end());
  EXPECT_EQ(folder.Read("Pvt Lee"), bytes);

  // Deleted at the player's word, it is no longer listed.
  manager->DeleteProfile("Pvt Lee", 0, "onDelete", OnResult);
  PlayUntilResult({0});  // the delete question shows "delete" first
  EXPECT_EQ(g_result, "delete_success");
  manager->ScanSavedProfiles(4, true, "onScan", OnResult);
  PlayUntilResult({});
  EXPECT_EQ(g_result, CLoadSaveMgr::kNoProfileInfo);
  EndLevelByChangeRequest();
}

}  // namespace save_game_test
