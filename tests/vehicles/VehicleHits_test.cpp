// Which hits a vehicle ignores (its own side's agents; the ignored weapon class from a
// player on an allied vehicle or from any soldier), an explosion's throw and spin, the
// parked vehicles' turns to sleep, and the vehicle's part of a checkpoint.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/VOP.h"
#include "game/IEvent.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/SCoreGameSettings.h"
#include "scene/CScene.h"
#include "scene/DamageEvent.h"
#include "scene/SceneSteps.h"
#include "scriptobjects/PlacedTriggers.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/scene/TeamAttacker.h"
#include "tests/support/EventLog.h"
#include "tests/support/PlacedObjectsData.h"
#include "tests/support/SavedHooks.h"
#include "vehicles/CVehicle.h"
#include "vehicles/IVehicleAgent.h"
#include "vehicles/STreadedVehicleBehaviour.h"
#include "vehicles/VehicleFactory.h"
#include "vehicles/VehicleSteps.h"
#include "world/HavokBase.h"
#include "world/StaticObjectCollision.h"

namespace vehicle_hits_test {
namespace {

using Physics::StaticObject::CollisionInstance;
using scene_test::TeamAttacker;

// A crew of one side and nothing else.
class SideOnlyCrew : public IVehicleAgent {
 public:
  explicit SideOnlyCrew(int32_t team) : team_(team) {}
  void Init() override {}
  void Update(float) override {}
  int32_t GetTeam() const override { return team_; }
  void VehicleDied() override {}
  void* AsKind(const SceneNodeKind&) override { return nullptr; }

 private:
  int32_t team_;
};

int32_t g_crewTeam = 0;
IVehicleAgent* MakeSideOnlyCrew(CVehicle&) { return new SideOnlyCrew(g_crewTeam); }

STreadedVehicleBehaviour Tank() {
  STreadedVehicleBehaviour tank;
  tank.minDamage = 1.0f;
  tank.maxDamage = 1000.0f;
  tank.smokeDamage = 500.0f;
  return tank;
}

class VehicleHits : public ::testing::Test {
 protected:
  void SetUp() override { VOP_startmemory(); }
  void TearDown() override {
    CScene::g_scene.Reset();
    CVehicle::Reset();
  }
  std::unique_ptr<CVehicle> Vehicle(int32_t team) {
    g_crewTeam = team;
    kestrel::vehicles::g_steps.makeVehicleAgent = &MakeSideOnlyCrew;
    auto vehicle = std::make_unique<CVehicle>();
    vehicle->InitVehicleBehaviour(Tank());
    return vehicle;
  }
  kestrel::test::SavedHooks<kestrel::vehicles::Steps> savedSteps_{kestrel::vehicles::g_steps};
};

TEST_F(VehicleHits, HitsFromItsOwnSideAndOfTheIgnoredClassFromPlayersOrSoldiersDoNotCount) {
  constexpr int32_t kRifle = 0x03EAA50A;
  constexpr int32_t kIgnored = CVehicle::kIgnoredWeaponClass;
  constexpr int kAllied = 1, kAxis = 2;
  struct Case {
    const char* what;
    int vehicleTeam;
    int attackerTeam;
    SceneRole attackerRole;
    int32_t weapon;
    bool counts;
  };
  const Case cases[] = {
      {"a player's ignored class on an allied vehicle", kAllied, 0, SceneRole::Player, kIgnored, false},
      {"a player's rifle on an allied vehicle", kAllied, 0, SceneRole::Player, kRifle, true},
      {"a player's ignored class on an axis vehicle", kAxis, 0, SceneRole::Player, kIgnored, true},
      {"a soldier of its side", kAxis, kAxis, SceneRole::Soldier, kRifle, false},
      {"a vehicle of its side", kAxis, kAxis, SceneRole::Vehicle, kRifle, false},
      {"an enemy soldier's rifle", kAxis, kAllied, SceneRole::Soldier, kRifle, true},
      {"an enemy soldier's ignored class", kAxis, kAllied, SceneRole::Soldier, kIgnored, false},
      {"an enemy vehicle's ignored class", kAxis, kAllied, SceneRole::Vehicle, kIgnored, true},
      {"a node of no side and no role", kAxis, kAxis, SceneRole::None, kRifle, true},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CVehicle> vehicle = Vehicle(c.vehicleTeam);
    TeamAttacker attacker(c.attackerTeam, c.attackerRole);
    DamageEvent hit;
    hit.InitializeAsGenericDamage(&attacker, vehicle.get(), 50.0f);
    hit.SetWeapon(c.weapon);
    vehicle->HandleEventOrMessage(hit);
    EXPECT_FLOAT_EQ(vehicle->GetAccumulatedDamage(), c.counts ? 50.0f : 0.0f) << c.what;
    EXPECT_EQ(vehicle->GetDamageLatch() != 0.0f, c.counts) << c.what;
  }
  // Without an attacker every hit counts.
  std::unique_ptr<CVehicle> vehicle = Vehicle(kAllied);
  DamageEvent hit;
  hit.InitializeAsGenericDamage(nullptr, vehicle.get(), 50.0f);
  hit.SetWeapon(kIgnored);
  vehicle->HandleEventOrMessage(hit);
  EXPECT_FLOAT_EQ(vehicle->GetAccumulatedDamage(), 50.0f);
}

// Three vehicles take slots 0, 1 and 2: frame f is the turn of slot f mod 3.
TEST_F(VehicleHits, ParkedVehiclesTakeTurnsToSleepOneAFrame) {
  std::unique_ptr<CVehicle> vehicles[3] = {Vehicle(0), Vehicle(0), Vehicle(0)};
  struct Case {
    int32_t frame;
    bool turns[3];
  };
  const Case cases[] = {{0, {true, false, false}}, {1, {false, true, false}}, {5, {false, false, true}},
                        {6, {true, false, false}}, {-1, {false, false, true}}};
  for (const Case& c : cases) {
    for (int v = 0; v < 3; ++v) {
      EXPECT_EQ(vehicles[v]->IsDeactivationTurn(c.frame), c.turns[v]) << "frame " << c.frame << " vehicle " << v;
    }
  }
  // Slots handed out again from 0 after a restart: while none is handed out, every
  // vehicle takes its turn rather than dividing by nothing.
  CVehicle::Reset();
  EXPECT_TRUE(vehicles[2]->IsDeactivationTurn(7));
}

CMatrix At(const CVector3& position) {
  CMatrix matrix(true);
  matrix.SetPos(position);
  return matrix;
}

// A vehicle with a body of 1 x 2 x 0.6 metres in the level's world, out of the floor's
// way, with no gravity to speak of over one step.
class VehicleBody : public VehicleHits {
 protected:
  void SetUp() override {
    VehicleHits::SetUp();
    ASSERT_TRUE(CreateHavokWorld());
    vehicle_ = Vehicle(0);
    CScene::g_scene.Add(*vehicle_, nullptr);
    CollisionInstance::Extents box;
    box.halfAxes[0] = {0.5f, 0.0f, 0.0f};
    box.halfAxes[1] = {0.0f, 1.0f, 0.0f};
    box.halfAxes[2] = {0.0f, 0.0f, 0.3f};
    CollisionInstance& body = vehicle_->GetCollisionInstance();
    body.Create(box, {}, CollisionInstance::kBox, At({10.0f, 20.0f, 50.0f}), 0, vehicle_.get());
    body.MakeDynamic();
    vehicle_->SetTMLocalToWorld(At({10.0f, 20.0f, 50.0f}));
  }
  void TearDown() override {
    vehicle_->GetCollisionInstance().Destroy();
    vehicle_.reset();
    ReleaseHavokWorld();
    VehicleHits::TearDown();
  }
  void Velocities(CVector3& linear, CVector3& angular) const;
  std::unique_ptr<CVehicle> vehicle_;
};

void VehicleBody::Velocities(CVector3& linear, CVector3& angular) const {
  linear = vehicle_->GetCollisionInstance().GetLinearVelocity();
  angular = vehicle_->GetCollisionInstance().GetAngularVelocity();
}

// The throw is straight up; the spin is about the horizontal axis square to the way
// from the blast (a random horizontal one for a blast at the vehicle or the origin).
TEST_F(VehicleBody, AnExplosionThrowsTheVehicleUpAndSpinsItAboutAHorizontalAxis) {
  struct Case {
    const char* what;
    CVector3 from;
    bool alongX;  // the spin about x (a blast to the north or south)
    bool random;
  };
  const Case cases[] = {
      {"a blast to the east", {30.0f, 20.0f, 50.0f}, false, false},
      {"a blast to the north", {10.0f, 40.0f, 48.0f}, true, false},
      {"a blast right under it", {10.0f, 20.0f, 40.0f}, false, true},
      {"a blast at the origin", {0.0f, 0.0f, 0.0f}, false, true},
  };
  for (const Case& c : cases) {
    CollisionInstance& body = vehicle_->GetCollisionInstance();
    body.SetVelocities({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, true);
    vehicle_->ApplyImpulse(c.from, 3000.0f, 4000.0f, 500.0f, 600.0f);
    CVector3 linear, angular;
    Velocities(linear, angular);
    EXPECT_FLOAT_EQ(linear.x, 0.0f) << c.what;
    EXPECT_FLOAT_EQ(linear.y, 0.0f) << c.what;
    EXPECT_GT(linear.z, 0.0f) << c.what;
    EXPECT_GT(angular.Length(), 0.0f) << c.what;
    // Horizontal: the random axis rises by 0.001 of its length at most.
    EXPECT_LE(std::fabs(angular.z), 0.01f * angular.Length()) << c.what;
    if (!c.random) {
      const float off = c.alongX ? angular.y : angular.x;
      EXPECT_NEAR(off, 0.0f, 1e-4f * angular.Length()) << c.what;
    }
  }
  // A vehicle without a body is left alone.
  vehicle_->GetCollisionInstance().Destroy();
  vehicle_->ApplyImpulse({30.0f, 20.0f, 50.0f}, 3000.0f, 4000.0f, 500.0f, 600.0f);
  EXPECT_FALSE(vehicle_->GetCollisionInstance().HasBody());
}

TEST_F(VehicleBody, AParkedVehicleIsPutToSleepInItsTurnAndNotByTheSimulation) {
  CollisionInstance& body = vehicle_->GetCollisionInstance();
  body.SetAutoDeactivation(false);
  body.SetVelocities({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, true);
  // Resting for ten seconds does not put it to sleep.
  for (int step = 0; step < 600; ++step) {
    body.SetVelocities({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, false);
    kestrel::scene::g_steps.stepPhysics(1.0f / 60.0f);
  }
  EXPECT_TRUE(body.IsActive());
  // Parked, in its turn (its slot is 0 of 1, so every frame is its turn): asleep, held
  // at its parked matrix.
  vehicle_->SetParked(true);
  vehicle_->PostUpdate(1.0f);
  EXPECT_FALSE(body.IsActive());
  // Woken, it stays awake however long it rests.
  body.SetVelocities({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, true);
  vehicle_->SetParked(false);
  for (int step = 0; step < 600; ++step) {
    body.SetVelocities({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, false);
    kestrel::scene::g_steps.stepPhysics(1.0f / 60.0f);
  }
  EXPECT_TRUE(body.IsActive());
}

// The core settings the checkpoint writes into.
SCoreGameSettings g_core;

// A tank its placed property ("Tank", whose death list names the group "Crew") made in
// the tracked pool, kept in checkpoints.
class VehicleCheckpoint : public VehicleHits {
 protected:
  void SetUp() override {
    VehicleHits::SetUp();
    std::memset(static_cast<void*>(&g_core), 0, sizeof g_core);
    g_GameSettings.AttachCoreSettings(&g_core);
    g_core.TotalReset();
    CheckpointMgr::DestroyForTests();
    CheckpointMgr::InitClass();
    CVehicle::RegisterCheckpoints();
    ASSERT_TRUE(CreateHavokWorld());
    PlacedTriggers::InitClass();
    VehicleFactory::RegisterScriptClasses();
    objects_.AddLine("Tank TreadedVehicle 0 0 0 0 0xCDC15FAA=list:Crew");
    ASSERT_TRUE(objects_.Load()) << objects_.Error();
    PlacedTriggers::CreateScriptObjects();
    ASSERT_NE(GetTrigger(0), nullptr);
    ASSERT_TRUE(VehicleFactory::GetTreadedPool().Init("TestTreaded", static_cast<int32_t>(sizeof(CVehicle)), 1, 0.0f));
  }
  void TearDown() override {
    CScene::g_scene.Reset();
    VehicleFactory::GetTreadedPool().Shutdown();
    PlacedTriggers::Shutdown();
    objects_.Unload();
    VehicleFactory::UnregisterScriptClasses();
    ReleaseHavokWorld();
    CheckpointMgr::DestroyForTests();
    g_GameSettings.AttachCoreSettings(nullptr);
    VehicleHits::TearDown();
  }
  // A vehicle of the placed property in the tracked pool, as the factory makes it
  // (the pool's slot, the property, the scene), with a body.
  CVehicle* Make() {
    g_crewTeam = 2;
    kestrel::vehicles::g_steps.makeVehicleAgent = &MakeSideOnlyCrew;
    GameObjectSlotHeader* slot = nullptr;
    GameObjectFactory& pool = VehicleFactory::GetTreadedPool();
    void* memory = pool.GetMemoryForInstance(&slot);
    if (memory == nullptr) return nullptr;
    auto* vehicle = new (memory) CVehicle();
    pool.FinishCreation(vehicle, slot);
    vehicle->SetAssociatedTrigger(GetTrigger(0));
    CScene::g_scene.Add(*vehicle, nullptr);
    vehicle->InitVehicleBehaviour(Tank());
    CollisionInstance::Extents box;
    vehicle->GetCollisionInstance().Create(box, {}, CollisionInstance::kBox, At({0.0f, 0.0f, 50.0f}), 0, vehicle);
    vehicle->GetCollisionInstance().MakeDynamic();
    vehicle->SetTMLocalToWorld(At({0.0f, 0.0f, 50.0f}));
    return vehicle;
  }
  testsupport::PlacedObjectsData objects_;
};

// A receiver of the group "Crew".
class CrewGroup : public testsupport::EventLog {
 public:
  CrewGroup() { EventReceivers::Add(*this); }
  ~CrewGroup() override { EventReceivers::Remove(*this); }
  int GetNumBroadcastGroups() const override { return 1; }
  uint32_t GetBroadcastGroup(int) const override { return NameCrc("Crew"); }
};

TEST_F(VehicleCheckpoint, TheGroupsOfItsDeathListHearOnceThatTheVehicleDied) {
  CVehicle* tank = Make();
  ASSERT_NE(tank, nullptr);
  CrewGroup crew;
  SimpleEvent kill(CVehicle::kMessageKill);
  tank->HandleEventOrMessage(kill);
  tank->HandleEventOrMessage(kill);
  EXPECT_EQ(std::count(crew.ids.begin(), crew.ids.end(), ScriptMessage::kVehicleDied), 1);
}

TEST_F(VehicleCheckpoint, TheVehicleComesBackDamagedDestroyedParkedAndAtItsSpeed) {
  CVehicle* tank = Make();
  ASSERT_NE(tank, nullptr);
  DamageEvent hit;
  hit.InitializeAsGenericDamage(nullptr, tank, 600.0f);
  tank->HandleEventOrMessage(hit);
  ASSERT_TRUE(tank->IsDamaged());
  tank->SetSpeed(4.0f);
  CheckpointMgr::GetSingleton()->StoreCheckpoint();

  // The restart makes the vehicle again from its property, whole and still.
  tank->GetCollisionInstance().Destroy();
  VehicleFactory::GetTreadedPool().FreeGameObject(tank);
  CVehicle::Reset();
  tank = Make();
  ASSERT_NE(tank, nullptr);
  ASSERT_FALSE(tank->IsDamaged());
  ASSERT_EQ(CheckpointMgr::GetSingleton()->RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
  EXPECT_TRUE(tank->IsDamaged());
  EXPECT_FALSE(tank->IsDestroyed());
  EXPECT_FALSE(tank->IsParked());
  EXPECT_NEAR(tank->GetSpeed(), 4.0f, 1e-4f);
  EXPECT_NEAR(tank->GetCollisionInstance().GetLinearVelocity().y, 4.0f, 1e-4f) << "along its forward axis";

  // Killed and parked at the next checkpoint: both come back.
  SimpleEvent kill(CVehicle::kMessageKill);
  tank->HandleEventOrMessage(kill);
  SimpleEvent park(ScriptMessage::kDeactivate);
  tank->HandleEventOrMessage(park);
  CheckpointMgr::GetSingleton()->StoreCheckpoint();
  tank->GetCollisionInstance().Destroy();
  VehicleFactory::GetTreadedPool().FreeGameObject(tank);
  CVehicle::Reset();
  tank = Make();
  ASSERT_NE(tank, nullptr);
  ASSERT_EQ(CheckpointMgr::GetSingleton()->RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
  EXPECT_TRUE(tank->IsDestroyed());
  EXPECT_FALSE(tank->MayDrive());
  EXPECT_TRUE(tank->IsParked());
  EXPECT_FALSE(tank->IsDrawEnabled());
}

}  // namespace
}  // namespace vehicle_hits_test
