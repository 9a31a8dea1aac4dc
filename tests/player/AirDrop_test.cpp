// The parachute drop's constraint planner and its constraints as a drop runs them:
// the drift it hands the player (the push clamped to 0.2 sideways), the fall-speed
// model's clamp and terminal speeds (vt = 50), the free fall's half second, the
// cylinder's two-second pushes, a wind volume's ramp, probe and landing zone, the
// easing of the player's steering in a wind, the input hook, constraints that remove
// themselves and others while the planner walks them, the full list, and tuning of
// zeros.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/CRC32.h"
#include "game/EventReceivers.h"
#include "input/CInputManager.h"
#include "input/IHookInput.h"
#include "player/airdrop/AirDropEvents.h"
#include "player/airdrop/ConstraintPlanner.h"
#include "player/airdrop/CylindricalConstraint.h"
#include "player/airdrop/FreeFallConstraint.h"
#include "player/airdrop/TerminalVelocityConstraint.h"
#include "player/airdrop/WindVolumeConstraint.h"
#include "scene/CScene.h"
#include "tests/player/PlayerWorld.h"

namespace {

using namespace AirDrop;

class Log : public IEventReceiver {
 public:
  bool HandleEventOrMessage(IEvent& event) override {
    heard.push_back(event.GetUID());
    return true;
  }
  int Count(uint32_t id) const {
    int n = 0;
    for (uint32_t h : heard) n += h == id ? 1 : 0;
    return n;
  }
  std::vector<uint32_t> heard;
};

// A constraint of the test: it runs as told, and may delete another constraint (or
// itself) on its next update.
class Probe : public IConstraint {
 public:
  explicit Probe(std::vector<int>* order, int id) : IConstraint(0x1234, 0), m_order(order), m_id(id) {}
  ~Probe() override { ++s_deleted; }
  void Enforce(float) override {}
  bool Evaluate(float) override {
    m_order->push_back(m_id);
    if (victim != nullptr) {
      IConstraint* target = victim;
      victim = nullptr;
      ConstraintPlanner::Instance()->Delete(target);
    }
    return false;
  }
  void Setup() override { Register(); }
  void Finish() { m_state = kFinished; }
  void SetThreshold(bool over) { m_threshold = over; }
  void SetForward(const CVector3& v) { m_forwardForce = v; }
  IConstraint* victim = nullptr;
  static inline int s_deleted = 0;

 private:
  std::vector<int>* m_order;
  int m_id;
};

class AirDropPlanner : public playertest::PlayerWorld {
 protected:
  void SetUp() override {
    PlayerWorld::SetUp();
    StartAt({0.0f, 0.0f, 0.0f});
    ASSERT_TRUE(CScene::g_scene.AddAvatar(player_.get()));
    g_playerTuning.gravityScale = 1.0f;
    g_playerTuning.terminalSpeed = 50.0f;
    g_playerTuning.flareTerminalSpeed = 10.0f;
    planner_ = ConstraintPlanner::Instance();
    planner_->Start(&log_);
  }
  void TearDown() override {
    planner_->Stop();
    CScene::g_scene.Reset();
    PlayerWorld::TearDown();
  }
  // One physics step of dt seconds carrying the velocity; the velocity after it.
  CVector3 Step(float dt, const CVector3& velocity, float input = 0.0f, bool flare = false) {
    HavokUpdateEvent step(dt, velocity, input, flare);
    planner_->StoreEvent(&step);
    planner_->Update(dt);
    planner_->StoreEvent(nullptr);
    return step.GetVelocity();
  }
  TerminalVelocityConstraint* Terminal() {
    return static_cast<TerminalVelocityConstraint*>(planner_->GetConstraint(0));
  }
  void PlacePlayer(const CVector3& position) {
    CMatrix place(true);
    place.SetPos(position);
    player_->SetTMLocalToWorld(place);
  }

  ConstraintPlanner* planner_ = nullptr;
  Log log_;
};

// The planner starts with the fall-speed model alone, its hook in the input manager.
TEST_F(AirDropPlanner, StartedItHoldsTheFallSpeedModelAndHooksTheStick) {
  ASSERT_EQ(planner_->GetNumConstraints(), 1);
  EXPECT_EQ(Terminal()->GetKindId(), ZQ::CRC32::CalcString("TerminalVelocity"));
  EXPECT_EQ(Terminal()->GetFlags(), 0x2u);
  EXPECT_NE(planner_->GetHook(), nullptr);
  EXPECT_EQ(g_inputMgr.GetHook(), planner_->GetHook());
  planner_->Stop();
  EXPECT_EQ(g_inputMgr.GetHook(), nullptr);
  EXPECT_EQ(planner_->GetNumConstraints(), 0);
  EXPECT_EQ(planner_->GetReceiver(), nullptr);
  planner_->Stop();  // a stopped planner: nothing
  EXPECT_TRUE(planner_->IsStopped());
}

TEST_F(AirDropPlanner, WithNothingOverItsThresholdTheQueryGivesFullScalesAndTheClampedPush) {
  planner_->GetPushVelocity() = CVector3(0.5f, -0.3f, -1.0f);
  QueryParachuteInputEvent query;
  planner_->HandleQueryParachuteInput(query);
  EXPECT_FLOAT_EQ(query.drift.x, 0.2f);
  EXPECT_FLOAT_EQ(query.drift.y, -0.2f);
  EXPECT_FLOAT_EQ(query.drift.z, -1.0f);
  EXPECT_FLOAT_EQ(planner_->GetPushVelocity().x, 0.2f) << "kept clamped in the planner";
  EXPECT_FLOAT_EQ(planner_->GetPushVelocity().y, -0.2f);
  EXPECT_EQ(query.forwardScale, 1.0f);
  EXPECT_EQ(query.sidewaysScale, 1.0f);
  EXPECT_FALSE(query.cancelFlare);
  // Both stick filters hand the raw values back.
  ParachuteFilterXaxisEvent x(40);
  planner_->FilterParachuteControl(x);
  EXPECT_EQ(x.filtered, 40.0f);
  ParachuteFilterYaxisEvent y(-30);
  planner_->FilterParachuteControl(y);
  EXPECT_EQ(y.filtered, -30.0f);
}

// vt = 50: a fall of 60 m/s is held at 50, a rise becomes a fall of 5; at the
// terminal speed the model adds nothing, and steering input lowers the terminal
// speed to vt / sqrt(1.3).
TEST_F(AirDropPlanner, TheFallSpeedModelHoldsTheFallBetweenItsTerminalSpeedAndFiveMetresASecond) {
  const float dt = 1.0f / 60.0f;
  EXPECT_EQ(Terminal()->GetTerminalSpeed(), -50.0f);
  const struct {
    float vz, input, after;
  } cases[] = {{-60.0f, 0.0f, -50.0f}, {3.0f, 0.0f, -5.0f}, {-50.0f, 0.0f, -50.0f}, {-2.0f, 0.0f, -5.0f}};
  for (const auto& c : cases) {
    EXPECT_NEAR(Step(dt, CVector3(0.0f, 0.0f, c.vz), c.input).z, c.after, 1e-4f) << c.vz;
  }
  const float steered = -50.0f / std::sqrt(1.3f);
  EXPECT_NEAR(steered, -43.853f, 1e-3f);
  EXPECT_NEAR(Step(dt, CVector3(0.0f, 0.0f, steered), 1.0f).z, steered, 1e-4f);
  // Faster than that with input: slowed; slower: sped up.
  EXPECT_GT(Step(dt, CVector3(0.0f, 0.0f, -48.0f), 1.0f).z, -48.0f);
  EXPECT_LT(Step(dt, CVector3(0.0f, 0.0f, -30.0f), 1.0f).z, -30.0f);
  // Flaring: the flare's terminal speed (10) holds a fall of 10 still.
  EXPECT_NEAR(Step(dt, CVector3(0.0f, 0.0f, -10.0f), 0.0f, true).z, -10.0f, 1e-4f);
  // Each step the push decays by a tenth.
  planner_->GetPushVelocity() = CVector3(0.1f, 0.0f, -1.0f);
  Step(dt, CVector3(0.0f, 0.0f, -20.0f));
  EXPECT_FLOAT_EQ(planner_->GetPushVelocity().z, -0.9f);
}

// Tuning of zeros (a level without the parachute values): no drag and finite
// velocities; only the slowest fall holds.
TEST_F(AirDropPlanner, ZeroParachuteTuningGivesNoDragAndFiniteVelocities) {
  planner_->Stop();
  g_playerTuning.terminalSpeed = 0.0f;
  g_playerTuning.flareTerminalSpeed = 0.0f;
  planner_->Start(&log_);
  EXPECT_EQ(Terminal()->GetFallDrag(), 0.0f);
  EXPECT_EQ(Terminal()->GetFlareDrag(), 0.0f);
  for (bool flare : {false, true}) {
    const CVector3 v = Step(0.1f, CVector3(0.0f, 0.0f, -20.0f), 1.0f, flare);
    EXPECT_TRUE(std::isfinite(v.z));
    EXPECT_NEAR(v.z, -20.0f - 0.98f, 1e-4f) << "gravity alone";
  }
  EXPECT_EQ(Step(0.1f, CVector3(0.0f, 0.0f, 1.0f)).z, -5.0f);
}

// The free fall pulls towards the drop zone for exactly half a second of physics
// time, then says so once and goes.
TEST_F(AirDropPlanner, TheFreeFallPullsForHalfASecondThenEndsOnce) {
  planner_->GetDropZone().position = CVector3(0.0f, 100.0f, 0.0f);
  auto* freeFall = new FreeFallConstraint;
  freeFall->SetActiveTime(0.5f);
  freeFall->Setup();
  ASSERT_EQ(planner_->GetNumConstraints(), 2);
  const uint32_t ended = FreeFallConstraint::kEventFreeFallEnd;
  for (int step = 0; step < 3; ++step) {
    Step(0.125f, CVector3(0.0f, 0.0f, -10.0f));
    EXPECT_EQ(log_.Count(ended), 0) << step;
  }
  EXPECT_GT(planner_->GetPushVelocity().y, 0.0f) << "towards the zone";
  Step(0.125f, CVector3(0.0f, 0.0f, -10.0f));  // 0.5 s evaluated: over
  EXPECT_EQ(log_.Count(ended), 1);
  EXPECT_EQ(planner_->GetPushVelocity().z, 0.0f);
  Step(0.125f, CVector3(0.0f, 0.0f, -10.0f));
  EXPECT_EQ(log_.Count(ended), 1);
  EXPECT_EQ(planner_->GetNumConstraints(), 1) << "finished, it was deleted";
}

// Off the descent line by more than R - T: two seconds of push ramping up with a
// third of a second's smoothing, then the test again; below the end height the
// cylinder goes.
TEST_F(AirDropPlanner, TheCylinderPushesAStrayPlayerBackInTwoSecondWindows) {
  DropZoneData& zone = planner_->GetDropZone();
  zone.position = zone.target = CVector3(0.0f, 0.0f, 0.0f);
  zone.start = CVector3(0.0f, 0.0f, 100.0f);
  zone.accelerationFactor = 1.0f;
  zone.cylinderRadius = 15.0f;
  zone.cylinderEndHeight = 10.0f;
  auto* cylinder = new CylindricalConstraint(10.0f);
  cylinder->Setup();
  PlacePlayer(CVector3(4.0f, 0.0f, 50.0f));  // inside R - T = 5
  Step(0.1f, CVector3(0.0f, 0.0f, -10.0f));
  EXPECT_FALSE(cylinder->IsOverThreshold());
  PlacePlayer(CVector3(6.0f, 0.0f, 50.0f));
  planner_->GetPushVelocity() = CVector3(0.0f, 0.0f, 0.0f);
  const float dt = 0.125f;
  Step(dt, CVector3(0.0f, 0.0f, -10.0f));
  EXPECT_TRUE(cylinder->IsOverThreshold());
  EXPECT_TRUE(cylinder->IsTriggered());
  EXPECT_EQ(cylinder->GetActiveTime(), 2.0f);
  EXPECT_LT(planner_->GetPushVelocity().x, 0.0f) << "back towards the line";
  float last = cylinder->GetPushMagnitude();
  EXPECT_GT(last, 0.0f);
  for (int step = 0; step < 15; ++step) {  // 1.875 s of the window
    Step(dt, CVector3(0.0f, 0.0f, -10.0f));
    EXPECT_GE(cylinder->GetPushMagnitude(), last);
    last = cylinder->GetPushMagnitude();
  }
  EXPECT_NEAR(last, 9.8f, 0.5f);
  EXPECT_TRUE(cylinder->IsTriggered());
  Step(dt, CVector3(0.0f, 0.0f, -10.0f));  // 2 s: the window is over, released
  EXPECT_FALSE(cylinder->IsTriggered());
  EXPECT_TRUE(cylinder->IsOverThreshold()) << "until a failing test clears it";
  Step(dt, CVector3(0.0f, 0.0f, -10.0f));  // tested again: still out, pushed again
  EXPECT_TRUE(cylinder->IsTriggered());
  PlacePlayer(CVector3(6.0f, 0.0f, 9.0f));  // below the end height: gone once the window ends
  for (int step = 0; step < 16; ++step) Step(dt, CVector3(0.0f, 0.0f, -10.0f));
  EXPECT_EQ(planner_->GetNumConstraints(), 2);
  Step(dt, CVector3(0.0f, 0.0f, -10.0f));
  Step(dt, CVector3(0.0f, 0.0f, -10.0f));
  EXPECT_EQ(planner_->GetNumConstraints(), 1);
}

WindVolumeProperties Wind(float strength, bool landing) {
  WindVolumeProperties wind;
  wind.matrix.SetPos(CVector3(0.0f, 0.0f, 20.0f));  // facing +y: blows along +y
  wind.boxX = wind.boxY = wind.boxZ = 10.0f;
  wind.strength = strength;
  wind.landingZone = landing;
  return wind;
}

// Strength 1: the push ramps to 9.8 m/s² with smoothing min(1, sqrt(9/4.9))/3; caught,
// the probe is 4.5 m, so the player must be 4.5 m clear of the box to leave.
TEST_F(AirDropPlanner, AWindVolumeCatchesThePlayerAndLetsGoOnlyWhenTheLargeProbeIsClear) {
  auto* wind = new WindVolumeConstraint(Wind(1.0f, false));
  wind->Setup();
  EXPECT_EQ(wind->GetFlags(), 0x6u);
  PlacePlayer(CVector3(0.0f, 0.0f, 32.0f));  // 2 above the box: outside 1.5
  Step(0.1f, CVector3(0.0f, 0.0f, -5.0f));
  EXPECT_FALSE(wind->IsOverThreshold());
  PlacePlayer(CVector3(0.0f, 0.0f, 31.0f));  // 1 above: the small probe overlaps
  Step(0.1f, CVector3(0.0f, 0.0f, -5.0f));
  EXPECT_TRUE(wind->IsOverThreshold());
  EXPECT_EQ(wind->GetProbeRadius(), 4.5f);
  EXPECT_NEAR(wind->GetSmoothingTime(), std::fmin(1.0f, std::sqrt(9.0f / 4.9f)) / 3.0f, 1e-6f);
  EXPECT_NEAR(wind->GetSmoothingTime(), 1.0f / 3.0f, 1e-6f);
  EXPECT_GT(planner_->GetPushVelocity().y, 0.0f);
  PlacePlayer(CVector3(0.0f, 0.0f, 34.0f));  // 4 above: still inside the large probe
  Step(0.1f, CVector3(0.0f, 0.0f, -5.0f));
  EXPECT_TRUE(wind->IsTriggered());
  PlacePlayer(CVector3(0.0f, 0.0f, 35.0f));  // 5 above: clear
  Step(0.1f, CVector3(0.0f, 0.0f, -5.0f));
  EXPECT_FALSE(wind->IsTriggered());
  EXPECT_EQ(wind->GetProbeRadius(), 1.5f);
}

// A landing-zone volume holding the player below its centre ends the drop in mid-air:
// every step sends the hit-ground event until the planner stops.
TEST_F(AirDropPlanner, ALandingZoneBelowItsCentreSendsHitGroundEveryStep) {
  auto* wind = new WindVolumeConstraint(Wind(1.0f, true));
  wind->Setup();
  PlacePlayer(CVector3(0.0f, 0.0f, 25.0f));  // inside, above the centre
  Step(0.1f, CVector3(0.0f, 0.0f, -5.0f));
  EXPECT_FALSE(planner_->IsLanded());
  PlacePlayer(CVector3(0.0f, 0.0f, 15.0f));
  for (int step = 0; step < 3; ++step) Step(0.1f, CVector3(0.0f, 0.0f, -5.0f));
  EXPECT_EQ(log_.Count(kHitGroundEvent), 3);
  planner_->Stop();
  Step(0.1f, CVector3(0.0f, 0.0f, -5.0f));
  EXPECT_EQ(log_.Count(kHitGroundEvent), 3);
}

// In a wind, steering along its push fades over 1.5 s; once gone and the player does
// not steer against it, his own speeds are zeroed and the flare cancelled. Steering
// against it brings an ease-in of counter-steering over half a second. The y filter
// sorts the stick as its constraints see forward, the negated raw y: a raw y along
// the wind's front axis is against the push.
TEST_F(AirDropPlanner, InAWindSteeringAlongFadesOutAndSteeringAgainstEasesBackIn) {
  auto* wind = new WindVolumeConstraint(Wind(1.0f, false));
  wind->Setup();
  PlacePlayer(CVector3(0.0f, 0.0f, 20.0f));  // facing +y, along the wind
  const float dt = 1.0f / 60.0f;
  Step(dt, CVector3(0.0f, 0.0f, -5.0f));
  EXPECT_EQ(planner_->GetEaseOutConstraint(), wind);
  EXPECT_EQ(planner_->GetEaseOutOutput(), 1.0f);
  ParachuteFilterYaxisEvent along(100);
  planner_->FilterParachuteControl(along);
  EXPECT_EQ(along.filtered, 100.0f);
  EXPECT_FALSE(wind->IsYAgainst());
  float previous = planner_->GetEaseOutOutput();
  for (int frame = 0; frame < 45; ++frame) {
    Step(dt, CVector3(0.0f, 0.0f, -5.0f));
    EXPECT_LE(planner_->GetEaseOutOutput(), previous);
    previous = planner_->GetEaseOutOutput();
  }
  EXPECT_GT(previous, 0.0f);
  EXPECT_LT(previous, 1.0f);
  for (int frame = 0; frame < 60; ++frame) Step(dt, CVector3(0.0f, 0.0f, -5.0f));
  EXPECT_EQ(planner_->GetEaseOutOutput(), 0.0f) << "gone after 1.5 s";
  QueryParachuteInputEvent query;
  planner_->HandleQueryParachuteInput(query);
  EXPECT_EQ(query.forwardScale, 0.0f);
  EXPECT_EQ(query.sidewaysScale, 0.0f);
  EXPECT_TRUE(query.cancelFlare);
  // Back against the wind: the ease-in starts at 0 and lets the stick back in.
  ParachuteFilterYaxisEvent against(-100);
  planner_->FilterParachuteControl(against);
  EXPECT_TRUE(wind->IsYAgainst());
  EXPECT_EQ(against.filtered, 0.0f) << "the ease-in has not begun";
  Step(dt, CVector3(0.0f, 0.0f, -5.0f));
  EXPECT_TRUE(planner_->IsEaseInRunning());
  for (int frame = 0; frame < 40; ++frame) {
    planner_->FilterParachuteControl(against);
    Step(dt, CVector3(0.0f, 0.0f, -5.0f));
  }
  EXPECT_GT(planner_->GetEaseInOutput(), 0.9f);
  ParachuteFilterYaxisEvent again(-100);
  planner_->FilterParachuteControl(again);
  EXPECT_LT(again.filtered, -90.0f) << "counter-steering is back, in the stick's own sense";
  QueryParachuteInputEvent steering;
  planner_->HandleQueryParachuteInput(steering);
  EXPECT_EQ(steering.forwardScale, 1.0f);
}

// Only wind volumes have a rightward vector: over the cylinder alone sideways stick is
// removed.
TEST_F(AirDropPlanner, OverTheCylinderAloneSidewaysStickIsRemoved) {
  std::vector<int> order;
  auto* probe = new Probe(&order, 1);
  probe->Setup();
  probe->SetThreshold(true);
  probe->SetForward(CVector3(1.0f, 0.0f, 0.0f));
  ParachuteFilterXaxisEvent x(60);
  planner_->FilterParachuteControl(x);
  EXPECT_EQ(x.filtered, 0.0f);
}

// A constraint that deletes itself or another while the planner walks the list: the
// walk goes on with the one after it and never meets a deleted constraint.
TEST_F(AirDropPlanner, ConstraintsRemovedDuringUpdateLeaveTheWalkWhole) {
  std::vector<int> order;
  Probe* probes[4];
  for (int i = 0; i < 4; ++i) {
    probes[i] = new Probe(&order, i);
    probes[i]->Setup();
  }
  const int deletedBefore = Probe::s_deleted;
  probes[1]->victim = probes[2];  // a later one
  probes[3]->victim = probes[0];  // an earlier one
  Step(0.1f, CVector3(0.0f, 0.0f, -5.0f));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 3}));
  EXPECT_EQ(Probe::s_deleted - deletedBefore, 2);
  order.clear();
  probes[1]->victim = probes[1];  // itself
  Step(0.1f, CVector3(0.0f, 0.0f, -5.0f));
  EXPECT_EQ(order, (std::vector<int>{1, 3}));
  order.clear();
  probes[3]->Finish();  // finished: the planner deletes it on its update
  Step(0.1f, CVector3(0.0f, 0.0f, -5.0f));
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(planner_->GetNumConstraints(), 1);
  EXPECT_EQ(Probe::s_deleted - deletedBefore, 4);
}

// The list holds 32: a 33rd is refused (and deleted), the others are untouched.
TEST_F(AirDropPlanner, TheThirtyThirdConstraintIsRefused) {
  std::vector<int> order;
  for (int i = 1; i < ConstraintPlanner::kMaxConstraints; ++i) (new Probe(&order, i))->Setup();
  EXPECT_EQ(planner_->GetNumConstraints(), 32);
  const int deletedBefore = Probe::s_deleted;
  auto* extra = new Probe(&order, 99);
  EXPECT_FALSE(planner_->Add(extra));
  extra->Setup();  // refused: it deletes itself
  EXPECT_EQ(Probe::s_deleted - deletedBefore, 1);
  EXPECT_EQ(planner_->GetNumConstraints(), 32);
  Step(0.1f, CVector3(0.0f, 0.0f, -5.0f));
  EXPECT_EQ(order.size(), 31u);
}

// The hook hands non-zero stick values to the first avatar's state machine; zero
// values and other inputs pass untouched.
TEST_F(AirDropPlanner, TheHookFiltersOnlyNonZeroStickValues) {
  IHookInput* hook = planner_->GetHook();
  ASSERT_NE(hook, nullptr);
  EXPECT_EQ(hook->Execute(0, 0, ConstraintPlanner::kInputStickX, 0, 0), 0);
  EXPECT_EQ(hook->Execute(17, 0, 0x53, 0, 0), 17);
  // The player's state machine is not in the controlled fall: nobody filters, the
  // value stands.
  EXPECT_EQ(hook->Execute(-42, 0, ConstraintPlanner::kInputStickY, 0, 0), -42);
}

}  // namespace
