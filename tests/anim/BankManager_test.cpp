// The streamed clip banks: a level archive "animbank.rez" built by the writers on a
// test disc, its index read into the bank table, banks loaded on the disc-reading
// thread and restored in place, switched, released (their bound clips falling back to
// the still pose), a request made while another bank loads, failed reads, and damaged
// archives, indexes and bank images, each refused with a message naming the file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim/Animation.h"
#include "anim/BankManager.h"
#include "anim/data/PoseBuffer.h"
#include "core/CRC32.h"
#include "core/CoreThread.h"
#include "core/Services.h"
#include "core/StreamManager.h"
#include "core/SyncTask.h"
#include "platform/dvd/DVD.h"
#include "scene/CScene.h"
#include "tests/anim/AnimFixture.h"
#include "tests/core/FileSystemTestSupport.h"
#include "tests/support/SavedHooks.h"
#include "tools/writers/StreamedBankWriter.h"

namespace bank_manager_test {
namespace {

using AnimStream::BankManager;
using ORVO::Character::kPoseFloatsPerJoint;
using ORVO::Character::kPoseTranslation;
using kestrel::tools::PackedArchiveMember;
using kestrel::tools::RezStorage;
using kestrel::tools::StreamedBank;

constexpr const char* kDataPath = "data\\9\\9_1";
constexpr const char* kArchivePath = "data/9/9_1/animbank.rez";

// Bank N holds "wave" (the pelvis raised N units and turned about x) and a clip of its
// own, "only<N>".
std::string BankSource(int n) {
  const std::string z = std::to_string(2 * n + 1);
  return "clip wave 1\nkeys 0 30\njoint JO_pelvis\npos 0 0 " + z + "\nturn 1 0 0 " + std::to_string(10 * n) +
         "\nclip only" + std::to_string(n) + " 1\nkeys 0\njoint JO_thoracic\npos 0 0 " + z + "\n";
}

std::vector<StreamedBank> Banks(int count) {
  std::vector<StreamedBank> banks;
  for (int n = 1; n <= count; ++n) banks.push_back({"anim" + std::to_string(n) + ".bnk", BankSource(n)});
  return banks;
}

uint32_t Id(const char* name) { return ZQ::CRC32::CalcString(name); }

class StreamedBanks : public anim_test::AnimFixture {
 protected:
  StreamedBanks() : m_hooks(kestrel::core::g_services) {
    kestrel::core::g_services.currentLevelDataPath = []() -> const char* { return kDataPath; };
    StreamManager::Shutdown();
  }
  ~StreamedBanks() override {
    BankManager::ShutdownClass();
    DVDHoldReaderForTest(false);
    DVDFailNextReadsForTest(0);
    StreamManager::Shutdown();
    CScene::g_scene.Shutdown();
    ORVO::Character::Animation::Shutdown();
  }

  void WriteBanks(const std::vector<StreamedBank>& banks) {
    std::vector<uint8_t> archive;
    std::string error;
    ASSERT_TRUE(kestrel::tools::BuildStreamedBankArchive(banks, archive, error)) << error;
    m_disc.Write(kArchivePath, archive);
  }
  void WriteMembers(const std::vector<PackedArchiveMember>& members) {
    std::vector<uint8_t> archive;
    std::string error;
    ASSERT_TRUE(kestrel::tools::BuildPackedArchive({{1, members}}, &archive, &error)) << error;
    m_disc.Write(kArchivePath, archive);
  }
  // The writer's members for the banks, for tests that damage one.
  static std::vector<PackedArchiveMember> Members(const std::vector<StreamedBank>& banks) {
    std::vector<PackedArchiveMember> members;
    std::string error;
    EXPECT_TRUE(kestrel::tools::BuildStreamedBankMembers(banks, members, error)) << error;
    return members;
  }

  // Runs the manager's per-frame update until nothing is pending; false when that
  // does not happen within a bounded number of frames.
  static bool Settle() {
    for (int frame = 0; frame < 2000; ++frame) {
      if (BankManager::GetNumPendingAcquireRequests() == 0 && BankManager::GetNumPendingReleaseRequests() == 0)
        return true;
      BankManager::s_pBankManager->BeginUpdate(1.0f);
      THREAD_yield(1);
    }
    return false;
  }

  // The pose a bound clip gives at time t, joint by joint.
  static std::vector<float> Pose(const ORVO::Character::Animation& clip, float t) {
    std::vector<float> pose(3 * kPoseFloatsPerJoint, -7.0f);
    clip.EvalSQT(t, pose.data(), nullptr);
    return pose;
  }

  kestrel::test::SavedHooks<kestrel::core::Services> m_hooks;
  kestrel::test::TestDisc m_disc;
};

TEST_F(StreamedBanks, TheIndexListsTheBanksAndBankOneLoadsOnTheReaderThread) {
  WriteBanks(Banks(3));
  BankManager::InitClass();
  BankManager* manager = BankManager::s_pBankManager;
  ASSERT_NE(manager, nullptr);
  const AnimStream::BankFileNames& table = manager->GetBankTable();
  ASSERT_EQ(table.banks.Count(), 3);
  for (int i = 0; i < 3; ++i) {
    const std::string name = "anim" + std::to_string(i + 1) + ".bnk";
    EXPECT_EQ(table.banks.At(i).bank, i + 1);
    EXPECT_EQ(table.banks.At(i).nameCrc, ZQ::CRC32::CalcIString(name.c_str()));
  }
  // Bank 1 is asked for at once, and loads on later updates.
  EXPECT_EQ(BankManager::GetNumPendingAcquireRequests(), 1);
  EXPECT_FLOAT_EQ(BankManager::GetProgressValue(), 50.0f);
  EXPECT_EQ(BankManager::GetLoadedBankNumber(), -1);
  BankManager::WaitForBankToReload();
  EXPECT_EQ(BankManager::GetNumPendingAcquireRequests(), 0);
  EXPECT_FLOAT_EQ(BankManager::GetProgressValue(), 100.0f);
  EXPECT_EQ(BankManager::GetLoadedBankNumber(), 1);
  EXPECT_NE(BankManager::Find(Id("wave")), nullptr);
  EXPECT_NE(BankManager::Find(Id("only1")), nullptr);
  EXPECT_EQ(BankManager::Find(Id("only2")), nullptr);
  EXPECT_EQ(StreamManager::GetCurrentUser(), -1);  // the facade is given back
  // A clip the resident bank lacks is found in the streamed bank.
  EXPECT_NE(ORVO::Character::Animation::Find(Id("only1"), nullptr, true), nullptr);
  EXPECT_EQ(BankManager::GetCurrentSequence(), 1u);

  for (const auto& [n, sequence] : std::vector<std::pair<uint32_t, uint32_t>>{{0, 1}, {1, 1}, {3, 3}, {4, 1}, {5, 1}})
    EXPECT_EQ(BankManager::GetBankSequence(n), sequence) << n;
}

TEST_F(StreamedBanks, SwitchingBanksReleasesTheOldOneFirstAndRepeatsAreIgnored) {
  WriteBanks(Banks(2));
  BankManager::InitClass();
  BankManager::WaitForBankToReload();
  // The bank loaded already: only the sequence follows.
  BankManager::AcquireBankAsync(1);
  EXPECT_EQ(BankManager::GetNumPendingAcquireRequests(), 0);
  EXPECT_EQ(BankManager::GetNumPendingReleaseRequests(), 0);
  // A bank the table lacks is ignored.
  BankManager::AcquireBankAsync(7);
  EXPECT_EQ(BankManager::GetNumPendingAcquireRequests(), 0);
  EXPECT_EQ(BankManager::GetCurrentSequence(), 1u);  // 7 mod 3

  DVDHoldReaderForTest(true);
  BankManager::AcquireBankAsync(2);
  BankManager::AcquireBankAsync(2);  // the same bank again: one request
  EXPECT_EQ(BankManager::GetNumPendingAcquireRequests(), 1);
  EXPECT_EQ(BankManager::GetNumPendingReleaseRequests(), 1);
  EXPECT_EQ(BankManager::GetCurrentSequence(), 2u);
  BankManager::s_pBankManager->BeginUpdate(1.0f);
  // Bank 1 is gone and bank 2 is still being read: no streamed clip is found.
  EXPECT_EQ(BankManager::GetLoadedBankNumber(), -1);
  EXPECT_EQ(BankManager::Find(Id("wave")), nullptr);
  EXPECT_EQ(BankManager::GetNumPendingAcquireRequests(), 1);
  DVDHoldReaderForTest(false);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(BankManager::GetLoadedBankNumber(), 2);
  EXPECT_NE(BankManager::Find(Id("only2")), nullptr);
  EXPECT_EQ(BankManager::Find(Id("only1")), nullptr);
}

// A request made while another bank loads finds the slot empty, so it queues no
// release: once the first bank is in, it is released for the one asked for last.
TEST_F(StreamedBanks, ABankAskedForWhileAnotherLoadsIsServedAfterIt) {
  WriteBanks(Banks(2));
  BankManager::InitClass();
  DVDHoldReaderForTest(true);
  BankManager::s_pBankManager->BeginUpdate(1.0f);  // bank 1's read starts and is held
  BankManager::AcquireBankAsync(2);
  EXPECT_EQ(BankManager::GetNumPendingAcquireRequests(), 2);
  EXPECT_EQ(BankManager::GetNumPendingReleaseRequests(), 0);
  DVDHoldReaderForTest(false);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(BankManager::GetLoadedBankNumber(), 2);
  EXPECT_EQ(BankManager::GetCurrentSequence(), 2u);
  // The wait for banks ends as well.
  BankManager::AcquireBankAsync(1);
  BankManager::WaitForBankToReload();
  EXPECT_EQ(BankManager::GetLoadedBankNumber(), 1);
}

// A clip bound to a released bank would read the next bank's bytes: it poses the
// skeleton's still pose instead, and the same id binds afresh to the new bank.
TEST_F(StreamedBanks, ClipsOfAReleasedBankFallBackToTheStillPose) {
  const ORVO::Character::SkeletonData* skeleton = BindSkeleton(anim_test::kChain);
  InstallBank("clip still 1\nkeys 0\n");  // animates no joint: the still pose
  const std::vector<float> still = Pose(*ORVO::Character::Animation::Alloc(Id("still"), nullptr, skeleton).Get(), 0.5f);
  WriteBanks(Banks(2));
  BankManager::InitClass();
  ORVO::Character::AnimationPointer wave = ORVO::Character::Animation::Alloc(Id("wave"), nullptr, skeleton);
  ASSERT_TRUE(wave);
  EXPECT_EQ(BankManager::GetLoadedBankNumber(), 1);  // the lookup waited for the bank
  const std::vector<float> waving = Pose(*wave, 0.5f);
  EXPECT_NE(waving, still);
  EXPECT_FLOAT_EQ(waving[kPoseFloatsPerJoint + kPoseTranslation + 2], 3.0f);

  BankManager::AcquireBankAsync(2);
  BankManager::s_pBankManager->BeginUpdate(1.0f);  // bank 1 released
  EXPECT_EQ(Pose(*wave, 0.5f), still);
  EXPECT_FLOAT_EQ(wave->GetDuration(), 1.0f);  // the task playing it runs its course
  BankManager::WaitForBankToReload();
  EXPECT_EQ(Pose(*wave, 0.5f), still);  // bank 2's bytes are not read through it
  ORVO::Character::AnimationPointer again = ORVO::Character::Animation::Alloc(Id("wave"), nullptr, skeleton);
  ASSERT_TRUE(again);
  EXPECT_NE(again.Get(), wave.Get());
  EXPECT_FLOAT_EQ(Pose(*again, 0.5f)[kPoseFloatsPerJoint + kPoseTranslation + 2], 5.0f);
}

TEST_F(StreamedBanks, AFailedReadEndsTheRequestAndTheWaitWithAMessageNamingTheBank) {
  WriteBanks(Banks(1));
  BankManager::InitClass();
  DVDFailNextReadsForTest(100);
  testing::internal::CaptureStdout();
  BankManager::WaitForBankToReload();
  const std::string output = testing::internal::GetCapturedStdout();
  DVDFailNextReadsForTest(0);
  EXPECT_EQ(BankManager::GetNumPendingAcquireRequests(), 0);
  EXPECT_EQ(BankManager::GetLoadedBankNumber(), -1);
  EXPECT_NE(output.find("animbank.rez"), std::string::npos) << output;
  EXPECT_NE(output.find("anim1.bnk"), std::string::npos) << output;
  EXPECT_EQ(StreamManager::GetCurrentUser(), -1);
  // A later request reads it.
  BankManager::AcquireBankAsync(1);
  BankManager::WaitForBankToReload();
  EXPECT_EQ(BankManager::GetLoadedBankNumber(), 1);
}

// Lets the disc reader go on from inside the next wait pass (a synchronous task).
uint32_t ReleaseReader(uint32_t, int32_t) {
  DVDHoldReaderForTest(false);
  return 0;
}

// The load buffer goes with the manager: the read filling it is stopped and waited for
// first, so nothing writes into freed memory.
TEST_F(StreamedBanks, ALevelEndWhileABankIsReadStopsTheReadFirst) {
  WriteBanks(Banks(1));
  BankManager::InitClass();
  DVDHoldReaderForTest(true);
  BankManager::s_pBankManager->BeginUpdate(1.0f);
  EXPECT_EQ(BankManager::GetNumPendingAcquireRequests(), 1);
  SYNCTASK_add(ReleaseReader, -1, 0);
  BankManager::ShutdownClass();
  SYNCTASK_del(ReleaseReader);
  EXPECT_EQ(BankManager::s_pBankManager, nullptr);
  EXPECT_EQ(BankManager::GetNumPendingAcquireRequests(), 0);
  EXPECT_EQ(StreamManager::GetCurrentUser(), -1);
}

TEST_F(StreamedBanks, RestoreLoadsTheSavedSequencesBankAndResetBankOne) {
  WriteBanks(Banks(3));
  BankManager::InitClass();
  BankManager::Restore(3);
  EXPECT_EQ(BankManager::GetLoadedBankNumber(), 3);
  EXPECT_EQ(BankManager::GetCurrentSequence(), 3u);
  BankManager::Restore(4);  // 4 mod 4 is 0: bank 1
  EXPECT_EQ(BankManager::GetLoadedBankNumber(), 1);
  BankManager::AcquireBankAsync(2);
  BankManager::Reset();
  EXPECT_EQ(BankManager::GetLoadedBankNumber(), 1);
  EXPECT_EQ(BankManager::GetCurrentSequence(), 1u);
}

TEST_F(StreamedBanks, ALevelWithoutTheArchiveStreamsNothingAndSaysNothing) {
  testing::internal::CaptureStdout();
  BankManager::InitClass();
  BankManager::Restore(2);  // an empty table: at once
  BankManager::WaitForBankToReload();
  const std::string output = testing::internal::GetCapturedStdout();
  ASSERT_NE(BankManager::s_pBankManager, nullptr);
  EXPECT_EQ(BankManager::s_pBankManager->GetBankTable().banks.Count(), 0);
  EXPECT_EQ(BankManager::GetNumPendingAcquireRequests(), 0);
  EXPECT_EQ(BankManager::Find(Id("wave")), nullptr);
  EXPECT_EQ(output, "");
}

// Damaged data: each case is refused with a message naming the archive (and the
// member), no bank loads, nothing crashes, and the wait ends.
TEST_F(StreamedBanks, DamagedArchivesIndexesAndBankImagesAreRefusedByName) {
  struct Case {
    const char* what;
    std::vector<PackedArchiveMember> members;  // empty: the archive's bytes below
    std::vector<uint8_t> archive;
    const char* named;
  };
  std::vector<Case> cases;
  {
    std::vector<PackedArchiveMember> members = Members(Banks(1));
    members.erase(members.begin());
    cases.push_back({"no index", members, {}, "anim_stream_data.xml"});
  }
  {
    std::vector<PackedArchiveMember> members = Members(Banks(1));
    members[0].data.resize(members[0].data.size() / 2);
    cases.push_back({"truncated index", members, {}, "anim_stream_data.xml"});
  }
  {
    std::vector<PackedArchiveMember> members = Members(Banks(1));
    members[1].data.resize(members[1].data.size() / 2);
    cases.push_back({"truncated bank image", members, {}, "anim1.bnk"});
  }
  {
    std::vector<PackedArchiveMember> members = Members(Banks(1));
    for (size_t i = 12; i < members[1].data.size(); ++i) members[1].data[i] = 0xA5;
    cases.push_back({"corrupt bank image", members, {}, "anim1.bnk"});
  }
  {
    std::vector<PackedArchiveMember> members = Members(Banks(1));
    members[1].hasData = false;
    cases.push_back({"bank without bytes", members, {}, "anim1.bnk"});
  }
  {
    std::vector<uint8_t> archive;
    std::string error;
    ASSERT_TRUE(kestrel::tools::BuildStreamedBankArchive(Banks(1), archive, error)) << error;
    archive.resize(20);
    cases.push_back({"truncated archive", {}, archive, "animbank.rez"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StreamManager::Shutdown();
    if (c.members.empty())
      m_disc.Write(kArchivePath, c.archive);
    else
      WriteMembers(c.members);
    testing::internal::CaptureStdout();
    BankManager::InitClass();
    BankManager::WaitForBankToReload();
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(BankManager::GetLoadedBankNumber(), -1);
    EXPECT_EQ(BankManager::GetNumPendingAcquireRequests(), 0);
    EXPECT_NE(output.find("animbank.rez"), std::string::npos) << output;
    EXPECT_NE(output.find(c.named), std::string::npos) << output;
    BankManager::ShutdownClass();
  }
}

TEST(StreamedBankWriter, RefusesBanksTheManagerCouldNotNumberOrRead) {
  const std::string clip = BankSource(1);
  std::vector<StreamedBank> tooMany;
  for (int n = 1; n <= 21; ++n) tooMany.push_back({"anim" + std::to_string(n) + ".bnk", clip});
  const struct {
    std::vector<StreamedBank> banks;
    const char* error;
  } cases[] = {
      {{{"bank.bnk", clip}}, "has no anim<number>"},
      {{{"anim0.bnk", clip}}, "has no anim<number>"},
      {{{"anim1.bnk", clip}, {"other_anim1.bnk", clip}}, "a second bank numbered 1"},
      {{{"anim1<.bnk", clip}}, "markup"},
      {{{"anim1.bnk", "clip x 1\nkeys 3 1\n"}}, "anim1.bnk: "},
      {tooMany, "more than 20 banks"},
  };
  for (const auto& c : cases) {
    std::vector<PackedArchiveMember> members;
    std::string error;
    EXPECT_FALSE(kestrel::tools::BuildStreamedBankMembers(c.banks, members, error)) << c.error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace bank_manager_test
