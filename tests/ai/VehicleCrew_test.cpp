// A vehicle's crew driving and fighting: its switches and timers from construction and
// the placed record, the update that waits for its squad's place, the drive leg
// (steering by the heading error with its dead zone, reversing close behind, an Allied
// crew standing for a player ahead), the main gun (traverse, settle, coaxial bursts
// near, ordered shot), the hull machine gun, and the vehicles' tactic that queues them.
// The vehicle here answers the values a tracked vehicle would and counts its shots.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ai/crews/CVehicleAI.h"
#include "ai/crews/CVehicleMachineGunFireAction.h"
#include "ai/crews/CVehicleMotionAction.h"
#include "ai/crews/CVehicleTankGunFireAction.h"
#include "ai/squads/GpsManager.h"
#include "ai/agent/GpsMemberController.h"
#include "ai/agent/TacticManager.h"
#include "ai/crews/TacticVehiclePathFinder.h"
#include "core/CRC32.h"
#include "core/MathFun.h"
#include "game/IEvent.h"
#include "scene/CScene.h"
#include "scene/CollisionGroups.h"
#include "scene/IAvatarContext.h"
#include "scriptobjects/ScriptMessages.h"
#include "tests/ai/SquadFixture.h"
#include "tests/ai/TargetFixture.h"
#include "tests/objects/FixedBox.h"
#include "tests/support/AgentRecords.h"
#include "tests/support/LevelStreamParse.h"
#include "tests/support/RecordTriggers.h"
#include "vehicles/CVehicle.h"
#include "vehicles/STreadedVehicleBehaviour.h"
#include "vehicles/SWheeledVehicleBehaviour.h"
#include "vehicles/VehicleSteps.h"

namespace vehicle_crew_test {

using target_test::Marker;
using testsupport::IntField;
using testsupport::RecordTrigger;
using testsupport::RecordTriggers;
using testsupport::TextField;

constexpr float kHalfPi = kestrel::core::kHalfPi;

// A vehicle with a tracked vehicle's crew values: steering -0.5 per radian of error,
// drive 1 (alternate 2) plus half the error, a turning circle of 3, turret and gun
// following at 0.8, the main gun turning 2 up; it counts the shots asked of it.
class TestVehicle : public CVehicle {
 public:
  // The value comes back unclamped, so the limits seen in the tables are the action's own: a
  // quarter turn to the left gives -0.785, which the drive leg doubles to -1.57 and holds to -1.5.
  float GetSteerValue(float error) const override { return -0.5f * error; }
  // Depends on the size of the error and not its side, so left and right get the same drive. The
  // reversing cases below expect 2 (1 + |e|/2), twice the ordinary value, and not the alternate
  // one, which would be 2 + |e|/2.
  float GetAcceleration(float error, bool alternate) const override {
    return (alternate ? 2.0f : 1.0f) + 0.5f * std::fabs(error);
  }
  float GetTurningRadius() const override { return 3.0f; }
  float GetTurretCoef() const override { return 0.8f; }
  float GetCoaxCoef() const override { return 0.8f; }
  bool HasTurret() const override { return true; }
  // Hands out the address of a member, so the pointer is good for as long as this vehicle lives.
  const CVector3* GetMainGunPivot() const override { return &m_pivot; }
  CVector3 GetMachineGunPivot() override { return m_pivot; }
  float GetTurretAzimuth() const override { return turretAzimuth; }
  float GetTurretElevation() const override { return turretElevation; }
  float GetCoaxAzimuth() const override { return coaxAzimuth; }
  float GetCoaxElevation() const override { return coaxElevation; }
  void ShootMainGunFromAi() override { ++mainGunShots; }
  void ShootMachineGunFromAi(uint32_t attach) override {
    ++machineGunShots;
    lastAttach = attach;
  }

  // These angles stand still unless a test writes them: the rates the actions put in the crew
  // input do not turn anything here. A target that is off the barrel's line therefore stays off it
  // however often an action runs.
  float turretAzimuth = 0.0f;
  float turretElevation = 0.0f;
  float coaxAzimuth = 0.0f;
  float coaxElevation = 0.0f;
  int mainGunShots = 0;
  int machineGunShots = 0;
  // Holds the attach of the latest machine-gun shot alone; it tells the coaxial gun's shots from
  // the hull gun's, which share one counter.
  uint32_t lastAttach = 0;

 private:
  // With the vehicle at the origin and its angles at zero, a target at height 2 on the +y axis has
  // no azimuth or elevation error. That is why the targets below stand at z = 2.
  CVector3 m_pivot{0.0f, 0.0f, 2.0f};
};

// The scene's first avatar: a local player.
class PlayerAvatar : public SceneNode, public IAvatarContext {
 public:
  // Kinds are told apart by the address of their kind object. The cast matters because
  // IAvatarContext is the second base: its address differs from that of the SceneNode part, and a
  // void pointer could not be adjusted later.
  void* AsKind(const SceneNodeKind& kind) override {
    return &kind == &IAvatarContext::kSceneNodeKind ? static_cast<IAvatarContext*>(this) : SceneNode::AsKind(kind);
  }
  bool IsPlayer() const override { return true; }
};

// A target standing on a mounted gun's rig.
class RiggedMarker : public Marker {
 public:
  using Marker::Marker;
  bool IsInRig() const override { return true; }
};

// Crews made from records of their own, in no squad.
class VehicleCrewRecord : public ::testing::Test {
 protected:
  // The targets' shared state is reset on both sides of a test. The test framework runs TearDown
  // before the destructor, so the vehicle and its crew are already gone at the second reset.
  VehicleCrewRecord() { TargetableObject::Reset(); }
  ~VehicleCrewRecord() override { TargetableObject::Reset(); }
  void SetUp() override {
    // Saved before Install runs, and put back in TearDown, so that whatever happens to these
    // global steps during the test does not reach the next one.
    m_savedSteps = kestrel::vehicles::g_steps;
    CVehicleAI::Install();
  }
  void TearDown() override {
    // The vehicle was given a pointer to a trigger in m_triggers, so it goes first.
    m_vehicle.reset();
    m_triggers.reset();
    CVehicle::Reset();
    kestrel::vehicles::g_steps = m_savedSteps;
  }
  // Makes one vehicle from a record of the given fields and returns its crew. The reference holds
  // until the next Place or TearDown, both of which destroy the vehicle. The fields are taken by
  // value, so adding the team leaves the caller's case table as it was.
  CVehicleAI& Place(std::vector<testsupport::RecordField> fields) {
    fields.push_back(IntField(CVehicleAI::kTeamField, TargetableObject::kAxis));
    m_vehicle.reset();
    // Emptied before the new set is built; assigning alone would construct the new triggers while
    // the old ones still existed.
    m_triggers.reset();
    m_triggers = std::make_unique<RecordTriggers>(std::vector<RecordTrigger>{{"", "Panzer", fields}});
    // An EXPECT, since the fatal ASSERT forms return without a value and cannot be used in a
    // function that returns a reference.
    EXPECT_TRUE(m_triggers->IsMade()) << m_triggers->Error();
    m_vehicle = std::make_unique<TestVehicle>();
    // The trigger is set before InitVehicle, because the crew's switches are expected to start
    // from its record.
    m_vehicle->SetAssociatedTrigger(&(*m_triggers)[0]);
    m_vehicle->InitVehicle();
    return *static_cast<CVehicleAI*>(m_vehicle->GetAIObject());
  }

  kestrel::vehicles::Steps m_savedSteps;
  // Declared before the vehicle, so that if members are destroyed without TearDown, in reverse
  // order, the vehicle still goes before the trigger it points to.
  std::unique_ptr<RecordTriggers> m_triggers;
  std::unique_ptr<TestVehicle> m_vehicle;
};

// An Axis and an Allied tank at the origin facing +y, each the one member of its squad
// (Armour, Escort), whose points lie 20 ahead; their crews weigh the list Crews.
class VehicleCrew : public navtest::SquadFixture {
 protected:
  VehicleCrew() { TargetableObject::Reset(); }
  ~VehicleCrew() override { TargetableObject::Reset(); }
  void SetUp() override {
    SquadFixture::SetUp();
    m_savedSteps = kestrel::vehicles::g_steps;
    CVehicleAI::Install();
    // The crews' tactics list, named by the vehicles' records.
    TacticManager::InitClass();
    // The order here is a chain: the tactic is registered, then the list that names it is parsed,
    // and last the vehicles' records that name the list are loaded.
    TacticVehiclePathFinder::Register();
    kestrel::tools::LevelStreamDescription description;
    kestrel::tools::LevelStreamResource resource;
    std::string error;
    // A fatal failure in SetUp skips the test's body but not TearDown, which copes with a vehicle
    // that was not made.
    ASSERT_TRUE(kestrel::tools::MakeTacticsListResource("Crews", {"TacticVehiclePathFinder"}, resource, error)) << error;
    description.resources.push_back(resource);
    testsupport::ParseLevelStream(kestrel::tools::BuildLevelStream(description));
    std::vector<kestrel::tools::PropertyRecordSource> records;
    // The flag picks the record maker in the loop below: true for a squad, false for an objective
    // point. Each squad names its first point, and each point names its squad, so the names must
    // agree in both directions.
    const std::vector<std::pair<std::string, bool>> lines = {
        {"Armour 0 0 0 0 behaviour=vehicle first=Post", true},
        {"Escort 0 0 0 0 behaviour=vehicle first=Guard", true},
        {"Post 0 20 0 0 squad=Armour radius=1 threshold=2", false},
        {"Guard 0 20 0 0 squad=Escort radius=1 threshold=2", false},
    };
    for (const auto& [line, isSquad] : lines) {
      std::string name;
      kestrel::tools::PropertyRecordSource record;
      const std::vector<std::string> words = Words(line, name);
      ASSERT_TRUE(isSquad ? kestrel::tools::MakeSquadRecord(name, words, record, error)
                          : kestrel::tools::MakeObjectivePointRecord(name, words, record, error))
          << error;
      records.push_back(record);
    }
    LoadPoints({},
               {"AxisTank BasicTrigger 0 0 0 0 Team=int:2 Squad=text:Armour Tactics=id:Crews",
                "AlliedTank BasicTrigger 0 0 0 0 Team=int:1 Squad=text:Escort Tactics=id:Crews"},
               records);
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp: the vehicle goes while the trigger it was given is
    // still loaded, and the base fixture is taken down last.
    m_vehicle.reset();
    CVehicle::Reset();
    kestrel::vehicles::g_steps = m_savedSteps;
    SquadFixture::TearDown();
  }
  // The tank of the team (a new one each time), with its crew.
  TestVehicle& Place(int32_t team = TargetableObject::kAxis) {
    // Emptied first so that the old tank is gone before the new one is built. Otherwise two tanks
    // of the same record would exist for a moment, in a squad meant for one member.
    m_vehicle.reset();
    m_vehicle = std::make_unique<TestVehicle>();
    m_vehicle->SetAssociatedTrigger(Trigger(team == TargetableObject::kAllied ? "AlliedTank" : "AxisTank"));
    m_vehicle->InitVehicle();
    return *m_vehicle;
  }
  // The cast is unchecked and relies on Install having run in SetUp and on a vehicle from Place.
  // The same holds for the helpers below that go through it.
  CVehicleAI& Crew() { return *static_cast<CVehicleAI*>(m_vehicle->GetAIObject()); }
  // A crew outside a squad has a null controller, as the record tests show, so this is for crews
  // whose record names a squad.
  GpsMemberController& Member() { return *Crew().GetSquadMemberController(); }
  AI::TimerController& Timers() { return *Crew().GetTimerController(); }
  VehicleCrewInput& Input() { return m_vehicle->CrewInput(); }
  // The crew sees the target: its targeting has chosen it.
  void See() {
    // The target must exist before this is called; the tactic test makes its Marker first and then
    // lets the crew look.
    Crew().Targeting().Update(kSecondsPerTick);
    Crew().Targeting().ComputeBestTarget();
  }

  kestrel::vehicles::Steps m_savedSteps;
  std::unique_ptr<TestVehicle> m_vehicle;
};

// The switch bits can be read from the results: from 0x0E, forbidding movement leaves 0x06, so
// 0x08 is the driving bit, and switching the guns off leaves 0x08, so 0x06 is the two guns. A
// single ordered shot adds its order and leaves automatic fire as it was.
TEST_F(VehicleCrewRecord, TheVehiclesMessagesSetItsCrewsSwitchesAndOrders) {
  struct Case {
    const char* name;
    uint32_t message;
    uint8_t switches;  // from 0x0E (may drive, both guns)
    uint8_t orders;    // from automatic fire
  };
  const Case cases[] = {
      {"may not move", CVehicle::kMessageMayNotMove, 0x06, CVehicleAI::kAutomaticFire},
      {"guns off", ScriptMessage::kCrewGunsOff, 0x08, CVehicleAI::kAutomaticFire},
      {"fire on order", ScriptMessage::kCrewFireOnOrder, 0x0E, 0},
      {"one shot", ScriptMessage::kCrewFireOnce, 0x0E, CVehicleAI::kAutomaticFire | CVehicleAI::kFireOrder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new crew for each case, so that one message's effect does not carry into the next.
    CVehicleAI& crew = Place({});
    SimpleEvent message(c.message);
    EXPECT_TRUE(m_vehicle->HandleEventOrMessage(message));
    EXPECT_EQ(crew.GetSwitches(), c.switches);
    EXPECT_EQ(crew.GetOrders(), c.orders);
  }
  // And back: the guns on, fire at will, may move.
  CVehicleAI& crew = Place({IntField(CVehicleAI::kMayDriveField, 0), IntField(CVehicleAI::kGunsEnabledField, 0)});
  // Both record fields are 0, so all three switches start off and have to be turned on by
  // messages. Automatic fire, however, starts on, so fire on order comes first to clear it;
  // without that the final check would pass even if fire at will did nothing.
  for (uint32_t id : {ScriptMessage::kCrewFireOnOrder, ScriptMessage::kCrewGunsOn, ScriptMessage::kCrewFireAtWill,
                      CVehicle::kMessageMayMove}) {
    SimpleEvent message(id);
    m_vehicle->HandleEventOrMessage(message);
  }
  EXPECT_EQ(crew.GetSwitches(), 0x0E);
  EXPECT_EQ(crew.GetOrders(), CVehicleAI::kAutomaticFire);
}

TEST_F(VehicleCrewRecord, SwitchesAndTimersStartFromConstructionAndThePlacedRecord) {
  struct Case {
    const char* name;
    std::vector<testsupport::RecordField> fields;
    uint8_t switches;
  };
  const std::vector<Case> cases = {
      {"no switch fields", {}, 0x0E},
      {"may not drive", {IntField(CVehicleAI::kMayDriveField, 0)}, 0x06},
      {"guns off", {IntField(CVehicleAI::kGunsEnabledField, 0)}, 0x08},
      {"both on", {IntField(CVehicleAI::kMayDriveField, 1), IntField(CVehicleAI::kGunsEnabledField, 1)}, 0x0E},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CVehicleAI& crew = Place(c.fields);
    EXPECT_EQ(crew.GetSwitches(), c.switches);
    EXPECT_EQ(crew.GetOrders(), CVehicleAI::kAutomaticFire);
    EXPECT_EQ(crew.GetTimerController()->GetTacticId(), CVehicleAI::kTimerTacticId);
    // Each timer starts at its own limit, and a limit has to be exceeded: the shot timer, the last
    // one, does not allow a shot at 0.2 but does at 0.21. A new crew is thus ready as soon as its
    // timers first run on.
    const float ready[] = {3.0f, 3.0f, 3.0f, 2.0f, 1.0f, 0.2f};
    for (unsigned int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(crew.GetTimerController()->GetTimer(i), ready[i]) << i;
    EXPECT_FLOAT_EQ(crew.GetHealth(), 100.0f);
    EXPECT_FALSE(crew.GetIsNemesis());
    EXPECT_FLOAT_EQ(crew.GetAccuracy(), 0.0f);
    // Outside a squad the crew waits: nothing is weighed, the timers stand.
    m_vehicle->UpdateAI(2.0f);
    EXPECT_EQ(crew.GetSquadMemberController(), nullptr);
    EXPECT_EQ(crew.Actions().GetNumActions(), 0);
    EXPECT_FLOAT_EQ(crew.GetTimerController()->GetTimer(CVehicleAI::kShotTimer), 0.2f);
  }
}

// The tuning's ranges reach the crew in order (a wheeled record's six leave the
// seventh 0); the crew's timers still start from its own tunables.
TEST_F(VehicleCrewRecord, TheBehavioursRangesReachTheCrewInOrder) {
  CVehicleAI& crew = Place({});
  STreadedVehicleBehaviour tracked;
  SWheeledVehicleBehaviour wheeled;
  // Every slot gets a different value, 10 to 70 for the tracked record and 5 to 10 for the wheeled
  // one, so that ranges copied in the wrong order would show.
  for (int i = 0; i < STreadedVehicleBehaviour::kNumAiRanges; ++i) tracked.aiRanges[i] = 10.0f * (i + 1);
  for (int i = 0; i < SWheeledVehicleBehaviour::kNumAiRanges; ++i) wheeled.aiRanges[i] = 5.0f + i;
  m_vehicle->InitVehicleBehaviour(tracked);
  for (int i = 0; i < 7; ++i) EXPECT_FLOAT_EQ(crew.GetRange(i), 10.0f * (i + 1)) << i;
  // Applied to the same crew on purpose: the seventh range holds 70 from the tracked record, so
  // reading 0 afterwards proves that it was cleared and not merely left alone.
  m_vehicle->InitVehicleBehaviour(wheeled);
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(crew.GetRange(i), 5.0f + i) << i;
  EXPECT_FLOAT_EQ(crew.GetRange(6), 0.0f);
  EXPECT_FLOAT_EQ(crew.GetRange(7), 0.0f) << "past the last range";
  EXPECT_FLOAT_EQ(crew.GetTimerController()->GetTimer(CVehicleAI::kMainGunAimTimer), CVehicleAI::kMainGunAimLimit);
}

TEST_F(VehicleCrew, NothingRunsUntilTheSquadGivesAPlaceThenTheTacticDrivesThere) {
  Place();
  ASSERT_NE(Crew().GetSquadMemberController(), nullptr);
  m_vehicle->UpdateAI(2.0f);
  // Being a member is not enough: until the squad has set a place, the update returns with the
  // timers still at their starting values.
  EXPECT_FLOAT_EQ(Timers().GetTimer(CVehicleAI::kShotTimer), 0.2f);
  EXPECT_EQ(Crew().Actions().GetNumActions(), 0);
  // The squad's vehicle behaviour hands the point's place on.
  GpsManager::Instance().Update(2.0f);
  ASSERT_TRUE(Member().IsMicroObjectiveSet());
  m_vehicle->UpdateAI(2.0f);
  EXPECT_GT(Timers().GetTimer(CVehicleAI::kShotTimer), 0.2f);
  // With no target about, the tactic queues the drive alone. The count is asserted because the
  // next lines use the action.
  ASSERT_EQ(Crew().Actions().GetNumActions(), 1);
  // The cast is unchecked; the type is asserted before anything particular to a drive leg is read.
  const auto* leg = static_cast<CVehicleMotionAction*>(Crew().Actions().GetAction(0));
  ASSERT_EQ(leg->GetType(), CVehicleMotionAction::kType);
  EXPECT_EQ(leg->GetMoveTo(), CVector3(0.0f, 20.0f, 0.0f));
  // Dead ahead: no steering; forward at the drive.
  EXPECT_FLOAT_EQ(Input().steering, 0.0f);
  // Forward is negative throttle: the error is 0, so the drive is -(1 + 0/2) = -1.
  EXPECT_FLOAT_EQ(Input().throttle, -1.0f);
}

TEST_F(VehicleCrew, TheDriveLegSteersByTheHeadingErrorAndBacksUpCloseBehind) {
  struct Case {
    const char* name;
    CVector3 to;
    float steering;
    float throttle;
  };
  // Error e: steer = clamp(-0.5 e, -1, 1); forward: clamp(2 steer, -1.5, 1.5) and
  // -(1 + |e|/2); close behind: -steer and 2 (1 + |e|/2).
  const std::vector<Case> cases = {
      {"ahead", {0, 20, 0}, 0.0f, -1.0f},
      {"inside the dead zone", {-20.0f * std::tan(0.009f), 20, 0}, 0.0f, -(1.0f + 0.0045f)},
      {"outside the dead zone", {-20.0f * std::tan(0.02f), 20, 0}, -0.02f, -(1.0f + 0.01f)},
      {"left, a quarter turn", {-20, 0, 0}, -1.5f, -(1.0f + kHalfPi / 2)},
      {"right, a quarter turn", {20, 0, 0}, 1.5f, -(1.0f + kHalfPi / 2)},
      // Just right of dead astern: the error is a little less than -pi.
      {"behind, 2 away", {0.1f, -2, 0}, -1.0f, 2.0f * (1.0f + 0.5f * (kestrel::core::kPi - std::atan(0.05f)))},
      {"behind, 10 away", {0.1f, -10, 0}, 1.5f, -(1.0f + 0.5f * (kestrel::core::kPi - std::atan(0.01f)))},
      {"behind left, 2 away", {-1.5f, -1.5f, 0}, 1.0f, 2.0f * (1.0f + 0.375f * kestrel::core::kPi)},
  };
  // Traced for 2 away behind: e is about -3.092, so -0.5 e = 1.546 is held to 1 and reversed to
  // -1, and the throttle is 2 (1 + 1.546) = 5.09. At 10 away the crew turns forward instead: 1
  // doubled is held to 1.5. The dead zone affects the steering alone; at an error of 0.009 the
  // throttle still includes its 0.0045.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Place();
    // The squad's place must equal the leg's own destination, since a leg whose place has moved
    // ends without driving.
    Member().SetMicroObjective(c.to);
    CVehicleMotionAction leg(Crew(), false);
    leg.SetVehicleMoveTo(c.to);
    EXPECT_TRUE(leg.Run(2.0f, nullptr));
    EXPECT_NEAR(Input().steering, c.steering, 1e-4f);
    EXPECT_NEAR(Input().throttle, c.throttle, 1e-4f);
  }
}

TEST_F(VehicleCrew, TheDriveLegEndsOrStandsAsTheCrewsStateSays) {
  struct Case {
    const char* name;
    int32_t team;
    CVector3 player;
    bool mayDrive;
    float mainGunClock;
    bool objectiveMoved;
    // What Run returns: false means the leg is finished, whether or not it stopped the vehicle.
    bool goesOn;
    // Set where the leg writes zeros into the crew input, as against ending and leaving the input
    // as it found it.
    bool stands;
  };
  // The first case puts the player 8 ahead of an Axis crew, which drives on: stopping for the
  // player is for Allied crews. The Allied cases then vary distance and side, so that 12 ahead and
  // 8 aside do not stop the tank. The clock of 3.01 is just past a leg's limit of 3.
  const std::vector<Case> cases = {
      {"drives", TargetableObject::kAxis, {0, 8, 0}, true, 0.0f, false, true, false},
      {"may not drive", TargetableObject::kAxis, {0, 50, 0}, false, 0.0f, false, false, true},
      {"leg over", TargetableObject::kAxis, {0, 50, 0}, true, 3.01f, false, false, false},
      {"place moved", TargetableObject::kAxis, {0, 50, 0}, true, 0.0f, true, false, false},
      {"Allied, player 8 ahead", TargetableObject::kAllied, {0, 8, 0}, true, 0.0f, false, false, true},
      {"Allied, player 12 ahead", TargetableObject::kAllied, {0, 12, 0}, true, 0.0f, false, true, false},
      {"Allied, player 8 aside", TargetableObject::kAllied, {8, 0, 0}, true, 0.0f, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Place(c.team);
    static PlayerAvatar player;  // the scene keeps its avatar slots past a reset
    // Cleared before the player is added, so that the player takes the first avatar's place.
    CScene::g_scene.Reset();
    ASSERT_TRUE(CScene::g_scene.AddAvatar(&player));
    CMatrix at(true);
    at.SetPos(c.player);
    player.SetTMLocalToWorld(at);
    Crew().SetSwitch(CVehicleAI::kMayDrive, c.mayDrive);
    Timers().SetTimer(CVehicleAI::kMainGunTimer, c.mainGunClock);
    Member().SetMicroObjective({0, 20, 0});
    CVehicleMotionAction leg(Crew(), false);
    leg.SetVehicleMoveTo(c.objectiveMoved ? CVector3(0, 21, 0) : CVector3(0, 20, 0));
    // A 7 is a value the leg would not produce here, so it tells an input that was written, as 0,
    // from one that was left untouched.
    Input().throttle = 7.0f;
    Input().turretAzimuthRate = 7.0f;
    EXPECT_EQ(leg.Run(2.0f, nullptr), c.goesOn);
    if (c.stands) {
      EXPECT_FLOAT_EQ(Input().throttle, 0.0f);
      EXPECT_FLOAT_EQ(Input().turretAzimuthRate, 0.0f);
    } else if (!c.goesOn) {
      EXPECT_FLOAT_EQ(Input().throttle, 7.0f);  // the inputs keep their values
    }
    CScene::g_scene.Reset();
  }
}

// The main gun: the turret turns on target, the vehicle standing; on target the shot is
// decided: the main gun after the settle delay, coaxial bursts at a target nearer than
// 15 (unless it stands in a rig).
TEST_F(VehicleCrew, TheMainGunTraversesThenFiresOrBurstsByRange) {
  struct Case {
    const char* name;
    CVector3 at;
    bool inRig;
    bool near;   // nearer than the main gun's least range
    bool bursts;
  };
  const std::vector<Case> cases = {
      {"14 away", {0, 14, 2}, false, true, true},
      {"16 away", {0, 16, 2}, false, false, false},
      {"14 away in a rig", {0, 14, 2}, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestVehicle& tank = Place();
    std::unique_ptr<Marker> target = c.inRig ? std::make_unique<RiggedMarker>(c.at, TargetableObject::kAllied)
                                             : std::make_unique<Marker>(c.at, TargetableObject::kAllied);
    // A new crew's aiming clock already stands at its limit. It is set to 0, as the tactic does
    // when it queues this action, so that the decision comes from the aim and not from the time
    // running out.
    Timers().SetTimer(CVehicleAI::kMainGunAimTimer, 0.0f);
    CVehicleTankGunFireAction fire(Crew(), target.get());
    Input().throttle = 5.0f;
    ASSERT_TRUE(fire.Run(2.0f, nullptr));  // on target at once: the shot is decided
    EXPECT_TRUE(fire.IsOnTarget());
    // This reports the choice by range, not what will be fired: for the target in a rig it is
    // true, yet the main gun fires.
    EXPECT_EQ(fire.UsesCoax(), c.near);
    EXPECT_FLOAT_EQ(Input().throttle, 0.0f);
    EXPECT_FLOAT_EQ(Timers().GetTimer(CVehicleAI::kSettleTimer), 0.0f);
    // The clocks are moved by hand between runs. The shot clock goes just past its 0.2 limit, and
    // the main gun's clock is given a value other than 0 so that its restart at the end can be
    // seen.
    Timers().SetTimer(CVehicleAI::kShotTimer, 0.21f);
    Timers().SetTimer(CVehicleAI::kMainGunTimer, 2.0f);
    if (c.bursts) {
      EXPECT_TRUE(fire.Run(2.0f, nullptr));
      EXPECT_EQ(tank.machineGunShots, 1);
      EXPECT_EQ(tank.lastAttach, CVehicleTankGunFireAction::kCoaxShotAttach);
      // Just past the burst's limit of 3; the burst ends by time and not by a number of rounds.
      Timers().SetTimer(CVehicleAI::kBurstTimer, 3.01f);
      EXPECT_FALSE(fire.Run(2.0f, nullptr));  // the burst is over
      EXPECT_EQ(tank.mainGunShots, 0);
    } else {
      EXPECT_TRUE(fire.Run(2.0f, nullptr));  // settling
      EXPECT_EQ(tank.mainGunShots, 0);
      // The turret has to stand for more than 1 after the decision before the main gun fires; the
      // run just above, with this clock at 0, held its shot.
      Timers().SetTimer(CVehicleAI::kSettleTimer, 1.01f);
      EXPECT_FALSE(fire.Run(2.0f, nullptr));
      EXPECT_EQ(tank.mainGunShots, 1);
      EXPECT_EQ(tank.machineGunShots, 0);
    }
    // A burst and a main-gun shot both restart this clock, so either one makes the main gun wait
    // again.
    EXPECT_FLOAT_EQ(Timers().GetTimer(CVehicleAI::kMainGunTimer), 0.0f);
  }
}

// A target at 16 m gets the main gun unless something blocks the barrel's 15 m line.
TEST_F(VehicleCrew, AWallOnTheBarrelsLineTurnsTheMainGunToCoaxialBursts) {
  // The check along the barrel's line needs a physics world to hold the wall. It is released at
  // the end, after each wall has been removed.
  ASSERT_TRUE(CreateHavokWorld());
  struct Case {
    const char* name;
    bool wall;
    bool coax;
  };
  for (const Case& c : {Case{"clear", false, false}, Case{"a wall 8 ahead", true, true}}) {
    SCOPED_TRACE(c.name);
    Place();
    kestrel::physics::ObjectId wall = 0;
    // The sizes are half extents: the box reaches from -3 to 3 in height, so it covers the pivot's
    // height of 2, and it lies from 7.8 to 8.2 ahead, well inside the 15 m line.
    if (c.wall) wall = objects_test::AddFixedBox(CVector3(0, 8, 0), CVector3(3, 0.2f, 3), CLSN_ID_WORLD);
    // At 16 the range alone would choose the main gun, so a change to the coaxial gun can come
    // from nothing but the wall.
    Marker target(CVector3(0, 16, 2), TargetableObject::kAllied);
    Timers().SetTimer(CVehicleAI::kMainGunAimTimer, 0.0f);
    CVehicleTankGunFireAction fire(Crew(), &target);
    ASSERT_TRUE(fire.Run(2.0f, nullptr));
    EXPECT_TRUE(fire.IsOnTarget());
    EXPECT_EQ(fire.UsesCoax(), c.coax);
    if (wall != 0) kestrel::physics::RemoveEntity(wall);
  }
  ReleaseHavokWorld();
}

TEST_F(VehicleCrew, TheTurretTurnsAtItsCoefficientHeldWithinIt) {
  struct Case {
    const char* name;
    CVector3 at;
    float azimuthRate;
    float elevationRate;
  };
  // Aim errors e give rates -clamp(0.8 e, -0.8, 0.8).
  const std::vector<Case> cases = {
      {"ahead right, 45 degrees", {20, 20, 2}, 0.8f * kestrel::core::kQuarterPi, 0.0f},
      {"left, a quarter turn", {-20, 0, 2}, -0.8f, 0.0f},
      {"ahead, 0.1 up", {0, 20, 2.0f + 20.0f * std::tan(0.1f)}, 0.0f, -0.08f},
  };
  // Left is a positive error. The target 45 degrees to the right has e = -0.785, giving +0.628;
  // the one a quarter turn to the left gives 0.8 x 1.571 = 1.257, held to 0.8 and negated. An
  // elevation error of 0.1 gives -0.08.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Place();
    Marker target(c.at, TargetableObject::kAllied);
    Timers().SetTimer(CVehicleAI::kMainGunAimTimer, 0.0f);
    CVehicleTankGunFireAction fire(Crew(), &target);
    EXPECT_TRUE(fire.Run(2.0f, nullptr));
    // Confirms that this run was still traversing: once on target, the turret is held and the
    // rates would be 0.
    EXPECT_FALSE(fire.IsOnTarget());
    EXPECT_NEAR(Input().turretAzimuthRate, c.azimuthRate, 1e-4f);
    EXPECT_NEAR(Input().turretElevationRate, c.elevationRate, 1e-4f);
  }
}

TEST_F(VehicleCrew, TheMainGunEndsOnAnOrderOnALostTargetOrWhenSwitchedOff) {
  TestVehicle& tank = Place();
  // Without automatic fire an ordered shot goes off once, wherever the turret points.
  Crew().SetOrder(CVehicleAI::kAutomaticFire, false);
  Crew().SetOrder(CVehicleAI::kFireOrder, true);
  CVehicleTankGunFireAction ordered(Crew(), nullptr);
  // The ordered shot needs no target, hence the null, and no settling: one run fires it and ends
  // the action. The order is then cleared, so it is not carried out twice.
  EXPECT_FALSE(ordered.Run(2.0f, nullptr));
  EXPECT_EQ(tank.mainGunShots, 1);
  EXPECT_FALSE(Crew().HasOrder(CVehicleAI::kFireOrder));
  // A target that goes ends the action with the turret held.
  Crew().SetOrder(CVehicleAI::kAutomaticFire, true);
  auto target = std::make_unique<Marker>(CVector3(20, 20, 2), TargetableObject::kAllied);
  Timers().SetTimer(CVehicleAI::kMainGunAimTimer, 0.0f);
  CVehicleTankGunFireAction fire(Crew(), target.get());
  ASSERT_TRUE(fire.Run(2.0f, nullptr));
  // Makes sure that the turret is turning before the target is lost; otherwise the zero checked
  // afterwards would prove nothing.
  ASSERT_NE(Input().turretAzimuthRate, 0.0f);
  Timers().SetTimer(CVehicleAI::kMainGunTimer, 2.0f);
  // The target is destroyed while the action still refers to it. The next run has to notice this,
  // stop the turret and end.
  target.reset();
  EXPECT_FALSE(fire.Run(2.0f, nullptr));
  EXPECT_FLOAT_EQ(Input().turretAzimuthRate, 0.0f);
  EXPECT_FLOAT_EQ(Timers().GetTimer(CVehicleAI::kMainGunTimer), 0.0f);
  // Past the aim limit the shot is decided where the turret points.
  Marker aside(CVector3(20, 20, 2), TargetableObject::kAllied);
  CVehicleTankGunFireAction slow(Crew(), &aside);
  Timers().SetTimer(CVehicleAI::kMainGunAimTimer, 3.01f);
  // The target is still 45 degrees off, but the clock is past the aiming limit of 3, so the action
  // goes on to its shot with the turret stopped.
  EXPECT_TRUE(slow.Run(2.0f, nullptr));
  EXPECT_TRUE(slow.IsOnTarget());
  EXPECT_FLOAT_EQ(Input().turretAzimuthRate, 0.0f);
  // The main gun switched off.
  Crew().SetSwitch(CVehicleAI::kMainGunOn, false);
  CVehicleTankGunFireAction off(Crew(), &aside);
  EXPECT_FALSE(off.Run(2.0f, nullptr));
  // The one shot is the ordered one from the start: the lost target, the late decision and the gun
  // switched off have added none.
  EXPECT_EQ(tank.mainGunShots, 1);
}

TEST_F(VehicleCrew, TheHullMachineGunFiresOnlyWhenOnTargetAndForOneBurst) {
  struct Case {
    const char* name;
    CVector3 at;
    float shotClock;
    float burstClock;
    bool automatic;
    bool goesOn;
    int shots;
  };
  // The two angled cases bracket the aiming tolerance: 0.07 radians off still fires and 0.09 does
  // not, though the action goes on in both. The x offset is -20 tan(angle), which puts the target
  // that angle to the left at 20 ahead.
  const std::vector<Case> cases = {
      {"on target", {0, 20, 2}, 0.21f, 0.0f, true, true, 1},
      {"between shots", {0, 20, 2}, 0.2f, 0.0f, true, true, 0},
      {"0.07 off", {-20.0f * std::tan(0.07f), 20, 2}, 0.21f, 0.0f, true, true, 1},
      {"0.09 off", {-20.0f * std::tan(0.09f), 20, 2}, 0.21f, 0.0f, true, true, 0},
      {"burst over", {0, 20, 2}, 0.21f, 3.01f, true, false, 0},
      {"no automatic fire", {0, 20, 2}, 0.21f, 0.0f, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestVehicle& tank = Place();
    Marker target(c.at, TargetableObject::kAllied);
    Crew().SetOrder(CVehicleAI::kAutomaticFire, c.automatic);
    Timers().SetTimer(CVehicleAI::kShotTimer, c.shotClock);
    Timers().SetTimer(CVehicleAI::kBurstTimer, c.burstClock);
    // Given a value other than 0, so that the restart at the end of a burst can be seen.
    Timers().SetTimer(CVehicleAI::kMachineGunTimer, 1.0f);
    CVehicleMachineGunFireAction gun(Crew(), &target);
    EXPECT_EQ(gun.Run(2.0f, nullptr), c.goesOn);
    EXPECT_EQ(tank.machineGunShots, c.shots);
    if (c.shots > 0) {
      EXPECT_EQ(tank.lastAttach, CVehicleMachineGunFireAction::kHullShotAttach);
    }
    if (c.burstClock > 3.0f) {
      EXPECT_FLOAT_EQ(Timers().GetTimer(CVehicleAI::kMachineGunTimer), 0.0f);
    }
  }
}

// What the vehicles' tactic queues: the first action's type and the type linked beside
// it (0 for none).
TEST_F(VehicleCrew, TheTacticOrdersTheMainGunElseDrivesAndFiresTheMachineGunBeside) {
  struct Case {
    const char* name;
    bool target;
    bool inRig;
    float mainGunClock;
    bool hold;
    bool mayDrive;
    bool destroyed;
    bool ordered;
    uint32_t first;
    uint32_t linked;
  };
  const uint32_t kGun = CVehicleTankGunFireAction::kType;
  const uint32_t kDrive = CVehicleMotionAction::kType;
  const uint32_t kMachineGun = CVehicleMachineGunFireAction::kType;
  // The order of choice: the main gun if there is a target, its clock is past 3 and the crew is
  // not on hold; otherwise the drive; and the machine gun on its own if driving is not allowed. A
  // target in a rig or a hold leaves out the machine gun. An ordered shot goes ahead with no
  // target and the main gun's clock at 0.
  const std::vector<Case> cases = {
      {"gun ready", true, false, 3.01f, false, true, false, false, kGun, kMachineGun},
      {"gun not ready", true, false, 2.0f, false, true, false, false, kDrive, kMachineGun},
      {"target in a rig", true, true, 3.01f, false, true, false, false, kGun, 0},
      {"hold", true, false, 3.01f, true, true, false, false, kDrive, 0},
      {"no target", false, false, 3.01f, false, true, false, false, kDrive, 0},
      {"no target, may not drive", false, false, 3.01f, false, false, false, false, 0, 0},
      {"may not drive, gun not ready", true, false, 2.0f, false, false, false, false, kMachineGun, 0},
      {"destroyed", true, false, 3.01f, false, true, true, false, 0, 0},
      {"ordered shot", false, false, 0.0f, false, true, false, true, kGun, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Place();
    // Set by hand in place of the squad's update, so that a place to drive to is there in every
    // case.
    Member().SetMicroObjective({0, 20, 0});
    std::unique_ptr<Marker> target;
    if (c.target) {
      target = c.inRig ? std::make_unique<RiggedMarker>(CVector3(0, 16, 2), TargetableObject::kAllied)
                       : std::make_unique<Marker>(CVector3(0, 16, 2), TargetableObject::kAllied);
    }
    See();
    Timers().SetTimer(CVehicleAI::kMainGunTimer, c.mainGunClock);
    // Just past the machine gun's limit of 2 in all cases, so where it is not queued its clock is
    // not the reason.
    Timers().SetTimer(CVehicleAI::kMachineGunTimer, 2.01f);
    Crew().SetHold(c.hold);
    Crew().SetSwitch(CVehicleAI::kMayDrive, c.mayDrive);
    m_vehicle->SetDestroyed(c.destroyed);
    if (c.ordered) {
      Crew().SetOrder(CVehicleAI::kAutomaticFire, false);
      Crew().SetOrder(CVehicleAI::kFireOrder, true);
    }
    // The tactic is asked directly and not through UpdateAI, so the actions are queued without
    // being run and can be looked at as they were made.
    const bool accepted = TacticVehiclePathFinder::GetInstance()->EvalVehicle(&Crew());
    EXPECT_EQ(accepted, c.first != 0);
    const AIAction* first = Crew().Actions().GetAction(0);
    EXPECT_EQ(first != nullptr ? first->GetType() : 0u, c.first);
    const AIAction* linked = first != nullptr ? first->GetLinkedAction() : nullptr;
    EXPECT_EQ(linked != nullptr ? linked->GetType() : 0u, c.linked);
    // Driving restarts the main-gun clock; firing it starts the aiming clock.
    if (c.first == kDrive) {
      EXPECT_FLOAT_EQ(Timers().GetTimer(CVehicleAI::kMainGunTimer), 0.0f);
    }
    // An ordered shot has no target to aim at, so the aiming clock is checked for the cases with
    // one.
    if (c.first == kGun && c.target) {
      EXPECT_FLOAT_EQ(Timers().GetTimer(CVehicleAI::kMainGunAimTimer), 0.0f);
    }
    // The queued actions may refer to this pass's target, which is destroyed at the end of the
    // pass while the crew lives on until the next Place.
    Crew().Actions().ClearActionList();
  }
  // Soldiers are no crews.
  EXPECT_FALSE(TacticVehiclePathFinder::GetInstance()->Eval(nullptr));
  EXPECT_EQ(TacticManager::GetTacticByCRC(0xA108D65D), TacticVehiclePathFinder::GetInstance());
}

TEST_F(VehicleCrew, AHitInterruptsTheCrewsActions) {
  Place();
  Member().SetMicroObjective({0, 20, 0});
  // The squad's place is already set, so a single update picks the tactic and queues the drive.
  // That gives the hit something to interrupt.
  m_vehicle->UpdateAI(2.0f);
  ASSERT_EQ(Crew().GetCurrentTactic(), TacticVehiclePathFinder::GetInstance());
  ASSERT_EQ(Crew().Actions().GetNumActions(), 1);
  Crew().SetHasBeenHit(true);
  EXPECT_TRUE(Crew().GetHasBeenHit());
  // The queue is emptied by the setter itself, with no further update in between.
  EXPECT_EQ(Crew().Actions().GetNumActions(), 0);
}

}  // namespace vehicle_crew_test
