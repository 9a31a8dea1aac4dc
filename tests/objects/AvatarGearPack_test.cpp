// The gear pack an avatar leaves where it falls: its primary weapon as a pickup of the
// weapon's id on the ground beneath it, lying there for 30 seconds; nothing without
// ground within reach or without a primary weapon.

#include <gtest/gtest.h>

#include "objects/AvatarGearPack.h"
#include "objects/CStaticObject.h"
#include "objects/CWeapon.h"
#include "objects/CWeaponFactory.h"
#include "objects/StaticObjectFactory.h"
#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "tests/objects/FixedBox.h"
#include "tests/objects/StaticObjectFixture.h"
#include "tests/objects/WeaponTestSupport.h"

// This file's names stay its own when test files are compiled together.
namespace avatar_gear_pack_test {

namespace {

using objects_test::Id;

const char* kRifle = R"(
resource Rifle EnemyWeaponType
field @0x32A20F02 1 i:30
field @0xD0622602 1 i:60
)";

class Avatar : public SceneNode, public IAvatarContext {
 public:
  SceneNode* GetAvatarNode() override { return this; }
  CWeapon* GetPrimaryWeapon() const override { return primary; }
  CWeapon* primary = nullptr;
};

class GearPack : public objects_test::StaticObjectLevel {
 protected:
  void SetUp() override {
    StaticObjectLevel::SetUp();
    LoadLevel("mesh crate crate.msh\nobject Rifle mesh=crate pickup=Weapon\n");
    kestrel::test::RegisterWeaponRecords();
    kestrel::test::ReadLevelStream(kRifle);
    CWeaponFactory::Init();
    // The ground: the top of a wide slab at z = 0.
    m_floor = objects_test::AddFixedBox(CVector3(0, 0, -0.5f), CVector3(50, 50, 0.5f), 1);
  }
  void TearDown() override {
    kestrel::physics::RemoveEntity(m_floor);
    CScene::g_scene.Reset();
    CDestructorQueue::Reset();
    CWeaponFactory::Shutdown();
    kestrel::test::UnregisterWeaponRecords();
    StaticObjectLevel::TearDown();
  }
  static CWeapon* MakeRifle() {
    CWeapon::InitStruct init;
    init.weaponId = Id("Rifle");
    init.properties = CWeaponFactory::GetWeaponPropertiesByCRC(static_cast<int>(init.weaponId));
    return CWeapon::Create(init);
  }
  kestrel::physics::ObjectId m_floor{};
};

TEST_F(GearPack, TheRifleLiesOnTheGroundBeneathTheAvatarForThirtySeconds) {
  Avatar avatar;
  avatar.primary = MakeRifle();
  ASSERT_NE(avatar.primary, nullptr);
  avatar.SetPosition(CVector3(3.0f, 4.0f, 1.2f));
  CStaticObject* pickup = DropGearPack(avatar);
  ASSERT_NE(pickup, nullptr);
  EXPECT_NEAR(pickup->GetPosition().x, 3.0f, 1e-5f);
  EXPECT_NEAR(pickup->GetPosition().y, 4.0f, 1e-5f);
  EXPECT_NEAR(pickup->GetPosition().z, 0.1f, 1e-3f);  // the slab's shape keeps a small margin
  EXPECT_FLOAT_EQ(pickup->GetSelfDestructCountdown(), 1798.2f);
}

TEST_F(GearPack, NothingDropsWithoutGroundWithinReachOrWithoutAPrimaryWeapon) {
  Avatar high;
  high.primary = MakeRifle();
  ASSERT_NE(high.primary, nullptr);
  const int32_t before = StaticObjectFactory::GetStaticObjectPool().GetUsed();
  high.SetPosition(CVector3(0.0f, 0.0f, 2.5f));  // the ground is 2.5 below, beyond 2.0
  EXPECT_EQ(DropGearPack(high), nullptr);
  Avatar unarmed;
  unarmed.SetPosition(CVector3(0.0f, 0.0f, 1.0f));
  EXPECT_EQ(DropGearPack(unarmed), nullptr);
  EXPECT_EQ(StaticObjectFactory::GetStaticObjectPool().GetUsed(), before);
}

}  // namespace

}  // namespace avatar_gear_pack_test
