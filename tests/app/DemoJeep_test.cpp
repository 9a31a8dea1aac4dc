// The demo level's jeep as the game loop runs the level: the level makes it from its
// placed property and the disc's Jeep tuning; it settles on its suspension at the
// height worked out below; the player takes its seat by the enter prompt's way and,
// with the accelerator down, it drives north at its engine's figure, over the slope
// and the bump on its way, straight, its skinned wheels drawn rolling where the
// physics holds them, and two runs give the same positions and wheels frame by frame.
// The Axis tank brought out beside its way aims at it and fires. Driven from an input
// file instead, the pad's up button is the accelerator and the stick the wheel, which
// turns the drawn front wheels.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <string>
#include <vector>

#include "ai/crews/CVehicleAI.h"
#include "core/GameTicks.h"
#include "core/MathFun.h"
#include "core/MathRandom.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "game/IEvent.h"
#include "player/Player/Player.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/app/DemoVehicles.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/PlacedSoldier.h"
#include "tests/app/ProgramStartUp.h"
#include "ui/CStaticScreen.h"
#include "platform/wpad/HostInput.h"
#include "platform/wpad/InputFile.h"
#include "render/CStripManager.h"
#include "vehicles/CWheeledVehicle.h"
#include "vehicles/IControlContext.h"
#include "vehicles/VehicleFactory.h"

namespace demo_jeep_test {
namespace {

namespace wpad = kestrel::wpad;

CWheeledVehicle* Jeep() { return kestrel::test::DemoJeep(); }

// The driver's foot: the accelerator held down, the wheel straight.
struct Accelerator : IControlContext {
  void PreUpdate(IControlled* controlled, float) override {
    static_cast<CWheeledVehicle*>(controlled->AsVehicle())
        ->DoVehicleInput(nullptr, 0.0f, -1.0f, 0.0f, 0.0f, false, false, false);
  }
  void PostUpdate(IControlled*) override {}
};

// The Jeep record: wheels of radius 0.4 whose suspensions of rest length 0.35 hang
// from 0.2 above the body's centre, springs of 50 per unit of mass, and extra gravity
// of 5: each wheel carries a quarter of 1200 x (9.8 + 5), so a spring is compressed by
// 14.8 / 200 and the body's centre rides 0.4 + 0.35 - 0.074 - 0.2 above the ground.
constexpr float kWheelRadius = 0.4f;
constexpr float kRestHeight = kWheelRadius + 0.35f - 14.8f / 200.0f - 0.2f;
// Full throttle from a standstill: the clutch slips, holding the engine at 2000 rpm,
// where its torque factor is 0.8 + 0.2 x (2000 - 1000) / (3500 - 1000) = 0.88; 400 N m
// x 0.88 through the first gear of 2 and the final drive of 2.5, at the wheels' radius
// of 0.4, on 1200 kg: 3.67 m/s^2.
constexpr float kLaunchAcceleration = 400.0f * 0.88f * 2.0f * 2.5f / kWheelRadius / 1200.0f;

// The jeep's wheels as drawn and as the physics holds them, in the body's frame (x
// right, y front, z up): each skinned wheel joint's turn about its axle (its up from the
// body's up toward the body's front) and about the body's up (its axle from the body's
// right toward its front), its hub in the world; the physics wheel's spin, the turn of
// its axle and its hub.
constexpr int kWheels = 4;
const char* const kWheelJoints[kWheels] = {"JO_WHEEL_FL", "JO_WHEEL_FR", "JO_WHEEL_RL", "JO_WHEEL_RR"};
struct Wheel {
  float drawnRoll = 0.0f;
  float drawnSteer = 0.0f;
  CVector3 drawnHub;
  float spin = 0.0f;
  float steer = 0.0f;
  CVector3 hub;
  friend bool operator==(const Wheel&, const Wheel&) = default;
};
struct JeepFrame {
  CVector3 at;
  Wheel wheels[kWheels];
  friend bool operator==(const JeepFrame&, const JeepFrame&) = default;
};

JeepFrame MeasureJeep(CWheeledVehicle& jeep) {
  JeepFrame frame{jeep.GetPosition(), {}};
  const CMatrix& body = jeep.GetTMLocalToWorld();
  const auto turn = [&](const CVector3& v, const CVector3& from, const CVector3& toward) {
    return std::atan2(v.Dot(toward), v.Dot(from));
  };
  for (int i = 0; i < kWheels; ++i) {
    Wheel& wheel = frame.wheels[i];
    CMatrix drawn(true);
    EXPECT_TRUE(jeep.GetWorldAttachPointMatrix(testsupport::NameId(kWheelJoints[i]), drawn)) << "no joint " << kWheelJoints[i];
    wheel.drawnRoll = std::atan2(-drawn.GetFront().Dot(body.GetUp()), drawn.GetUp().Dot(body.GetUp()));
    wheel.drawnSteer = turn(drawn.GetRight(), body.GetRight(), body.GetFront());
    wheel.drawnHub = drawn.GetPos();
    Physics::Vehicle::WheelState state;
    EXPECT_TRUE(Physics::Vehicle::GetWheelState(jeep.GetRaycastVehicle(), i, state));
    wheel.spin = state.spinAngle;
    wheel.steer = turn(state.axle, body.GetRight(), body.GetFront());
    wheel.hub = state.hubPosition;
  }
  return frame;
}

// Each wheel drawn where the physics holds it: at its hub, rolled by its spin (a whole
// number of turns apart), turned as its axle is.
void ExpectWheelsDrawnAsHeld(const JeepFrame& frame, const std::string& where) {
  for (int i = 0; i < kWheels; ++i) {
    const Wheel& wheel = frame.wheels[i];
    EXPECT_NEAR(std::remainder(wheel.drawnRoll - wheel.spin, kestrel::core::kTwoPi), 0.0f, 1e-3f)
        << where << ", " << kWheelJoints[i];
    EXPECT_NEAR(wheel.drawnSteer, wheel.steer, 1e-3f) << where << ", " << kWheelJoints[i];
    EXPECT_NEAR((wheel.drawnHub - wheel.hub).Length(), 0.0f, 2e-3f) << where << ", " << kWheelJoints[i];
  }
}

// Where the level places it: its way north runs over the slope's crest 20 units on
// and the bump 36 units on.
const CVector3 kPlaced(-120.0f, -45.0f, 0.0f);
constexpr int kEnterFrame = kestrel::test::kJeepSeatFrame;  // the player, stood beside it, takes the seat
constexpr int kFrames = 220;
constexpr float kFrameSeconds = 2.0f * kSecondsPerTick;

std::vector<JeepFrame> DriveLevel() {
  kestrel::test::StartProgramOnDemoDisc();
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  Game::s_Game.gameFlow.inPlay = 1;
  std::vector<JeepFrame> route;
  CWheeledVehicle* jeep = Jeep();
  EXPECT_NE(jeep, nullptr) << "the level made no jeep";
  IAvatarContext* player = PlayerContextOf(CScene::g_scene.GetAvatar(0));
  EXPECT_NE(player, nullptr);
  Player* chooser = SceneNodeCast<Player>(CScene::g_scene.GetAvatar(0));
  const auto offered = [&] {
    return chooser != nullptr ? chooser->GetPromptList().FindEntry(jeep->GetPromptId()) : nullptr;
  };
  for (int frame = 0; frame < kFrames && jeep != nullptr && player != nullptr; ++frame) {
    if (frame == kestrel::test::kBesideJeepFrame) {
      // Far from the jeep the player has no prompt of it; stood beside it, he has.
      EXPECT_EQ(offered(), nullptr) << "the prompt reached a player far away";
      kestrel::test::StandBesideJeep(*player, *jeep);
    }
    if (frame == kEnterFrame) {
      // Choosing the enter prompt seats him.
      const CSAEntry* prompt = offered();
      EXPECT_NE(prompt, nullptr) << "no enter prompt offered";
      if (prompt != nullptr) {
        EXPECT_EQ(prompt->type, CVehicle::kPromptEnter);
        EXPECT_EQ(prompt->GetOwner(), static_cast<SceneNode*>(jeep));
      }
      EXPECT_TRUE(jeep->HandlePlayerEntryCSA(player));
      EXPECT_TRUE(jeep->AddController(new Accelerator));
    }
    Gameloop_Update(&g_StaticScreen);
    route.push_back(MeasureJeep(*jeep));
  }
  // Driven, each wheel has puffed its dust and left its tyre's marks (the level's
  // TyreMarks), a strip every half unit of the 40 and more it ran, up to the type's 64.
  for (int wheel = 0; jeep != nullptr && wheel < 4; ++wheel) {
    const CStripSet* marks = jeep->GetTrackStrips(wheel);
    EXPECT_NE(marks, nullptr) << "wheel " << wheel << " lays no marks";
    if (marks != nullptr) {
      EXPECT_GE(marks->GetCount(), 30) << "wheel " << wheel;
    }
    const MeshActor::GameObjectInstance* dust = jeep->GetDust(wheel).Get();
    EXPECT_NE(dust, nullptr) << "wheel " << wheel << " has no dust";
    if (dust != nullptr) {
      EXPECT_EQ(dust->GetFlags() & MeshActor::Instance::kNotExecuted, 0) << "wheel " << wheel;
    }
  }
  kestrel::test::EndLevelByChangeRequest();
  return route;
}

TEST(DemoJeep, TheLevelMakesTheJeepFromItsTypeAndTuning) {
  kestrel::test::StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  CWheeledVehicle* jeep = Jeep();
  ASSERT_NE(jeep, nullptr);
  ASSERT_NE(jeep->GetState(), nullptr);
  ASSERT_TRUE(jeep->HasBehaviour());
  EXPECT_NE(jeep->GetRaycastVehicle(), 0u);
  EXPECT_FLOAT_EQ(jeep->GetMaxSpeed(), 22.0f);
  EXPECT_FLOAT_EQ(jeep->GetIdleRpm(), 1000.0f);
  EXPECT_EQ(Physics::Vehicle::GetWheelCount(jeep->GetRaycastVehicle()), 4);
  // A script object of its own class, which its placed property shares; a script
  // event to it (the kill message) reaches the jeep.
  BSObject* script = jeep->GetScriptObject();
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(script->GetClassId(), VehicleFactory::kWheeledVehicleClassId);
  EXPECT_EQ(jeep->GetAssociatedTrigger()->GetBSObject(), script);
  EXPECT_FALSE(jeep->IsDestroyed());
  BSObjectTriggerEvent(script, static_cast<int>(CVehicle::kMessageKill), nullptr, nullptr);
  EXPECT_TRUE(jeep->IsDestroyed());
  kestrel::test::EndLevelByChangeRequest();
}

TEST(DemoJeep, ThePlayerDrivesTheJeepOverTheSlopeAndTheBumpAndTwoRunsMatch) {
  const std::vector<JeepFrame> route = DriveLevel();
  ASSERT_EQ(route.size(), static_cast<size_t>(kFrames));
  // Settled where it was placed, on its springs.
  const CVector3 parked = route[kEnterFrame - 1].at;
  EXPECT_NEAR(parked.x, kPlaced.x, 0.01f);
  EXPECT_NEAR(parked.y, kPlaced.y, 0.05f);
  EXPECT_NEAR(parked.z, kRestHeight, 0.01f);
  // One second after the accelerator went down: a t^2 / 2 along +y (frames of two
  // ticks), before the slope.
  const int oneSecond = kEnterFrame + 30;
  const float t = 30 * kFrameSeconds;
  EXPECT_NEAR(route[oneSecond].at.y - parked.y, 0.5f * kLaunchAcceleration * t * t, 0.2f);
  // Over the slope (its crest, 0.8 up, 20 on) and down again, then the bump 36 on.
  float crest = 0.0f, bump = 0.0f, lowest = 10.0f, widest = 0.0f;
  for (int frame = kEnterFrame; frame < kFrames; ++frame) {
    const CVector3& p = route[frame].at;
    const float on = p.y - kPlaced.y;
    if (on > 18.0f && on < 22.0f) crest = std::max(crest, p.z);
    if (on > 34.0f && on < 38.0f) bump = std::max(bump, p.z);
    if (on > 30.0f && on < 33.0f) lowest = std::min(lowest, p.z);
    widest = std::max(widest, std::fabs(p.x - kPlaced.x));
  }
  ASSERT_GT(route.back().at.y - kPlaced.y, 40.0f) << "the jeep did not pass the bump";
  EXPECT_NEAR(crest, kRestHeight + 0.8f, 0.1f);
  EXPECT_NEAR(lowest, kRestHeight, 0.1f);
  EXPECT_GT(bump, lowest + 0.03f);
  EXPECT_LT(widest, 0.5f);
  // Frame by frame its skinned wheels are drawn where the physics holds them: parked,
  // each hub a wheel's radius (0.4) above the ground; driven, each wheel has rolled
  // about as far as the jeep ran (the tyres slip a little at the launch) and none steers.
  for (int frame = 1; frame < kFrames; ++frame) ExpectWheelsDrawnAsHeld(route[frame], "frame " + std::to_string(frame));
  const float ran = (route.back().at - parked).Length();
  for (int i = 0; i < kWheels; ++i) {
    EXPECT_NEAR(route[kEnterFrame - 1].wheels[i].drawnHub.z, kWheelRadius, 0.01f) << kWheelJoints[i];
    const float rolled = (route.back().wheels[i].spin - route[kEnterFrame - 1].wheels[i].spin) * kWheelRadius;
    EXPECT_NEAR(rolled, ran, 0.1f * ran) << kWheelJoints[i];
    EXPECT_NEAR(route.back().wheels[i].drawnSteer, 0.0f, 1e-3f) << kWheelJoints[i];
  }
  // The same positions and wheels, frame by frame, in a second run.
  const std::vector<JeepFrame> again = DriveLevel();
  ASSERT_EQ(again.size(), route.size());
  for (size_t frame = 0; frame < route.size(); ++frame) {
    EXPECT_EQ(again[frame], route[frame]) << "frame " << frame;
  }
}

// Under fire: the Axis tank, revealed as the player takes the seat and brought out 25
// units east of the jeep's way north, 30 ahead of it, facing west; frame by frame, the
// jeep's place, what the tank's crew aims at, its turret and its barrel's recoil.
const CVector3 kTankOut(-95.0f, -15.0f, 0.0f);
constexpr int kUnderFireFrames = 200;

struct UnderFire {
  CVector3 jeep;
  CVector3 aimedAt;  // the ground under the crew's target; the origin for none
  float turretAzimuth = 0.0f;
  float recoil = 0.0f;
  friend bool operator==(const UnderFire&, const UnderFire&) = default;
};

std::vector<UnderFire> DriveUnderFire() {
  kestrel::test::StartProgramOnDemoDisc();
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  Game::s_Game.gameFlow.inPlay = 1;
  std::vector<UnderFire> run;
  CWheeledVehicle* jeep = Jeep();
  CTreadedVehicle* tank = kestrel::test::DemoAxisTank();
  IAvatarContext* player = PlayerContextOf(CScene::g_scene.GetAvatar(0));
  EXPECT_TRUE(jeep != nullptr && tank != nullptr && player != nullptr);
  for (int frame = 0; frame < kUnderFireFrames && jeep != nullptr && tank != nullptr && player != nullptr; ++frame) {
    if (frame == kestrel::test::kBesideJeepFrame) kestrel::test::StandBesideJeep(*player, *jeep);
    if (frame == kEnterFrame) {
      EXPECT_TRUE(jeep->HandlePlayerEntryCSA(player));
      EXPECT_TRUE(jeep->AddController(new Accelerator));
      SimpleEvent reveal(ScriptMessage::kActivate);
      tank->HandleEventOrMessage(reveal);
      CMatrix out(true);
      out.SetRight(CVector3(0.0f, 1.0f, 0.0f));
      out.SetFront(CVector3(-1.0f, 0.0f, 0.0f));
      out.SetPos(kTankOut);
      tank->SetTMLocalToWorld(out);
      tank->GetCollisionInstance().SetTransform(out);
    }
    Gameloop_Update(&g_StaticScreen);
    const auto* crew = static_cast<const CVehicleAI*>(tank->GetAIObject());
    UnderFire now{jeep->GetPosition(), CVector3(0.0f, 0.0f, 0.0f), tank->GetTurretAzimuth(), tank->GetRecoilTimer()};
    if (const TargetableObject* target = crew->Targeting().GetLastComputedTarget()) target->GetGroundLocation(now.aimedAt);
    run.push_back(now);
  }
  kestrel::test::EndLevelByChangeRequest();
  return run;
}

TEST(DemoJeep, TheTankAimsAtThePlayersJeepAndFiresAtItAndTwoRunsMatch) {
  const std::vector<UnderFire> first = DriveUnderFire();
  ASSERT_EQ(first.size(), static_cast<size_t>(kUnderFireFrames));
  // Within a few frames of the reveal the crew aims at the jeep or its driver (the
  // seat lies 0.35 behind the jeep's middle), and keeps at it as the jeep drives on.
  for (int frame = kEnterFrame + 5; frame < kEnterFrame + 120; ++frame) {
    const CVector3 off = first[frame].aimedAt - first[frame].jeep;
    EXPECT_LT(std::hypot(off.x, off.y), 1.0f) << "frame " << frame;
  }
  // Its turret comes round from straight ahead (west) toward the jeep, which lies
  // ahead and to its left (south) as the jeep starts: the azimuth grows, never past
  // the jeep's bearing at the start, atan(30 / 25).
  float widest = 0.0f;
  for (int frame = kEnterFrame; frame < kUnderFireFrames; ++frame) widest = std::max(widest, first[frame].turretAzimuth);
  EXPECT_GT(widest, 0.5f);
  EXPECT_LT(widest, std::atan(30.0f / 25.0f));
  // It fires its cannon (the barrel's recoil starts) while the player drives past.
  int shots = 0;
  for (int frame = kEnterFrame + 1; frame < kUnderFireFrames; ++frame) {
    if (first[frame].recoil > first[frame - 1].recoil) ++shots;
  }
  EXPECT_GE(shots, 1) << "the tank never fired at the jeep";
  const std::vector<UnderFire> again = DriveUnderFire();
  EXPECT_EQ(again, first);
}

// The remote of the drive: idle until the seat is taken, then the pad's up button (the
// accelerator) held, and from kSteerFrame the stick pushed to one side (x: -40 left,
// 40 right).
constexpr int kSteerFrame = kEnterFrame + 60;
constexpr int kInputFrames = kEnterFrame + 100;
std::string DriveInput(int stickX) {
  return "kestrel-input 1\n0 0 pointer=320,240\n" + std::to_string(kEnterFrame) + " 0 buttons=up\n" +
         std::to_string(kSteerFrame) + " 0 buttons=up stick=" + std::to_string(stickX) + ",0\n";
}

std::vector<JeepFrame> DriveLevelFromInput(int stickX) {
  std::vector<wpad::InputChange> changes;
  std::string error;
  EXPECT_TRUE(wpad::ParseInputFile(DriveInput(stickX), "drive.txt", &changes, &error)) << error;
  kestrel::test::FramedInputFile remote(std::move(changes));
  kestrel::test::StartProgramOnDemoDisc();
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  wpad::SetChannelSource(0, &remote);
  Game::s_Game.gameFlow.inPlay = 1;
  std::vector<JeepFrame> route;
  CWheeledVehicle* jeep = Jeep();
  IAvatarContext* player = PlayerContextOf(CScene::g_scene.GetAvatar(0));
  EXPECT_NE(jeep, nullptr);
  for (int frame = 0; frame < kInputFrames && jeep != nullptr && player != nullptr; ++frame) {
    if (frame == kEnterFrame) {
      EXPECT_TRUE(jeep->HandlePlayerEntryCSA(player));
    }
    Gameloop_Update(&g_StaticScreen);
    ++remote.frame;
    route.push_back(MeasureJeep(*jeep));
  }
  kestrel::test::EndLevelPlayedFromInput();
  return route;
}

TEST(DemoJeep, TheRemotesPadAndStickDriveTheSeatedPlayersJeep) {
  struct Case {
    const char* what;
    int stickX;
    float side;  // the sign of the turn's way along x: west -1, east 1
  };
  // Turning over the level's ramps meets triangles of no area in its collision mesh:
  // neither way may make an invalid operation.
  const Case cases[] = {{"the stick to the left turns it west", -40, -1.0f},
                        {"the stick to the right turns it east", 40, 1.0f}};
  for (const Case& c : cases) {
    std::feclearexcept(FE_INVALID | FE_DIVBYZERO);
    const std::vector<JeepFrame> route = DriveLevelFromInput(c.stickX);
    EXPECT_EQ(std::fetestexcept(FE_INVALID | FE_DIVBYZERO), 0) << c.what << ": an invalid operation";
    std::feclearexcept(FE_ALL_EXCEPT);
    ASSERT_EQ(route.size(), static_cast<size_t>(kInputFrames)) << c.what;
    const CVector3 parked = route[kEnterFrame - 1].at;
    // The seat gives the jeep the driver's controller: the pad's up button is the full
    // accelerator, so one second on it has gone a t^2 / 2 north (a frame's latency of
    // the input layer inside the tolerance), straight.
    const int oneSecond = kEnterFrame + 30;
    const float t = 30 * kFrameSeconds;
    EXPECT_NEAR(route[oneSecond].at.y - parked.y, 0.5f * kLaunchAcceleration * t * t, 0.3f) << c.what;
    EXPECT_NEAR(route[kSteerFrame].at.x, parked.x, 0.05f) << c.what;
    EXPECT_GT(c.side * (route.back().at.x - route[kSteerFrame].at.x), 0.5f) << c.what;
    EXPECT_GT(route.back().at.y, route[kSteerFrame].at.y) << c.what;
    // Frame by frame the drawn wheels follow the physics wheels; steered, the front
    // ones turn their axles toward the turn (the axle's right end forward for a turn
    // to the left), the rear ones keep square.
    for (int frame = 1; frame < kInputFrames; ++frame) {
      ExpectWheelsDrawnAsHeld(route[frame], std::string(c.what) + ", frame " + std::to_string(frame));
    }
    const Wheel* steered = route.back().wheels;
    EXPECT_GT(-c.side * steered[0].drawnSteer, 0.1f) << c.what;
    EXPECT_GT(-c.side * steered[1].drawnSteer, 0.1f) << c.what;
    EXPECT_NEAR(steered[2].drawnSteer, 0.0f, 1e-3f) << c.what;
    EXPECT_NEAR(steered[3].drawnSteer, 0.0f, 1e-3f) << c.what;
    const std::vector<JeepFrame> again = DriveLevelFromInput(c.stickX);
    ASSERT_EQ(again.size(), route.size()) << c.what;
    for (size_t frame = 0; frame < route.size(); ++frame) {
      EXPECT_EQ(again[frame], route[frame]) << c.what << ", frame " << frame;
    }
  }
}

}  // namespace
}  // namespace demo_jeep_test
