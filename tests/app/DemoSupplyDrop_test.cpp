// The supply drop of level 2_1 as the game loop runs the level (still_input.txt: the
// player stands at the start): asked for a drop by the message Play to its group with a
// position, as a scripted sequence asks, it lets its crate fall from 30 units above the
// position at 6 units a second under its parachute; the crate lands exactly on the
// position 5 seconds later, the parachute is let go and, 5 seconds after that, is back
// where it waited. Two runs give the same frames.

#include <gtest/gtest.h>

#include <vector>

#include "core/CRC32.h"
#include "core/MathRandom.h"
#include "core/NameCrc.h"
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
constexpr int kFrames = 500;
const CVector3 kLanding(100.0f, 62.0f, 0.0f);
const CVector3 kParachuteWaits(144.0f, 70.0f, 0.0f);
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
    if (frame == kRequestFrame) {
      CVector3 position = kLanding;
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
  const std::vector<DropFrame> second = Drop();
  ASSERT_EQ(first.size(), static_cast<size_t>(kFrames));

  EXPECT_NEAR(first[kRequestFrame - 1].crate.x, 140.0f, 1e-3f) << "the crate waits where it was made";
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
  // Let go, it fades for 5 seconds and is put back where it waited.
  const DropFrame& last = first.back();
  EXPECT_FLOAT_EQ(last.crate.z, kLanding.z);
  EXPECT_NEAR(last.parachute.x, kParachuteWaits.x, 1e-3f);
  EXPECT_NEAR(last.parachute.y, kParachuteWaits.y, 1e-3f);

  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].crate.z, second[i].crate.z) << i;
    EXPECT_EQ(first[i].parachute.x, second[i].parachute.x) << i;
  }
}

}  // namespace
}  // namespace demo_supply_drop_test
