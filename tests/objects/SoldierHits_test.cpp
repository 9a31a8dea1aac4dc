// A soldier's hits: where a bullet strikes the posed body and what each place costs,
// the world geometry in front of the body, near misses, grenades, helmets knocked off,
// cheats, the player's statistics, the blood and the head effect.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ai/GlobalAI.h"
#include "ai/agent/SoldierAI.h"
#include "game/GameplayStatManager.h"
#include "game/SPlayerProfile.h"
#include "objects/CThrownBullet.h"
#include "objects/TeamSpriteFields.h"
#include "player/Player/Player.h"
#include "scene/CSimNodeFactory.h"
#include "tests/objects/SoldierTestSupport.h"

// This file's names stay its own when test files are compiled together.
namespace soldier_hits_test {

using namespace soldier_test;

namespace {

TEST(DamageEventLocations, BonesAndSideFlagsGiveTheirLocations) {
  struct Case {
    const char* bone;
    bool first, second;
    int32_t location;
  };
  const Case cases[] = {
      {"JO_head", false, false, 1},      {"JO_head", false, true, 0},       {"JO_head", true, false, 1},
      {"JO_neck", false, false, 2},      {"JO_wrist_L", false, false, 3},   {"JO_shoulder_L", false, false, 5},
      {"JO_elbow_R", false, false, 7},   {"JO_thoracic", false, false, 12}, {"JO_thoracic", true, false, 10},
      {"JO_ankle_L", false, false, 13},  {"JO_hip_R", false, false, 18},    {"JO_pelvis", false, false, 20},
      {"JO_lumbar2", true, false, 19},   {"JO_pelvis", true, true, 19},     {"JO_toe_L", true, true, 9},
  };
  for (const Case& c : cases) {
    DamageEvent event;
    event.SetHitLocationFromBoneCRC(Crc(c.bone), c.first, c.second);
    EXPECT_EQ(event.GetHitLocation(), c.location) << c.bone << c.first << c.second;
    EXPECT_EQ(event.GetHitBone(), Crc(c.bone));
    DamageEvent copy(event);
    EXPECT_EQ(copy.GetHitLocation(), c.location);
  }
}

TEST(SoldierLocationFactors, HeadArmsAndLegsAreWeightedOnlyOutsideMultiplayer) {
  const auto saved = kestrel::game::g_services.playerTuning;
  kestrel::game::g_services.playerTuning = &SoldierTuning;
  struct Case {
    int32_t location;
    float single, multi;
    int32_t stat;
  };
  for (const Case& c : {Case{1, 15.0f, 10.0f, 0}, Case{0, 15.0f, 10.0f, 0}, Case{5, 7.5f, 10.0f, 1},
                        Case{6, 7.5f, 10.0f, 2}, Case{14, 5.0f, 10.0f, 3}, Case{17, 5.0f, 10.0f, 4},
                        Case{20, 10.0f, 10.0f, 5}, Case{12, 10.0f, 10.0f, 6}, Case{21, 10.0f, 10.0f, 6},
                        Case{-1, 10.0f, 10.0f, 6}}) {
    EXPECT_FLOAT_EQ(CSoldierObject::ApplyLocationFactor(c.location, 10.0f, false), c.single) << c.location;
    EXPECT_FLOAT_EQ(CSoldierObject::ApplyLocationFactor(c.location, 10.0f, true), c.multi) << c.location;
    EXPECT_EQ(CSoldierObject::GetLocationEffect(c.location).statSubCategory, c.stat) << c.location;
  }
  kestrel::game::g_services.playerTuning = nullptr;  // no tuning: every factor 1
  EXPECT_FLOAT_EQ(CSoldierObject::ApplyLocationFactor(1, 10.0f, false), 10.0f);
  kestrel::game::g_services.playerTuning = saved;
}

TEST_F(Soldiers, BulletsFindTheStruckBoneAndTakeItsFactor) {
  struct Case {
    const char* what;
    CVector3 from, to;
    float damageTaken;
  };
  // Shots from the front travel along -y; from behind along +y; from the side along x.
  const Case cases[] = {
      {"head from the front", CVector3(0, 3, 1.7f), CVector3(0, 2, 1.7f), 15.0f},
      {"head from behind", CVector3(0, -3, 1.7f), CVector3(0, -2, 1.7f), 15.0f},
      {"chest", CVector3(0, 3, 1.3f), CVector3(0, 2, 1.3f), 10.0f},
      {"chest from the side", CVector3(3, 0, 1.3f), CVector3(2, 0, 1.3f), 10.0f},
      {"left knee", CVector3(0.2f, 3, 0.5f), CVector3(0.2f, 2, 0.5f), 5.0f},
      {"right elbow", CVector3(-0.4f, 3, 1.3f), CVector3(-0.4f, 2, 1.3f), 7.5f},
  };
  for (const Case& c : cases) {
    CSoldierObject soldier;
    Prepare(soldier, CSoldierObject::kAxis);
    TestBullet bullet;
    Shoot(soldier, bullet, c.from, c.to, 10.0f);
    EXPECT_EQ(bullet.penetrations, 0) << c.what;
    EXPECT_FLOAT_EQ(soldier.GetAgent().GetHealthController().GetHealth(), 100.0f - c.damageTaken) << c.what;
    EXPECT_TRUE(soldier.GetAgent().GetIsUnderFire()) << c.what;
    EXPECT_EQ(soldier.GetHitBurstCount(), 0) << c.what;
  }
}

TEST_F(Soldiers, AWallBeforeTheBodyOrNoHitShapesLetTheBulletPass) {
  CSoldierObject soldier;
  Prepare(soldier, CSoldierObject::kAxis);
  // The ray's end, extended by 5 units, reaches the wall at y = 1 before the body.
  AddWall(CVector3(0, 1.0f, 1.5f), CVector3(2, 0.05f, 2));
  TestBullet bullet;
  Shoot(soldier, bullet, CVector3(0, 4, 1.7f), CVector3(0, 3, 1.7f), 10.0f);
  EXPECT_EQ(bullet.penetrations, 1);
  EXPECT_FLOAT_EQ(soldier.GetAgent().GetHealthController().GetHealth(), 100.0f);

  CSoldierObject bare;
  bare.GetSkeleton()->Bind(m_skeleton);
  bare.Init();
  TestBullet second;
  Shoot(bare, second, CVector3(0, -3, 1.7f), CVector3(0, -2, 1.7f), 10.0f);
  EXPECT_EQ(second.penetrations, 1);
  EXPECT_FLOAT_EQ(bare.GetAgent().GetHealthController().GetHealth(), 100.0f);
}

TEST_F(Soldiers, ANearMissByAnEnemyMakesHimTheTargetOfASoldierWithoutOne) {
  CSoldierObject soldier;
  Prepare(soldier, CSoldierObject::kAxis);
  SoldierAI& agent = soldier.GetAgent();
  agent.Targeting().Init(TargetableObject::kAxis, 50.0f, SceneNodeCast<TargetableObject>(&soldier), &agent);
  const TargetingSystem& targeting = agent.Targeting();
  CSoldierObject comrade;  // on the soldier's side
  Prepare(comrade, CSoldierObject::kAxis);
  comrade.SetPosition(CVector3(0.0f, 10.0f, 0.0f));
  CSoldierObject ally;  // an enemy, but one near miss is all it takes
  Prepare(ally, CSoldierObject::kAllied);
  ally.SetPosition(CVector3(0.0f, 12.0f, 0.0f));
  Player playerShooter;
  playerShooter.Health().Set(1.0f);
  playerShooter.SetPosition(CVector3(0.0f, 10.0f, 0.0f));
  SceneNode plainShooter;  // nothing the AI can aim at
  // Past the body's side: the bullet goes on.
  TestBullet unowned;
  Shoot(soldier, unowned, CVector3(2, 3, 1.3f), CVector3(2, 2, 1.3f), 10.0f);
  EXPECT_EQ(unowned.penetrations, 1);
  EXPECT_EQ(targeting.GetLastComputedTarget(), nullptr);
  struct Case {
    SceneNode* shooter;
    const TargetableObject* target;  // the soldier's target after the near miss
  };
  const TargetableObject* player = SceneNodeCast<TargetableObject>(&playerShooter);
  for (const Case& c : {Case{&comrade, nullptr}, Case{&plainShooter, nullptr}, Case{&playerShooter, player},
                        Case{&ally, player}}) {
    TestBullet bullet;
    bullet.SetFiredBy(c.shooter);
    Shoot(soldier, bullet, CVector3(2, 3, 1.3f), CVector3(2, 2, 1.3f), 10.0f);
    EXPECT_EQ(bullet.penetrations, 1);
    EXPECT_EQ(targeting.GetLastComputedTarget(), c.target);
  }
  // The player's near miss was taken as an interrupt of its threat.
  EXPECT_TRUE(targeting.TargetIsInterrupt());
  EXPECT_FLOAT_EQ(targeting.GetInterruptThreat(), TargetableSoldierObject::kThreatValues[AI::kNearMiss]);
  EXPECT_TRUE(targeting.WasCurrentTargetVisible());
  // A hit is no near miss.
  CSoldierObject struck;
  Prepare(struck, CSoldierObject::kAxis);
  struck.GetAgent().Targeting().Init(TargetableObject::kAxis, 50.0f, SceneNodeCast<TargetableObject>(&struck),
                                     &struck.GetAgent());
  TestBullet bullet;
  bullet.SetFiredBy(&playerShooter);
  Shoot(struck, bullet, CVector3(0, 3, 1.3f), CVector3(0, 2, 1.3f), 10.0f);
  EXPECT_EQ(struck.GetAgent().Targeting().GetLastComputedTarget(), nullptr);
}

TEST_F(Soldiers, TargetViewsSeeTheHelmetTheChestAndThePlayersEye) {
  CSoldierObject soldier;
  Prepare(soldier, CSoldierObject::kAxis);
  soldier.SetPosition(CVector3(10.0f, 0.0f, 0.0f));
  soldier.SetOrientation(0.0f);
  const TargetableObject* view = SceneNodeCast<TargetableObject>(&soldier);
  ASSERT_NE(view, nullptr);
  const CVector3 helmet = view->GetVisualAimLocation(nullptr);
  const CVector3 chest = view->GetCinematicAimLocation(nullptr);
  EXPECT_NEAR(helmet.x, 10.0f, 1e-5f);
  EXPECT_NEAR(helmet.z, 1.85f, 1e-5f);
  EXPECT_NEAR(chest.x, 10.0f, 1e-5f);
  EXPECT_NEAR(chest.z, 1.3f, 1e-5f);
  EXPECT_EQ(view->GetTargetTeam(), TargetableObject::kAxis);

  // The soldier looks at the first avatar's eye. The player lives as long as the
  // program, as the scene keeps its avatar slots over a reset.
  static Player player;
  player.SetPosition(CVector3(0.0f, 5.0f, 0.0f));
  CScene::g_scene.Reset();
  ASSERT_TRUE(CScene::g_scene.AddAvatar(&player));
  CVector3 look(9.0f, 9.0f, 9.0f);
  soldier.GetLookAtPosition(look);
  EXPECT_FLOAT_EQ(look.x, 0.0f);
  EXPECT_FLOAT_EQ(look.y, 5.0f);
  EXPECT_FLOAT_EQ(look.z, Player::kStandingEyeHeight);
  EXPECT_EQ(SceneNodeCast<TargetableObject>(&player)->GetTargetTeam(), TargetableObject::kAllied);
  CScene::g_scene.Reset();
}

TEST_F(Soldiers, AGrenadeWarnsTheSoldierItStrikesUnlessItsDangerSpotDoes) {
  CThrownBullet::InitClass();
  CBulletFactory::Init();
  CBulletFactory::AnnounceThrownDefs(1);
  ThrownBulletProperties* definition = CBulletFactory::AddThrownDef(7);
  ASSERT_NE(definition, nullptr);
  definition->flags = ThrownBulletProperties::kTimed;
  definition->fuse = 2.0f * 59.94f;
  definition->blastRadius = 4.0f;
  CBullet* made = CBulletFactory::CreateBullet(7, 0, false, CVector3(0, 3, 1.3f), CVector3(0, -1, 0), 0.0f, 5, 0.0f,
                                               nullptr, 0);
  ASSERT_NE(made, nullptr);
  CThrownBullet& grenade = *made->AsThrown();
  AI::EncounterManager::Reset();
  CSoldierObject soldier;
  Prepare(soldier, CSoldierObject::kAxis);
  const auto strike = [&] {
    grenade.ResetPosition(CVector3(0, 3, 1.3f));
    grenade.SetPosition(CVector3(0, 2, 1.3f));
    CCollision collision;
    collision.m_first = &soldier;
    soldier.HandleBulletCollision(grenade, collision);
  };
  // In flight: a harmless hit reaches the soldier.
  strike();
  EXPECT_EQ(AI::EncounterManager::GetNumSoldiersDamaged(), 1);
  EXPECT_FLOAT_EQ(soldier.GetAgent().GetHealthController().GetHealth(), 100.0f);
  // At rest with its danger spot (on the ground under it: a ledge top 0.3 below; with
  // no path network the grenade's place counts as on it): the strike says nothing more.
  AddWall(CVector3(0, 3, 0.5f), CVector3(1, 1, 0.5f));
  grenade.SetVelocity(CVector3(0, 0, 0));
  grenade.PostUpdate(1.0f);
  ASSERT_NE(grenade.GetHotSpot(), nullptr);
  strike();
  EXPECT_EQ(AI::EncounterManager::GetNumSoldiersDamaged(), 1);
  // The spot runs out with the AI's update; the grenade warns again.
  AI::GlobalAI::Update(2.0f * 59.94f + 1.0f);
  EXPECT_EQ(grenade.GetHotSpot(), nullptr);
  strike();
  EXPECT_EQ(AI::EncounterManager::GetNumSoldiersDamaged(), 2);
  EXPECT_FLOAT_EQ(soldier.GetAgent().GetHealthController().GetHealth(), 100.0f);
}

// The "Helmet" weapon record, and a small mesh given to it once it has been read.
const char* const kHelmetRecord = "resource Helmet EnemyWeaponType\nfield clip_size 1 i:1\n";
struct HelmetMesh {
  HelmetMesh() {
    CWeapon::GetEnemyWeaponHandler()->FindDefinition(kestrel::tools::LevelStreamId("Helmet"))->properties.mesh = &mesh;
  }
  meshtest::LinkedMeshes device;
  std::vector<uint8_t> image = WeaponMesh(false);
  CStaticMesh mesh{device.Place(image), static_cast<uint32_t>(image.size()), "helmet"};
};

// A helmet of that record on the soldier's head joint (held in its mounted-gun slot);
// null when it cannot be put on.
SceneNode* PutOnHelmet(CSoldierObject& soldier) {
  soldier.SetHasHeadModel(true);
  soldier.SetWeaponSlot(CSoldierObject::kMountedGun, kestrel::tools::LevelStreamId("Helmet"));
  SceneNode* helmet = soldier.GetWeaponSlot(CSoldierObject::kMountedGun);
  return helmet != nullptr && soldier.AttachObject(helmet, "JO_helmet", 0) ? helmet : nullptr;
}

TEST_F(Soldiers, PlayerShotsNeverHurtOrUnhelmetAlliedSoldiers) {
  Parse(kHelmetRecord);
  HelmetMesh helmetMesh;
  Player player;
  struct Case {
    int32_t team;
    float health;
  };
  for (const Case& c : {Case{CSoldierObject::kAllied, 100.0f}, Case{CSoldierObject::kAxis, 85.0f}}) {
    CSoldierObject soldier;
    Prepare(soldier, c.team);
    SceneNode* helmet = PutOnHelmet(soldier);
    ASSERT_NE(helmet, nullptr);
    TestBullet bullet;
    bullet.SetFiredBy(&player);
    Shoot(soldier, bullet, CVector3(0, 3, 1.7f), CVector3(0, 2, 1.7f), 10.0f);
    EXPECT_FLOAT_EQ(soldier.GetAgent().GetHealthController().GetHealth(), c.health) << c.team;
    if (c.team != CSoldierObject::kAllied) continue;
    for (int shot = 0; shot < 40; ++shot) Shoot(soldier, bullet, CVector3(0, 3, 1.7f), CVector3(0, 2, 1.7f), 10.0f);
    EXPECT_EQ(soldier.GetAttachedObjectAt("JO_helmet"), helmet);
    EXPECT_FLOAT_EQ(soldier.GetAgent().GetHealthController().GetHealth(), 100.0f);
  }
  CScene::g_scene.Reset();
  CDestructorQueue::Reset();
}

TEST_F(Soldiers, AnExplosionKnocksOffEnemyHelmetsAndCountsThePlayersKills) {
  Parse(kHelmetRecord);
  HelmetMesh helmetMesh;
  // The player lives as long as the program, as the scene keeps its avatar slots over
  // a reset.
  static Player player;
  CScene::g_scene.Reset();
  ASSERT_TRUE(CScene::g_scene.AddAvatar(&player));
  struct Case {
    int32_t team;
    bool byPlayer;
    bool helmetOff;
    uint32_t kills;
  };
  for (const Case& c : {Case{CSoldierObject::kAxis, true, true, 1}, Case{CSoldierObject::kAllied, true, false, 0},
                        Case{CSoldierObject::kAxis, false, true, 0}}) {
    CSoldierObject soldier;
    Prepare(soldier, c.team);
    SceneNode* helmet = PutOnHelmet(soldier);
    ASSERT_NE(helmet, nullptr);
    const uint32_t killsBefore =
        g_GameSettings.GetLevelStats(0)->GetSubCategoryValue(GAMEPLAY_STAT_KILLS, 27);
    CExplosion explosion(0, CVector3(1, 0, 0));
    explosion.m_damage = 1000.0f;
    explosion.m_attacker = c.byPlayer ? &player : nullptr;
    explosion.m_targetPoint = soldier.GetPosition();
    explosion.Visit(soldier);
    EXPECT_EQ(soldier.GetAttachedObjectAt("JO_helmet") != helmet, c.helmetOff) << c.team << c.byPlayer;
    EXPECT_EQ(g_GameSettings.GetLevelStats(0)->GetSubCategoryValue(GAMEPLAY_STAT_KILLS, 27) - killsBefore, c.kills)
        << c.team << c.byPlayer;
  }
  CScene::g_scene.Reset();
  CDestructorQueue::Reset();
}

TEST_F(Soldiers, ABlastSeesASoldierOverAWallUpToItsEyes) {
  CSoldierObject soldier;
  Prepare(soldier, CSoldierObject::kAxis);
  CMatrix eyes;
  ASSERT_TRUE(soldier.GetLookMatrix(eyes));
  EXPECT_NEAR(eyes.GetPos().x, 0.0f, 1e-5f);
  EXPECT_NEAR(eyes.GetPos().y, 0.1f, 1e-5f);
  EXPECT_NEAR(eyes.GetPos().z, 1.75f, 1e-5f);
  // A wall 1.7 high between the blast and the soldier: the rays of an ordinary node
  // (up to 1.6) are all blocked, the soldier's highest runs at eye height, over it.
  AddWall(CVector3(2.5f, 0, 0.85f), CVector3(0.1f, 5, 0.85f));
  CExplosion explosion(0, CVector3(5, 0, 0));
  EXPECT_FALSE(explosion.CheckForObstructions(soldier));
  SceneNode post;
  EXPECT_TRUE(explosion.CheckForObstructions(post));
  CScene::g_scene.Reset();
  CDestructorQueue::Reset();
}

// The cheats act on every hit in order after the location factor: helmets pop (and the
// player may then wound Allied soldiers), one shot kills, only head shots hurt.
TEST_F(Soldiers, CheatsChangeWhatAPlayersHitCosts) {
  Player player;
  struct Case {
    int cheat;  // -1: none
    int32_t team;
    float z;  // 1.3 chest, 1.7 head
    float health;
  };
  const Case cases[] = {{-1, CSoldierObject::kAxis, 1.3f, 90.0f},
                        {SCheatFlags::kOneShotKills, CSoldierObject::kAxis, 1.3f, 0.0f},
                        {SCheatFlags::kHeadShotsOnly, CSoldierObject::kAxis, 1.3f, 100.0f},
                        {SCheatFlags::kHeadShotsOnly, CSoldierObject::kAxis, 1.7f, 85.0f},
                        {-1, CSoldierObject::kAllied, 1.3f, 100.0f},
                        {SCheatFlags::kHelmetsPop, CSoldierObject::kAllied, 1.3f, 90.0f}};
  const SCheatFlags saved = g_cheats;
  for (const Case& c : cases) {
    g_cheats = SCheatFlags{};
    if (c.cheat >= 0) g_cheats.flags[c.cheat] = 1;
    CSoldierObject soldier;
    Prepare(soldier, c.team);
    TestBullet bullet;
    bullet.SetFiredBy(&player);
    Shoot(soldier, bullet, CVector3(0, 3, c.z), CVector3(0, 2, c.z), 10.0f);
    EXPECT_FLOAT_EQ(std::max(soldier.GetAgent().GetHealthController().GetHealth(), 0.0f), c.health)
        << "cheat " << c.cheat << " team " << c.team << " z " << c.z;
  }
  g_cheats = saved;
}

// The player's hits reach the encounter director: every hurt soldier is reported with
// his team, head hits are nice shots, and a kill is a nice shot beyond 30 units and a
// kill of an enemy close by unless it was a head shot.
TEST_F(Soldiers, ThePlayersHeadShotsAndKillsReachTheEncounterDirector) {
  Player player;
  struct Case {
    float z;  // 1.3 chest, 1.7 head
    float damage;
    float playerY;  // the soldier stands at the origin
    int niceShots, kills;
    bool mounted;  // the player mans a mounted gun: the hit hurts but counts nothing
  };
  for (const Case& c : {Case{1.7f, 10.0f, 3.0f, 1, 0, false}, Case{1.3f, 200.0f, 3.0f, 0, 1, false},
                        Case{1.7f, 200.0f, 3.0f, 1, 0, false}, Case{1.3f, 200.0f, 40.0f, 1, 0, false},
                        Case{1.7f, 200.0f, 40.0f, 2, 0, false}, Case{1.7f, 10.0f, 3.0f, 0, 0, true},
                        Case{1.3f, 200.0f, 3.0f, 0, 0, true}}) {
    AI::EncounterManager::Reset();
    player.SetPosition(CVector3(0.0f, c.playerY, 0.0f));
    if (c.mounted) {
      player.Enable(IAvatarContext::kMountedGunFlag);
    } else {
      player.Disable(IAvatarContext::kMountedGunFlag);
    }
    CSoldierObject soldier;
    Prepare(soldier, CSoldierObject::kAxis);
    TestBullet bullet;
    bullet.SetFiredBy(&player);
    Shoot(soldier, bullet, CVector3(0, 3, c.z), CVector3(0, 2, c.z), c.damage);
    EXPECT_EQ(AI::EncounterManager::GetNumSoldiersDamaged(), 1) << c.z << " " << c.damage;
    EXPECT_EQ(AI::EncounterManager::GetLastDamagedTeam(), CSoldierObject::kAxis);
    EXPECT_LT(soldier.GetAgent().GetHealthController().GetHealth(), 100.0f);
    EXPECT_EQ(AI::EncounterManager::GetNumNiceShots(), c.niceShots) << c.z << " " << c.damage << " " << c.playerY;
    EXPECT_EQ(AI::EncounterManager::GetNumEnemiesKilled(), c.kills) << c.z << " " << c.damage << " " << c.playerY;
  }
  AI::EncounterManager::Reset();
}

// A blood effect stands on the hit with its up axis along the normal, whichever way the
// normal points.
TEST(SoldierBlood, TheEffectsUpAxisIsTheHitNormal) {
  for (const CVector3& normal : {CVector3(0, 0, 1), CVector3(1, 0, 0), CVector3(0, -1, 0)}) {
    const CMatrix m = CSoldierObject::BloodEffectMatrix(CVector3(1, 2, 3), normal);
    const CVector3 right = m.GetRight(), front = m.GetFront(), up = m.GetUp();
    EXPECT_NEAR(up.Dot(normal), 1.0f, 1e-6f);
    EXPECT_NEAR(right.Dot(front), 0.0f, 1e-6f);
    EXPECT_NEAR(right.Dot(up), 0.0f, 1e-6f);
    EXPECT_NEAR(right.Length(), 1.0f, 1e-6f);
    EXPECT_NEAR(right.Cross(front).Dot(up), 1.0f, 1e-5f);  // a right-handed frame
    EXPECT_FLOAT_EQ(m.GetPos().z, 3.0f);
  }
  // Straight up: front = up x X = (0, 1, 0).
  EXPECT_NEAR(CSoldierObject::BloodEffectMatrix(CVector3(0, 0, 0), CVector3(0, 0, 1)).GetFront().y, 1.0f, 1e-6f);
}

// When the level names a head effect, a living soldier gives it off once per period of
// 1 to 2.5 seconds; a dead one never does.
uint32_t HeadEffectLevel(uint32_t id) { return id == CSoldierObject::kHeadEffectField ? 0xE0E0E0E0u : 0u; }
TEST_F(Soldiers, TheHeadEffectComesOncePerPeriodAndNeverForTheDead) {
  auto& services = kestrel::game::g_services;
  const auto saved = services.levelDataCrc;
  services.levelDataCrc = &HeadEffectLevel;
  CSoldierObject alive, dead;
  Prepare(alive, CSoldierObject::kAxis);
  Prepare(dead, CSoldierObject::kAxis);
  DamageEvent killing;
  killing.InitializeAsGenericDamage(nullptr, &dead, 1000.0f);
  dead.HandleEventOrMessage(killing);
  int periods = 0;
  float previous = alive.GetHeadEffectTimer();
  for (int frame = 0; frame < 600; ++frame) {  // ten seconds
    alive.PostUpdate(1.0f);
    dead.PostUpdate(1.0f);
    const float timer = alive.GetHeadEffectTimer();
    if (timer > previous) {
      ++periods;
      EXPECT_GE(timer, 1.0f);
      EXPECT_LE(timer, 2.5f);
    }
    previous = timer;
  }
  // The first after 3 s, then one at most every 2.5 s and at least every second.
  EXPECT_GE(periods, 3);
  EXPECT_LE(periods, 8);
  EXPECT_LT(dead.GetHeadEffectTimer(), 3.0f - 9.9f);
  services.levelDataCrc = saved;
}

}  // namespace

}  // namespace soldier_hits_test
