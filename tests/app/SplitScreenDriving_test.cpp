// A split-screen player drives with his own remote: in a two-player match on the demo
// level, player 1 stands beside the jeep and takes its seat with the use button of
// port 1; the pad's up then drives the jeep forward, its down brakes and reverses, and
// C holds the handbrake for as long as it is held, while port 0's remote stands idle.

#include <gtest/gtest.h>

#include <cmath>

#include "input/PortPlayer.h"
#include "platform/wpad/HostInput.h"
#include "platform/wpad/WPAD.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "tests/app/DemoVehicles.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/app/SplitScreenRound.h"

namespace split_screen_driving {
namespace {

namespace wpad = kestrel::wpad;

// Port 1's remote as the test holds it.
struct HeldRemote : wpad::InputSource {
  // A connected remote at rest, as an input file's first remote starts.
  wpad::RemoteSample held = wpad::InputStartState(0);
  wpad::RemoteSample Sample(int32_t channel, int64_t) override {
    return channel == 1 ? held : wpad::RemoteSample{};
  }
};

constexpr int kPort = 1;
constexpr int kSettleFrames = 12;
constexpr int kWorkedFrames = 20;

// The jeep's own input while port 1 works its pad and C in turn.
struct Driven {
  bool seatedByPort = false;  // the use button of port 1 seated player 1
  float forward = 0.0f;       // the acceleration at the end of pad up (forward negative)
  float backward = 0.0f;      // and of pad down
  int handbrakeFrames = 0;    // frames C was held with the handbrake on
};

Driven DriveFromPortOne() {
  Driven driven;
  HeldRemote remote;
  kestrel::test::SplitScreenRound round({0, {kestrel::test::kStillInput, kestrel::test::kStillInput}, {}, 0.0f});
  wpad::SetChannelSource(kPort, &remote);
  const wpad::RemoteSample idle = remote.held;
  const auto play = [&round](int frames) {
    for (int i = 0; i < frames; ++i) round.PlayFrame();
  };
  play(kestrel::test::kBesideJeepFrame);
  CWheeledVehicle* jeep = kestrel::test::DemoJeep();
  IAvatarContext* player = PlayerOfPort(kPort).avatar;
  EXPECT_TRUE(jeep != nullptr && player != nullptr);
  if (jeep == nullptr || player == nullptr) return driven;
  kestrel::test::StandBesideJeep(*player, *jeep);
  play(kestrel::test::kJeepSeatFrame - kestrel::test::kBesideJeepFrame);
  const auto hold = [&](uint16_t buttons, int frames, const auto& each) {
    remote.held.buttons = buttons;
    for (int i = 0; i < frames; ++i) {
      round.PlayFrame();
      each();
    }
    remote.held = idle;
  };
  hold(WPAD_BUTTON_MINUS, 4, [] {});
  play(kSettleFrames);
  driven.seatedByPort = jeep->IsPlayerDriving() && jeep->GetSeat(0).occupant == player->GetAvatarNode();
  hold(WPAD_BUTTON_UP, kWorkedFrames, [&] { driven.forward = jeep->GetDriverInput().acceleration; });
  hold(WPAD_BUTTON_DOWN, kWorkedFrames, [&] { driven.backward = jeep->GetDriverInput().acceleration; });
  hold(WPAD_BUTTON_C, kWorkedFrames, [&] { driven.handbrakeFrames += jeep->GetDriverInput().handbrake ? 1 : 0; });
  return driven;
}

TEST(SplitScreenDriving, TheSecondPlayerDrivesTheJeepWithHisOwnRemote) {
  kestrel::test::StartProgramOnDemoDisc();
  const Driven driven = DriveFromPortOne();
  ASSERT_TRUE(driven.seatedByPort) << "port 1's use button did not seat player 1 in the jeep";
  EXPECT_LT(driven.forward, -0.1f) << "port 1's pad up does not drive forward";
  EXPECT_GT(driven.backward, 0.1f) << "port 1's pad down does not brake";
  EXPECT_GE(driven.handbrakeFrames, kWorkedFrames - 1) << "port 1's handbrake does not hold while C does";
}

}  // namespace
}  // namespace split_screen_driving
