// The projectile generator, its targets and the explosion object: placed as a level
// places them, over a weapon level whose gun fires bullets and whose mortar lobs
// tumbling shells.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/EventReceivers.h"
#include "game/SCoreGameSettings.h"
#include "game/Timer.h"
#include "objects/CBulletFactory.h"
#include "script/ordnance/ExplosionObject.h"
#include "script/ordnance/ProjectileGenerator.h"
#include "script/ordnance/ProjectileTarget.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/PlacedTriggers.h"
#include "scriptobjects/ProximityManagement.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"
#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"
#include "vehicles/SmartObjectInstance.h"
#include "vehicles/VehicleSteps.h"
#include "tests/objects/WeaponTestSupport.h"
#include "tests/support/PlacedObjectsData.h"

namespace {

using kestrel::test::ReadLevelStream;

// A gun firing bullets every half second (refire 50 hundredths), spread 0; one whose
// record gives no refire time; a mortar
// lobbing a tumbling shell at 20 units a tick.
const char* kWeapons = R"(
resource Gun EnemyWeaponType
field FireInterval 1 i:50
field ProjectileBulletType 2 crc:GunBullet
field BulletSpeed 1 f:6
resource GunBullet ProjectileBulletType
field Life 1 f:2
resource Rapid EnemyWeaponType
field FireInterval 1 i:0
field ProjectileBulletType 2 crc:GunBullet
field BulletSpeed 1 f:6
resource Mortar EnemyWeaponType
field FireInterval 1 i:100
field ThrownBulletType 2 crc:Shell
field BulletSpeed 1 f:0.5
resource Shell ThrownBulletType
field MinSpeed 1 f:0
field MaxSpeed 1 f:1
field Fuse 1 f:9
)";

// Lists are written into the placed lines as decimal text through std::to_string, so guns and
// targets share this one constant.
constexpr uint32_t kTargetGroup = 0x7A46;

// The core settings block checkpoints are stored in: console records hold its address,
// so it lives in the program image.
SCoreGameSettings g_generatorCore;

// Swaps the base level's weapons for the ones above and gives each test its own settings block,
// checkpoint manager, triggers and timers. Tests then place their objects, which also sends the
// level start, and advance time with Frames.
class ProjectileGeneratorTest : public kestrel::test::WeaponLevel {
 protected:
  void SetUp() override {
    WeaponLevel::SetUp();
    // The base SetUp has already started both factories. They are shut down, the new records are
    // read and only then are they started again, so that Init finds the weapons of this file;
    // bullets follow weapons on the way up and precede them on the way down.
    CBulletFactory::Shutdown();
    CWeaponFactory::Shutdown();
    ReadLevelStream(kWeapons);
    CWeaponFactory::Init();
    CBulletFactory::Init();
    savedCore_ = g_GameSettings.GetCoreSettings();
    // The block is a global, so a checkpoint stored by the previous test would otherwise still be
    // in it. It is cleared and attached before the checkpoint manager is created anew below.
    std::memset(static_cast<void*>(&g_generatorCore), 0, sizeof g_generatorCore);
    g_GameSettings.AttachCoreSettings(&g_generatorCore);
    g_generatorCore.TotalReset();
    CheckpointMgr::DestroyForTests();
    CheckpointMgr::InitClass();
    PlacedTriggers::InitClass();
    FillScriptObjectServices();
    ProjectileTarget::InitClass();
    ExplosionObject::InitClass();
    ProjectileGenerator::InitClass();
    ESM::Timer::Init();
  }
  void TearDown() override {
    // The objects go first, while the triggers, timers and checkpoint manager they work with still
    // exist.
    objects_.Unload();
    ResetProximityManagement();
    PlacedTriggers::Shutdown();
    ESM::Timer::Shutdown();
    CheckpointMgr::DestroyForTests();
    // The base fixture gets back the settings it had before its own TearDown runs.
    g_GameSettings.AttachCoreSettings(savedCore_);
    WeaponLevel::TearDown();
  }
  // Each line "NAME CLASS X Y Z HEADING [FIELD=KIND:VALUE ...]"; the script objects are
  // made and hear the level start.
  void Place(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) objects_.AddLine(line);
    ASSERT_TRUE(objects_.Load()) << objects_.Error();
    PlacedTriggers::CreateScriptObjects();
    for (int i = 0; i < PlacedTriggers::GetNumTriggers(); ++i) {
      // Sent once all the script objects exist, so an object that looks for others at level start
      // can find those placed after it.
      BSObjectTriggerEvent(Object(i), ScriptEvent::kLevelStart, nullptr, nullptr);
    }
  }
  static BSObject* Object(int index) { return GetTrigger(index) != nullptr ? GetTrigger(index)->GetBSObject() : nullptr; }
  static ProjectileGenerator* Generator(int index) { return ProjectileGenerator::Of(Object(index)); }
  static std::string State(int index) {
    // A missing object or machine gives the text "none", so a wrong index shows up as a failed
    // comparison instead of a crash.
    const IEventReceiver* machine = Object(index) != nullptr ? Object(index)->GetStateMachine(0) : nullptr;
    return machine != nullptr && machine->GetStateName() != nullptr ? machine->GetStateName() : "none";
  }
  static void Frames(int count) {
    // One call is one tick of 1/59.94 second, so 30 frames are about half a second. Nothing but
    // the timers is advanced.
    for (int i = 0; i < count; ++i) ESM::Timer::UpdateTimers(1.0f);
  }
  // Counts the pool entries in use, not the shots fired, so it equals the number of shots only
  // while the earlier bullets are still alive.
  static int Bullets() { return CBulletFactory::GetProjectilePool().GetUsed(); }
  static int Shells() { return CBulletFactory::GetThrownPool().GetUsed(); }

  testsupport::PlacedObjectsData objects_;
  SCoreGameSettings* savedCore_ = nullptr;
};

// A gun at the origin facing north (+y); its fields follow.
std::string Gun(const std::string& fields) {
  // The position is (0, 0, 1), and the 45 is the cone that targets have to lie in. Further fields
  // are appended as text, so they must have the same FIELD=KIND:VALUE form.
  return "Gun ProjGenerator 0 0 1 0 0x9F0798CE=text:Gun 0xE83080D4=float:45 " + fields;
}

TEST(ProjectileGeneratorArc, GravityIsMetresPerSecondSquaredInTicks) {
  // 9.8 metres per second squared divided by the square of 59.94 ticks per second: 9.8 / 3592.80 =
  // 0.0027277.
  EXPECT_FLOAT_EQ(ProjectileGenerator::kGravityPerTickSquared, 0.002727675f);
}

TEST(ProjectileGeneratorArc, LobbedPowerLiesBetweenTheSpeedBounds) {
  // The power is the speed's place between the bounds: (5 - 0) / (10 - 0) = 0.5. Above the upper
  // bound it stays at 1, below the lower one it stops at 0.01 and not at 0. With equal bounds the
  // division has no meaning, and full power is used.
  struct Case {
    float speed, low, high, power;
  } cases[] = {
      {5, 0, 10, 0.5f}, {20, 0, 10, 1.0f}, {-1, 0, 10, 0.01f}, {7, 7, 7, 1.0f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(ProjectileGenerator::LobbedPower(c.speed, c.low, c.high), c.power) << c.speed;
  }
}

// A shell launched along the arc's direction lands, under the same gravity, on the
// offset it was aimed at; no solution (or no speed) gives 45 degrees.
TEST(ProjectileGeneratorArc, LaunchDirectionLandsOnTheTarget) {
  // At this speed a shell reaches at most speed squared / g = 0.25 / 0.002727675, about 92 units
  // on level ground. The three offsets lie within that and the 1000 used further down does not.
  const float speed = 0.5f;
  const float g = ProjectileGenerator::kGravityPerTickSquared;
  struct Case {
    const char* name;
    CVector3 offset;
  } cases[] = {{"level ground", {30, 0, 0}}, {"downhill", {0, -40, -5}}, {"uphill", {20, 20, 4}}};
  for (const Case& c : cases) {
    const CVector3 launch = ProjectileGenerator::LobbedLaunchDirection(c.offset, speed);
    EXPECT_NEAR(launch.Length(), 1.0f, 1e-5f) << c.name;
    const float horizontal = std::hypot(c.offset.x, c.offset.y);
    const float along = std::hypot(launch.x, launch.y) * speed;
    // The horizontal speed does not change in flight, so this is the tick at which the shell
    // stands above or on the target; its height at that moment is then compared with the offset's.
    const float ticks = horizontal / along;
    EXPECT_NEAR(launch.z * speed * ticks - 0.5f * g * ticks * ticks, c.offset.z, 0.05f) << c.name;
  }
  const float diagonal = std::sqrt(0.5f);
  // Out of reach the equation has no root. The fallback keeps the heading towards the target and
  // splits the unit vector evenly between forward and up, 0.7071 each.
  const CVector3 beyond = ProjectileGenerator::LobbedLaunchDirection({1000, 0, 0}, speed);
  EXPECT_NEAR(beyond.x, diagonal, 1e-5f);
  EXPECT_NEAR(beyond.z, diagonal, 1e-5f);
  // With a speed of 0 the arc would be divided by zero, so this must take the same fallback.
  const CVector3 still = ProjectileGenerator::LobbedLaunchDirection({10, 0, 0}, 0.0f);
  EXPECT_NEAR(still.z, diagonal, 1e-5f);
}

TEST_F(ProjectileGeneratorTest, StartActiveWaitsItsDelayElseTheSwitch) {
  // The first gun starts active after a delay of 0, the second has no such field and waits for a
  // message.
  Place({Gun("0x3543808E=int:1 0x55E6A0BC=float:0"), "Held ProjGenerator 0 0 1 0 0x9F0798CE=text:Gun"});
  // Even a delay of 0 runs through a timer, so the gun is still Idle until the first tick.
  EXPECT_EQ(State(0), "Idle");
  EXPECT_EQ(State(1), "Idle");
  Frames(1);
  EXPECT_EQ(State(0), "Active");
  EXPECT_EQ(State(1), "Idle");
  BSObjectTriggerEvent(Object(1), static_cast<int>(ScriptMessage::kActivate), nullptr, nullptr);
  Frames(1);
  EXPECT_EQ(State(1), "Active");
  BSObjectTriggerEvent(Object(1), static_cast<int>(ScriptMessage::kDeactivate), nullptr, nullptr);
  // Switching off takes effect at once, with no frame in between.
  EXPECT_EQ(State(1), "Idle");
}

TEST_F(ProjectileGeneratorTest, BurstsRefireAndHarmlessShotsFollowTheFields) {
  // The gun has a burst of 2 seconds, long enough for the four shots below, which take 91 ticks of
  // its 119.88.
  Place({Gun("0x3543808E=int:1 0xC70EEE44=float:2 0x0B03954B=float:2 0x0F5F25DD=float:25")});
  Frames(1);
  ProjectileGenerator* gun = Generator(0);
  ASSERT_NE(gun, nullptr);
  ASSERT_TRUE(gun->IsInitialised());
  EXPECT_FLOAT_EQ(gun->GetBurstTimer().GetTimeLeft(), 119.88f);
  std::vector<uint32_t> ids;
  for (int shot = 0; shot < 4; ++shot) {
    // The refire time is 0.5 * 59.94 = 29.97 ticks, so the next shot falls in the 30th tick. The
    // first shot needs a single tick, as the gun fires as soon as its burst begins.
    Frames(shot == 0 ? 1 : 30);
    ids.push_back(gun->GetLastCollisionId());
    if (shot == 0) {
      EXPECT_FLOAT_EQ(gun->GetFireTimer().GetTimeLeft(), 29.97f);
    }
  }
  // With the last field at 25, one shot in four carries the collision id 255 instead of 4, and it
  // is the fourth.
  EXPECT_EQ(ids, (std::vector<uint32_t>{4, 4, 4, 255}));
  EXPECT_EQ(Bullets(), 4);
}

// The guns' step lets a gun ride a smart object: each shot leaves from the object's
// place; once the object is marked for destruction the gun stays where it last fired.
// Script objects of other classes are left alone.
TEST_F(ProjectileGeneratorTest, AGunRidesASmartObjectUntilTheObjectGoes) {
  // The 10 second burst keeps the gun firing through all 62 frames of the test; a shorter one
  // could end before the last shot.
  Place({Gun("0x3543808E=int:1 0xC70EEE44=float:10 0x0B03954B=float:10"),
         "Post ProjTarget 0 5 0 0 0x3543808E=int:1"});
  // One tick to become active and one for the first shot, after which the weapon is set up and a
  // refire is pending.
  Frames(2);
  ProjectileGenerator* gun = Generator(0);
  ASSERT_NE(gun, nullptr);
  // Fetched from the vehicles' step table and not called on the generator directly, so the test
  // also covers that the step has been filled in.
  const auto attach = kestrel::vehicles::g_steps.attachProjectileGenerator;
  ASSERT_NE(attach, nullptr);
  auto* cart = new SmartObject::Instance;
  ASSERT_NE(cart, nullptr);
  CScene::g_scene.Add(*cart, nullptr);
  const CVector3 place(5.0f, 6.0f, 2.0f);
  cart->SetPosition(place);
  attach(*Object(1), *cart, 0);  // a target: no gun
  attach(*Object(0), *cart, 0);
  // Long enough for one more shot. The matrix is compared with an exact 0 because the place is
  // copied from the cart, not computed.
  Frames(30);
  EXPECT_EQ(gun->GetMatrix().GetPos().Distance(place), 0.0f);
  // The cart is moved before it is destroyed so that a gun still following it would end up at x =
  // 7. The final check expects x = 5, the place of the last shot made while riding.
  cart->SetPosition(CVector3(7.0f, 6.0f, 2.0f));
  cart->MarkForDestruction(1);
  CDestructorQueue::Reset();
  // Remembered so the test can tell that the gun went on firing; an unchanged position alone would
  // also fit a gun that had stopped.
  const int before = Bullets();
  Frames(30);
  EXPECT_GT(Bullets(), before);
  EXPECT_EQ(gun->GetMatrix().GetPos().Distance(place), 0.0f);
}

TEST_F(ProjectileGeneratorTest, ARefireTimeOfNoneFiresOnceATick) {
  Place({"Rapid ProjGenerator 0 0 1 0 0x9F0798CE=text:Rapid 0x3543808E=int:1 0x55E6A0BC=float:0"});
  Frames(3);
  ProjectileGenerator* gun = Generator(0);
  ASSERT_NE(gun, nullptr);
  ASSERT_TRUE(gun->IsInitialised());
  // An interval of 0 hundredths is raised to one tick, so the timer keeps running and cannot fire
  // without end within a single tick.
  EXPECT_FLOAT_EQ(gun->GetFireTimer().GetTimeLeft(), 1.0f);
  // A range and not an exact number: three ticks leave room for at most three shots, and some of
  // them may pass before the gun is ready.
  EXPECT_GE(Bullets(), 1);
  EXPECT_LE(Bullets(), 3);
}

TEST_F(ProjectileGeneratorTest, WithoutWeaponPropertiesItNeverFires) {
  Place({"Gun ProjGenerator 0 0 1 0 0x9F0798CE=text:NoSuchGun 0x3543808E=int:1"});
  // About one second, twice the refire time of the working gun, so a shot would have had time to
  // happen.
  Frames(60);
  // The state machine still becomes Active; it is the missing initialisation that holds back the
  // shots.
  EXPECT_EQ(State(0), "Active");
  EXPECT_FALSE(Generator(0)->IsInitialised());
  EXPECT_EQ(Bullets(), 0);
}

// Targets of the group: only switched-on ones are aimed at, the nearest first, and
// only inside the cone; without one the gun fires along its front.
TEST_F(ProjectileGeneratorTest, AimsAtSwitchedOnTargetsInsideTheCone) {
  const std::string group = std::to_string(kTargetGroup);
  // Everything that matters lies at height 1, so distances are plain: Near 10 and Far 20 straight
  // ahead, Side 30 at a right angle to the front. Near has no start switch and begins switched
  // off. The indices used below follow this order, from the gun at 0 to Narrow at 4.
  Place({Gun("0x3543808E=int:1 0x14FBE435=int:1 0xBAA082BC=list:" + group), "Near ProjTarget 0 10 1 0 Group=list:" + group,
         "Far ProjTarget 0 20 1 0 0x3543808E=int:1 Group=list:" + group,
         "Side ProjTarget 30 0 1 0 0x3543808E=int:1 Group=list:" + group,
         "Narrow ProjGenerator 0 0 1 0 0x9F0798CE=text:Gun 0xE83080D4=float:0 0x14FBE435=int:1 0xBAA082BC=list:" +
             group});
  Frames(1);
  ASSERT_EQ(State(0), "Active");
  ProjectileGenerator* gun = Generator(0);
  CVector3 direction;
  // The return value is the distance to the chosen target. Near is closer but switched off, so Far
  // is taken.
  EXPECT_NEAR(gun->GetTargetDirection(direction), 20.0f, 1e-4f);
  EXPECT_EQ(gun->GetCurrentTarget(), Object(2));
  BSObjectTriggerEvent(Object(1), static_cast<int>(ScriptMessage::kActivate), nullptr, nullptr);
  // The gun keeps its target until it is told to choose again, so switching Near on has to be
  // followed by this event.
  BSObjectTriggerEvent(Object(0), ProjectileGenerator::kRetargetEvent, nullptr, nullptr);
  EXPECT_NEAR(gun->GetTargetDirection(direction), 10.0f, 1e-4f);
  EXPECT_EQ(gun->GetCurrentTarget(), Object(1));
  BSObjectTriggerEvent(Object(1), static_cast<int>(ScriptMessage::kDeactivate), nullptr, nullptr);
  BSObjectTriggerEvent(Object(2), static_cast<int>(ScriptMessage::kDeactivate), nullptr, nullptr);
  BSObjectTriggerEvent(Object(0), ProjectileGenerator::kRetargetEvent, nullptr, nullptr);
  // Side is the one target still on, but at 90 degrees it is outside the cone of 45. With no
  // target the function returns 1 and the front as direction, hence y = 1.
  EXPECT_FLOAT_EQ(gun->GetTargetDirection(direction), 1.0f) << "the side target lies outside the cone";
  EXPECT_NEAR(direction.y, 1.0f, 1e-6f);
  BSObjectTriggerEvent(Object(2), static_cast<int>(ScriptMessage::kActivate), nullptr, nullptr);
  BSObjectTriggerEvent(Object(3), static_cast<int>(ScriptMessage::kDeactivate), nullptr, nullptr);
  EXPECT_FLOAT_EQ(Generator(4)->GetTargetDirection(direction), 1.0f) << "straight ahead lies on a cone of 0";
}

TEST_F(ProjectileGeneratorTest, MortarLobsShellsAndCheckpointRestartsTheBurst) {
  Place({"Mortar ProjGenerator 0 0 1 0 0x9F0798CE=text:Mortar 0xC70EEE44=float:5"});
  // Switched on by the generator's own event this time, not by the Activate message or a start
  // field.
  BSObjectTriggerEvent(Object(0), ProjectileGenerator::kActivateEvent, nullptr, nullptr);
  Frames(2);
  EXPECT_EQ(State(0), "Active");
  // Counted in the thrown pool: a weapon that names a thrown bullet type uses this pool and not
  // that of the bullets.
  EXPECT_EQ(Shells(), 1);
  CheckpointMgr::GetSingleton()->StoreCheckpoint();
  // Stopped between storing and restoring, so the Active state seen afterwards must come from the
  // checkpoint.
  BSObjectTriggerEvent(Object(0), ProjectileGenerator::kStopEvent, nullptr, nullptr);
  EXPECT_EQ(State(0), "Idle");
  EXPECT_EQ(CheckpointMgr::GetSingleton()->RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
  EXPECT_EQ(State(0), "Active");
  // The burst starts over with its full 5 seconds, 299.7 ticks, and not with what was left when
  // the checkpoint was stored.
  EXPECT_FLOAT_EQ(Generator(0)->GetBurstTimer().GetTimeLeft(), 5.0f * 59.94f);
  Frames(1);
  // The mortar's refire time is 100 hundredths, or 59.94 ticks, yet one frame is enough: the
  // restored burst begins with a shot of its own.
  EXPECT_EQ(Shells(), 2);
}

TEST_F(ProjectileGeneratorTest, ExplosionObjectBlastsAtItsPlaceEachSwitchOn) {
  // The first object gives a radius of 6 and a damage of 50 at x = 3; the second leaves both
  // fields out to show what an empty record does.
  Place({"Blast ExplosionObject 3 4 0 0 0x3CD06B6C=float:6 0x1664515A=float:50", "Empty ExplosionObject 0 0 0 0"});
  BSObjectTriggerEvent(Object(0), static_cast<int>(ScriptMessage::kActivate), nullptr, nullptr);
  const CExplosion& blast = ExplosionObject::Of(Object(0))->GetExplosion();
  EXPECT_FLOAT_EQ(blast.m_blastRadius, 6.0f);
  EXPECT_FLOAT_EQ(blast.m_damage, 50.0f);
  EXPECT_FLOAT_EQ(blast.m_position.x, 3.0f);
  BSObjectTriggerEvent(Object(1), static_cast<int>(ScriptMessage::kActivate), nullptr, nullptr);
  // Without fields the radius stays 0, and the object still becomes Active.
  EXPECT_FLOAT_EQ(ExplosionObject::Of(Object(1))->GetExplosion().m_blastRadius, 0.0f);
  EXPECT_EQ(State(1), "Active");
}

}  // namespace
