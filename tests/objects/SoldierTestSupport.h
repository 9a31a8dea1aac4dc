#pragma once
// The soldier tests' level: a skeleton with the joints the soldier uses by name, hit
// boxes at the head, chest, knee and elbow, a physics world, the weapon records' handler
// and the player tuning of the tests; soldiers prepared on a team, shot with a test
// bullet, and walls in the world; a rig and a weapon mesh several test files use.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "AnimObjectSupport.h"
#include "scene/DamageEvent.h"
#include "objects/EncounterManager.h"
#include "objects/HotSpotManager.h"
#include "objects/HotSpotPoint.h"
#include "ai/nav/PathfinderManager.h"
#include "ai/rigs/RigDefinition.h"
#include "ai/rigs/RigInstancePrivate.h"
#include "ai/agent/SoldierAI.h"
#include "ai/tactics/TacticHitReaction.h"
#include "ai/agent/TargetableSoldierObject.h"
#include "world/CharacterCollisionData.h"
#include "anim/data/SkeletonData.h"
#include "core/CQuaternion.h"
#include "core/CRC32.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "game/Services.h"
#include "objects/CCharacterObject.h"
#include "objects/CExplosion.h"
#include "objects/CBulletFactory.h"
#include "objects/CProjectileBullet.h"
#include "objects/CSoldierObject.h"
#include "objects/CWeapon.h"
#include "objects/CWeaponFactory.h"
#include "objects/LODManager.h"
#include "player/control/LookAtController.h"
#include "scene/CCollision.h"
#include "scriptobjects/ProximityManagement.h"
#include "objects/SpawnNpc.h"
#include "render/CStaticMesh.h"
#include "scene/CScene.h"
#include "scene/CDestructorQueue.h"
#include "tools/writers/LightVolumeWriter.h"
#include "tools/writers/ShapeWriter.h"
#include "tools/writers/StaticMeshWriter.h"
#include "tests/objects/FixedBox.h"
#include "tests/render/StaticMeshFixture.h"
#include "tests/support/AgentRecords.h"
#include "tests/support/CollisionBlock.h"
#include "tests/support/ConsoleImage.h"
#include "tests/support/PartModel.h"
#include "tests/support/SoldierAgents.h"
#include "tests/support/SoldierTuning.h"
#include "world/CharacterMotion.h"
#include "world/CollisionDefinition.h"
#include "world/HavokBase.h"

namespace soldier_test {

namespace RM = Vantor::ResourceManager;

inline uint32_t Crc(const char* text) { return ZQ::CRC32::CalcString(text); }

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
    HotSpotManager::Instance()->InitClass();
    ASSERT_TRUE(CreateHavokWorld());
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
    m_skeletonCopy.Assign(m_skeletonImage);
    m_skeleton = ORVO::Character::SkeletonData::Load(m_skeletonCopy.data(), m_skeletonCopy.size());
    ASSERT_NE(m_skeleton, nullptr);
  }
  void TearDown() override {
    testsupport::ForgetAgentRecords();
    CScene::g_scene.Reset();
    CDestructorQueue::Reset();
    ResetProximityManagement();
    HotSpotManager::Instance()->Reset();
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
    testsupport::EnsureAgentRecords();
    soldier.InitAI(0, ZQ::CRC32::CalcString(NpcProperty::kArchetype));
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
  testsupport::ConsoleImage m_skeletonCopy;
  const ORVO::Character::SkeletonData* m_skeleton = nullptr;
  std::vector<kestrel::physics::ObjectId> m_bodies;
  static inline SCoreGameSettings s_core;
  SCoreGameSettings* m_savedCore = nullptr;
  bool (*m_savedTuning)(kestrel::game::PlayerTuning*) = nullptr;
  testsupport::SoldierAgents m_soldierAgents;
};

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

// A weapon mesh with its grip 0.1 up its y axis and, when asked, its muzzle 0.8 up.
inline std::vector<uint8_t> WeaponMesh(bool muzzle) {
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

}  // namespace soldier_test
