// A weapon's muzzle effects through the weapon's post-update: the flash object shown
// at the mesh's muzzle marker turned by the flash roll and hidden after the hold
// time, nothing without the marker, and for a computer-controlled shooter the first
// player sees, one muzzle light re-triggered by later shots and a spent shell within
// 10 units (a squared distance of 100).

#include <gtest/gtest.h>

#include <cmath>

#include "objects/CThrownObject.h"
#include "player/Player/Player.h"
#include "player/Player/PlayerSP.h"
#include "render/CAnimLightManager.h"
#include "render/CCamera.h"
#include "render/CRigidRenderNode.h"
#include "tests/objects/StaticObjectFixture.h"
#include "tests/objects/WeaponTestSupport.h"

namespace {

using objects_test::Id;

constexpr uint32_t kMuzzleLight = 0x15486397u;

// Field ids as in the firing tests: clip size, fire interval, projectile bullet type,
// bullets per shot, bullet speed, capacity; then the bullet's life.
const char* kWeapons = R"(
resource Rifle EnemyWeaponType
field @0x32A20F02 1 i:30
field @0xDD5C06D9 1 i:1
field @0x40CFD4C1 1 crc:RifleBullet
field @0xCBE25099 1 i:1
field @0x22CCF15C 1 f:6
field @0xD0622602 1 i:60
field MuzzleFlashMesh 1 crc:Flash
resource RifleBullet ProjectileBulletType
field @0xC49152DE 1 f:2
)";

const char* kObjects =
    "mesh crate crate.msh\nmesh gun gun.msh\nmesh plain plain.msh\n"
    "object Gun mesh=gun\nobject Plain mesh=plain\nobject Flash mesh=crate\n"
    "object @0x1F3EA5CD mesh=crate thrown-life=300\n";

class Shooter : public SceneNode {};

class MuzzleEffects : public objects_test::StaticObjectLevel {
 protected:
  void SetUp() override {
    StaticObjectLevel::SetUp();
    // The gun's muzzle marker lies half a unit along its front; the plain mesh has
    // only another marker.
    for (const auto& [file, marker] : {std::pair{"gun.msh", CWeapon::kMuzzleMarker}, std::pair{"plain.msh", 7u}}) {
      kestrel::tools::StaticMeshSource mesh;
      mesh.models[0] = meshtest::ModelFile("section .data\nmodel m sphere=0,0,0,0.1\n");
      kestrel::tools::StaticMeshAttachPoint point;
      point.id = static_cast<int32_t>(marker);
      point.matrix[3][1] = 0.5f;
      mesh.attachPoints.push_back(point);
      std::string error;
      ASSERT_TRUE(kestrel::tools::WriteStaticMeshImage(mesh, m_files[file], error)) << error;
    }
    LoadLevel(kObjects);
    kestrel::test::RegisterWeaponRecords();
    kestrel::test::ReadLevelStream(kWeapons);
    CWeaponFactory::Init();
    CBulletFactory::Init();
    CAnimLightManager::Init(8);
    AddLightDefinition();
    CScene::g_scene.Add(shooter, nullptr);
  }
  void TearDown() override {
    CAnimLightManager::Shutdown();
    CScene::g_scene.Reset();
    CDestructorQueue::Reset();
    CBulletFactory::Shutdown();
    CWeaponFactory::Shutdown();
    kestrel::test::UnregisterWeaponRecords();
    StaticObjectLevel::TearDown();
  }
  // A rifle drawn with the mesh of the object type, held by the shooter.
  CWeapon* Make(const char* meshObject) {
    CStaticObject* holder = StaticObjectFactory::CreateStaticObject(Id(meshObject), 0, nullptr, nullptr, -1);
    if (holder == nullptr) return nullptr;
    properties = *CWeaponFactory::GetWeaponPropertiesByCRC(static_cast<int>(Id("Rifle")));
    properties.mesh = holder->GetMesh();
    CWeapon::InitStruct init;
    init.weaponId = Id("Rifle");
    init.properties = &properties;
    init.initialAmmo = 60;
    init.owner = &shooter;
    CWeapon* weapon = CWeapon::Create(init);
    if (weapon != nullptr) weapon->SetFiringDirection(CVector3(0, 1, 0));
    return weapon;
  }
  // The muzzle light of every weapon class but the mounted machine gun.
  static void AddLightDefinition() {
    CAnimLightManager::GetSingleton().AddDef(
        kMuzzleLight, CAnimLightDef(CAnimLightDef::kLoop, kMuzzleLight, 5.0f, 20.0f, 30.0f, CAnimLightDef::kLinear,
                                    10.0f, 10.0f, 0.0f, 2, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}));
  }
  // The first player, looking along +y from the position, its camera at its eye. The
  // scene keeps its avatar and camera slots over a reset: both live as long as the
  // program, so nothing later reads a freed one.
  void AddPlayer(const CVector3& position) {
    static PlayerSP player;
    static CCamera camera;
    player.SetPosition(position);
    CScene::g_scene.AddAvatar(&player);
    camera.SetPosition(position);
    CScene::g_scene.AddCamera(&camera);
  }
  void Frame() {
    CScene::g_scene.Update(1.0f);
    CDestructorQueue::Execute();
  }
  static int Shells() {
    int count = 0;
    for (SceneNode* node = CScene::g_scene.GetRoot().GetFirstChild(); node != nullptr; node = node->GetNextSibling()) {
      if (dynamic_cast<CThrownObject*>(node) != nullptr) ++count;
    }
    return count;
  }

  Shooter shooter;  // in the scene from SetUp; outlives TearDown
  WeaponProperties properties;
};

TEST_F(MuzzleEffects, TheFlashShowsAtTheMarkerTurnedByTheRollAndHidesAfterTheHoldTime) {
  CWeapon* rifle = Make("Gun");
  ASSERT_NE(rifle, nullptr);
  CStaticObject* flash = rifle->GetMuzzleFlash();
  ASSERT_NE(flash, nullptr);
  Frame();
  EXPECT_FALSE(flash->IsDrawEnabled());  // hidden until the first shot
  for (int shot = 0; shot < 2; ++shot) {
    const float roll = rifle->GetFlashRoll();
    rifle->Shoot(CWeapon::kSingleShot, 0.0f, -1.0f);
    Frame();
    EXPECT_TRUE(flash->IsDrawEnabled());
    const CMatrix& placed = flash->GetTMLocalToWorld();
    EXPECT_NEAR(placed.GetPos().Distance(CVector3(0, 0.5f, 0)), 0.0f, 1e-5f);
    // Turned about its own y axis by the negated roll: the front stays.
    EXPECT_NEAR(placed.GetFront().Distance(CVector3(0, 1, 0)), 0.0f, 1e-5f);
    const CVector3 right = placed.GetRight();
    EXPECT_NEAR(std::atan2(right.z, right.x), std::remainder(roll, 6.2831853f), 1e-4f) << shot;
  }
  Frame();  // one frame without a shot: still within the hold time
  EXPECT_TRUE(flash->IsDrawEnabled());
  Frame();
  EXPECT_FALSE(flash->IsDrawEnabled());
}

TEST_F(MuzzleEffects, OtherViewsSeeTheFlashAtTheWorldWeaponsMuzzle) {
  CWeapon* rifle = Make("Gun");
  ASSERT_NE(rifle, nullptr);
  CStaticObject* flash = rifle->GetMuzzleFlash();
  ASSERT_NE(flash, nullptr);
  ASSERT_NE(flash->GetRenderNode(), nullptr);
  PlayerSP viewer;
  viewer.SetPlayerIndex(2);
  rifle->ApplyViewOffsetForMuzzleFlash(flash, nullptr);  // no player: nothing changes
  EXPECT_EQ(flash->GetRenderNode()->m_playerId, IRenderNode::kNoPlayer);
  rifle->ApplyViewOffsetForMuzzleFlash(flash, &viewer);
  EXPECT_EQ(flash->GetRenderNode()->m_playerId, 2);
}

TEST_F(MuzzleEffects, WithoutTheMuzzleMarkerNothingIsPlacedLitOrThrown) {
  AddPlayer(CVector3(0, -10, 0));
  CWeapon* rifle = Make("Plain");
  ASSERT_NE(rifle, nullptr);
  const CMatrix before = rifle->GetMuzzleFlash()->GetTMLocalToWorld();
  rifle->Shoot(CWeapon::kSingleShot, 0.0f, -1.0f);
  Frame();
  EXPECT_EQ(rifle->GetClip(), 29);  // the shot itself was fired
  EXPECT_NEAR(rifle->GetMuzzleFlash()->GetPosition().Distance(before.GetPos()), 0.0f, 1e-5f);
  EXPECT_EQ(rifle->GetMuzzleLight(), nullptr);
  EXPECT_EQ(Shells(), 0);
}

TEST_F(MuzzleEffects, TheLightIsMadeOnceAndShellsOnlyForASeenShooterWithinTen) {
  const struct {
    CVector3 player;
    bool light;
    int shells;
  } cases[] = {
      {CVector3(0, -5, 0), true, 2},    // ahead of the player, near
      {CVector3(0, -12, 0), true, 0},   // seen, but beyond 10
      {CVector3(0, 10, 0), false, 0},   // behind the player
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.player.y);
    AddPlayer(c.player);
    CWeapon* rifle = Make("Gun");
    ASSERT_NE(rifle, nullptr);
    rifle->Shoot(CWeapon::kSingleShot, 0.0f, -1.0f);
    Frame();
    CAnimLight* light = rifle->GetMuzzleLight();
    EXPECT_EQ(light != nullptr, c.light);
    rifle->Shoot(CWeapon::kSingleShot, 0.0f, -1.0f);
    Frame();
    EXPECT_EQ(rifle->GetMuzzleLight(), light);  // re-triggered, not made again
    EXPECT_EQ(CAnimLightManager::GetSingleton().GetLightCount(), c.light ? 1 : 0);
    EXPECT_EQ(Shells(), c.shells);
    CAnimLightManager::Reset();  // the level restarts: lights and definitions go
    CScene::g_scene.Reset();
    CDestructorQueue::Reset();
    CScene::g_scene.Add(shooter, nullptr);
    AddLightDefinition();
  }
}

}  // namespace
