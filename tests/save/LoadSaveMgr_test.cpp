// The load/save manager's jobs run on their worker thread over the save-data
// library, as the game runs them: the main thread's Update shows each storage
// message, the player's choice goes back through the reply slot, and the result
// reaches the front end's callback. The save image and the banner's texture files
// are checked as the outside input they are.

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "core/BigEndian.h"
#include "core/CoreThread.h"
#include "core/Thread.h"
#include "core/Timer.h"
#include "core/VOP.h"
#include "game/CGameSettings.h"
#include "save/CLoadSaveMgr.h"
#include "save/CMemoryCard.h"
#include "save/SaveBanner.h"
#include "save/SaveImage.h"
#include "tests/support/SaveFolder.h"

namespace {

std::string g_lastName;
std::string g_lastResult;
int g_callbacks = 0;

void RecordResult(const char* name, const char* result) {
  g_lastName = name != nullptr ? name : "";
  g_lastResult = result != nullptr ? result : "";
  ++g_callbacks;
}

SPlayerProfile ProfileNamed(const char* name) {
  SPlayerProfile profile;
  profile.TotalReset();
  std::strncpy(profile.saveName, name, sizeof profile.saveName - 1);
  profile.volumes[0] = 0.25f;
  profile.volumes[1] = 0.5f;
  profile.buttonArrays[0][3] = 0x1234;
  profile.finishedLevels[0].campaign = 1;
  profile.finishedLevels[0].mission = 0;
  profile.finishedLevels[0].completed = 1;
  return profile;
}

// The manager with the game's "MemoryCard" worker, over a save folder of the test's.
class LoadSaveManager : public testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    TIMER_init(0);  // the library's notices are timed on the game's clock
    ASSERT_EQ(worker_.Init(1, 98'304), 1);
    CLoadSaveMgr::SetJobThread(&worker_);
    manager_ = CLoadSaveMgr::GetSingleton();
    manager_->Messages().useDefaultReplies.store(false);
    g_GameSettings.SetProfileInUse(false);
    g_callbacks = 0;
  }
  void TearDown() override {
    CLoadSaveMgr::SetJobThread(nullptr);
    worker_.DeInit();  // a job still waiting is unwound first
    manager_->Shutdown();
  }

  // Runs frames as the game loop does until the job's callback has come, showing
  // each storage message and answering each question in turn with the option id
  // `answers` gives (the front end's part: the options are numbered from 0 in the
  // order they are shown). The messages shown, as "id [the option each shown one
  // chooses]" (a question of the library may show its options in another order).
  std::vector<std::string> RunJob(std::deque<uint32_t> answers) {
    std::vector<std::string> shown;
    const int before = g_callbacks;
    StorageMessages& messages = manager_->Messages();
    for (int frame = 0; frame < 20000 && g_callbacks == before; ++frame) {
      manager_->Update();
      const TRCMsg current = messages.CurrentMessage();
      if (current.messageId != 0) {
        std::string line = std::to_string(current.messageId);
        for (uint32_t i = 0; i < current.optionCount; ++i) line += (i == 0 ? " [" : ",") + std::to_string(current.options[i].replyValue);
        if (current.optionCount > 0) line += "]";
        shown.push_back(line);
        if (current.needsReply != 0 && !answers.empty()) {
          messages.messageDrawn.store(true);
          messages.ProcessResponse(current.messageId, answers.front());
          answers.pop_front();
        }
        messages.ClearCurrentMessage();
      }
      THREAD_yield(1);
    }
    if (g_callbacks == before) shown.push_back("no callback");
    return shown;
  }

  // Each storage question of the game: yes is its first option (id 0).
  static constexpr uint32_t kYes = 0;

  kestrel::test::SaveFolder folder_;
  Thread worker_;
  CLoadSaveMgr* manager_ = nullptr;
};

using Shown = std::vector<std::string>;

TEST_F(LoadSaveManager, ASavedProfileLoadsBackWholeAfterTheLibraryRestarts) {
  const SPlayerProfile saved = ProfileNamed("Ann");
  manager_->SaveProfile(saved, "onSaved", RecordResult);
  EXPECT_TRUE(manager_->IsBusy());
  EXPECT_EQ(RunJob({kYes}), (Shown{"100 [0,1]", "46"}));
  EXPECT_EQ(g_lastName, "onSaved");
  EXPECT_EQ(g_lastResult, "save_success");
  EXPECT_FALSE(manager_->IsBusy());
  EXPECT_TRUE(folder_.Has("Ann"));

  // The library stops and starts again, as between two runs of the program.
  manager_->Shutdown();
  manager_ = CLoadSaveMgr::GetSingleton();
  manager_->Messages().useDefaultReplies.store(false);
  manager_->LoadProfile("Ann", 0, "onLoaded", RecordResult);
  EXPECT_EQ(RunJob({}), (Shown{"32"}));
  EXPECT_EQ(g_lastResult, "true");
  SPlayerProfile expected = saved;
  expected.deviceIndex = 0;
  EXPECT_EQ(std::memcmp(&manager_->GetProfile(), &expected, sizeof expected), 0);
}

TEST_F(LoadSaveManager, ADamagedSaveIsRefusedAndKeptUntilThePlayerDeletesIt) {
  manager_->SaveProfile(ProfileNamed("Bo"), "s", RecordResult);
  RunJob({kYes});
  ASSERT_EQ(g_lastResult, "save_success");
  std::vector<uint8_t> bytes = folder_.Read("Bo");
  bytes[72 + 20] ^= 0x40;  // inside the profile: the image's CRC no longer matches
  folder_.Write("Bo", bytes);

  // Nobody answers (default replies): the save is kept.
  manager_->Messages().useDefaultReplies.store(true);
  manager_->LoadProfile("Bo", 0, "l", RecordResult);
  RunJob({});
  EXPECT_EQ(g_lastResult, "false");
  EXPECT_EQ(folder_.Read("Bo"), bytes);
  manager_->Messages().useDefaultReplies.store(false);

  manager_->LoadProfile("Bo", 0, "l", RecordResult);
  EXPECT_EQ(RunJob({0}), (Shown{"32", "22 [0,1]"}));  // decline
  EXPECT_EQ(g_lastResult, "false");
  EXPECT_EQ(folder_.Read("Bo"), bytes);

  manager_->LoadProfile("Bo", 0, "l", RecordResult);
  EXPECT_EQ(RunJob({1, 0}), (Shown{"32", "22 [0,1]", "18 [1,0]", "21"}));  // delete, and confirm
  EXPECT_EQ(g_lastResult, "false");
  EXPECT_FALSE(folder_.Has("Bo"));
}

TEST_F(LoadSaveManager, TheScanListsTheSavedProfilesAndADeletedOneIsGone) {
  for (const char* name : {"b1", "a1"}) {
    manager_->SaveProfile(ProfileNamed(name), "s", RecordResult);
    RunJob({kYes});
    ASSERT_EQ(g_lastResult, "save_success");
  }
  manager_->ScanSavedProfiles(4, true, "onScan", RecordResult);
  RunJob({});
  EXPECT_EQ(g_lastName, "onScan");
  EXPECT_EQ(g_lastResult, "a1,b1");

  manager_->DeleteProfile("a1", 0, "onDelete", RecordResult);
  EXPECT_EQ(RunJob({1}), (Shown{"18 [1,0]"}));  // keep it
  EXPECT_EQ(g_lastResult, "delete_failure");
  EXPECT_TRUE(folder_.Has("a1"));
  manager_->DeleteProfile("a1", 0, "onDelete", RecordResult);
  EXPECT_EQ(RunJob({0}), (Shown{"18 [1,0]", "21"}));
  EXPECT_EQ(g_lastResult, "delete_success");
  manager_->DeleteProfile("b1", 0, "onDelete", RecordResult);
  RunJob({0});
  manager_->ScanSavedProfiles(4, true, "onScan", RecordResult);
  RunJob({});
  EXPECT_EQ(g_lastResult, "scan_no_profile_info");
}

TEST_F(LoadSaveManager, AFullSaveFolderAsksAndTheSaveFailsWithoutWriting) {
  for (int i = 0; i < 33; ++i) folder_.Write("f" + std::to_string(i), {1});
  manager_->SaveProfile(ProfileNamed("Cy"), "s", RecordResult);
  EXPECT_EQ(RunJob({0}), (Shown{"42 [0]"}));
  EXPECT_EQ(g_lastResult, "save_failure");
  EXPECT_FALSE(folder_.Has("Cy"));
}

TEST_F(LoadSaveManager, SavingDeclinedThenGivenUpAsksBothQuestions) {
  manager_->SaveProfile(ProfileNamed("Di"), "s", RecordResult);
  // No to saving, no to going on without saving, then no, then yes to going on.
  EXPECT_EQ(RunJob({1, 0, 1, 1}), (Shown{"100 [0,1]", "101 [0,1]", "100 [0,1]", "101 [0,1]"}));
  EXPECT_EQ(g_lastResult, "save_failure");
  EXPECT_FALSE(folder_.Has("Di"));
}

TEST_F(LoadSaveManager, WithoutAProfileNameACreatedProfileIsNotSaved) {
  manager_->SetCreatingProfile(true);
  manager_->SaveProfile(ProfileNamed("   "), "s", RecordResult);
  EXPECT_EQ(RunJob({kYes}), (Shown{"100 [0]"}));
  EXPECT_EQ(g_lastResult, "save_no_profile_change");
  EXPECT_EQ(folder_.HostNames(), std::vector<std::string>{});
}

TEST(SaveImage, TheProfileComesBackAndEveryDamageIsNamed) {
  VOP_startmemory();
  std::vector<uint8_t> image(kSaveImageBytes, 0xEE);
  const SPlayerProfile profile = ProfileNamed("Eve");
  BuildSaveImage(image.data(), profile, 1002);
  EXPECT_EQ(SaveImageFault(image.data(), 1002), "");
  EXPECT_EQ(image[kSaveImageVersionOffset + 2], 0x03);  // big-endian 1002
  EXPECT_EQ(image[kSaveImageVersionOffset + 3], 0xEA);
  SPlayerProfile read;
  ReadSaveImage(image.data(), read);
  EXPECT_EQ(std::memcmp(&read, &profile, sizeof read), 0);

  struct Case {
    const char* what;
    void (*damage)(SPlayerProfile&);
    const char* fault;
  };
  const Case cases[] = {
      {"a name without its end", [](SPlayerProfile& p) { std::memset(p.saveName, 'x', sizeof p.saveName); },
       "the profile's name has no end"},
      {"a multiplayer name without its end",
       [](SPlayerProfile& p) { std::memset(p.miniProfiles[3].name, 'y', sizeof p.miniProfiles[3].name); },
       "a multiplayer name has no end"},
      {"a mission past the table", [](SPlayerProfile& p) { p.finishedLevels[2].mission = 5; },
       "a finished level lies outside the campaigns"},
      {"a negative campaign", [](SPlayerProfile& p) { p.finishedLevels[2].campaign = -7; },
       "a finished level lies outside the campaigns"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SPlayerProfile damaged = profile;
    c.damage(damaged);
    BuildSaveImage(image.data(), damaged, 1002);  // sealed as the damage stands
    EXPECT_EQ(SaveImageFault(image.data(), 1002), c.fault);
  }
  BuildSaveImage(image.data(), profile, 1002);
  EXPECT_EQ(SaveImageFault(image.data(), 1003), "it was written by game version 1002, this is 1003");
  image[5] ^= 1;
  EXPECT_EQ(SaveImageFault(image.data(), 1002), "its CRC does not match its data");
}

// A texture file of one RGB5A3 image of `width` x `height` whose pixels are `fill`.
std::vector<uint8_t> TextureFile(uint16_t width, uint16_t height, uint8_t fill, uint32_t format = kTextureFormatRGB5A3) {
  std::vector<uint8_t> file(kTextureFileHeaderBytes + 8 + kTextureImageHeaderBytes, 0);
  const auto put32 = [&](size_t at, uint32_t value) {
    const kestrel::be_u32 word = value;
    std::memcpy(file.data() + at, &word, 4);
  };
  put32(0, kTextureFileSignature);
  put32(4, 1);
  put32(8, kTextureFileHeaderBytes);
  put32(12, kTextureFileHeaderBytes + 8);
  const size_t header = kTextureFileHeaderBytes + 8;
  const kestrel::be_u16 h = height, w = width;
  std::memcpy(file.data() + header, &h, 2);
  std::memcpy(file.data() + header + 2, &w, 2);
  put32(header + 4, format);
  put32(header + 8, static_cast<uint32_t>(file.size()));
  file.resize(file.size() + size_t{width} * height * 2, fill);
  return file;
}

TEST(SaveBanner, OnlyAWholeRGB5A3PictureOfTheRightSizeIsTaken) {
  std::vector<uint8_t> image(kSaveIconWidth * kSaveIconHeight * 2, 0);
  const std::vector<uint8_t> good = TextureFile(kSaveIconWidth, kSaveIconHeight, 0x5A);
  EXPECT_EQ(ReadTextureImage(good.data(), good.size(), kSaveIconWidth, kSaveIconHeight, image.data()), "");
  EXPECT_EQ(image, std::vector<uint8_t>(image.size(), 0x5A));

  std::vector<uint8_t> shortened = good;
  shortened.pop_back();
  std::vector<uint8_t> foreign = good;
  foreign[1] = 0;
  std::vector<uint8_t> farTable = good;
  farTable[8] = 0x7F;
  const std::vector<uint8_t> wrongSize = TextureFile(32, 32, 1);
  const std::vector<uint8_t> wrongFormat = TextureFile(kSaveIconWidth, kSaveIconHeight, 1, 6);
  const struct {
    const std::vector<uint8_t>& file;
    const char* fault;
  } cases[] = {
      {shortened, "is cut short inside its image data"},
      {foreign, "is not a texture file (wrong signature)"},
      {farTable, "has its image table outside the file"},
      {wrongSize, "holds a 32 x 32 image, not 48 x 48"},
      {wrongFormat, "holds an image that is not RGB5A3"},
  };
  for (const auto& c : cases) {
    std::fill(image.begin(), image.end(), 0);
    EXPECT_EQ(ReadTextureImage(c.file.data(), c.file.size(), kSaveIconWidth, kSaveIconHeight, image.data()), c.fault);
    EXPECT_EQ(image, std::vector<uint8_t>(image.size(), 0));
  }
  EXPECT_EQ(ReadTextureImage(good.data(), 4, kSaveIconWidth, kSaveIconHeight, image.data()),
            "is too short to be a texture file");
}

}  // namespace
