// The plane drop of level 2_2 as the game loop runs the level (still_input.txt: the
// player stands at the start): asked for a drop at a position, it flies the transport
// from its own place straight toward it at 20 units a second, never past the point a
// second's flight short of it before the drop; there the drop marker answers, and the
// plane drop reports the marker's position to its report group while the transport
// flies on and away. Two runs give the same frames.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/CRC32.h"
#include "core/MathRandom.h"
#include "core/NameCrc.h"
#include "game/EventReceivers.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "script/drops/PlaneDrop.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSUtil.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "ui/CStaticScreen.h"
#include "vehicles/SmartObjectInstance.h"
#include "vehicles/SmartObjectManager.h"

namespace demo_plane_drop_test {
namespace {

constexpr int kRequestFrame = 20;
constexpr int kFrames = 400;
const CVector3 kStart(-70.0f, 50.0f, 30.0f);
const CVector3 kTarget(10.0f, 50.0f, 0.0f);
const CVector3 kMarker(10.0f, 40.0f, 0.0f);
constexpr float kSpeed = 20.0f;

// Hears the report group: the frame of the report and the landing position.
class Reports : public IEventReceiver {
 public:
  bool HandleEventOrMessage(IEvent& event) override {
    const BSMessageEvent* message = event.AsBSMessageEvent();
    if (message == nullptr || event.GetUID() != PlaneDrop::kLandedMessage) return false;
    landings.push_back(*static_cast<const CVector3*>(message->GetPayload()));
    return true;
  }
  int GetNumBroadcastGroups() const override { return 1; }
  uint32_t GetBroadcastGroup(int) const override { return NameCrc("FlightReports"); }
  std::vector<CVector3> landings;
};

struct FlightFrame {
  CVector3 plane{0.0f, 0.0f, 0.0f};
  int reports = 0;
};

std::vector<FlightFrame> Fly(std::vector<CVector3>& landings) {
  kestrel::test::StartProgramOnDemoDisc();
  Game::s_Game.levelInfo.SelectLevel(ZQ::CRC32::CalcIString("2_2"));
  kestrel::test::FramedInputFile remote(KESTREL_SOURCE_DIR "/tests/app/still_input.txt");
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  kestrel::wpad::SetChannelSource(0, &remote);
  Game::s_Game.gameFlow.inPlay = 1;
  Reports reports;
  EventReceivers::Add(reports);
  std::vector<FlightFrame> frames;
  for (int frame = 0; frame < kFrames; ++frame) {
    if (kestrel::test::LocalPlayerOfPort(0) == nullptr) break;
    if (frame == kRequestFrame) {
      CVector3 position = kTarget;
      BSSendMessageToGroup(NameCrc("SupplyFlight"), PlaneDrop::kRequestMessage, nullptr, nullptr, nullptr, &position);
    }
    Gameloop_Update(&g_StaticScreen);
    ++remote.frame;
    const SmartObject::Instance* plane = SmartObject::Manager::FindSobByName(ZQ::CRC32::CalcString("Transport"));
    if (plane == nullptr) break;
    frames.push_back({plane->GetPosition(), static_cast<int>(reports.landings.size())});
  }
  EventReceivers::Remove(reports);
  landings = reports.landings;
  kestrel::test::EndLevelPlayedFromInput();
  return frames;
}

TEST(DemoPlaneDrop, TheTransportDropsASecondShortAndTheLandingIsReported) {
  std::vector<CVector3> landings;
  const std::vector<FlightFrame> first = Fly(landings);
  ASSERT_EQ(first.size(), static_cast<size_t>(kFrames));
  EXPECT_NEAR(first[kRequestFrame - 1].plane.x, kStart.x, 1e-3f) << "found, the transport waits at the start";

  int reported = -1;
  for (int frame = kRequestFrame; frame < kFrames && reported < 0; ++frame) {
    EXPECT_LE(first[frame].plane.x, kTarget.x - kSpeed + 1e-3f) << frame;
    EXPECT_NEAR(first[frame].plane.y, kStart.y, 1e-3f) << frame;
    EXPECT_NEAR(first[frame].plane.z, kStart.z, 1e-3f) << frame;
    if (first[frame].reports > 0) reported = frame;
  }
  // 60 units at 20 a second: 3 seconds, about 90 frames of two ticks.
  ASSERT_GT(reported, kRequestFrame);
  EXPECT_NEAR(reported - kRequestFrame, 90, 2);
  EXPECT_NEAR(first[reported].plane.x, kTarget.x - kSpeed, 1e-3f);
  ASSERT_EQ(landings.size(), 1u);
  EXPECT_FLOAT_EQ(landings[0].x, kMarker.x);
  EXPECT_FLOAT_EQ(landings[0].y, kMarker.y);
  // It flies on east, and stops once 150 from its start.
  EXPECT_NEAR(first.back().plane.x, kStart.x + 150.0f, kSpeed / 15.0f);

  std::vector<CVector3> again;
  const std::vector<FlightFrame> second = Fly(again);
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].plane.x, second[i].plane.x) << i;
}

}  // namespace
}  // namespace demo_plane_drop_test
