// A grenade's visible body: a static object of the definition's mesh type that
// follows the grenade, gets a hand grenade's phantom, goes with the grenade, and the
// grenade that leaves the world goes off with it.

#include <gtest/gtest.h>

#include "objects/CStaticObject.h"
#include "objects/CThrownBullet.h"
#include "player/Player/Player.h"
#include "player/Player/PlayerSP.h"
#include "render/CRigidRenderNode.h"
#include "scene/CDestructorQueue.h"
#include "tests/objects/StaticObjectFixture.h"
#include "tests/objects/WeaponTestSupport.h"
#include "world/HavokBase.h"
#include "world/StaticObjectCollision.h"

namespace {

using objects_test::Id;

// Fixture with one thrown definition whose body is the level's object type Body, so that a thrown
// grenade gets a visible static object.
class GrenadeBodies : public objects_test::StaticObjectLevel {
 protected:
  void SetUp() override {
    StaticObjectLevel::SetUp();
    // The object type must be loaded before a grenade is thrown, since the definition refers to it
    // by the id of its name.
    LoadLevel("mesh crate crate.msh\nobject Body mesh=crate\n");
    kestrel::test::RegisterWeaponRecords();
    CWeaponFactory::Init();
    CBulletFactory::Init();
    // Room for thrown definitions is announced before the first one is added.
    CBulletFactory::AnnounceThrownDefs(2);
    m_definition = CBulletFactory::AddThrownDef(0x5151);
    ASSERT_NE(m_definition, nullptr);
    m_definition->mesh = static_cast<int32_t>(Id("Body"));
    m_definition->flags = ThrownBulletProperties::kTimed;
  }
  void TearDown() override {
    // The scene and the destructor queue are emptied before the factories shut down, so that no
    // object outlives the pools; the level's own teardown comes last.
    CScene::g_scene.Reset();
    CDestructorQueue::Reset();
    CBulletFactory::Shutdown();
    CWeaponFactory::Shutdown();
    kestrel::test::UnregisterWeaponRecords();
    StaticObjectLevel::TearDown();
  }
  CThrownBullet* Throw(uint32_t weaponClass, const CVector3& position, const CVector3& velocity,
                       SceneNode* thrower = nullptr) {
    // The grenade is created facing along x and its velocity is replaced afterwards, so a test can
    // tell the direction of flight from the direction of creation.
    CBullet* bullet = CBulletFactory::CreateBullet(m_definition->id, weaponClass, false, position, CVector3(1, 0, 0),
                                                   0.0f, 5, 0.0f, thrower, 0);
    // Creation can fail, and the null is passed on for the caller's ASSERT_NE to catch.
    if (bullet == nullptr) return nullptr;
    CVector3 v = velocity;
    bullet->SetVelocity(v);
    return bullet->AsThrown();
  }
  ThrownBulletProperties* m_definition = nullptr;
};

// The flight goes along y while the grenade was created facing x, so a front with y near 1 can
// come just from the velocity. The second case, weapon class 0, has the same body but no phantom.
TEST_F(GrenadeBodies, TheBodyFacesAlongTheFlightAndAHandGrenadesGetsItsPhantom) {
  struct Case {
    uint32_t weaponClass;
    bool phantom;
  };
  for (const Case& c : {Case{WeaponClass::kThrown, true}, Case{0, false}}) {
    CThrownBullet* grenade = Throw(c.weaponClass, CVector3(2, 3, 1), CVector3(0, 0.5f, 0));
    ASSERT_NE(grenade, nullptr);
    CStaticObject* body = grenade->GetBody();
    ASSERT_NE(body, nullptr);
    // The body takes its place and facing from this step, so it must run before the checks below.
    grenade->PostUpdate(1.0f);
    EXPECT_EQ(body->GetPosition(), CVector3(2, 3, 1));
    EXPECT_NEAR(body->GetTMLocalToWorld().GetFront().y, 1.0f, 1e-5f);
    EXPECT_EQ(body->GetPhantomInstance() != nullptr, c.phantom);
    if (c.phantom) {
      EXPECT_EQ(body->GetCollisionId(), 21u);
    }
    // The body goes with the grenade.
    WeakPtr<CStaticObject, 12> held(body);
    grenade->Explode();
    EXPECT_EQ(grenade->GetBody(), nullptr);
    EXPECT_EQ(held.Get(), nullptr);
    CDestructorQueue::Reset();
  }
}

// The grenade starts 5 units inside the broad phase's extent and flies outward, so it counts as
// leaving before it reaches the edge itself. The test never calls Explode: PostUpdate alone marks
// it dead, stops it, zeroes its fuse and drops its body.
TEST_F(GrenadeBodies, AGrenadeLeavingTheWorldGoesOffWithoutAnExplosion) {
  const float edge = Physics::GetBroadPhaseExtent();
  CThrownBullet* grenade = Throw(WeaponClass::kThrown, CVector3(edge - 5.0f, 0, 0), CVector3(0.5f, 0, 0));
  ASSERT_NE(grenade, nullptr);
  ASSERT_NE(grenade->GetBody(), nullptr);
  grenade->PostUpdate(1.0f);
  EXPECT_NE(grenade->GetFlags() & CThrownBullet::kDead, 0);
  EXPECT_NE(grenade->GetFlags() & CThrownBullet::kCollisionsIgnored, 0);
  EXPECT_EQ(grenade->GetFuse(), 0.0f);
  EXPECT_EQ(grenade->GetVelocity(), CVector3(0, 0, 0));
  EXPECT_EQ(grenade->GetBody(), nullptr);
}

// The player's index, 1, ends up on the body's render node, while a plain SceneNode as thrower
// leaves kNoPlayer there.
TEST_F(GrenadeBodies, OnlyAPlayersGrenadeBodyTakesTheOtherViewsPlayer) {
  PlayerSP player;
  player.SetPlayerIndex(1);
  SceneNode soldier;
  struct Case {
    SceneNode* thrower;
    uint8_t playerId;
  };
  for (const Case& c : {Case{&player, 1}, Case{&soldier, IRenderNode::kNoPlayer}}) {
    CThrownBullet* grenade = Throw(0, CVector3(2, 3, 1), CVector3(0, 0.5f, 0), c.thrower);
    ASSERT_NE(grenade, nullptr);
    ASSERT_NE(grenade->GetBody(), nullptr);
    CRigidRenderNode* node = grenade->GetBody()->GetRenderNode();
    ASSERT_NE(node, nullptr);
    // The render node's player id is read after the view offset is set, as this is the call under
    // test.
    grenade->SetBulletViewOffset(CVector3(2, 3.5f, 1));
    EXPECT_EQ(node->m_playerId, c.playerId);
    // Each grenade goes off inside its round, so the next throw starts with a fresh body.
    grenade->Explode();
  }
}

}  // namespace

// No particle definitions are loaded, so no trail system is made: a grenade whose
// definition names a trail flies with its body and holds no trail, attached or free.
TEST_F(GrenadeBodies, AGrenadeNamingATrailFliesWithoutOneWhenNoSystemIsMade) {
  m_definition->trail = 0x7A11u;
  for (uint8_t flags : {ThrownBulletProperties::kTrailAttached, ThrownBulletProperties::kFreeTrailVelocity}) {
    // The flags are assigned anew in both rounds, so the attached and the free trail are tried
    // separately, with the timed fuse kept. This must precede Throw, which creates the grenade
    // from the definition.
    m_definition->flags = static_cast<uint8_t>(ThrownBulletProperties::kTimed | flags);
    CThrownBullet* grenade = Throw(WeaponClass::kThrown, CVector3(2, 3, 1), CVector3(0, 0.5f, 0));
    ASSERT_NE(grenade, nullptr);
    ASSERT_NE(grenade->GetBody(), nullptr);
    EXPECT_EQ(grenade->GetTrail(), nullptr);
    EXPECT_EQ(grenade->GetFirstChild(), nullptr);  // nothing rides on it
    grenade->Explode();
    EXPECT_EQ(grenade->GetBody(), nullptr);
    CDestructorQueue::Reset();
  }
}
