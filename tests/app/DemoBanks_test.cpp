// The demo level's streamed clip bank as the program runs the level: the level load
// reads anim1.bnk from the level's animbank.rez on the disc-reading thread, the
// rifleman's standing idle plays the clip it holds beside the resident bank's, and when
// the bank goes his bound clip falls back to the still pose while he keeps playing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "anim/Animation.h"
#include "anim/BankManager.h"
#include "anim/data/AnimationData.h"
#include "core/CRC32.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/GameLoop.h"
#include "objects/CSoldierObject.h"
#include "objects/IAnimObjectFactory.h"
#include "objects/SoldierObjectFactory.h"
#include "tests/app/PlacedSoldier.h"
#include "tests/app/ProgramStartUp.h"
#include "ui/CStaticScreen.h"

namespace demo_banks_test {
namespace {

using AnimStream::BankManager;

CSoldierObject* FindRifleman() {
  for (CSoldierObject* soldier : testsupport::LiveSoldiers()) {
    if (!soldier->IsParachuting()) return soldier;
  }
  return nullptr;
}

std::vector<float> Matrices(const ORVO::Character::Skeleton& skeleton) {
  std::vector<float> values;
  for (int joint = 0; joint < skeleton.GetNumJoints(); ++joint) {
    const CMatrix& matrix = *skeleton.GetMatrix(joint);
    for (int row = 0; row < 4; ++row)
      for (int column = 0; column < 4; ++column) values.push_back(matrix.m[row][column]);
  }
  return values;
}

float Distance(const std::vector<float>& a, const std::vector<float>& b) {
  float most = 0.0f;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) most = std::max(most, std::fabs(a[i] - b[i]));
  return most;
}

TEST(DemoBanks, TheLevelLoadsItsStreamedBankAndTheRiflemansIdlePlaysItsClip) {
  kestrel::test::StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  ASSERT_NE(BankManager::s_pBankManager, nullptr);
  EXPECT_EQ(BankManager::s_pBankManager->GetBankTable().banks.Count(), 1);
  // Loaded while the level loaded, not resident.
  EXPECT_EQ(BankManager::GetLoadedBankNumber(), 1);
  EXPECT_EQ(BankManager::GetNumPendingAcquireRequests(), 0);
  const uint32_t idle = ZQ::CRC32::CalcString("NONCOVER-STAND-IDLE-B");
  const ORVO::Character::AnimationData* streamed = BankManager::Find(idle);
  ASSERT_NE(streamed, nullptr);
  ASSERT_NE(ORVO::Character::g_pBank, nullptr);
  EXPECT_EQ(ORVO::Character::g_pBank->Find(idle), nullptr);
  EXPECT_EQ(BankManager::GetCurrentSequence(), 1u);

  CSoldierObject* rifleman = FindRifleman();
  ASSERT_NE(rifleman, nullptr);
  for (int frame = 0; frame < 5; ++frame) Gameloop_Update(&g_StaticScreen);
  const ORVO::Character::Skeleton& skeleton = rifleman->GetPoseSkeleton();
  // His idle holds the streamed clip bound to his skeleton: asking for the pair again
  // shares it.
  {
    ORVO::Character::AnimationPointer bound = ORVO::Character::Animation::Alloc(streamed, skeleton.GetData());
    ASSERT_TRUE(bound);
    EXPECT_GT(bound->GetReferenceCount(), 1);
  }
  // The streamed idle is the same stance as the resident one: at a frame boundary the
  // pose moves on, with both halves of the blend behind it.
  std::vector<float> last = Matrices(skeleton);
  Gameloop_Update(&g_StaticScreen);
  const std::vector<float> playing = Matrices(skeleton);
  EXPECT_GT(Distance(playing, last), 1e-4f);

  // The bank goes while he plays its clip: the clip poses the still pose, so his pose
  // leaves the idle's, and he plays on.
  BankManager::ShutdownClass();
  EXPECT_EQ(BankManager::Find(idle), nullptr);
  Gameloop_Update(&g_StaticScreen);
  const std::vector<float> released = Matrices(skeleton);
  EXPECT_GT(Distance(released, playing), 0.01f);
  Gameloop_Update(&g_StaticScreen);
  EXPECT_GT(Distance(Matrices(skeleton), released), 1e-4f);  // the resident half still moves
  kestrel::test::EndLevelByChangeRequest();
  EXPECT_EQ(BankManager::s_pBankManager, nullptr);
}

}  // namespace
}  // namespace demo_banks_test
