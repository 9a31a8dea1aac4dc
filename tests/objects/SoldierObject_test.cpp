// Soldiers: where a bullet strikes the posed body and what each place costs, the
// world geometry in front of the body, death and the death drop, carried weapons with
// their grips and muzzle, the checkpoint record, and the constructor of placed
// soldiers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "AnimObjectSupport.h"
#include "ai/DamageEvent.h"
#include "ai/EncounterManager.h"
#include "ai/GlobalAI.h"
#include "ai/HotSpotPoint.h"
#include "ai/PathfinderManager.h"
#include "ai/RigDefinition.h"
#include "ai/RigInstancePrivate.h"
#include "ai/SoldierAI.h"
#include "ai/TacticHitReaction.h"
#include "anim/CharacterCollisionData.h"
#include "anim/SkeletonData.h"
#include "core/CQuaternion.h"
#include "core/CRC32.h"
#include "core/VOP.h"
#include "effects/CSprite.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/SCoreGameSettings.h"
#include "game/SPlayerProfile.h"
#include "game/Services.h"
#include "game/GameplayStatManager.h"
#include "objects/CCharacterObject.h"
#include "objects/CExplosion.h"
#include "objects/TeamSpriteFields.h"
#include "objects/CBulletFactory.h"
#include "objects/CProjectileBullet.h"
#include "objects/CThrownBullet.h"
#include "objects/CSoldierObject.h"
#include "objects/CWeapon.h"
#include "objects/CWeaponFactory.h"
#include "objects/LODManager.h"
#include "objects/SoldierObjectFactory.h"
#include "platform/arena/ConsoleAddress.h"
#include "player/LookAtController.h"
#include "player/Player.h"
#include "render/CCollision.h"
#include "script/ProximityManagement.h"
#include "script/SpawnNpc.h"
#include "script/TriggerObject.h"
#include "render/CSimNodeFactory.h"
#include "render/CStaticMesh.h"
#include "render/CScene.h"
#include "render/CSkinnedRenderNode.h"
#include "render/RenderNodeFactory.h"
#include "ui/CHeadsUpDisplay.h"
#include "render/CDestructorQueue.h"
#include "render/LightVolumes.h"
#include "tools/writers/LightVolumeWriter.h"
#include "tools/writers/ShapeWriter.h"
#include "tools/writers/StaticMeshWriter.h"
#include "tests/objects/FixedBox.h"
#include "tests/render/StaticMeshFixture.h"
#include "tests/support/CollisionBlock.h"
#include "tests/support/PartModel.h"
#include "tests/support/SavedHooks.h"
#include "tests/support/SoldierTuning.h"
#include "world/CharacterProxy.h"
#include "world/CollisionDefinition.h"
#include "world/HavokBase.h"

namespace {

namespace RM = Vantor::ResourceManager;

uint32_t Crc(const char* text) { return ZQ::CRC32::CalcString(text); }

// Joints of the test soldier: children of the root, placed in the body's frame
// (x right, y front, z up).
const char* const kSkeleton =
    "joint JO_root -1 0 0 0\n"
    "joint JO_pelvis 0 0 0 1\n"
    "joint JO_thoracic 0 0 0 1.3\n"
    "joint JO_head 0 0 0 1.7\n"
    "joint JO_knee_L 0 0.2 0 0.5\n"
    "joint JO_elbow_R 0 -0.4 0 1.3\n"
    "joint rt_hand 0 -0.3 0.3 1.1\n"
    "joint lt_hand 0 0.3 0.3 1.1\n"
    "joint JO_object_L 0 0.3 0.2 1.0\n"
    "joint JO_eyeLid_L 0 0.03 0.1 1.75\n"
    "joint JO_eyeLid_R 0 -0.03 0.1 1.75\n"
    "joint JO_helmet 0 0 0 1.85\n";

using Block = testsupport::CollisionBlock;

// A projectile with its own damage, counting the times it is let through.
class TestBullet : public CProjectileBullet {
 public:
  float GetDamage() const override { return m_ownDamage; }
  void SetDamage(float damage) override { m_ownDamage = damage; }
  void Penetrate(const CCollision&) override { ++penetrations; }
  float m_ownDamage = 0.0f;
  int penetrations = 0;
};

using testsupport::SoldierTuning;

class Soldiers : public anim_test::LevelFixture {
 protected:
  void SetUp() override {
    LevelFixture::SetUp();
    ASSERT_TRUE(CreateHavokWorld(HavokWorldSettings{}));
    Physics::Character::CollisionDefinition::InitClass();
    CWeapon::InitClass();
    RM::Register(CWeapon::GetEnemyWeaponHandler(), RM::CreateID("EnemyWeaponType"));
    CWeaponFactory::Init();
    s_core.TotalReset();
    m_savedCore = g_GameSettings.GetCoreSettings();
    g_GameSettings.AttachCoreSettings(&s_core);
    m_savedTuning = kestrel::game::g_services.playerTuning;
    kestrel::game::g_services.playerTuning = &SoldierTuning;
    m_skeletonImage = anim_test::SkeletonImage(kSkeleton);
    m_skeleton = ORVO::Character::SkeletonData::Load(m_skeletonImage.data(), m_skeletonImage.size());
    ASSERT_NE(m_skeleton, nullptr);
  }
  void TearDown() override {
    CScene::g_scene.Reset();
    CDestructorQueue::Reset();
    ResetProximityManagement();
    HotSpotList::Clear();
    AI::EncounterManager::Reset();
    CBulletFactory::Shutdown();
    CWeaponFactory::Shutdown();
    RM::Unregister(CWeapon::GetEnemyWeaponHandler());
    kestrel::game::g_services.playerTuning = m_savedTuning;
    g_GameSettings.AttachCoreSettings(m_savedCore);
    Physics::Character::CollisionDefinition::ShutdownClass();
    for (kestrel::physics::ObjectId body : m_bodies) kestrel::physics::RemoveEntity(body);
    ReleaseHavokWorld();
    ORVO::Character::SkeletonData::Reset();
    LevelFixture::TearDown();
  }

  // A soldier of the team standing at the origin facing +y, with head, chest and left
  // knee boxes.
  void Prepare(CSoldierObject& soldier, int32_t team) {
    soldier.GetSkeleton()->Bind(m_skeleton);
    soldier.GetAgent().SetTeam(team);
    soldier.Init();
    soldier.InitAI(0, 0);
    soldier.BindLocationCollision(m_block.Data());
    ASSERT_NE(soldier.GetCollisionInstance(), nullptr);
  }

  // A bullet of the damage whose last step ran from `from` to `to`.
  static void Shoot(CSoldierObject& soldier, TestBullet& bullet, const CVector3& from, const CVector3& to,
                    float damage) {
    bullet.SetDamage(damage);
    bullet.ResetPosition(from);
    bullet.SetPosition(to);
    bullet.SetVelocity((to - from) * 10.0f);
    CCollision collision;
    collision.m_first = &soldier;
    soldier.HandleBulletCollision(bullet, collision);
  }

  void AddWall(const CVector3& position, const CVector3& half) {
    m_bodies.push_back(objects_test::AddFixedBox(position, half, 1));
  }

  Block m_block{{{CVector3(0.3f, 0.3f, 0.3f), "JO_head"},
                 {CVector3(0.5f, 0.3f, 0.4f), "JO_thoracic"},
                 {CVector3(0.2f, 0.2f, 0.2f), "JO_knee_L"},
                 {CVector3(0.2f, 0.2f, 0.2f), "JO_elbow_R"}}};
  std::vector<uint8_t> m_skeletonImage;
  const ORVO::Character::SkeletonData* m_skeleton = nullptr;
  std::vector<kestrel::physics::ObjectId> m_bodies;
  static inline SCoreGameSettings s_core;
  SCoreGameSettings* m_savedCore = nullptr;
  bool (*m_savedTuning)(kestrel::game::PlayerTuning*) = nullptr;
};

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

TEST_F(Soldiers, ANearMissPutsItsShootersTargetViewToTheTargetingSystem) {
  CSoldierObject soldier;
  Prepare(soldier, CSoldierObject::kAxis);
  CSoldierObject soldierShooter;
  Player playerShooter;
  SceneNode plainShooter;  // nothing the AI can aim at
  const TargetingSystem& targeting = soldier.GetAgent().Targeting();
  // Past the body's side: the bullet goes on.
  TestBullet unowned;
  Shoot(soldier, unowned, CVector3(2, 3, 1.3f), CVector3(2, 2, 1.3f), 10.0f);
  EXPECT_EQ(unowned.penetrations, 1);
  EXPECT_EQ(targeting.GetPotentialInterruptCount(), 0);
  struct Case {
    SceneNode* shooter;
    int32_t interrupts;
  };
  for (const Case& c : {Case{&soldierShooter, 1}, Case{&playerShooter, 2}, Case{&plainShooter, 2}}) {
    TestBullet bullet;
    bullet.SetFiredBy(c.shooter);
    Shoot(soldier, bullet, CVector3(2, 3, 1.3f), CVector3(2, 2, 1.3f), 10.0f);
    EXPECT_EQ(bullet.penetrations, 1);
    EXPECT_EQ(targeting.GetPotentialInterruptCount(), c.interrupts);
    if (c.shooter == &plainShooter) continue;
    ASSERT_NE(c.shooter->GetTargetableObject(), nullptr);
    EXPECT_EQ(targeting.GetLastInterruptTarget(), c.shooter->GetTargetableObject());
    EXPECT_EQ(targeting.GetLastInterruptThreat(), TargetingSystem::kNearMiss);
  }
  // A hit is no near miss.
  TestBullet bullet;
  bullet.SetFiredBy(&soldierShooter);
  Shoot(soldier, bullet, CVector3(0, 3, 1.3f), CVector3(0, 2, 1.3f), 10.0f);
  EXPECT_EQ(targeting.GetPotentialInterruptCount(), 2);
}

TEST_F(Soldiers, TargetViewsSeeTheHelmetTheChestAndThePlayersEye) {
  CSoldierObject soldier;
  Prepare(soldier, CSoldierObject::kAxis);
  soldier.SetPosition(CVector3(10.0f, 0.0f, 0.0f));
  soldier.SetOrientation(0.0f);
  const TargetableObject* view = soldier.GetTargetableObject();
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
  EXPECT_EQ(player.GetTargetableObject()->GetTargetTeam(), TargetableObject::kAllied);
  CScene::g_scene.Reset();
}

// A look-at target of nothing in particular, to share the controller's list.
class StandInLookAtTarget : public CinematicTools::ILookAtTarget {
 public:
  BSObject* GetBSObject() const override { return nullptr; }
  void GetPosition(CVector3&) const override {}
  void GetLocalToWorldMatrix(CMatrix&) const override {}
  bool GetAttachPointMatrix(uint32_t, CMatrix&) const override { return false; }
  bool IsValid() const override { return true; }
  void SetLookAtTargetUsed() override {}
};

TEST_F(Soldiers, ALookAtTargetShowsTheChestAndLeavesTheControllerWithItsSoldier) {
  CinematicTools::LookAtController::InitClass();
  CinematicTools::LookAtController& controller = *CinematicTools::LookAtController::m_pLookAtController;
  StandInLookAtTarget before, after;
  ASSERT_TRUE(controller.Add(before));
  {
    CSoldierObject soldier;
    Prepare(soldier, CSoldierObject::kAxis);
    soldier.SetPosition(CVector3(3.0f, 4.0f, 0.0f));
    EXPECT_EQ(soldier.GetLookAtTarget(), nullptr);
    soldier.InitLookAtTarget();
    CinematicTools::LookAtNPCTarget* target = soldier.GetLookAtTarget();
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(target->IsValid());
    CVector3 position;
    target->GetPosition(position);
    EXPECT_NEAR(position.x, 3.0f, 1e-5f);
    EXPECT_NEAR(position.y, 4.0f, 1e-5f);
    EXPECT_NEAR(position.z, 1.3f, 1e-5f);  // the chest joint
    EXPECT_FALSE(soldier.IsLookAtTargetUsed());
    target->SetLookAtTargetUsed();
    EXPECT_TRUE(soldier.IsLookAtTargetUsed());
    ASSERT_TRUE(controller.Add(*target));
    EXPECT_FALSE(controller.Add(*target));  // held once
    ASSERT_TRUE(controller.Add(after));
    EXPECT_EQ(controller.GetNumTargets(), 3);
  }
  // The soldier took his target out of the list; the others keep their order.
  EXPECT_EQ(controller.GetNumTargets(), 2);
  EXPECT_EQ(controller.GetTarget(0), &before);
  EXPECT_EQ(controller.GetTarget(1), &after);
  CinematicTools::LookAtController::Restart();
  EXPECT_EQ(controller.GetNumTargets(), 0);
}

TEST_F(Soldiers, AGrenadeWarnsTheSoldierItStrikesUnlessItsDangerSpotDoes) {
  CThrownBullet::InitClass();
  CBulletFactory::Init();
  ASSERT_TRUE(CBulletFactory::AllocateThrownDefsArray(1));
  ThrownBulletProperties* definition = CBulletFactory::AddThrownDef();
  ASSERT_NE(definition, nullptr);
  definition->id = 7;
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

// A rig of a definition of the type, with the flags, at (4, 5, 6) turned a quarter
// turn clockwise about the up axis: its front is +x, its heading -pi/2.
class TestRig {
 public:
  TestRig(uint32_t type, uint32_t flags) {
    m_definition.typeId = type;
    m_rig.SetDefinition(&m_definition);
    m_rig.SetRawFlags(flags);
    m_rig.SetRawPosition(CVector3(4.0f, 5.0f, 6.0f));
    m_rig.SetRotation(CQuaternion(0.0f, 0.0f, 0.70710678f, 0.70710678f));
  }
  AI::RuntimeRig::IRigInstance* Get() { return &m_rig; }

 private:
  AI::RuntimeRig::RigDefinition m_definition;
  AI::RuntimeRig::RigInstancePrivate m_rig;
};

TEST_F(Soldiers, ARigDecidesHowTheSoldierMovesAndCollides) {
  using Physics::Character::Proxy;
  const uint32_t melee = Crc("Melee");
  struct Case {
    uint32_t type, flags;
    float health;
    bool rig;
    Physics::Character::MotionState* state;
    int collision;
  };
  for (const Case& c : {Case{0x1234, 0x80, 100.0f, true, Proxy::sm_stateKeyFramed, Proxy::kPlayerOnly},
                        Case{0x1234, 0x00, 100.0f, true, Proxy::sm_stateKeyFramed, Proxy::kNoCollision},
                        Case{melee, 0x80, 100.0f, true, Proxy::sm_stateSnapToTerrain, Proxy::kPlayerOnly},
                        Case{melee, 0x80, 0.0f, true, Proxy::sm_stateSnapToTerrain, Proxy::kNoCollision},
                        Case{0, 0, 100.0f, false, Proxy::sm_stateSnapToTerrain, Proxy::kPlayerOnly},
                        Case{0, 0, 0.0f, false, Proxy::sm_stateSnapToTerrain, Proxy::kNoCollision}}) {
    CSoldierObject soldier;
    Prepare(soldier, CSoldierObject::kAxis);
    if (c.health <= 0.0f) {
      DamageEvent kill;
      kill.InitializeAsGenericDamage(nullptr, &soldier, 500.0f);
      soldier.HandleEventOrMessage(kill);
    }
    TestRig rig(c.type, c.flags);
    if (c.rig) soldier.GetAgent().GetRigController().SetRig(rig.Get());
    soldier.SetWorldRegistrationPolicy();
    EXPECT_EQ(soldier.GetProxy()->GetMotionState(), c.state) << std::hex << c.type << " " << c.flags;
    EXPECT_EQ(soldier.GetProxy()->GetCollisionState(), c.collision) << std::hex << c.type << " " << c.flags;
    soldier.GetAgent().GetRigController().SetRig(nullptr);
  }
}

TEST_F(Soldiers, ACheckpointStoresTheSoldierOnItsRigOrOnTheGroundUnderHim) {
  AddWall(CVector3(0.0f, 0.0f, -0.5f), CVector3(20.0f, 20.0f, 0.5f));  // a floor whose top is z 0
  // No navigation network is loaded: the point stays where it is.
  CVector3 point(1.0f, 2.0f, 3.0f);
  EXPECT_EQ(AI::Pathfinding::PathfinderManager::Instance()->GetClosestPointAndPathNode(point), nullptr);
  EXPECT_FLOAT_EQ(point.z, 3.0f);
  struct Case {
    uint32_t rigType;  // 0: no rig
    float x, y, z, heading;
  };
  for (const Case& c : {Case{0, 1.0f, 2.0f, 0.0f, 0.25f}, Case{0x1234, 1.0f, 2.0f, 0.0f, 0.25f},
                        Case{0x4CC9A9C1, 4.1f, 5.0f, 6.0f, -1.5707964f}}) {
    CSoldierObject soldier;
    Prepare(soldier, CSoldierObject::kAxis);
    soldier.SetPosition(CVector3(1.0f, 2.0f, 1.0f));  // a unit above the floor
    soldier.SetOrientation(0.25f);
    TestRig rig(c.rigType, 0);
    if (c.rigType != 0) soldier.GetAgent().GetRigController().SetRig(rig.Get());
    CVector3 position = soldier.GetPosition();
    float heading = soldier.GetOrientation();
    soldier.CheckpointPlacement(position, heading);
    EXPECT_NEAR(position.x, c.x, 1e-4f) << std::hex << c.rigType;
    EXPECT_NEAR(position.y, c.y, 1e-4f) << std::hex << c.rigType;
    EXPECT_NEAR(position.z, c.z, 1e-3f) << std::hex << c.rigType;
    EXPECT_FLOAT_EQ(heading, c.heading) << std::hex << c.rigType;
    soldier.GetAgent().GetRigController().SetRig(nullptr);
  }
}

TEST_F(Soldiers, DeathKeepsTheDeathMatrixAndTheDeathDropHappensOnce) {
  CSoldierObject soldier;
  Prepare(soldier, CSoldierObject::kAxis);
  soldier.SetPosition(CVector3(4.0f, 5.0f, 0.0f));
  TestBullet bullet;
  Shoot(soldier, bullet, CVector3(4, 8, 1.7f), CVector3(4, 7, 1.7f), 80.0f);
  EXPECT_EQ(soldier.GetAgent().GetHealthController().GetLifeState(), AI::Life::Health::kDead);
  EXPECT_TRUE(soldier.GetAgent().GetIsDying());
  EXPECT_FLOAT_EQ(soldier.GetDeathMatrix().GetPos().x, 4.0f);
  // A dead soldier without rigs still snaps to the terrain.
  soldier.SetWorldRegistrationPolicy();
  EXPECT_EQ(soldier.GetProxy()->GetMotionState(), Physics::Character::Proxy::sm_stateSnapToTerrain);

  soldier.FadeOut(1.0f);
  int updates = 0;
  while (!soldier.IsDeathDropDone() && updates < 200) {
    soldier.PostUpdate(1.0f);
    soldier.BeginUpdate(1.0f);
    ++updates;
  }
  EXPECT_TRUE(soldier.IsDeathDropDone());
  // Half of the fade after its delay of half: three quarters of 59.94 frames.
  EXPECT_NEAR(updates, 46, 2);
  soldier.TriggerScriptEvent(CSoldierObject::kDeathDropEvent, nullptr);
  EXPECT_TRUE(soldier.IsDeathDropDone());
}

TEST(DeathAnimation, AnExplosionsDeathIsChosenWhateverItsKindAnyOtherKillPlaysThePlainOne) {
  struct Case {
    const char* kill;
    bool explosion;
    int32_t kind;
    uint32_t id;
  };
  for (const Case& c : {Case{"explosion", true, -1, 0xD62017DD}, Case{"explosion of kind 9", true, 9, 0xD62017DD},
                        Case{"bullet", false, -1, 0xCF2F2659}, Case{"generic of kind 9", false, 9, 0xCF2F2659}}) {
    DamageEvent event;
    if (c.explosion) {
      event.InitializeAsExplosionDamage(nullptr, nullptr, 100.0f, CVector3(1.0f, 2.0f, 0.0f));
    } else {
      event.InitializeAsGenericDamage(nullptr, nullptr, 100.0f);
    }
    event.SetDamageKind(c.kind);
    EXPECT_EQ(AI::TacticHitReaction::DeathAnimationId(event), c.id) << c.kill;
  }
}

// The agent's update queues the death once: the death animation from the killing hit,
// started without blend and observed by the death action, the ragdoll at full AI
// detail only, pushed from the hit; then the 2 s fade. A checkpoint's send-back
// queues nothing.
TEST_F(Soldiers, TheAgentsUpdateQueuesTheDeathWithARagdollOnlyAtFullDetail) {
  struct Case {
    const char* kill;
    int32_t aiLevel;
    bool explosion;
    bool sentBack;
    uint32_t id;
    bool ragdoll;
  };
  for (const Case& c : {Case{"bullet, full detail", 0, false, false, 0xCF2F2659, true},
                        Case{"bullet, reduced detail", 1, false, false, 0xCF2F2659, false},
                        Case{"explosion, full detail", 0, true, false, 0xD62017DD, true},
                        Case{"sent back", 0, false, true, 0, false}}) {
    SCOPED_TRACE(c.kill);
    CSoldierObject soldier;
    Prepare(soldier, CSoldierObject::kAxis);
    SoldierAI& agent = soldier.GetAgent();
    agent.SetAILOD(c.aiLevel);
    DamageEvent event;
    const CVector3 blast(0.5f, 1.0f, 0.2f);
    if (c.sentBack) {
      event.InitializeAsSendBackToSpawnerDamage();
    } else if (c.explosion) {
      event.InitializeAsExplosionDamage(nullptr, &soldier, 150.0f, blast);
    } else {
      event.InitializeAsGenericDamage(nullptr, &soldier, 150.0f);
    }
    soldier.HandleEventOrMessage(event);
    ASSERT_TRUE(agent.GetIsDying());
    agent.Update(1.0f);
    agent.Update(1.0f);
    if (c.sentBack) {
      EXPECT_FALSE(agent.IsDeathQueued());
      EXPECT_EQ(agent.Actions().GetNumActions(), 0);
      continue;
    }
    ASSERT_TRUE(agent.IsDeathQueued());
    ASSERT_EQ(agent.Actions().GetNumActions(), c.ragdoll ? 2 : 1);
    const auto& task = soldier.GetChoreographer().GetSkeletonTask();
    EXPECT_EQ(task.substateId, c.id);
    EXPECT_EQ(task.blendTime, 0.0f);
    EXPECT_EQ(soldier.IsRagDollEnabled(), c.ragdoll);
    EXPECT_EQ(soldier.GetAnimationController().IsRagdollActive(), c.ragdoll);
    if (c.ragdoll) {
      auto* death = static_cast<AI::DeathAction*>(agent.Actions().GetAction(0));
      ASSERT_EQ(death->GetType(), AI::DeathAction::kType);
      EXPECT_TRUE(death->IsRagdolled());
      EXPECT_EQ(soldier.GetAnimationController().GetReflexObserver(), static_cast<ORVO::Reflex::IReflexObserver*>(death));
      if (c.explosion) {
        EXPECT_FLOAT_EQ(death->GetImpulsePoint().x, blast.x);
        EXPECT_FLOAT_EQ(death->GetImpulsePoint().z, blast.z);
      }
      // The ragdoll's end ends the death animation; the fade follows.
      soldier.GetAnimationController().OnPlaybackCycleEnd();
      agent.Update(1.0f);
      agent.Update(1.0f);
    }
    // The fade started on the die action's first run.
    ASSERT_EQ(agent.Actions().GetNumActions(), 1);
    auto* die = static_cast<AI::DieAction*>(agent.Actions().GetAction(0));
    ASSERT_EQ(die->GetType(), AI::DieAction::kType);
    EXPECT_NEAR(die->GetFadeTime(), 2.0f - 1.0f / 59.94f, 1e-5f);
    EXPECT_FALSE(agent.IsInEncounter());
    // A queued death is not queued again.
    agent.Update(1.0f);
    EXPECT_EQ(agent.Actions().GetNumActions(), 1);
  }
}

// A death clip asks for the ragdoll through its opcode, granted at full AI detail only.
TEST_F(Soldiers, TheRagdollOpcodeAsksForTheRagdollAtFullDetailOnly) {
  for (int32_t level : {0, 1}) {
    CSoldierObject soldier;
    Prepare(soldier, CSoldierObject::kAxis);
    soldier.GetAgent().SetAILOD(level);
    ORVO::Character::Opcode opcode{};
    opcode.type = 0xCB30;
    EXPECT_TRUE(soldier.GetOpcodeHandler().Execute(opcode));
    EXPECT_EQ(soldier.IsRagDollEnabled(), level == 0) << level;
  }
}

TEST_F(Soldiers, ADroppedWeaponNeverLeavesFasterThanFourUnitsASecond) {
  struct Case {
    CVector3 moved;
    float frames, speed;
  };
  for (const Case& c : {Case{CVector3(0, 0, 0), 1.0f, 0.0f}, Case{CVector3(0.01f, 0, 0), 1.0f, 0.5994f},
                        Case{CVector3(1, 0, 0), 1.0f, 4.0f}, Case{CVector3(1, 0, 0), 0.0f, 0.0f}}) {
    const CVector3 v = CSoldierObject::DropVelocity(CVector3(1, 1, 1), CVector3(1, 1, 1) + c.moved, c.frames);
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), c.speed, 1e-4f) << c.moved.x << " " << c.frames;
  }
}

// A weapon mesh with its grip 0.1 up its y axis and, when asked, its muzzle 0.8 up.
std::vector<uint8_t> WeaponMesh(bool muzzle) {
  kestrel::tools::StaticMeshSource source;
  source.models[0] = meshtest::ModelFile("section .data\nmodel m sphere=0,0,0,0.1\n");
  kestrel::tools::StaticMeshAttachPoint grip;
  grip.id = CSoldierObject::kHandGrip;
  grip.matrix[3][1] = 0.1f;
  source.attachPoints.push_back(grip);
  if (muzzle) {
    kestrel::tools::StaticMeshAttachPoint point;
    point.id = CWeapon::kMuzzleMarker;
    point.matrix[3][1] = 0.8f;
    source.attachPoints.push_back(point);
  }
  std::vector<uint8_t> image;
  std::string error;
  EXPECT_TRUE(kestrel::tools::WriteStaticMeshImage(source, image, error)) << error;
  return image;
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

TEST_F(Soldiers, WeaponsSitInTheirGripsAndFireFromTheMuzzle) {
  meshtest::LinkedMeshes device;
  const std::vector<uint8_t> rifleImage = WeaponMesh(true), pistolImage = WeaponMesh(false);
  CStaticMesh rifleMesh(device.Place(rifleImage), static_cast<uint32_t>(rifleImage.size()), "rifle");
  CStaticMesh pistolMesh(device.Place(pistolImage), static_cast<uint32_t>(pistolImage.size()), "pistol");
  ASSERT_NE(rifleMesh.GetImage(), nullptr);
  Parse("resource Rifle EnemyWeaponType\nfield clip_size 1 i:30\nresource Pistol EnemyWeaponType\n"
        "field clip_size 1 i:8\n");
  ResourceManager::EnemyWeaponHandler& records = *CWeapon::GetEnemyWeaponHandler();
  ASSERT_NE(records.FindDefinition(Id("Rifle")), nullptr);
  records.FindDefinition(Id("Rifle"))->properties.mesh = &rifleMesh;
  records.FindDefinition(Id("Pistol"))->properties.mesh = &pistolMesh;

  CSoldierObject unarmed;
  Prepare(unarmed, CSoldierObject::kAxis);
  unarmed.SetupNpcWeapons();  // no primary weapon: nothing is put in a hand
  EXPECT_EQ(unarmed.GetFreeAttachedObjectsSlot(), 0);

  CSoldierObject soldier;
  Prepare(soldier, CSoldierObject::kAxis);
  soldier.SetPosition(CVector3(10.0f, 0.0f, 0.0f));
  soldier.SetWeaponSlot(CSoldierObject::kPrimaryWeapon, Id("Rifle"));
  CWeapon* rifle = soldier.GetWeaponSlot(CSoldierObject::kPrimaryWeapon);
  ASSERT_NE(rifle, nullptr);
  soldier.SetWeaponSlot(CSoldierObject::kPrimaryWeapon, 0);  // id 0 keeps the slot
  soldier.SetWeaponSlot(CSoldierObject::kGrenade, Id("Nothing"));
  EXPECT_EQ(soldier.GetWeaponSlot(CSoldierObject::kPrimaryWeapon), rifle);
  EXPECT_EQ(soldier.GetWeaponSlot(CSoldierObject::kGrenade), nullptr);

  soldier.SetupNpcWeapons();
  EXPECT_EQ(soldier.GetAttachedObjectAt("rt_hand"), rifle);
  const int hand = soldier.GetAttachPoint("rt_hand");
  ASSERT_GE(hand, 0);
  EXPECT_TRUE(soldier.IsBulletEmitterActive());
  EXPECT_EQ(soldier.GetBulletEmitterSlot(), hand);
  // The muzzle sits 0.8 - 0.1 in front of the hand (-0.3, 0.3, 1.1) of the soldier at x 10.
  CMatrix emitter(true);
  soldier.GetBulletEmitterMatrix(emitter);
  EXPECT_NEAR(emitter.GetPos().x, 9.7f, 1e-5f);
  EXPECT_NEAR(emitter.GetPos().y, 1.0f, 1e-5f);
  EXPECT_NEAR(emitter.GetPos().z, 1.1f, 1e-5f);

  soldier.SetWeaponSlot(CSoldierObject::kMountedGun, Id("Pistol"));
  CWeapon* pistol = soldier.GetWeaponSlot(CSoldierObject::kMountedGun);
  ASSERT_NE(pistol, nullptr);
  EXPECT_FALSE(soldier.AttachObject(static_cast<SceneNode*>(pistol), "rt_hand", CSoldierObject::kHandGrip));
  EXPECT_FALSE(soldier.AttachObject(static_cast<SceneNode*>(pistol), "JO_tail", 0));
  EXPECT_EQ(soldier.GetAttachedObjectAt("rt_hand"), rifle);
  // Some requests keep the weapon hidden whatever the caller asks.
  struct HideCase {
    uint32_t first, second;
    bool ask, hidden;
  };
  for (const HideCase& c : {HideCase{0, 0, true, true}, HideCase{0, 0, false, false},
                            HideCase{0xF9DFF1C3, 0, false, true}, HideCase{0xF9DFF1C3, 0x27F5109C, false, false},
                            HideCase{0xFB70AD00, 1, false, true}, HideCase{0x18120B04, 0x27F5109C, false, true},
                            HideCase{0xB9D676B0, 0, false, true}}) {
    soldier.GetAgent().SetRequestWord(0, c.first);
    soldier.GetAgent().SetRequestWord(1, c.second);
    soldier.HideWeapon(c.ask);
    EXPECT_EQ((soldier.GetAttachment(hand).flags & CSoldierObject::Attachment::kHidden) != 0, c.hidden)
        << std::hex << c.first << " " << c.second;
  }

  // A weapon without a muzzle gives an inactive emitter at slot 0.
  ASSERT_TRUE(soldier.AttachObject(static_cast<SceneNode*>(pistol), "lt_hand", CSoldierObject::kHandGrip));
  soldier.SetBulletEmitter(pistol, "lt_hand");
  EXPECT_FALSE(soldier.IsBulletEmitterActive());
  EXPECT_EQ(soldier.GetBulletEmitterSlot(), 0);
  soldier.SetBulletEmitter(rifle, "rt_hand");
  ASSERT_TRUE(soldier.IsBulletEmitterActive());
  // Detaching the emitter's slot turns it off and the matrix is no longer written.
  EXPECT_EQ(soldier.DetachObjectAt("rt_hand"), rifle);
  EXPECT_FALSE(soldier.IsBulletEmitterActive());
  CMatrix untouched(true);
  untouched.SetPos(CVector3(7, 7, 7));
  soldier.GetBulletEmitterMatrix(untouched);
  EXPECT_EQ(untouched.GetPos().x, 7.0f);

  soldier.RemoveAndDestroyWeapons();
  for (int slot = 0; slot < CSoldierObject::kNumWeaponSlots; ++slot) EXPECT_EQ(soldier.GetWeaponSlot(slot), nullptr);
  EXPECT_EQ(soldier.GetFreeAttachedObjectsSlot(), 0);
  CScene::g_scene.Reset();
  CDestructorQueue::Reset();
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

TEST_F(Soldiers, AMountedGunnersBulletsShowTracersMoreOftenWithSpreadSpeeds) {
  Parse("resource MG EnemyWeaponType\nfield clip_size 1 i:100\n");
  CWeapon::GetEnemyWeaponHandler()->FindDefinition(Id("MG"))->properties.weaponClass =
      WeaponClass::kMountedMachineGun;
  ProjectileBulletProperties definition;
  definition.life = 60.0f;
  struct Case {
    bool mounted;
    int lowest, highest;  // tracers of 1000 bullets: about 35 % on foot, 50 % on the gun
    float spread;         // largest speed difference from 10
  };
  // Four standard deviations either way.
  for (const Case& c : {Case{false, 290, 410, 0.0f}, Case{true, 435, 565, 1.0f}}) {
    CSoldierObject soldier;
    Prepare(soldier, CSoldierObject::kAxis);
    if (c.mounted) soldier.SetWeaponSlot(CSoldierObject::kMountedGun, Id("MG"));
    int tracers = 0;
    float widest = 0.0f;
    for (int i = 0; i < 1000; ++i) {
      CProjectileBullet bullet;
      bullet.Init(0, 0, &definition, CVector3(0, 0, 1), CVector3(1, 0, 0), 10.0f, 5, 0.0f, &soldier, true);
      tracers += bullet.IsTracerEnabled() ? 1 : 0;
      widest = std::max(widest, std::fabs(bullet.GetSpeed() - 10.0f));
    }
    EXPECT_GE(tracers, c.lowest) << c.mounted;
    EXPECT_LE(tracers, c.highest) << c.mounted;
    EXPECT_LE(widest, c.spread + 1e-5f) << c.mounted;
    if (c.mounted) {
      EXPECT_GT(widest, 0.5f);
    }
  }
  CScene::g_scene.Reset();
  CDestructorQueue::Reset();
}

// An event whose data word addresses a record.
class DataEvent : public SimpleEvent {
 public:
  DataEvent(uint32_t id, const void* data) : SimpleEvent(id), m_data(kestrel::ToConsole(data)) {}
  uint32_t GetData() const override { return m_data; }

 private:
  uint32_t m_data;
};

TEST_F(Soldiers, InitRegistersTheSoldiersTrackerAndRestsHisSkeleton) {
  const ProximityTracker* tracker = nullptr;
  {
    CSoldierObject soldier;
    Prepare(soldier, CSoldierObject::kAxis);
    tracker = &soldier.GetProximityTracker();
    EXPECT_TRUE(IsProximityTrackerRegistered(tracker));
    EXPECT_EQ(tracker->GetNode(), &soldier);
    EXPECT_EQ(tracker->GetMessageType(), ProximityTracker::kNpc);
    EXPECT_TRUE(soldier.GetChoreographer().HasNullTask(-1));
    EXPECT_FALSE(soldier.IsInPlayerSquad());  // the player leads no squad
  }
  EXPECT_FALSE(IsProximityTrackerRegistered(tracker));
}

TEST_F(Soldiers, TheAttachEventPutsTheSoldierOnTheSceneNodeItsWordNames) {
  CSoldierObject soldier;
  Prepare(soldier, CSoldierObject::kAxis);
  soldier.SetPosition(CVector3(1.0f, 1.0f, 1.0f));
  // Two nodes where event words can name them: a truck in the scene and one that is not.
  void* memory[2] = {VOP_alloc("test truck", sizeof(SceneNode), 0), VOP_alloc("test node", sizeof(SceneNode), 0)};
  ASSERT_NE(memory[0], nullptr);
  ASSERT_NE(memory[1], nullptr);
  SceneNode* truck = new (memory[0]) SceneNode;
  SceneNode* outside = new (memory[1]) SceneNode;
  truck->SetPosition(CVector3(5.0f, 6.0f, 0.0f));
  CScene::g_scene.Add(*truck, nullptr);
  struct Case {
    const SceneNode* named;
    const SceneNode* parent;
  };
  for (const Case& c : {Case{nullptr, nullptr}, Case{outside, nullptr}, Case{truck, truck}}) {
    DataEvent attach(CSoldierObject::kAttachSoldierEvent, c.named);
    EXPECT_TRUE(soldier.HandleEventOrMessage(attach));
    EXPECT_EQ(soldier.GetParent() == truck, c.parent == truck);
  }
  EXPECT_FLOAT_EQ(soldier.GetPosition().x, 5.0f);  // at the truck's origin
  EXPECT_FLOAT_EQ(soldier.GetPosition().y, 6.0f);
  CScene::g_scene.Reset();
  soldier.Detach();
  truck->~SceneNode();
  outside->~SceneNode();
  VOP_free(memory[0]);
  VOP_free(memory[1]);
}

TEST_F(Soldiers, SetStateEventsGiveTheAgentItsRequest) {
  CSoldierObject soldier;
  Prepare(soldier, CSoldierObject::kAxis);
  auto* data = static_cast<CSoldierObject::SetStateData*>(VOP_alloc("test state", sizeof(CSoldierObject::SetStateData), 0));
  ASSERT_NE(data, nullptr);
  struct Case {
    uint32_t first, second;
    uint8_t interrupt;
    int32_t interrupts;
  };
  soldier.GetAgent().SetRequestByte(5);
  for (const Case& c : {Case{0x18120B04, 0x9FD825EF, 0, 0}, Case{0xF9DFF1C3, 0x27F5109C, 1, 1}}) {
    data->words[0] = c.first;
    data->words[1] = c.second;
    data->interrupt = c.interrupt;
    DataEvent event(CSoldierObject::kSetSoldierStateEvent, data);
    EXPECT_TRUE(soldier.HandleEventOrMessage(event));
    EXPECT_EQ(soldier.GetAgent().GetRequestWord(0), c.first);
    EXPECT_EQ(soldier.GetAgent().GetRequestWord(1), c.second);
    EXPECT_EQ(soldier.GetAgent().GetRequestByte(), 0);
    EXPECT_EQ(soldier.GetAgent().GetInterruptCount(), c.interrupts);
  }
  DataEvent empty(CSoldierObject::kSetSoldierStateEvent, nullptr);
  EXPECT_TRUE(soldier.HandleEventOrMessage(empty));
  EXPECT_EQ(soldier.GetAgent().GetRequestWord(0), 0xF9DFF1C3u);
  SimpleEvent other(0x12345678);
  EXPECT_FALSE(soldier.HandleEventOrMessage(other));
  VOP_free(data);
}

TEST_F(Soldiers, CheckpointRecordBringsTheSoldierBackAndADeadOneIsSentBack) {
  // Start-up as the program runs it: the checkpoint manager, then the object classes
  // with their restore handlers.
  CheckpointMgr::DestroyForTests();
  CheckpointMgr::InitClass();
  IAnimObjectFactory::InitClass();
  Parse("resource skel1 SkeletonFile\nfield data 9 " + anim_test::Hex(m_skeletonImage) +
        "\nresource Grunt AnimObjectType\nfield @0x24AECB7C 1 crc:skel1\n");
  IAnimObjectFactory* factory = IAnimObjectFactory::GetSingleton();
  factory->Init(IAnimObjectFactory::Counts{2, 0, 0});
  EXPECT_EQ(factory->GetSoldierPool().GetCapacity(), 2);
  auto* alive = static_cast<CSoldierObject*>(factory->AllocateObject(Id("Grunt"), IAnimObjectFactory::kSoldier, nullptr));
  auto* doomed = static_cast<CSoldierObject*>(factory->AllocateObject(Id("Grunt"), IAnimObjectFactory::kSoldier, nullptr));
  ASSERT_NE(alive, nullptr);
  ASSERT_NE(doomed, nullptr);
  ASSERT_NE(alive->AsSoldierObject(), nullptr);
  EXPECT_EQ(alive->GetSkeleton()->GetNumJoints(), 12);  // every joint of the test skeleton
  // The animation controller poses the soldier with the soldiers' skeleton scale.
  EXPECT_EQ(alive->GetSkeleton(), alive->GetAnimationController().GetSkeleton());
  EXPECT_EQ(&alive->GetChoreographer(), &alive->GetAnimationController().GetChoreographer());
  EXPECT_EQ(alive->GetSkeleton()->GetScale(), SoldierAnimationController::GetSoldierSkeletonScale());
  EXPECT_NE(alive->GetAnimationController().GetLipSyncController(), nullptr);
  alive->GetAgent().SetTeam(CSoldierObject::kAxis);
  alive->SetPosition(CVector3(1.0f, 2.0f, 3.0f));
  alive->SetOrientation(0.5f);
  alive->SetHeadTracking(true);
  alive->SetCollisionId(3);
  alive->GetAnimationController().SetNpcPositionOrientation(CVector3(4.0f, 5.0f, 40.0f), 0.25f);
  DamageEvent hurt;
  hurt.InitializeAsGenericDamage(nullptr, alive, 30.0f);
  alive->HandleEventOrMessage(hurt);
  DamageEvent kill;
  kill.InitializeAsGenericDamage(nullptr, doomed, 500.0f);
  doomed->HandleEventOrMessage(kill);

  CheckpointMgr& manager = *CheckpointMgr::GetSingleton();
  manager.StoreCheckpoint();
  ASSERT_TRUE(manager.IsCheckpointValid());
  // The level goes on: the living soldier is healed and moved, the dead one stands
  // again.
  AI::HealEvent heal(20.0f);
  alive->HandleEventOrMessage(heal);
  alive->SetPosition(CVector3(9.0f, 9.0f, 9.0f));
  alive->SetOrientation(-1.0f);
  alive->SetHeadTracking(false);
  alive->SetCollisionId(6);
  alive->GetAnimationController().SetNpcPositionOrientation(CVector3(8.0f, 8.0f, 8.0f), -2.0f);
  ASSERT_EQ(manager.RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);

  EXPECT_FLOAT_EQ(alive->GetAgent().GetHealthController().GetHealth(), 70.0f);
  EXPECT_FLOAT_EQ(alive->GetPosition().x, 1.0f);
  EXPECT_FLOAT_EQ(alive->GetPosition().z, 3.0f);
  EXPECT_FLOAT_EQ(alive->GetOrientation(), 0.5f);
  EXPECT_TRUE(alive->IsHeadTracking());
  EXPECT_EQ(alive->GetCollisionId(), 3u);
  // The placement the locomotion asked for, with the height the soldier had then.
  const SoldierAnimationController& animation = alive->GetAnimationController();
  EXPECT_EQ(animation.GetNpcPosition().x, 4.0f);
  EXPECT_EQ(animation.GetNpcPosition().y, 5.0f);
  EXPECT_EQ(animation.GetNpcPosition().z, 3.0f);
  EXPECT_EQ(animation.GetNpcHeading(), 0.25f);
  // The dead soldier goes back to its spawner: it leaves the pool.
  EXPECT_EQ(doomed->GetAgent().GetHealthController().GetLifeState(), AI::Life::Health::kDead);
  for (int i = 0; i < 3; ++i) CDestructorQueue::Execute();
  EXPECT_EQ(factory->GetSoldierPool().GetUsed(), 1);
  factory->Reset();
  CheckpointMgr::DestroyForTests();
}

// The soldier's level-of-detail controller sets the joints his animation evaluates.
TEST_F(Soldiers, TheLevelOfDetailControllerPicksTheAnimatedJoints) {
  CSoldierObject soldier;
  Prepare(soldier, CSoldierObject::kAxis);
  soldier.GetAnimationController().Init(*m_skeleton);
  SoldierLODController lod(soldier);
  const ORVO::Character::Skeleton& skeleton = soldier.GetAnimationController().GetPoseSkeleton();
  lod.Update(1);  // no view has seen him: the farthest level
  EXPECT_EQ(soldier.GetAnimationController().GetLodLevel(), CSkinnedRenderNode::SKIN_LOD_4);
  ASSERT_NE(skeleton.GetActivePartition(), nullptr);
  EXPECT_FALSE(skeleton.GetActivePartition()->Contains(skeleton.FindJoint("JO_head")));
  lod.ForceCurrentLODToHigh();
  EXPECT_EQ(soldier.GetAnimationController().GetLodLevel(), CSkinnedRenderNode::SKIN_LOD_0);
  EXPECT_EQ(skeleton.GetActivePartition(), nullptr);
}

TEST_F(Soldiers, PlacedSoldiersAreMadeWhileThePoolHasRoomAndTakeTheirTriggersTeam) {
  Parse("resource skel1 SkeletonFile\nfield data 9 " + anim_test::Hex(m_skeletonImage) +
        "\nresource Grunt AnimObjectType\nfield @0x24AECB7C 1 crc:skel1\n");
  IAnimObjectFactory* factory = IAnimObjectFactory::GetSingleton();
  factory->Init(IAnimObjectFactory::Counts{1, 0, 0});
  TriggerObject triggers[2];
  for (uint32_t i = 0; i < 2; ++i) {
    CMatrix matrix(true);
    matrix.SetPos(CVector3(5.0f, 6.0f + static_cast<float>(i), 0.0f));
    triggers[i].SetMatrix(matrix);
    triggers[i].GetProperty().SetInt(Crc(NpcProperty::kType), static_cast<int32_t>(Id("Grunt")));
    triggers[i].GetProperty().SetInt(NpcProperty::kTeam, CSoldierObject::kAllied);
    SoldierObjectFactory::Definitions()[100 + i] = &triggers[i];
  }
  triggers[0].GetProperty().SetInt(NpcProperty::kLookAtTarget, 1);
  SceneNode* first = CSimNodeFactory::CreateSimNode(SoldierObjectFactory::kTypeId, 100);
  ASSERT_NE(first, nullptr);
  CSoldierObject* soldier = first->AsSoldierObject();
  ASSERT_NE(soldier, nullptr);
  EXPECT_NE(soldier->GetLookAtTarget(), nullptr);
  EXPECT_EQ(soldier->GetTeam(), CSoldierObject::kAllied);
  EXPECT_EQ(soldier->GetProxy()->GetCollisionGroup(), 6u);
  EXPECT_FLOAT_EQ(soldier->GetPosition().y, 6.0f);
  // The pool's one slot is taken: the second placed soldier is not made.
  EXPECT_EQ(CSimNodeFactory::CreateSimNode(SoldierObjectFactory::kTypeId, 101), nullptr);
  EXPECT_EQ(factory->GetSoldierPool().GetUsed(), 1);
  SoldierObjectFactory::Definitions().clear();
  factory->Reset();
}

TEST_F(Soldiers, PlacedSoldiersWithoutADefinitionAreReportedAndNotMade) {
  EXPECT_EQ(CSimNodeFactory::FindConstructor(SoldierObjectFactory::kTypeId), &g_SoldierObjectFactory);
  EXPECT_EQ(CSimNodeFactory::CreateSimNode(SoldierObjectFactory::kTypeId, 0x1234), nullptr);
  SoldierObjectFactory::Definitions()[0x1234] = nullptr;
  g_SoldierObjectFactory.OnShutdown();
  EXPECT_TRUE(SoldierObjectFactory::Definitions().empty());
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

// The level's drop table picks what a soldier without a set item drops; a pick that
// needs what is not there answers false, so the weapon drops instead.
int32_t s_dropPick = 0;
TEST_F(Soldiers, TheDropTablesPickDecidesWhetherTheWeaponStillDrops) {
  auto& services = kestrel::game::g_services;
  const auto savedPick = services.levelWeightedDrop;
  const auto savedItem = services.levelDropItem;
  services.levelWeightedDrop = [](uint32_t side) { return side == kestrel::game::kDropSideAxis ? s_dropPick : 0; };
  services.levelDropItem = [](uint32_t, int32_t) { return 0x1234u; };
  // The first avatar carries no grenade; it lives as long as the program, as the
  // scene keeps its avatar slots over a reset.
  static SceneNode avatar;
  CScene::g_scene.Reset();
  ASSERT_TRUE(CScene::g_scene.AddAvatar(&avatar));
  struct Case {
    int32_t team, pick;
    bool dropped;
  };
  for (const Case& c : {Case{CSoldierObject::kAxis, 0, true}, Case{CSoldierObject::kAxis, 1, true},
                        Case{CSoldierObject::kAxis, 2, false},  // the player carries no grenade
                        Case{CSoldierObject::kAxis, 3, true}, Case{CSoldierObject::kAxis, 4, true},
                        Case{CSoldierObject::kAllied, 2, true}}) {  // the Allied table picks nothing here
    s_dropPick = c.pick;
    CSoldierObject soldier;
    Prepare(soldier, c.team);
    EXPECT_EQ(soldier.DropRandomDumpObject(soldier.GetTMLocalToWorld()), c.dropped) << c.team << " " << c.pick;
  }
  services.levelWeightedDrop = savedPick;
  services.levelDropItem = savedItem;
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

// A zeroed model record: enough for a skinned mesh that is selected, never drawn.
struct BlankModel {
  std::vector<uint8_t> block = std::vector<uint8_t>(512, 0);
  ZQGL::Model* Get() { return reinterpret_cast<ZQGL::Model*>(block.data()); }
};

// A soldier whose body has farther levels is under the LOD manager while it lives: its
// skin level picks the body's mesh, its AI level the agent's, and beyond the nearest AI
// level its weapons fire blanks. The invisible-soldiers cheat hides the body; light
// volumes light it.
TEST_F(Soldiers, ASoldierWithLevelsOfDetailIsUnderTheManagerWhileItLives) {
  Parse("resource Rifle EnemyWeaponType\nfield clip_size 1 i:30\n");
  RenderNodeFactory::Init(RenderNodeFactory::Counts{2, 2, 0, 0});
  LODManager::Init();
  LODManager* manager = LODManager::GetInstance();
  ASSERT_NE(manager, nullptr);
  BlankModel model;
  {
    CSoldierObject flat;
    Prepare(flat, CSoldierObject::kAxis);
    ASSERT_NE(flat.GetBodyRenderNode(), nullptr);
    flat.InitLOD();
    EXPECT_EQ(flat.GetLODController(), nullptr);

    CSoldierObject soldier;
    Prepare(soldier, CSoldierObject::kAxis);
    CSkinnedRenderNode* body = soldier.GetBodyRenderNode();
    ASSERT_NE(body, nullptr);
    body->BindMeshLOD(ORVO::Anim::Pose::Mesh::Create(model.Get()), CSkinnedRenderNode::SKIN_LOD_0);
    body->BindMeshLOD(ORVO::Anim::Pose::Mesh::Create(model.Get()), CSkinnedRenderNode::SKIN_LOD_2);
    soldier.SetWeaponSlot(CSoldierObject::kPrimaryWeapon, Id("Rifle"));
    CWeapon* rifle = soldier.GetWeaponSlot(CSoldierObject::kPrimaryWeapon);
    ASSERT_NE(rifle, nullptr);
    soldier.InitLOD();
    SoldierLODController* controller = soldier.GetLODController();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(manager->GetNumControllers(), 1);

    controller->SelectSkinLOD(2);
    EXPECT_EQ(body->GetSelectedLOD(), CSkinnedRenderNode::SKIN_LOD_2);
    controller->SelectAILOD(1);
    EXPECT_EQ(soldier.GetAgent().GetAILOD(), 1);
    EXPECT_NE(rifle->GetFlagsB() & CWeapon::kFiresBlanks, 0);
    // Coming nearer wakes the agent; going farther does not.
    const int interrupts = soldier.GetAgent().GetInterruptCount();
    controller->m_aiLevel = 2;
    controller->Interrupt();
    EXPECT_EQ(soldier.GetAgent().GetInterruptCount(), interrupts);
    controller->m_aiLevel = 0;
    controller->Interrupt();
    EXPECT_EQ(soldier.GetAgent().GetInterruptCount(), interrupts + 1);
    controller->ForceCurrentLODToHigh();
    EXPECT_EQ(soldier.GetAgent().GetAILOD(), 0);
    EXPECT_EQ(rifle->GetFlagsB() & CWeapon::kFiresBlanks, 0);
    EXPECT_EQ(body->GetSelectedLOD(), CSkinnedRenderNode::SKIN_LOD_0);

    const SCheatFlags saved = g_cheats;
    for (const uint8_t invisible : {uint8_t{1}, uint8_t{0}}) {
      g_cheats.flags[SCheatFlags::kInvisibleSoldiers] = invisible;
      soldier.PostUpdate(1.0f);
      EXPECT_EQ(body->m_drawEnabled, invisible == 0 ? 1 : 0);
    }
    g_cheats = saved;

    // Light volumes light the node that draws him.
    std::vector<kestrel::tools::LightVolumeSource> volumes;
    std::string error;
    std::string sh = "sh";
    for (int c = 0; c < 27; ++c) sh += " 7";
    std::string source = "volume 1 0\n";
    for (const char* node : {"node 0 0\n", "node 10 0\n", "node 0 10\n"}) source += node + sh + "\ntriangle 0 1 2\n";
    ASSERT_TRUE(kestrel::tools::ParseLightVolumeSource(source, volumes, error)) << error;
    std::vector<uint8_t> file;
    ASSERT_TRUE(kestrel::tools::WriteLightVolumeFile(volumes, file, error)) << error;
    ASSERT_TRUE(g_LightVolumes.Load(file.data(), file.size(), "soldier.lvol"));
    const CVector3 inside(2.0f, 2.0f, 0.0f);
    EXPECT_NE(body->GetLightVolumeRn(inside)[0], 7.0f);  // the default lighting
    soldier.EnterLightVolume(0);
    soldier.BeginUpdate(1.0f);
    EXPECT_NEAR(body->GetLightVolumeRn(inside)[0], 7.0f, 1e-4f);
    soldier.ExitLightVolume(0);
    g_LightVolumes.Free();
  }
  EXPECT_EQ(manager->GetNumControllers(), 0);
  LODManager::Shutdown();
}

// While the parachute pack is hidden, the body's current mesh draws without its
// "parachuteShape" part: the hooks around the body mesh draw hide it and show it again.
TEST_F(Soldiers, TheParachutePackIsHiddenOnlyAroundTheBodyDrawWhileItsFlagIsSet) {
  RenderNodeFactory::Init(RenderNodeFactory::Counts{0, 1, 0, 0});
  testsupport::PartModel model({"bodyShape", "parachuteShape"}, 0);
  CSoldierObject soldier;
  Prepare(soldier, CSoldierObject::kAxis);
  CSkinnedRenderNode* body = soldier.GetBodyRenderNode();
  ASSERT_NE(body, nullptr);
  body->BindMeshLOD(ORVO::Anim::Pose::Mesh::Create(model.model), CSkinnedRenderNode::SKIN_LOD_0);
  ORVO::Anim::Pose::Mesh* mesh = body->GetCurrentMesh().Get();
  ASSERT_NE(mesh, nullptr);
  EXPECT_TRUE(soldier.GetHideParachutePack());  // from construction
  const uint32_t pack = ZQ::CRC32::CalcString("parachuteShape");

  ISkinnedRenderNodeHost& host = soldier;  // as the body node calls it
  for (const bool hide : {true, false}) {
    soldier.SetHideParachutePack(hide);
    host.PreMeshDraw(*mesh);
    EXPECT_EQ(mesh->IsHidden(pack), hide) << hide;
    EXPECT_FALSE(mesh->IsHidden(ZQ::CRC32::CalcString("bodyShape")));
    mesh->DrawSetup(true);
    EXPECT_EQ(model.Mask(1), hide ? 0u : 1u) << hide;
    host.PostMeshDraw(*mesh);
    EXPECT_FALSE(mesh->IsHidden(pack)) << hide;
  }
}

// The static-mesh image of a model of two named parts.
std::vector<uint8_t> TwoPartMeshImage(const char* first, const char* second) {
  kestrel::tools::StaticMeshSource source;
  source.models[0] = meshtest::ModelFile(
      std::string("section .data\n"
                  "model m sphere=0,0,1,2 parts=parts partcount=2 names=names namecount=2 prims=prims\n"
                  "align 4\nsymbol - parts\nparttable 1 1\nsymbol - prims\nword 0 0 0\n"
                  "symbol - names\npointers n0 n1\nstring n0 ") +
      first + "\nstring n1 " + second + "\n");
  std::vector<uint8_t> image;
  std::string error;
  EXPECT_TRUE(kestrel::tools::WriteStaticMeshImage(source, image, error)) << error;
  return image;
}

// The parts a definition hides are hidden in every skinned mesh its soldiers' bodies
// are drawn with; other parts stay shown.
TEST_F(Soldiers, TheDefinitionsHiddenPartsAreHiddenInEachBodyMesh) {
  RenderNodeFactory::Init(RenderNodeFactory::Counts{0, 1, 0, 0});
  const std::vector<uint8_t> image = TwoPartMeshImage("bodyShape", "Handle");
  meshtest::LinkedMeshes device;
  CStaticMesh mesh(device.Place(image), static_cast<uint32_t>(image.size()), "body");
  ASSERT_NE(mesh.GetModel(0), nullptr);
  ASSERT_EQ(mesh.GetModel(0)->GetGeometryRecordCount(), 2u);

  CAnimObjDef definition;
  definition.meshes[0][0] = &mesh;
  definition.hiddenParts[0] = Id("Handle");
  definition.hiddenPartCount = 1;
  CSoldierObject soldier;
  soldier.SetHiddenParts(definition.hiddenParts, definition.hiddenPartCount);
  IAnimObjectFactory::FillOutData(definition, soldier);
  ASSERT_NE(soldier.GetBodyRenderNode(), nullptr);
  ORVO::Anim::Pose::Mesh* body = soldier.GetBodyRenderNode()->GetCurrentMesh().Get();
  ASSERT_NE(body, nullptr);
  EXPECT_TRUE(body->IsHidden(Id("Handle")));
  EXPECT_FALSE(body->IsHidden(Id("bodyShape")));
}

// A soldier with a head model draws it through a second skinned node bound to him,
// with the definition's hidden parts, its view test centred on his head joint; a
// soldier without one gives the head node back to the pool at once.
TEST_F(Soldiers, AHeadModelIsDrawnByItsOwnSkinnedNodeCentredOnTheHeadJoint) {
  RenderNodeFactory::Init(RenderNodeFactory::Counts{0, 3, 0, 0});
  const std::vector<uint8_t> image = TwoPartMeshImage("headShape", "Handle");
  meshtest::LinkedMeshes device;
  CStaticMesh mesh(device.Place(image), static_cast<uint32_t>(image.size()), "head");
  ASSERT_NE(mesh.GetModel(0), nullptr);
  GameObjectFactory& pool = RenderNodeFactory::GetSkinnedRenderNodeFactory();
  {
    CSoldierObject plain;
    EXPECT_EQ(pool.GetUsed(), 2);  // body and head nodes
    plain.Init();
    EXPECT_EQ(plain.GetHeadRenderNode(), nullptr);
    EXPECT_EQ(pool.GetUsed(), 1);
  }
  EXPECT_EQ(pool.GetUsed(), 0);

  const uint32_t hidden[] = {Id("Handle")};
  CSoldierObject soldier;
  soldier.SetHasHeadModel(true);
  soldier.SetHiddenParts(hidden, 1);
  soldier.Init();
  CSkinnedRenderNode* head = soldier.GetHeadRenderNode();
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->GetHost(), &soldier);
  EXPECT_EQ(head->m_inScene, 1);
  soldier.BindHeadMeshLOD(&mesh, 0);
  ASSERT_TRUE(head->GetCurrentMesh());
  EXPECT_TRUE(head->GetCurrentMesh()->IsHidden(Id("Handle")));
  EXPECT_FALSE(head->GetCurrentMesh()->IsHidden(Id("headShape")));
  soldier.SetHeadJoint(3);
  EXPECT_EQ(soldier.GetVisibilityJoint(*head), 3);
  ASSERT_NE(soldier.GetBodyRenderNode(), nullptr);
  EXPECT_EQ(soldier.GetVisibilityJoint(*soldier.GetBodyRenderNode()), -1);
  // The level of detail picks the head's mesh level with the body's.
  SoldierLODController controller(soldier);
  controller.SelectSkinLOD(2);
  EXPECT_EQ(head->GetSelectedLOD(), CSkinnedRenderNode::SKIN_LOD_2);
  EXPECT_EQ(soldier.GetBodyRenderNode()->GetSelectedLOD(), CSkinnedRenderNode::SKIN_LOD_2);
  controller.ForceCurrentLODToHigh();
  EXPECT_EQ(head->GetSelectedLOD(), CSkinnedRenderNode::SKIN_LOD_0);
  // The invisibility cheat hides the head with the body.
  const uint8_t saved = g_cheats.flags[SCheatFlags::kInvisibleSoldiers];
  g_cheats.flags[SCheatFlags::kInvisibleSoldiers] = 1;
  soldier.PostUpdate(1.0f);
  EXPECT_EQ(head->m_drawEnabled, 0);
  g_cheats.flags[SCheatFlags::kInvisibleSoldiers] = 0;
  soldier.PostUpdate(1.0f);
  EXPECT_EQ(head->m_drawEnabled, 1);
  g_cheats.flags[SCheatFlags::kInvisibleSoldiers] = saved;
}

// With an active HUD each soldier puts a bead of its side's kind on the compass once;
// objective events add and remove further beads; a soldier's beads go with it.
TEST_F(Soldiers, SoldiersPutOneBeadOfTheirSideOnTheActiveCompass) {
  CHeadsUpDisplay* const saved = CHeadsUpDisplay::sm_pActiveHUD;
  CSoldierObject unseen;
  Prepare(unseen, CSoldierObject::kAxis);
  unseen.BeginUpdate(1.0f);
  EXPECT_EQ(unseen.GetCompassBead(), -1);  // no HUD

  CHeadsUpDisplay hud;
  CHeadsUpDisplay::sm_pActiveHUD = &hud;
  hud::Compass& compass = *hud.GetCompass();
  {
    CSoldierObject axis, allied;
    Prepare(axis, CSoldierObject::kAxis);
    Prepare(allied, CSoldierObject::kAllied);
    for (int frame = 0; frame < 2; ++frame) {
      axis.BeginUpdate(1.0f);
      allied.BeginUpdate(1.0f);
    }
    EXPECT_EQ(compass.GetNumBeads(), 2);
    ASSERT_NE(compass.FindBead(&axis), nullptr);
    EXPECT_EQ(compass.FindBead(&axis)->kind, CSoldierObject::kAxisBead);
    EXPECT_EQ(compass.FindBead(&allied)->kind, CSoldierObject::kOtherBead);
    EXPECT_GE(axis.GetCompassBead(), 0);

    // Removed, the bead stays gone: the soldier keeps its id.
    const int32_t id = axis.GetCompassBead();
    axis.RemoveCompassBead();
    axis.BeginUpdate(1.0f);
    EXPECT_EQ(compass.FindBead(&axis), nullptr);
    EXPECT_EQ(axis.GetCompassBead(), id);

    static const kestrel::be_u32 kind{30};  // console memory: a static of the program image
    DataEvent add(CSoldierObject::kAddObjectiveBeadEvent, &kind);
    axis.HandleEventOrMessage(add);
    ASSERT_NE(compass.FindBead(&axis), nullptr);
    EXPECT_EQ(compass.FindBead(&axis)->kind, 30);
    SimpleEvent remove(CSoldierObject::kRemoveObjectiveBeadEvent);
    axis.HandleEventOrMessage(remove);
    EXPECT_EQ(compass.FindBead(&axis), nullptr);
    EXPECT_EQ(compass.GetNumBeads(), 1);
  }
  EXPECT_EQ(compass.GetNumBeads(), 0);
  CHeadsUpDisplay::sm_pActiveHUD = saved;
}

// A soldier looks from between his eyelids; one without eyelid joints has no look matrix.
TEST_F(Soldiers, TheLookMatrixSitsBetweenTheEyelids) {
  const std::vector<uint8_t> rootOnly = anim_test::SkeletonImage("joint JO_root -1 0 0 0\n");
  const ORVO::Character::SkeletonData* noEyes =
      ORVO::Character::SkeletonData::Load(rootOnly.data(), rootOnly.size());
  ASSERT_NE(noEyes, nullptr);
  CSoldierObject plain;
  plain.GetSkeleton()->Bind(noEyes);
  plain.Init();
  CMatrix untouched(true);
  untouched.SetPos(CVector3(7.0f, 7.0f, 7.0f));
  EXPECT_FALSE(plain.GetLookMatrix(untouched));
  EXPECT_FLOAT_EQ(untouched.GetPos().x, 7.0f);

  const std::vector<uint8_t> image =
      anim_test::SkeletonImage("joint JO_root -1 0 0 0\njoint JO_eyeLid_L 0 -0.04 0.1 1.7\n"
                               "joint JO_eyeLid_R 0 0.04 0.1 1.7\n");
  const ORVO::Character::SkeletonData* eyes = ORVO::Character::SkeletonData::Load(image.data(), image.size());
  ASSERT_NE(eyes, nullptr);
  CSoldierObject soldier;
  soldier.GetSkeleton()->Bind(eyes);
  soldier.Init();
  soldier.SetPosition(CVector3(10.0f, 20.0f, 0.0f));
  CMatrix look;
  ASSERT_TRUE(soldier.GetLookMatrix(look));
  EXPECT_NEAR(look.GetPos().x, 10.0f, 1e-5f);
  EXPECT_NEAR(look.GetPos().y, 20.1f, 1e-5f);
  EXPECT_NEAR(look.GetPos().z, 1.7f, 1e-5f);
}

// The level data's team-sprite files, copied into console memory as the asset table
// holds them; a side without one is null.
struct TeamSpriteAssets {
  static std::vector<uint8_t>* files[2];  // Allied, Axis
  static void* Find(uint32_t id, uint32_t* size) {
    std::vector<uint8_t>* file = id == TeamSpriteField::kAxis ? files[1] : id == TeamSpriteField::kAllied ? files[0] : nullptr;
    *size = file != nullptr ? static_cast<uint32_t>(file->size()) : 0;
    if (file == nullptr) return nullptr;
    void* block = VOP_alloc("test team sprite", static_cast<int32_t>(file->size()), 0);
    std::memcpy(block, file->data(), file->size());
    blocks.push_back(block);
    return block;
  }
  static void FreeBlocks() {
    for (void* block : blocks) VOP_free(block);
    blocks.clear();
  }
  static std::vector<void*> blocks;
};
std::vector<uint8_t>* TeamSpriteAssets::files[2] = {nullptr, nullptr};
std::vector<void*> TeamSpriteAssets::blocks;

std::vector<uint8_t> OneImageFile(int side) {
  kestrel::tools::ShapeEntry shape;
  shape.type = 22;
  shape.width = shape.height = side;
  shape.tiled = true;
  shape.pixels.assign(static_cast<size_t>(side * side * 4), 0xFF);
  return kestrel::tools::WriteShapeFile({shape});
}

// Each side's team sprite is made once from the level data's shape file and shared:
// soldiers show their side's, a character the Allied one. The marker is drawn only
// while shown and the invisible-soldiers cheat is off, over the soldier, tinted by his
// health.
TEST_F(Soldiers, TeamSpritesComeFromTheLevelAndTheMarkerShowsHealthUnlessHidden) {
  kestrel::test::SavedHooks<kestrel::game::Services> hooks(kestrel::game::g_services);
  const SCheatFlags savedCheats = g_cheats;
  std::vector<uint8_t> allied = OneImageFile(8), axis = OneImageFile(4);
  TeamSpriteAssets::files[0] = &allied;
  TeamSpriteAssets::files[1] = &axis;
  kestrel::game::g_services.levelDataAsset = &TeamSpriteAssets::Find;
  CCharacterObject::Startup();
  {
    CSoldierObject axisSoldier, alliedSoldier, secondAxis;
    Prepare(axisSoldier, CSoldierObject::kAxis);
    Prepare(alliedSoldier, CSoldierObject::kAllied);
    Prepare(secondAxis, CSoldierObject::kAxis);
    ASSERT_NE(CCharacterObject::m_pAxisTeamSprite, nullptr);
    ASSERT_NE(CCharacterObject::m_pAlliedTeamSprite, nullptr);
    EXPECT_EQ(CCharacterObject::m_pAxisTeamSprite->GetWidth(), 4);
    EXPECT_EQ(CCharacterObject::m_pAlliedTeamSprite->GetWidth(), 8);
    EXPECT_EQ(axisSoldier.GetMarkerSprite().GetSprite(), CCharacterObject::m_pAxisTeamSprite);
    EXPECT_EQ(secondAxis.GetMarkerSprite().GetSprite(), CCharacterObject::m_pAxisTeamSprite);
    EXPECT_EQ(alliedSoldier.GetMarkerSprite().GetSprite(), CCharacterObject::m_pAlliedTeamSprite);
    EXPECT_EQ(axisSoldier.GetMarkerSprite().GetTeam(), -1);  // seen in every view
    EXPECT_EQ(TeamSpriteAssets::blocks.size(), 2u);          // each made once
    CCharacterObject character;
    character.Init();
    EXPECT_EQ(character.GetTeamSprite().GetSprite(), CCharacterObject::m_pAlliedTeamSprite);

    // Hidden until shown; then green, yellow and red as the health falls.
    axisSoldier.SetPosition(CVector3(2.0f, 3.0f, 0.5f));
    axisSoldier.PostUpdate(1.0f);
    EXPECT_EQ(axisSoldier.GetMarkerSprite().m_drawEnabled, 0);
    axisSoldier.SetMarkerShown(true);
    const struct {
      float damage, health;
      uint8_t red, green, blue;
    } steps[] = {{0.0f, 1.0f, 32, 128, 32},
                 {34.0f, 0.66f, 32, 128, 32},
                 {1.0f, 0.65f, 253, 204, 132},
                 {32.0f, 0.33f, 253, 204, 132},
                 {13.0f, 0.2f, 128, 32, 32}};
    for (const auto& step : steps) {
      if (step.damage > 0.0f) {
        DamageEvent hit;
        hit.InitializeAsGenericDamage(nullptr, &axisSoldier, step.damage);
        axisSoldier.HandleEventOrMessage(hit);
      }
      axisSoldier.PostUpdate(1.0f);
      const CSpriteRenderNode& marker = axisSoldier.GetMarkerSprite();
      EXPECT_EQ(marker.m_drawEnabled, 1) << step.health;
      EXPECT_NEAR(marker.GetHealth(), step.health, 1e-5f);
      EXPECT_EQ(marker.GetTint()[0], step.red) << step.health;
      EXPECT_EQ(marker.GetTint()[1], step.green) << step.health;
      EXPECT_EQ(marker.GetTint()[2], step.blue) << step.health;
      EXPECT_FLOAT_EQ(marker.m_transform.GetPos().x, 2.0f);
      EXPECT_FLOAT_EQ(marker.m_transform.GetPos().z, 0.5f);
    }
    g_cheats.flags[SCheatFlags::kInvisibleSoldiers] = 1;
    axisSoldier.PostUpdate(1.0f);
    EXPECT_EQ(axisSoldier.GetMarkerSprite().m_drawEnabled, 0);
    g_cheats = savedCheats;
    axisSoldier.SetMarkerShown(false);
    axisSoldier.PostUpdate(1.0f);
    EXPECT_EQ(axisSoldier.GetMarkerSprite().m_drawEnabled, 0);
  }
  CCharacterObject::Shutdown();
  EXPECT_EQ(CCharacterObject::m_pAxisTeamSprite, nullptr);
  EXPECT_EQ(CCharacterObject::m_pAlliedTeamSprite, nullptr);

  // A level without an Allied file, and with an Axis file that is no shape file: no
  // sprites, and a message naming the bad one.
  std::vector<uint8_t> junk(40, 0x5A);
  TeamSpriteAssets::files[0] = nullptr;
  TeamSpriteAssets::files[1] = &junk;
  CCharacterObject::Startup();
  testing::internal::CaptureStdout();
  {
    CSoldierObject axisSoldier, alliedSoldier;
    Prepare(axisSoldier, CSoldierObject::kAxis);
    Prepare(alliedSoldier, CSoldierObject::kAllied);
    EXPECT_EQ(axisSoldier.GetMarkerSprite().GetSprite(), nullptr);
    EXPECT_EQ(alliedSoldier.GetMarkerSprite().GetSprite(), nullptr);
  }
  EXPECT_NE(testing::internal::GetCapturedStdout().find("the Axis team sprite"), std::string::npos);
  CCharacterObject::Shutdown();
  TeamSpriteAssets::files[1] = nullptr;
  TeamSpriteAssets::FreeBlocks();
}

}  // namespace
