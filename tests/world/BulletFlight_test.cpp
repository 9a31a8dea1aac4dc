// Bullets flown by the scene's update through the physics world: the prediction ray,
// per-frame casts once the step reaches the predicted impact, penetration of a
// hearing volume and the stop at a wall; thrown bullets against their shooter.

#include <gtest/gtest.h>

#include "objects/CProjectileBullet.h"
#include "objects/CThrownBullet.h"
#include "platform/physics/Physics.h"
#include "scene/CCollision.h"
#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"
#include "world/CHearingVolume.h"
#include "world/HavokBase.h"

namespace {

namespace kit = kestrel::physics;

constexpr uint32_t kBulletGroup = 5;  // meets the world (1) and hearing volumes (8)

// A wall that records the bullets it stops.
class Wall : public SceneNode {
 public:
  void HandleBulletCollision(CBullet&, const CCollision& collision) override {
    ++hits;
    lastNormal = collision.m_contacts != nullptr ? collision.m_contacts->normal : CVector3(0, 0, 0);
  }
  int hits = 0;
  CVector3 lastNormal{0, 0, 0};
};

class BulletFlight : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateHavokWorld());
    const kit::ShapeId shape = kit::CreateBoxShape({0.5f, 10, 10}, 0.0f);
    kit::RigidBodyCinfo cinfo;
    cinfo.shape = shape;
    cinfo.position = {20, 0, 0};
    cinfo.motionType = kit::MOTION_FIXED;
    cinfo.collisionFilterInfo = 1;
    wallBody = kit::CreateRigidBody(cinfo);
    kit::RemoveShapeReference(shape);
    kit::AddEntity(Physics::g_phkWorld, wallBody);
    kit::AddProperty(wallBody, Physics::kPropertyOwner, reinterpret_cast<uintptr_t>(static_cast<SceneNode*>(&wall)));
  }
  void TearDown() override {
    CScene::g_scene.Reset();
    CDestructorQueue::Reset();
    ReleaseHavokWorld();
  }
  CProjectileBullet* Fire(const CVector3& velocity, float life) {
    auto* bullet = new CProjectileBullet;
    bullet->SetCollisionId(kBulletGroup);
    bullet->SetVelocity(velocity);
    bullet->m_life = life;
    CScene::g_scene.Add(*bullet, nullptr);
    return bullet;
  }
  Wall wall;
  kit::ObjectId wallBody = 0;
};

int s_heard = 0;

TEST_F(BulletFlight, AProjectilePassesAHearingVolumeAndStopsAtTheWall) {
  s_heard = 0;
  SceneNode listener;
  listener.SetPosition(CVector3(10, 0, 0));
  CHearingVolume volume;
  volume.Init(&listener, 8, 3.0f, 0.0f, [](SceneNode&, CBullet&) { ++s_heard; });
  volume.BeginUpdate(1.0f);
  CProjectileBullet* bullet = Fire(CVector3(3, 0, 0), 100.0f);  // 1 unit per frame (v dt / 3)
  // Steps end at 7.5 and 19.5: the last one ends exactly on the wall's face.
  bullet->ResetPosition(CVector3(0.5f, 0, 0));
  for (int frame = 0; frame < 30 && !bullet->m_stopped; ++frame) CScene::g_scene.Update(1.0f);
  EXPECT_EQ(s_heard, 1);
  EXPECT_TRUE(bullet->m_stopped);
  EXPECT_EQ(wall.hits, 1);
  EXPECT_NEAR(bullet->m_lastHitPoint.x, 19.5f, 1e-3f);
  EXPECT_NEAR(wall.lastNormal.x, -1.0f, 1e-3f);
  bullet->MarkForDestruction(1);
}

TEST_F(BulletFlight, AProjectileWithNothingOnItsPathStopsColliding) {
  CProjectileBullet* bullet = Fire(CVector3(0, 3, 0), 30.0f);
  CScene::g_scene.Update(1.0f);
  EXPECT_EQ(bullet->GetCollisionId(), 255u);
  EXPECT_TRUE(bullet->m_impactPredicted);
  EXPECT_NEAR(bullet->GetPosition().y, 1.0f, 1e-5f);
  bullet->MarkForDestruction(1);
}

TEST_F(BulletFlight, AThrownBulletNeverHitsItsShooterAndBouncesOffTheWall) {
  ThrownBulletProperties properties;
  properties.flags = 0;  // no gravity, no tumbling, untimed
  auto* bullet = new CThrownBullet;
  bullet->Init(0, 0, &properties, CVector3(0, 0, 0), CVector3(1, 0, 0), 30.0f, kBulletGroup, 0.0f, &wall, false);
  CScene::g_scene.Update(1.0f);
  EXPECT_EQ(wall.hits, 0);
  // A bullet without gravity starts 0.299 back along its flight.
  EXPECT_NEAR(bullet->GetPosition().x, 30.0f - 0.299f, 1e-4f);
  bullet->SetFiredBy(nullptr);
  bullet->SetPosition(CVector3(0, 0, 0));
  CScene::g_scene.Update(1.0f);
  EXPECT_EQ(wall.hits, 1);
  EXPECT_NEAR(bullet->GetPosition().x, 30.0f * (19.5f / 30.0f - 0.01f), 1e-3f);
  // Off the wall's face at half the speed along the normal.
  EXPECT_NEAR(bullet->GetVelocity().x, -15.0f, 1e-3f);
  bullet->MarkForDestruction(1);
}

}  // namespace
