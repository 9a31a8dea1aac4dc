// What an avatar body carries: objects attached to the body leave the scene's own draw
// and are drawn only through the body's avatar render node (hidden in the owner's view
// while the body lives), the weapon shown in the hand or on the crew-served mount,
// the flag on the back, and the avatar render node's place in the scene's list across
// a scene reset.

#include <gtest/gtest.h>

#include <memory>

#include "StaticObjectFixture.h"
#include "objects/CAvatarBody.h"
#include "objects/CWeapon.h"
#include "objects/CWeaponFactory.h"
#include "render/CRigidRenderNode.h"
#include "scene/IAvatarContext.h"
#include "tests/render/DrawContextFixture.h"

namespace {

using objects_test::Id;

class Avatar : public SceneNode, public IAvatarContext {
 public:
  void Destroy() override {}
  SceneNode* GetAvatarNode() override { return this; }
  float GetHealth() const override { return 100.0f; }
  CWeapon* GetCurrentWeapon() const override { return current; }
  CWeapon* current = nullptr;
};

class Body : public CAvatarBody {
 public:
  Body() {
    for (const char* joint : {"character_root", "JO_pelvis", "JO_thoracic", "JO_object_R", "JO_csw", "JO_lumbar2"}) {
      CMatrix matrix{true};
      matrix.SetPos(CVector3(0.0f, 0.0f, 1.0f));
      GetSkeleton()->AddJoint(joint, matrix);
    }
  }
};

// A render node that counts its draws and answers visibility as told.
class CountingNode : public IRenderNode {
 public:
  bool IsRenderNodeVisible(CDrawContext&) const override { return visible; }
  void Draw(CDrawContext&) override { ++draws; }
  bool visible = true;
  int draws = 0;
};

class AvatarBodyCarryTest : public objects_test::StaticObjectLevel {
 protected:
  void SetUp() override {
    StaticObjectLevel::SetUp();
    LoadLevel("mesh crate crate.msh\nobject Crate mesh=crate\nobject Flag mesh=crate\n", 16);
    CWeaponFactory::Init();
    body = std::make_unique<Body>();
    body->Init();
    body->m_pAvatarContext = &avatar;
    body->Respawn();
  }
  void TearDown() override {
    body.reset();
    CScene::g_scene.Reset();
    CWeaponFactory::Shutdown();
    StaticObjectLevel::TearDown();
  }
  // A weapon of the class drawn with the crate's mesh.
  CWeapon* MakeWeapon(uint32_t weaponClass) {
    CStaticObject* holder = StaticObjectFactory::CreateStaticObject(Id("Crate"), 0, nullptr, nullptr, -1);
    if (holder == nullptr) return nullptr;
    properties.weaponClass = weaponClass;
    properties.mesh = holder->GetMesh();
    CWeapon::InitStruct init;
    init.weaponId = 0xAA;
    init.properties = &properties;
    init.owner = &avatar;
    CWeapon* weapon = CWeapon::Create(init);
    if (weapon != nullptr) CScene::g_scene.Add(*weapon, nullptr);
    return weapon;
  }
  static CStaticObject* Make(const char* type) {
    CStaticObject* object = StaticObjectFactory::CreateStaticObject(Id(type), 0, nullptr, nullptr, -1);
    if (object != nullptr) CScene::g_scene.Add(*object, nullptr);
    return object;
  }

  WeaponProperties properties;
  Avatar avatar;
  std::unique_ptr<Body> body;
};

TEST_F(AvatarBodyCarryTest, CarriedObjectsAreDrawnOnlyThroughTheAvatarNodeAndTheFlagHangsOnTheBack) {
  CAvatarBody::CAvatarRenderNode& carried = body->GetAvatarRenderNode();
  EXPECT_TRUE(CScene::g_scene.IsNodeInScene(carried));

  CStaticObject* crate = Make("Crate");
  ASSERT_NE(crate, nullptr);
  ASSERT_NE(crate->GetRenderNode(), nullptr);
  EXPECT_EQ(crate->GetRenderNode()->m_inScene, 1);
  ASSERT_TRUE(body->AttachObject(crate, "JO_csw", 0));
  EXPECT_EQ(crate->GetRenderNode()->m_inScene, 0);  // out of the scene's own draw
  EXPECT_TRUE(carried.Holds(crate->GetRenderNode()));
  // A refused attachment changes nothing.
  CStaticObject* second = Make("Crate");
  EXPECT_FALSE(body->AttachObject(second, "JO_csw", 0));
  EXPECT_EQ(second->GetRenderNode()->m_inScene, 1);
  EXPECT_FALSE(carried.Holds(second->GetRenderNode()));

  EXPECT_TRUE(body->DetachObject("JO_csw"));
  EXPECT_FALSE(carried.Holds(crate->GetRenderNode()));
  EXPECT_EQ(crate->GetRenderNode()->m_inScene, 0);  // not put back

  body->AttachFlag(Id("Flag"));
  const int slot = body->GetAttachPoint(CAvatarBody::kFlagJoint);
  ASSERT_GE(slot, 0);
  const CharacterAttachSlot& flag = body->GetAttachSlot(slot);
  ASSERT_NE(flag.object, nullptr);
  EXPECT_TRUE(carried.Holds(flag.object->GetRenderNode()));
  EXPECT_NE(flag.flags & CharacterAttachSlot::kOffsetValid, 0);
  // Moved off the joint (0, 0, 1) by the offset, and turned.
  const CMatrix& local = flag.object->GetTMLocalToParent();
  EXPECT_NEAR(local.GetPos().x, 0.1f, 1e-5f);
  EXPECT_NEAR(local.GetPos().y, -0.12f, 1e-5f);
  EXPECT_NEAR(local.GetPos().z, 1.1f, 1e-5f);
  EXPECT_LT(local.GetUp().z, 0.99f);

  // A flag type that names nothing attaches nothing.
  ASSERT_NE(body->DetachCarried(CAvatarBody::kFlagJoint), nullptr);
  body->AttachFlag(Id("NoSuchFlag"));
  EXPECT_EQ(body->GetAttachPoint(CAvatarBody::kFlagJoint), -1);
}

TEST_F(AvatarBodyCarryTest, TheAvatarNodeHidesCarriedObjectsOnlyInItsOwnersViewWhileTheBodyLives) {
  CCamera camera;
  CViewport viewport{0.0f, 0.0f, 640.0f, 448.0f, 0};
  CScreenZQGL screen{SCREEN_WIDTH_640, EFrameFormat{2}, EDepthFormat{1}};
  drawtest::ViewTestDrawContext view(camera, viewport, screen);
  CAvatarBody::CAvatarRenderNode& carried = body->GetAvatarRenderNode();
  CountingNode shown;
  CountingNode hidden;
  hidden.visible = false;
  ASSERT_TRUE(carried.Hold(&shown));
  ASSERT_TRUE(carried.Hold(&hidden));
  carried.m_ownerPlayerIndex = 1;

  struct Case {
    uint8_t viewer;
    uint8_t hideInOwnersView;
    uint8_t drawEnabled;
    bool visible;
  };
  const Case cases[] = {
      {1, 1, 1, false},                       // the owner's own view
      {0, 1, 1, true},                        // another player's
      {IRenderNode::kNoPlayer, 1, 1, true},   // a view of no player
      {1, 0, 1, true},                        // a corpse: seen by its owner too
      {0, 1, 0, true},                        // visible, but not drawn
  };
  for (const Case& c : cases) {
    camera.SetPlayerIndex(c.viewer);
    carried.m_hideInOwnersView = c.hideInOwnersView;
    carried.m_drawEnabled = c.drawEnabled;
    shown.draws = hidden.draws = 0;
    EXPECT_EQ(carried.IsRenderNodeVisible(view), c.visible) << int(c.viewer) << " " << int(c.hideInOwnersView);
    carried.Draw(view);
    EXPECT_EQ(shown.draws, c.visible && c.drawEnabled != 0 ? 1 : 0) << int(c.viewer);
    EXPECT_EQ(hidden.draws, 0);
  }
  carried.Release(&shown);
  carried.Release(&hidden);

  // A respawned body hides in its owner's view; its death shows the corpse to all.
  carried.m_hideInOwnersView = 0;
  body->Respawn();
  EXPECT_EQ(carried.m_hideInOwnersView, 1);
  body->TriggerEvent(CAvatarBody::EVENT_DEATH);
  EXPECT_EQ(carried.m_hideInOwnersView, 0);
}

TEST_F(AvatarBodyCarryTest, TheWeaponShowsInTheHandOrOnTheMountAndFadesInWhereNoneWasShown) {
  CWeapon* rifle = MakeWeapon(WeaponClass::kRifle);
  CWeapon* mounted = MakeWeapon(WeaponClass::kMountedMachineGun);
  ASSERT_NE(rifle, nullptr);
  ASSERT_NE(mounted, nullptr);
  CRigidRenderNode* rifleNode = rifle->GetRenderNode();
  ASSERT_NE(rifleNode, nullptr);

  // The first update takes the avatar's current weapon.
  avatar.current = rifle;
  body->UpdateAvatarAnimation(1.0f);
  EXPECT_EQ(body->GetAvatarWeapon(), rifle);
  EXPECT_EQ(body->m_weaponType, WeaponClass::kRifle);
  EXPECT_TRUE(body->m_aiming.IsActive());
  const int hand = body->GetAttachPoint(CAvatarBody::kWeaponJoint);
  ASSERT_GE(hand, 0);
  EXPECT_EQ(body->GetAttachSlot(hand).object, rifle);
  EXPECT_TRUE(body->GetAvatarRenderNode().Holds(rifleNode));
  EXPECT_FALSE(rifle->IsDrawEnabled());  // until the body is placed
  EXPECT_EQ(rifleNode->m_drawEnabled, 0);
  EXPECT_LT(rifleNode->GetFader().FadeValue(), 1.0f);  // fading in

  // Changing weapons takes the old one off and does not hide the new one again.
  body->SetAvatarWeapon(mounted);
  EXPECT_EQ(body->GetAttachPoint(CAvatarBody::kWeaponJoint), -1);
  EXPECT_FALSE(body->GetAvatarRenderNode().Holds(rifleNode));
  const int mount = body->GetAttachPoint(CAvatarBody::kCrewServedJoint);
  ASSERT_GE(mount, 0);
  EXPECT_EQ(body->GetAttachSlot(mount).object, mounted);
  EXPECT_FALSE(body->m_aiming.IsActive());
  EXPECT_TRUE(mounted->IsDrawEnabled());
  EXPECT_STREQ(body->m_lastStateName[0], "stand_idle");

  body->SetAvatarWeapon(nullptr);
  EXPECT_EQ(body->GetAvatarWeapon(), nullptr);
  EXPECT_EQ(body->GetAttachPoint(CAvatarBody::kCrewServedJoint), -1);

  // Death lets go of the weapon.
  body->SetAvatarWeapon(rifle);
  body->TriggerEvent(CAvatarBody::EVENT_DEATH);
  EXPECT_EQ(body->GetAvatarWeapon(), nullptr);
  EXPECT_EQ(body->GetAttachPoint(CAvatarBody::kWeaponJoint), -1);
}

TEST_F(AvatarBodyCarryTest, AvatarNodesLeaveTheSceneListSafelyAfterAReset) {
  auto first = std::make_unique<Body>();
  auto second = std::make_unique<Body>();
  EXPECT_TRUE(CScene::g_scene.IsNodeInScene(first->GetAvatarRenderNode()));
  CScene::g_scene.Reset();
  EXPECT_FALSE(CScene::g_scene.IsNodeInScene(first->GetAvatarRenderNode()));
  EXPECT_EQ(CScene::g_scene.GetNumRenderNodes(), 0);
  first.reset();  // its removal touches no neighbour
  auto third = std::make_unique<Body>();
  EXPECT_EQ(CScene::g_scene.GetRenderNodeList(), &third->GetAvatarRenderNode());
  EXPECT_EQ(CScene::g_scene.GetNumRenderNodes(), 1);
  second.reset();
  EXPECT_EQ(CScene::g_scene.GetRenderNodeList(), &third->GetAvatarRenderNode());
  third.reset();
  EXPECT_EQ(CScene::g_scene.GetRenderNodeList(), nullptr);
}

}  // namespace
