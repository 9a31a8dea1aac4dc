// The keys of a vehicle, confirmed by play: stood beside the demo level's jeep, the
// player presses the use button and takes its seat; then he works, in turn, the part
// of the remote the game names for each input the driver's controller reads, and that
// input answers while it is worked (the wheel and the pedals move the jeep's own
// input too). Driven a little and stopped, the use button at the exit prompt stands
// him beside the seat, and he walks off.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/MathRandom.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "input/CInputManager.h"
#include "input/EventSources.h"
#include "platform/wpad/HostInput.h"
#include "platform/wpad/InputFile.h"
#include "player/control/CVehicleController.h"
#include "player/Player/Player.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "tests/app/DemoVehicles.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "ui/CStaticScreen.h"
#include "vehicles/CWheeledVehicle.h"

namespace demo_jeep_keys_test {
namespace {

namespace wpad = kestrel::wpad;
using wpad::RemoteAxis;
using wpad::RemoteInput;

// Port 0's remote as the test holds it.
struct HeldRemote : wpad::InputSource {
  wpad::RemoteSample held = wpad::InputStartState(0);
  wpad::RemoteSample Sample(int32_t channel, int64_t) override {
    return channel == 0 ? held : wpad::RemoteSample{};
  }
};

// The remote working one input: its buttons held, its stick or its pointer pushed
// well off the centre.
wpad::RemoteSample Working(const RemoteInput& input, wpad::RemoteSample sample) {
  sample.buttons = input.buttons;
  if (input.axis == RemoteAxis::StickX) sample.stickX = 50;
  if (input.axis == RemoteAxis::StickY) sample.stickY = 50;
  if (input.axis == RemoteAxis::PointerX) sample.pointer.x = 600;
  if (input.axis == RemoteAxis::PointerY) sample.pointer.y = 40;
  return sample;
}

// One input of the driver: its event, the part of the remote the game names for it in
// the seat (what --help-keys and the README tell the player; nothing for the aim,
// which the seat's locks hold at the centre), what the test works (the pointer for
// the aim), and what the jeep's own input shows meanwhile.
struct Case {
  const char* what;
  uint16_t event;
  RemoteInput source;
  RemoteInput worked;
  float steering;      // the sign the jeep's steering takes; 0: not looked at
  float acceleration;  // likewise its acceleration (forward is negative)
  bool handbrake;
};
constexpr RemoteInput kNothing{};
constexpr RemoteInput Buttons(uint16_t buttons) { return {buttons, false, RemoteAxis::None}; }
constexpr RemoteInput Axis(RemoteAxis axis) { return {0, false, axis}; }
const Case kCases[] = {
    {"steer", CVehicleController::kEventSteer, Axis(RemoteAxis::StickX), Axis(RemoteAxis::StickX), 1.0f, 0.0f, false},
    {"accelerate", CVehicleController::kEventForward, Buttons(WPAD_BUTTON_UP), Buttons(WPAD_BUTTON_UP), 0.0f, -1.0f,
     false},
    {"brake, reverse", CVehicleController::kEventBack, Buttons(WPAD_BUTTON_DOWN), Buttons(WPAD_BUTTON_DOWN), 0.0f,
     1.0f, false},
    {"handbrake", CVehicleController::kEventHandbrake, Buttons(WPAD_BUTTON_C), Buttons(WPAD_BUTTON_C), 0.0f, 0.0f,
     true},
    {"aim across", CVehicleController::kEventAimX, kNothing, Axis(RemoteAxis::PointerX), 0.0f, 0.0f, false},
    {"aim up, down", CVehicleController::kEventAimY, kNothing, Axis(RemoteAxis::PointerY), 0.0f, 0.0f, false},
    {"fire", CVehicleController::kEventFire, Buttons(WPAD_BUTTON_Z), Buttons(WPAD_BUTTON_Z), 0.0f, 0.0f, false},
    {"second fire", CVehicleController::kEventSecondFire, Buttons(WPAD_BUTTON_MINUS), Buttons(WPAD_BUTTON_MINUS),
     0.0f, 0.0f, false},
};

constexpr int kIdleFrames = 12;
constexpr int kWorkedFrames = 20;

struct Worked {
  int32_t idleValue = 0;     // the event's largest size while nothing is worked
  int32_t workedValue = 0;   // and while its part of the remote is
  float steering = 0.0f;     // the jeep's input of largest size while worked
  float acceleration = 0.0f;
  bool handbrake = false;    // on in some worked frame
  bool handbrakeHeld = false;  // and still on in the last
  bool seated = false;       // the player drove the jeep as the part was first worked
};

void Extreme(float value, float* extreme) {
  if (std::fabs(value) > std::fabs(*extreme)) *extreme = value;
}

TEST(DemoJeepKeys, EachDrivingInputAnswersThePartOfTheRemoteTheGameNames) {
  for (const Case& c : kCases) {
    EXPECT_EQ(RemoteInputOfEvent(c.event, true), c.source) << c.what;
  }
  HeldRemote remote;
  kestrel::test::StartProgramOnDemoDisc();
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  wpad::SetChannelSource(0, &remote);
  Game::s_Game.gameFlow.inPlay = 1;
  CWheeledVehicle* jeep = kestrel::test::DemoJeep();
  IAvatarContext* player = PlayerContextOf(CScene::g_scene.GetAvatar(0));
  ASSERT_NE(jeep, nullptr);
  ASSERT_NE(player, nullptr);
  const wpad::RemoteSample idle = remote.held;
  const auto play = [&](int frames, const auto& each) {
    for (int i = 0; i < frames; ++i) {
      Gameloop_Update(&g_StaticScreen);
      each();
    }
  };
  play(kestrel::test::kBesideJeepFrame, [] {});
  kestrel::test::StandBesideJeep(*player, *jeep);
  play(kestrel::test::kJeepSeatFrame - kestrel::test::kBesideJeepFrame, [] {});
  EXPECT_FALSE(jeep->IsPlayerDriving());
  // The use button at the enter prompt seats him.
  remote.held = Working(Buttons(WPAD_BUTTON_MINUS), idle);
  play(4, [] {});
  remote.held = idle;
  play(kIdleFrames, [] {});
  EXPECT_TRUE(jeep->IsPlayerDriving()) << "the use button at the prompt did not seat the player";
  for (const Case& c : kCases) {
    Worked seen;
    seen.seated = jeep->IsPlayerDriving();
    const auto value = [&c] { return std::abs(g_inputMgr.GetValue(0, c.event, 0, 0)); };
    play(kIdleFrames, [&] { seen.idleValue = std::max(seen.idleValue, value()); });
    remote.held = Working(c.worked, idle);
    play(kWorkedFrames, [&] {
      seen.workedValue = std::max(seen.workedValue, value());
      Extreme(jeep->GetDriverInput().steering, &seen.steering);
      Extreme(jeep->GetDriverInput().acceleration, &seen.acceleration);
      seen.handbrake = seen.handbrake || jeep->GetDriverInput().handbrake;
      seen.handbrakeHeld = jeep->GetDriverInput().handbrake;
    });
    remote.held = idle;
    EXPECT_TRUE(seen.seated) << c.what;
    EXPECT_EQ(seen.idleValue, 0) << c.what << ": the input reads something with nothing worked";
    if (c.source == kNothing) {
      EXPECT_EQ(seen.workedValue, 0) << c.what << ": the input answers what the game says gives nothing";
    } else {
      EXPECT_GT(seen.workedValue, 0) << c.what << ": the input does not answer its part of the remote";
    }
    if (c.steering != 0.0f) {
      EXPECT_GT(seen.steering * c.steering, 0.1f) << c.what;
    }
    if (c.acceleration != 0.0f) {
      EXPECT_GT(seen.acceleration * c.acceleration, 0.1f) << c.what;
    }
    EXPECT_EQ(seen.handbrake, c.handbrake) << c.what;
    EXPECT_EQ(seen.handbrakeHeld, c.handbrake) << c.what << ": the handbrake does not hold while its key does";
  }
  kestrel::test::EndLevelPlayedFromInput();
}

// One run of getting in, driving, getting out and walking on: where the seat was as
// the use button took him out, where he then stood, and where he had walked to.
struct OutAndOn {
  bool seated = false;
  bool exitOffered = false;
  bool out = false;
  CVector3 seat;       // its position
  CVector3 seatFront;  // and its heading
  CVector3 stood;
  CVector3 walked;
  friend bool operator==(const OutAndOn&, const OutAndOn&) = default;
};

constexpr int kDriveFrames = 30;
constexpr int kStopFrames = 90;
constexpr int kWalkFrames = 45;

OutAndOn GetInDriveGetOutAndWalk() {
  HeldRemote remote;
  kestrel::test::StartProgramOnDemoDisc();
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  wpad::SetChannelSource(0, &remote);
  Game::s_Game.gameFlow.inPlay = 1;
  OutAndOn run;
  CWheeledVehicle* jeep = kestrel::test::DemoJeep();
  Player* player = SceneNodeCast<Player>(CScene::g_scene.GetAvatar(0));
  EXPECT_TRUE(jeep != nullptr && player != nullptr);
  if (jeep == nullptr || player == nullptr) return run;
  const wpad::RemoteSample idle = remote.held;
  const auto play = [](int frames) {
    for (int i = 0; i < frames; ++i) Gameloop_Update(&g_StaticScreen);
  };
  const auto press = [&](const wpad::RemoteSample& held, int frames) {
    remote.held = held;
    play(frames);
    remote.held = idle;
  };
  play(kestrel::test::kBesideJeepFrame);
  kestrel::test::StandBesideJeep(*player, *jeep);
  play(kestrel::test::kJeepSeatFrame - kestrel::test::kBesideJeepFrame);
  press(Working(Buttons(WPAD_BUTTON_MINUS), idle), 4);
  play(kIdleFrames);
  run.seated = jeep->IsPlayerDriving();
  // A little way north, then the handbrake to a stop.
  press(Working(Buttons(WPAD_BUTTON_UP), idle), kDriveFrames);
  press(Working(Buttons(WPAD_BUTTON_C), idle), kStopFrames);
  const CSAEntry* prompt = player->GetPromptList().FindEntry(jeep->GetPromptId());
  run.exitOffered = prompt != nullptr && prompt->type == CVehicle::kPromptExit;
  // The use button; the seat as it was on the frame he left it.
  remote.held = Working(Buttons(WPAD_BUTTON_MINUS), idle);
  for (int i = 0; i < 4 && jeep->IsPlayerDriving(); ++i) {
    run.seat = player->GetTMLocalToWorld().GetPos();
    run.seatFront = player->GetTMLocalToWorld().GetFront();
    Gameloop_Update(&g_StaticScreen);
  }
  remote.held = idle;
  run.out = !jeep->IsPlayerDriving() && player->GetVehicle() == nullptr;
  run.stood = player->GetPosition();
  play(kIdleFrames);
  // The stick pushed forward walks him on.
  wpad::RemoteSample forward = idle;
  forward.stickY = 50;
  press(forward, kWalkFrames);
  run.walked = player->GetPosition();
  kestrel::test::EndLevelPlayedFromInput();
  return run;
}

TEST(DemoJeepKeys, TheUseButtonAtTheExitPromptStandsThePlayerBesideTheSeatAndHeWalksOn) {
  const OutAndOn run = GetInDriveGetOutAndWalk();
  ASSERT_TRUE(run.seated) << "the use button at the prompt did not seat the player";
  EXPECT_TRUE(run.exitOffered) << "the seated player is offered no way out";
  ASSERT_TRUE(run.out) << "the use button at the exit prompt left the player seated";
  // 2 to the left of the seat (across the seat's heading, flattened) and 2.5 up.
  CVector3 forward = run.seatFront;
  forward.z = 0.0f;
  forward = forward * (1.0f / forward.Length());
  const CVector3 left(-forward.y, forward.x, 0.0f);
  const CVector3 expected = run.seat + left * 2.0f + CVector3(0.0f, 0.0f, 2.5f);
  EXPECT_NEAR(run.stood.x, expected.x, 0.01f);
  EXPECT_NEAR(run.stood.y, expected.y, 0.01f);
  EXPECT_NEAR(run.stood.z, expected.z, 0.01f);
  const float walked = std::hypot(run.walked.x - run.stood.x, run.walked.y - run.stood.y);
  EXPECT_GT(walked, 1.0f) << "the player did not walk on after leaving the seat";
  EXPECT_EQ(GetInDriveGetOutAndWalk(), run) << "a second run differs";
}

}  // namespace
}  // namespace demo_jeep_keys_test
