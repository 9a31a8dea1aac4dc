// The demo level's Axis tank as the game loop runs the level: the level makes it from
// its placed property, the AxisPanzer type and the Panzer tuning, parked until the
// reveal message brings it into play with its cannon and machine gun from the type's
// weapons. The player, stood 17 units to its side, is seen by its crew: the turret turns toward him at the tuning's traverse rate, the cannon fires and
// its shells burst near him, taking his health; two runs give the same frames. Blasts
// (the player's grenades' way of hurting it) wreck it at its maximum damage: its crew
// stops and its turret holds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ai/crews/CVehicleAI.h"
#include "ai/agent/TargetableObject.h"
#include "core/MathFun.h"
#include "core/MathRandom.h"
#include "core/NameCrc.h"
#include "game/CGameSettings.h"
#include "game/GameplayStatManager.h"
#include "game/flow/Game.h"
#include "game/IEvent.h"
#include "game/flow/GameLoop.h"
#include "objects/CExplosion.h"
#include "objects/MeshActorManager.h"
#include "objects/CProjectileBullet.h"
#include "scene/CCollision.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"
#include "platform/gx/GpuPipeline.h"
#include "platform/wpad/HostInput.h"
#include "render/CStripManager.h"
#include "tests/app/DemoVehicles.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/RgbPng.h"
#include "ui/CStaticScreen.h"
#include "vehicles/CTreadedVehicle.h"
#include "vehicles/VehicleFactory.h"

namespace demo_tank_fight_test {
namespace {

CTreadedVehicle* AxisTank() { return kestrel::test::DemoAxisTank(); }

// Where the level places it, facing south, and where the player stands: 17 units east
// of it, square to the turret's left, with the level's east wall 3 units behind him.
const CVector3 kPlaced(130.0f, 55.0f, 0.0f);
const CVector3 kPlayerSpot(147.0f, 55.0f, 0.0f);
constexpr int kPlayerFrame = 5;
constexpr int kFrames = 400;

struct Frame {
  float turretAzimuth = 0.0f;
  float recoil = 0.0f;        // the barrel's recoil timer: 78 on a shot's frame
  float playerHealth = 0.0f;
  float turretJointTurn = 0.0f;  // the turret joint's front about the hull's up, from its front
  float barrelBack = 0.0f;       // how far the barrel joint stands behind the gun joint
  friend bool operator==(const Frame&, const Frame&) = default;
};

// The skinned tank's joints as drawn this frame, in the world: the turret joint's turn
// from the hull's front, and the barrel's travel back along the gun.
void MeasureJoints(CTreadedVehicle& tank, Frame& frame) {
  CMatrix turret(true), gun(true), barrel(true);
  const bool found = tank.GetWorldAttachPointMatrix(NameCrc("JO_TURRET_01"), turret) &&
                     tank.GetWorldAttachPointMatrix(NameCrc("JO_TURRET_02"), gun) &&
                     tank.GetWorldAttachPointMatrix(NameCrc("JO_TURRET_03"), barrel);
  EXPECT_TRUE(found) << "the tank's skeleton lacks its turret, gun or barrel joint";
  const CMatrix& hull = tank.GetTMLocalToWorld();
  frame.turretJointTurn = std::atan2(-turret.GetFront().Dot(hull.GetRight()), turret.GetFront().Dot(hull.GetFront()));
  frame.barrelBack = (gun.GetPos() - barrel.GetPos()).Dot(gun.GetFront());
}

void Reveal(CTreadedVehicle& tank) {
  SimpleEvent reveal(ScriptMessage::kActivate);
  tank.HandleEventOrMessage(reveal);
}

void StartLevel() {
  kestrel::test::StartProgramOnDemoDisc();
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  Game::s_Game.gameFlow.inPlay = 1;
}

std::vector<Frame> FightLevel() {
  StartLevel();
  std::vector<Frame> run;
  CTreadedVehicle* tank = AxisTank();
  EXPECT_NE(tank, nullptr) << "the level made no Axis tank";
  SceneNode* avatar = CScene::g_scene.GetAvatar(0);
  IAvatarContext* player = avatar != nullptr ? PlayerContextOf(avatar) : nullptr;
  EXPECT_NE(player, nullptr);
  for (int frame = 0; frame < kFrames && tank != nullptr && player != nullptr; ++frame) {
    if (frame == kPlayerFrame) {
      Reveal(*tank);
      kestrel::test::PoseAvatar(*avatar, kPlayerSpot, 0.0f);
      player->PlayerTeleported();
    }
    Gameloop_Update(&g_StaticScreen);
    Frame now{tank->GetTurretAzimuth(), tank->GetRecoilTimer(), player->GetHealth()};
    MeasureJoints(*tank, now);
    run.push_back(now);
  }
  kestrel::test::EndLevelByChangeRequest();
  return run;
}

TEST(DemoTankFight, TheLevelMakesTheAxisTankWithItsCannon) {
  StartLevel();
  CTreadedVehicle* tank = AxisTank();
  ASSERT_NE(tank, nullptr);
  EXPECT_TRUE(tank->IsParked());
  ASSERT_TRUE(tank->HasBehaviour());
  EXPECT_FLOAT_EQ(tank->GetBehaviour().turretTraverseSpeed, 0.6f);
  // The main gun turns about the turret's attach point on the hull's roof.
  EXPECT_EQ(*tank->GetMainGunPivot(), CVector3(0.0f, 0.0f, 1.5f));
  // Its track marks run from its treads' middle lines, 1.8 either side, a strip's width
  // (the level's TreadMarks, 0.5) across: the hull's track-mark points, not its box's
  // edges 2 out.
  const struct {
    int track;
    TreadedVehicleMotion::TrackPair pair;
    int corner;
    CVector3 at;
  } corners[] = {{0, TreadedVehicleMotion::kFrontPair, 0, {-2.05f, 3.0f, 0.02f}},
                 {0, TreadedVehicleMotion::kRearPair, 1, {-1.55f, -3.0f, 0.02f}},
                 {1, TreadedVehicleMotion::kFrontPair, 1, {2.05f, 3.0f, 0.02f}},
                 {1, TreadedVehicleMotion::kRearPair, 0, {1.55f, -3.0f, 0.02f}}};
  for (const auto& c : corners) {
    EXPECT_NEAR((tank->GetTrackMarkCorner(c.track, c.pair, c.corner) - c.at).Length(), 0.0f, 1e-5f)
        << "track " << c.track << " pair " << c.pair << " corner " << c.corner;
  }
  // Its crew holds the tuning's seven ranges, in order.
  const auto* crew = static_cast<const CVehicleAI*>(tank->GetAIObject());
  const float ranges[] = {10.0f, 20.0f, 30.0f, 50.0f, 70.0f, 90.0f, 120.0f};
  for (int i = 0; i < 7; ++i) EXPECT_FLOAT_EQ(crew->GetRange(i), ranges[i]) << i;
  // It is a script object of its own class, whose events reach it; its placed
  // property keeps none.
  BSObject* script = tank->GetScriptObject();
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(script->GetClassId(), VehicleFactory::kTreadedVehicleClassId);
  EXPECT_EQ(script->GetTrigger(), tank->GetAssociatedTrigger());
  EXPECT_EQ(tank->GetAssociatedTrigger()->GetBSObject(), nullptr);
  ASSERT_EQ(script->GetNumStateMachines(), 1);
  EXPECT_EQ(script->GetStateMachine(0), static_cast<IEventReceiver*>(tank));
  Gameloop_Update(&g_StaticScreen);
  EXPECT_EQ(tank->GetMainGun(), nullptr) << "a parked tank's cannon was made";
  Reveal(*tank);
  Gameloop_Update(&g_StaticScreen);
  // Where the level placed it, settled on the ground its treads rest on.
  EXPECT_NEAR((tank->GetPosition() - kPlaced).Length(), 0.0f, 0.01f);
  EXPECT_NE(tank->GetMainGun(), nullptr) << "the type's cannon was not made";
  EXPECT_NE(tank->GetMachineGun(), nullptr) << "the type's machine gun was not made";
  // The type's effects, each a mesh actor running its sequence.
  for (const VehicleEffectActor* effect : {&tank->GetMuzzleFlash(), &tank->GetMuzzleDust(), &tank->GetShockWave(),
                                           &tank->GetExplosion(), &tank->GetDustTrail(0), &tank->GetDustTrail(1)}) {
    EXPECT_TRUE(effect->Exists());
  }
  kestrel::test::EndLevelByChangeRequest();
}

TEST(DemoTankFight, TheTurretTurnsToThePlayerTheCannonHitsNearHimAndTwoRunsMatch) {
  const std::vector<Frame> first = FightLevel();
  ASSERT_EQ(first.size(), static_cast<size_t>(kFrames));
  // The player stands square to the left of the tank's front: the turret turns left
  // (its azimuth grows), never faster than its traverse rate of 0.6 times the crew's
  // largest input (the Panzer's turret coefficient, 5), and comes to him.
  const float frameSeconds = 2.0f * kSecondsPerTick;
  float most = 0.0f;
  for (int frame = 1; frame < kFrames; ++frame) {
    const float turned = first[frame].turretAzimuth - first[frame - 1].turretAzimuth;
    EXPECT_LE(std::fabs(turned), 5.0f * 0.6f * frameSeconds + 1e-5f) << "frame " << frame;
    most = std::max(most, first[frame].turretAzimuth);
  }
  EXPECT_FLOAT_EQ(first[kPlayerFrame].turretAzimuth, 0.0f);
  EXPECT_NEAR(most, kestrel::core::kHalfPi, 0.01f);
  int shots = 0;
  for (int frame = 1; frame < kFrames; ++frame) {
    if (first[frame].recoil > first[frame - 1].recoil) ++shots;
  }
  EXPECT_GE(shots, 1) << "the cannon never fired";
  EXPECT_LT(first.back().playerHealth, first[kPlayerFrame].playerHealth) << "no shell burst near the player";
  // As drawn, the turret joint turns with the turret's azimuth, and on each shot the
  // barrel joint comes back along the gun, half a unit at most, and home again.
  float furthestBack = 0.0f;
  for (int frame = kPlayerFrame + 1; frame < kFrames; ++frame) {
    const Frame& now = first[frame];
    EXPECT_NEAR(now.turretJointTurn, now.turretAzimuth, 1e-4f) << "frame " << frame;
    EXPECT_GE(now.barrelBack, -1e-4f) << "frame " << frame;
    EXPECT_LE(now.barrelBack, 0.5f + 1e-4f) << "frame " << frame;
    if (now.recoil == 0.0f) {
      EXPECT_NEAR(now.barrelBack, 0.0f, 1e-4f) << "frame " << frame;
    }
    furthestBack = std::max(furthestBack, now.barrelBack);
  }
  EXPECT_GT(furthestBack, 0.4f) << "the barrel never recoiled";
  EXPECT_EQ(FightLevel(), first);
}

TEST(DemoTankFight, BlastsWreckTheTankAtItsMaximumDamageAndItsCrewStops) {
  StartLevel();
  CTreadedVehicle* tank = AxisTank();
  ASSERT_NE(tank, nullptr);
  Reveal(*tank);
  Gameloop_Update(&g_StaticScreen);
  // Six blasts beside its hull a frame apart: each counts at most the tuning's 200 a
  // hit, and the fifth reaches its 1000.
  int blastsToWreck = 0;
  for (int blast = 1; blast <= 6 && !tank->IsDestroyed(); ++blast) {
    CExplosion explosion(0, tank->GetPosition() + CVector3(3.0f, 0.0f, 1.0f));
    explosion.m_blastRadius = 6.0f;
    explosion.m_fullDamageRadius = 5.0f;
    explosion.m_damage = 500.0f;
    explosion.Activate();
    blastsToWreck = blast;
    Gameloop_Update(&g_StaticScreen);
  }
  EXPECT_TRUE(tank->IsDestroyed());
  EXPECT_EQ(blastsToWreck, 5);
  EXPECT_FLOAT_EQ(tank->GetAccumulatedDamage(), 1000.0f);
  // The wreck's explosion shows on its first frame: its gag has started its fire, which
  // burns longer than the second below, so each showing leaves one more fire listed.
  const MeshActor::GameObjectInstance* explosion = tank->GetExplosion().Get();
  ASSERT_NE(explosion, nullptr);
  EXPECT_EQ(explosion->GetNumRegistered(), 1);
  const float azimuth = tank->GetTurretAzimuth();
  for (int frame = 0; frame < 30; ++frame) Gameloop_Update(&g_StaticScreen);
  EXPECT_FLOAT_EQ(tank->GetTurretAzimuth(), azimuth);
  // Thirty frames are a second: the explosion showed again after each half second.
  EXPECT_EQ(explosion->GetNumRegistered(), 3);
  const auto* crew = static_cast<const CVehicleAI*>(tank->GetAIObject());
  ASSERT_NE(crew, nullptr);
  EXPECT_FALSE(crew->HasSwitch(CVehicleAI::kMainGunOn));
  kestrel::test::EndLevelByChangeRequest();
}


// The hunt: the player stands 35 units south of the tank, in front of it; the tank,
// revealed, drives at him on its treads in legs between its cannon's shots.
const CVector3 kHuntedSpot(130.0f, 20.0f, 0.0f);
constexpr int kHuntFrames = 800;

struct HuntFrame {
  CVector3 position;
  float upZ = 0.0f;    // the hull's up axis, upward share
  float recoil = 0.0f;
  float playerHealth = 0.0f;
  bool dust = false;          // the treads' dust trails run
  float flashFromHull = 0.0f;  // how far the muzzle flash stands from the tank
  int marks[2] = {};           // the strips of each tread's track marks
  friend bool operator==(const HuntFrame&, const HuntFrame&) = default;
};

// Where the picture of the hunt's track marks is seen from: on the tank's way, looking
// south along its marks to where it stands, the two marks running back from its rear.
const CVector3 kMarksSeenFrom(130.0f, 42.0f, 0.0f);
constexpr float kSouth = 180.0f;

// The hunt, frame by frame; with `marksPicture`, the picture from kMarksSeenFrom at
// its end.
std::vector<HuntFrame> HuntLevel(std::vector<uint8_t>* marksPicture = nullptr) {
  StartLevel();
  std::vector<HuntFrame> run;
  CTreadedVehicle* tank = AxisTank();
  SceneNode* avatar = CScene::g_scene.GetAvatar(0);
  IAvatarContext* player = avatar != nullptr ? PlayerContextOf(avatar) : nullptr;
  EXPECT_NE(tank, nullptr);
  EXPECT_NE(player, nullptr);
  for (int frame = 0; frame < kHuntFrames && tank != nullptr && player != nullptr; ++frame) {
    if (frame == kPlayerFrame) {
      Reveal(*tank);
      kestrel::test::PoseAvatar(*avatar, kHuntedSpot, 0.0f);
      player->PlayerTeleported();
    }
    Gameloop_Update(&g_StaticScreen);
    const CMatrix& hull = tank->GetTMLocalToWorld();
    const MeshActor::GameObjectInstance* flash = tank->GetMuzzleFlash().Get();
    const float flashFromHull = flash != nullptr ? (flash->GetTMLocalToWorld().GetPos() - hull.GetPos()).Length() : -1.0f;
    HuntFrame now{hull.GetPos(), hull.GetUp().z, tank->GetRecoilTimer(), player->GetHealth(), tank->IsDustStarted(),
                  flashFromHull};
    for (int track = 0; track < 2; ++track) {
      const CStripSet* marks = tank->GetTrackStrips(track);
      now.marks[track] = marks != nullptr ? marks->GetCount() : -1;
    }
    run.push_back(now);
  }
  if (marksPicture != nullptr && avatar != nullptr) {
    kestrel::gx::EmbeddedFrameBuffer frameBuffer;
    kestrel::gx::GpuPipeline pipeline(frameBuffer, 1);
    *marksPicture = kestrel::test::DrawnPicture(pipeline, *avatar, kMarksSeenFrom, kSouth);
  }
  kestrel::test::EndLevelByChangeRequest();
  return run;
}

TEST(DemoTankFight, RevealedItDrivesAtThePlayerOnItsTreadsFiringAndTwoRunsMatch) {
  std::vector<uint8_t> marksPicture;
  const std::vector<HuntFrame> first = HuntLevel(&marksPicture);
  ASSERT_EQ(first.size(), static_cast<size_t>(kHuntFrames));
  // Its crew drives at the Panzer's AI acceleration, 5, a throttle that runs the
  // treads at 5 x 0.4 (its track speed per unit of throttle backwards, the way the
  // hull faces): 2 units a second over a second of a leg, on the ground and upright
  // throughout. Nothing, not even its own shells' blasts before it, throws it faster
  // than its treads could run at full throttle (10 x 0.4).
  const float frameSeconds = 2.0f * kSecondsPerTick;
  float fastestSecond = 0.0f;
  for (int frame = kPlayerFrame + 1; frame < kHuntFrames; ++frame) {
    const HuntFrame& now = first[frame];
    EXPECT_NEAR(now.position.z, 0.0f, 0.05f) << "frame " << frame;
    EXPECT_GT(now.upZ, 0.99f) << "frame " << frame;
    EXPECT_LE((now.position - first[frame - 1].position).Length(), 4.0f * frameSeconds) << "frame " << frame;
    if (frame >= kPlayerFrame + 30) fastestSecond = std::max(fastestSecond, (now.position - first[frame - 30].position).Length());
  }
  EXPECT_NEAR(fastestSecond, 2.0f * 30.0f * frameSeconds, 0.1f);
  // Straight at him, south along x = 130: where it stands at three frames.
  const struct {
    int frame;
    float y;
  } kWhere[] = {{150, 49.7f}, {450, 36.6f}, {750, 25.1f}};
  for (const auto& at : kWhere) {
    EXPECT_NEAR(first[at.frame].position.x, kHuntedSpot.x, 0.3f) << "frame " << at.frame;
    EXPECT_NEAR(first[at.frame].position.y, at.y, 0.5f) << "frame " << at.frame;
  }
  int shots = 0;
  for (int frame = 1; frame < kHuntFrames; ++frame) {
    if (first[frame].recoil > first[frame - 1].recoil) ++shots;
  }
  EXPECT_GE(shots, 3) << "the cannon did not keep firing";
  // Each shot's flash stands at the muzzle, 4.2 ahead of the turret's pivot 1.5 up.
  for (int frame = 1; frame < kHuntFrames; ++frame) {
    if (first[frame].recoil > first[frame - 1].recoil) {
      EXPECT_NEAR(first[frame].flashFromHull, std::hypot(4.2f, 1.5f), 0.05f) << "frame " << frame;
    }
  }
  // The treads raise their dust while it drives (past 0.5 a second), not parked.
  EXPECT_FALSE(first[kPlayerFrame - 1].dust);
  EXPECT_TRUE(first[120].dust);
  EXPECT_LT(first.back().playerHealth, 50.0f) << "its shells did not find the player";
  // Each tread leaves its marks (the level's TreadMarks) behind it, one strip a metre
  // of the 30 it drove, none while parked.
  for (int track = 0; track < 2; ++track) {
    EXPECT_EQ(first[kPlayerFrame - 1].marks[track], 0) << "track " << track;
    EXPECT_GE(first.back().marks[track], 25) << "track " << track;
  }
  testsupport::ExpectPicture(marksPicture, KESTREL_SOURCE_DIR "/tests/app/images/tank_track_marks.png");
  std::vector<uint8_t> again;
  EXPECT_EQ(HuntLevel(&again), first);
  EXPECT_EQ(again, marksPicture);
}

// A projectile whose attenuation through whatever it strikes is given.
class ArmourTestBullet : public CProjectileBullet {
 public:
  explicit ArmourTestBullet(float attenuation) : m_attenuation(attenuation) {}
  float GetDamage() const override { return m_ownDamage; }
  void SetDamage(float damage) override { m_ownDamage = damage; }
  float CalculateAttenuation(SceneNode*) override { return m_attenuation; }

 private:
  float m_attenuation;
  float m_ownDamage = 0.0f;
};

TEST(DemoTankFight, AShellsDamageLessItsAttenuationCountsAndThePlayersHitsAreCounted) {
  StartLevel();
  CTreadedVehicle* tank = AxisTank();
  ASSERT_NE(tank, nullptr);
  SceneNode* avatar = CScene::g_scene.GetAvatar(0);
  ASSERT_NE(avatar, nullptr);
  Reveal(*tank);
  Gameloop_Update(&g_StaticScreen);
  GameplayStatManager* stats = g_GameSettings.GetLevelStatsSP();
  ASSERT_NE(stats, nullptr);
  // One hit a frame; the Panzer counts hits of 20 or more, each capped at 200. The
  // tank's own shells pass through.
  const struct {
    float damage;
    float attenuation;
    bool own;
    float counted;
  } kHits[] = {
      {150.0f, 0.0f, false, 150.0f}, {150.0f, 100.0f, false, 50.0f}, {150.0f, 150.0f, false, 0.0f},
      {150.0f, 400.0f, false, 0.0f}, {500.0f, 0.0f, false, 200.0f}, {150.0f, 0.0f, true, 0.0f},
  };
  for (const auto& hit : kHits) {
    ArmourTestBullet bullet(hit.attenuation);
    bullet.SetDamage(hit.damage);
    bullet.SetFiredBy(hit.own ? static_cast<SceneNode*>(tank) : avatar);
    CCollision collision;
    collision.m_first = tank;
    const float before = tank->GetAccumulatedDamage();
    const uint32_t hitsBefore = stats->GetSubCategoryValue(GAMEPLAY_STAT_HITS, GameplayStatManager::kTankHits);
    tank->HandleBulletCollision(bullet, collision);
    EXPECT_FLOAT_EQ(tank->GetAccumulatedDamage() - before, hit.counted) << hit.damage << " less " << hit.attenuation;
    EXPECT_EQ(stats->GetSubCategoryValue(GAMEPLAY_STAT_HITS, GameplayStatManager::kTankHits) - hitsBefore,
              hit.own ? 0u : 1u);
    Gameloop_Update(&g_StaticScreen);
  }
  kestrel::test::EndLevelByChangeRequest();
}

TEST(DemoTankFight, ThePlayersWalkThroughTheStartsGateRevealsTheTank) {
  StartLevel();
  CTreadedVehicle* tank = AxisTank();
  ASSERT_NE(tank, nullptr);
  SceneNode* avatar = CScene::g_scene.GetAvatar(0);
  ASSERT_NE(avatar, nullptr);
  Gameloop_Update(&g_StaticScreen);
  EXPECT_TRUE(tank->IsParked());
  // Into the gate's cylinder, 1.5 north of the start.
  kestrel::test::PoseAvatar(*avatar, CVector3(0.0f, 1.5f, 0.0f), 0.0f);
  PlayerContextOf(avatar)->PlayerTeleported();
  for (int frame = 0; frame < 3; ++frame) Gameloop_Update(&g_StaticScreen);
  EXPECT_FALSE(tank->IsParked());
  EXPECT_NEAR((tank->GetPosition() - kPlaced).Length(), 0.0f, 0.01f);
  kestrel::test::EndLevelByChangeRequest();
}

// make demo's own input: the player's walk north through the start's gate in the
// first second of play reveals the tank, which is on its way towards him (its dust
// raised) some seconds later, far beyond its crew's sight of 40 units.
TEST(DemoTankFight, TheDemosInputRevealsTheTankAndItSetsOut) {
  kestrel::test::StartProgramOnDemoDisc();
  kestrel::test::FramedInputFile remote(KESTREL_SOURCE_DIR "/demo/demo_input.txt");
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  kestrel::test::PlayWithTutorialPopUps();
  Gameloop_BeginLevel();
  kestrel::wpad::SetChannelSource(0, &remote);
  Game::s_Game.gameFlow.inPlay = 1;
  CTreadedVehicle* tank = AxisTank();
  ASSERT_NE(tank, nullptr);
  int revealedAt = -1;
  bool dust = false;
  for (int frame = 0; frame < 240; ++frame) {
    Gameloop_Update(&g_StaticScreen);
    ++remote.frame;
    if (revealedAt < 0 && !tank->IsParked()) revealedAt = frame;
    dust = dust || tank->IsDustStarted();
  }
  EXPECT_GE(revealedAt, 0) << "the walk through the gate did not reveal the tank";
  EXPECT_LT(revealedAt, 60);
  EXPECT_TRUE(dust);
  const CVector3 travelled = tank->GetPosition() - kPlaced;
  EXPECT_GT(travelled.Length(), 3.0f);
  EXPECT_LT(travelled.x, 0.0f) << "it did not head west, towards the start";
  kestrel::test::EndLevelPlayedFromInput();
}

}  // namespace
}  // namespace demo_tank_fight_test
