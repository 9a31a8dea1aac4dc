// The supply drop of level 2_1 as the game loop runs the level (still_input.txt: the
// player stands at the start): asked for a drop by the message Play to its group with a
// position, as a scripted sequence asks, it lets its crate fall from 30 units above the
// position at 6 units a second under its parachute; the crate lands exactly on the
// position 5 seconds later and the parachute is let go. A second request made during
// the fall waits until the parachute has faded and is put back, then drops the crate on
// its own position under it; a third at the supply drop's own height puts the crate
// there at once. Two runs give the same frames. A checkpoint stored during a fall and
// restored after the landing brings the crate back where it was stored, and it falls
// on from there onto the same position.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/CRC32.h"
#include "core/MathRandom.h"
#include "core/NameCrc.h"
#include "game/CheckpointMgr.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/ScriptMessages.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "ui/CStaticScreen.h"
#include "vehicles/SmartObjectInstance.h"
#include "vehicles/SmartObjectManager.h"

namespace demo_supply_drop_test {
namespace {

constexpr int kRequestFrame = 30;
constexpr int kSecondRequestFrame = 60;
constexpr int kThirdRequestFrame = 560;
constexpr int kFrames = 600;
const CVector3 kSecondLanding(96.0f, 58.0f, 0.0f);
const CVector3 kThirdLanding(104.0f, 60.0f, 30.0f);
const CVector3 kLanding(100.0f, 62.0f, 0.0f);
const CVector3 kParachuteWaits(100.0f, 62.0f, -12.0f);
constexpr float kReleaseHeight = 30.0f;
constexpr float kFallSpeed = 6.0f;  // units a second

struct DropFrame {
  CVector3 crate{0.0f, 0.0f, 0.0f};
  CVector3 parachute{0.0f, 0.0f, 0.0f};
};

SmartObject::Instance* Named(const char* name) {
  return SmartObject::Manager::FindSobByName(ZQ::CRC32::CalcString(name));
}

std::vector<DropFrame> Drop() {
  kestrel::test::FramedInputFile remote(KESTREL_SOURCE_DIR "/tests/app/still_input.txt");
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  kestrel::wpad::SetChannelSource(0, &remote);
  Game::s_Game.gameFlow.inPlay = 1;
  std::vector<DropFrame> frames;
  for (int frame = 0; frame < kFrames; ++frame) {
    if (kestrel::test::LocalPlayerOfPort(0) == nullptr) break;
    for (const auto& [at, landing] : {std::pair{kRequestFrame, kLanding}, std::pair{kSecondRequestFrame, kSecondLanding},
                                      std::pair{kThirdRequestFrame, kThirdLanding}}) {
      if (frame != at) continue;
      CVector3 position = landing;
      BSSendMessageToGroup(NameCrc("AirSupply"), ScriptMessage::kPlay, nullptr, nullptr, nullptr, &position);
    }
    Gameloop_Update(&g_StaticScreen);
    ++remote.frame;
    const SmartObject::Instance* crate = Named("SupplyCrate");
    const SmartObject::Instance* parachute = Named("SupplyParachute");
    if (crate == nullptr || parachute == nullptr) break;
    frames.push_back({crate->GetPosition(), parachute->GetPosition()});
  }
  kestrel::test::EndLevelPlayedFromInput();
  return frames;
}

TEST(DemoSupplyDrop, TheCrateFallsUnderItsParachuteOntoThePositionAndTheParachuteGoesBack) {
  kestrel::test::StartProgramOnDemoDisc();
  const std::vector<DropFrame> first = Drop();
  const std::vector<DropFrame> again = Drop();
  ASSERT_EQ(first.size(), static_cast<size_t>(kFrames));

  EXPECT_NEAR(first[kRequestFrame - 1].crate.z, -10.0f, 1e-3f) << "the crate waits where it was made";
  int landed = -1;
  for (int frame = kRequestFrame; frame < kFrames && landed < 0; ++frame) {
    const DropFrame& now = first[frame];
    EXPECT_FLOAT_EQ(now.crate.x, kLanding.x) << frame;
    EXPECT_FLOAT_EQ(now.crate.y, kLanding.y) << frame;
    EXPECT_LE(now.crate.z, kReleaseHeight) << frame;
    if (now.crate.z == kLanding.z) landed = frame;
  }
  // 30 units at 6 a second: 5 seconds, about 150 frames of two ticks.
  ASSERT_GT(landed, kRequestFrame);
  EXPECT_NEAR(landed - kRequestFrame, 150, 2);
  // Falling, the parachute rides the crate's top.
  const DropFrame& midway = first[kRequestFrame + 75];
  EXPECT_NEAR(midway.parachute.x, kLanding.x, 1e-3f);
  EXPECT_NEAR(midway.parachute.z, midway.crate.z + 1.0f, 1e-3f);
  // Let go, it fades (the fade clock counts on from where it stood when the parachute
  // was taken up, so at most 5 seconds) and is put back where it waited; then the second
  // drop starts, from 30 over its own position.
  int started = -1;
  for (int frame = landed; frame < kFrames && started < 0; ++frame) {
    if (first[frame].crate.x == kSecondLanding.x) started = frame;
  }
  ASSERT_GT(started, landed);
  EXPECT_LE(started, landed + 152);
  EXPECT_GT(first[started].crate.z, 25.0f);
  EXPECT_NEAR(first[started].parachute.x, kSecondLanding.x, 1e-3f) << "the parachute carries the next crate";
  const DropFrame& secondDown = first[kThirdRequestFrame - 1];
  EXPECT_FLOAT_EQ(secondDown.crate.x, kSecondLanding.x);
  EXPECT_FLOAT_EQ(secondDown.crate.z, kSecondLanding.z);
  // At the supply drop's own height there is no fall: the crate is put down at once.
  EXPECT_FLOAT_EQ(first[kThirdRequestFrame + 1].crate.x, kThirdLanding.x);
  EXPECT_FLOAT_EQ(first[kThirdRequestFrame + 1].crate.z, kThirdLanding.z);

  ASSERT_EQ(first.size(), again.size());
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].crate.z, again[i].crate.z) << i;
    EXPECT_EQ(first[i].parachute.x, again[i].parachute.x) << i;
  }
}


// The crate's height a number of frames after the checkpoint stored `kStoreFrame`
// frames into the fall, once restored after the landing; the height when stored first.
constexpr int kStoreFrame = kRequestFrame + 60;
constexpr int kFramesAfterRestore = 200;

std::vector<float> FallRestoredFromACheckpoint() {
  kestrel::test::FramedInputFile remote(KESTREL_SOURCE_DIR "/tests/app/still_input.txt");
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  kestrel::wpad::SetChannelSource(0, &remote);
  Game::s_Game.gameFlow.inPlay = 1;
  std::vector<float> heights;
  CheckpointMgr* checkpoints = CheckpointMgr::GetSingleton();
  for (int frame = 0; frame < kStoreFrame + 120 && checkpoints != nullptr; ++frame) {
    if (frame == kRequestFrame) {
      CVector3 position = kLanding;
      BSSendMessageToGroup(NameCrc("AirSupply"), ScriptMessage::kPlay, nullptr, nullptr, nullptr, &position);
    }
    Gameloop_Update(&g_StaticScreen);
    ++remote.frame;
    if (frame == kStoreFrame && Named("SupplyCrate") != nullptr) {
      checkpoints->StoreCheckpoint();
      heights.push_back(Named("SupplyCrate")->GetPosition().z);
    }
  }
  Game::s_Game.gameFlow.restartFromCheckpoint = 1;
  if (!heights.empty() && Gameloop_RestartLevel()) {
    for (int frame = 0; frame < kFramesAfterRestore; ++frame) {
      const SmartObject::Instance* crate = Named("SupplyCrate");
      if (crate == nullptr) break;
      EXPECT_FLOAT_EQ(crate->GetPosition().x, kLanding.x) << frame;
      heights.push_back(crate->GetPosition().z);
      Gameloop_Update(&g_StaticScreen);
      ++remote.frame;
    }
  }
  kestrel::test::EndLevelPlayedFromInput();
  return heights;
}

TEST(DemoSupplyDrop, AFallStoredInACheckpointGoesOnFromTheStoredHeightOntoThePosition) {
  kestrel::test::StartProgramOnDemoDisc();
  const std::vector<float> heights = FallRestoredFromACheckpoint();
  ASSERT_EQ(heights.size(), static_cast<size_t>(kFramesAfterRestore + 1));
  const float stored = heights[0];
  EXPECT_GT(stored, kLanding.z + 5.0f) << "stored while falling";
  EXPECT_NEAR(heights[1], stored, 0.5f) << "restored where it was stored";
  EXPECT_GT(heights[1], kLanding.z + 5.0f);
  EXPECT_FLOAT_EQ(heights.back(), kLanding.z) << "landed on the position";
  for (size_t i = 2; i < heights.size(); ++i) EXPECT_LE(heights[i], heights[i - 1]) << i;
}

}  // namespace
}  // namespace demo_supply_drop_test
