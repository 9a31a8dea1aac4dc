// A level's weapons end to end: records read from the level stream, the pools sized
// as the "Weapons" load phase does, and weapons firing through the scene's update: a
// rifle's bullets stop at a wall, a grenade bounces, rests and goes off on its fuse,
// and a hand grenade's fragments fly only with an avatar near.

#include <gtest/gtest.h>

#include <vector>

#include "objects/CWeapon.h"
#include "scene/CCollision.h"
#include "scene/DamageEvent.h"
#include "tests/objects/WeaponTestSupport.h"
#include "tests/support/PoolBullets.h"

namespace {

using kestrel::test::ReadLevelStream;
using kestrel::test::WeaponLevel;
using kestrel::tools::LevelStreamId;

// Field ids: @0x32A20F02 clip size, @0xDD5C06D9 fire interval, @0x40CFD4C1 projectile
// bullet type, @0xAEB8F060 thrown bullet type, @0xCBE25099 bullets per shot,
// @0x22CCF15C bullet speed, @0xD0622602 capacity, @0xC49152DE life or fuse,
// @0x1664515A damage, @0x879FB252 restitution, @0x95A01C3B gravity.
const char* kLevel = R"(
resource Rifle EnemyWeaponType
field @0x32A20F02 1 i:5
field @0xDD5C06D9 1 i:10
field @0x40CFD4C1 1 crc:RifleBullet
field @0xCBE25099 1 i:1
field @0x22CCF15C 1 f:6
field @0xD0622602 1 i:20
resource Launcher EnemyWeaponType
field @0x32A20F02 1 i:1
field @0xAEB8F060 1 crc:Grenade
field @0xCBE25099 1 i:1
field @0xD0622602 1 i:3
resource RifleBullet ProjectileBulletType
field @0xC49152DE 1 f:2
field @0x1664515A 1 f:40
resource Grenade ThrownBulletType
field @0xC49152DE 1 f:2
field @0x1664515A 1 f:80
resource @0xF69AEA8A ProjectileBulletType
)";

// The soldier that holds the weapons: its collision id gives their bullets theirs.
class Holder : public SceneNode {
 public:
  uint32_t GetCollisionId() const override { return 3; }
};

// A node with a box body; it records bullet hits and damage.
class Box : public SceneNode {
 public:
  bool CanHandleDamage() const override { return true; }
  void HandleBulletCollision(CBullet& bullet, const CCollision&) override {
    ++bulletHits;
    lastDamage = bullet.GetDamage();
  }
  void HandleDamage(const DamageEvent& event) override { damage += event.GetAmount(); }
  int bulletHits = 0;
  float lastDamage = 0.0f;
  float damage = 0.0f;
};

class Firing : public WeaponLevel {
 protected:
  void SetUp() override {
    WeaponLevel::SetUp();
    // The stream is read before the "Weapons" phase sizes the pools.
    CBulletFactory::Shutdown();
    CWeaponFactory::Shutdown();
    ReadLevelStream(kLevel);
    CWeaponFactory::Init();
    CBulletFactory::Init();
    CScene::g_scene.Add(holder, nullptr);
  }
  CWeapon* Make(const char* name, int16_t ammo) {
    CWeapon::InitStruct init;
    init.weaponId = LevelStreamId(name);
    init.properties = CWeaponFactory::GetWeaponPropertiesByCRC(static_cast<int>(init.weaponId));
    init.initialAmmo = ammo;
    init.owner = &holder;
    CWeapon* weapon = CWeapon::Create(init);
    if (weapon != nullptr) weapon->SetMuzzlePosition(CVector3(0, 0, 1));
    return weapon;
  }
  void Frame() {
    CScene::g_scene.Update(1.0f);
    CDestructorQueue::Execute();
  }
  Holder holder;  // in the scene from SetUp; outlives TearDown
};

TEST_F(Firing, RifleBulletsStopAtTheWallAndAreReturnedToThePool) {
  Box wall;
  AddBox(CVector3(20, 0, 1), CVector3(0.5f, 10, 10), &wall);
  CWeapon* rifle = Make("Rifle", 20);
  ASSERT_NE(rifle, nullptr);
  rifle->SetFiringDirection(CVector3(1, 0, 0));
  rifle->Shoot(CWeapon::kAutomatic, 0.0f, -1.0f);
  for (int frame = 0; frame < 60; ++frame) Frame();
  rifle->StopFiring();
  for (int frame = 0; frame < 30; ++frame) Frame();
  EXPECT_EQ(wall.bulletHits, 5);  // one clip: the weapon does not reload by itself
  EXPECT_EQ(wall.lastDamage, 40.0f);
  EXPECT_EQ(rifle->GetClip(), 0);
  EXPECT_EQ(rifle->GetReserve(), 15);
  EXPECT_EQ(CBulletFactory::GetProjectilePool().GetUsed(), 0);
}

TEST_F(Firing, AGrenadeBouncesRestsAndGoesOffOnItsFuse) {
  Box floor;
  AddBox(CVector3(0, 0, -0.5f), CVector3(50, 50, 0.5f), &floor);
  Box barrel;
  AddBox(CVector3(3, 0, 0.5f), CVector3(0.4f, 0.4f, 0.5f), &barrel);
  CWeapon* launcher = Make("Launcher", 3);
  ASSERT_NE(launcher, nullptr);
  launcher->SetFiringDirection(CVector3(0, 1, 0));
  launcher->SetSpeedMultiplier(1.0f);
  launcher->Shoot(CWeapon::kSingleShot, 0.0f, -1.0f);
  Frame();
  ASSERT_EQ(CBulletFactory::GetThrownPool().GetUsed(), 1);
  CThrownBullet* grenade = testsupport::FirstThrownBullet();
  ASSERT_NE(grenade, nullptr);
  grenade->SetVelocity(CVector3(0, 0, -0.2f));  // dropped onto the floor
  int bounces = 0;
  for (int frame = 0; frame < 200 && CBulletFactory::GetThrownPool().GetUsed() > 0; ++frame) {
    bounces = grenade->GetBounceCount() > bounces ? grenade->GetBounceCount() : bounces;
    Frame();
  }
  EXPECT_GE(bounces, 1);
  EXPECT_EQ(CBulletFactory::GetThrownPool().GetUsed(), 0);
  // 3 units from a blast of radius 5 with full damage within 2.5: 80 x (1 - 0.6) / 0.5.
  EXPECT_NEAR(barrel.damage, 80.0f * (1.0f - 3.0f / 5.0f) / 0.5f, 3.0f);
}

TEST_F(Firing, HandGrenadeFragmentsFlyOnlyWithAnAvatarNear) {
  constexpr uint32_t kFragment = 0xF69AEA8Au;
  ASSERT_NE(CBulletFactory::FindBullet(kFragment), nullptr);
  ThrownBulletProperties* definition = CBulletFactory::FindThrown(LevelStreamId("Grenade"));
  ASSERT_NE(definition, nullptr);
  // The scene keeps its avatar slots over a reset: the avatar lives as long as the
  // program, so no later test reads a freed one.
  static SceneNode avatar;
  for (float distance : {30.0f, 5.0f}) {
    avatar.SetPosition(CVector3(distance, 0, 2));
    CScene::g_scene.Reset();
    CScene::g_scene.Add(holder, nullptr);
    CScene::g_scene.AddAvatar(&avatar);
    CBullet* bullet = CBulletFactory::CreateBullet(definition->id, WeaponClass::kThrown, false, CVector3(0, 0, 0),
                                                   CVector3(1, 0, 0), 1.0f, 10, 0.5f, &avatar, 0);
    ASSERT_NE(bullet, nullptr);
    bullet->AsThrown()->Explode();
    EXPECT_EQ(CBulletFactory::GetProjectilePool().GetUsed(), distance < 20.0f ? 15 : 0) << distance;
  }
  CScene::g_scene.Reset();
}

}  // namespace
