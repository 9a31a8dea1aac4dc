// Avatar body pairs: class 4's own skin, skin changes with the class, both bodies
// required, the corpse left lying at a respawn, the first placement after a respawn,
// the thoracic joint asked of a skin that may lack it, and the level-of-detail
// controller of a body whose skin has levels.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AnimObjectSupport.h"
#include "objects/CAvatarBody.h"
#include "objects/CAvatarBodyPair.h"
#include "objects/LODManager.h"
#include "render/CRigidRenderNode.h"
#include "render/CSkinnedRenderNode.h"
#include "render/PoseMesh.h"
#include "scene/DamageEvent.h"

namespace {

class AvatarBodyPairTest : public anim_test::LevelFixture {
 protected:
  // Skins: "Rifleman" (with a thoracic joint), "Plain" (without) and class 4's own.
  void LoadSkins(int32_t bodies) {
    const std::string rifleman = anim_test::Hex(anim_test::SkeletonImage(
        "joint character_root -1 0 0 0\njoint JO_pelvis 0 0 0 1\njoint JO_thoracic 1 0 0 0.5\n"));
    const std::string plain = anim_test::Hex(anim_test::SkeletonImage("joint character_root -1 0 0 0\n"));
    Parse("resource skelR SkeletonFile\nfield data 9 " + rifleman +
          "\nresource skelP SkeletonFile\nfield data 9 " + plain +
          "\nresource Rifleman AnimObjectType\nfield @0x24AECB7C 1 crc:skelR\n"
          "resource Plain AnimObjectType\nfield @0x24AECB7C 1 crc:skelP\n"
          "resource @0x234643ED AnimObjectType\nfield @0x24AECB7C 1 crc:skelP\n");
    RenderNodeFactory::Init(RenderNodeFactory::Counts{4, 0, 0, 0});
    IAnimObjectFactory::GetSingleton()->Init(IAnimObjectFactory::Counts{0, bodies, 0});
  }
  static int Joints(CAvatarBody* body) { return body->GetSkeleton()->GetNumJoints(); }
};

TEST_F(AvatarBodyPairTest, ClassFourWearsItsOwnSkinAndOtherClassesTheStoredOne) {
  LoadSkins(2);
  CAvatarBodyPair pair;
  ASSERT_TRUE(pair.Alloc(CAvatarBodyPair::kClass4, 1, Id("Rifleman")));
  ASSERT_TRUE(pair.HasBothBodies());
  EXPECT_EQ(Joints(pair.GetBody(0)), 1);
  EXPECT_EQ(Joints(pair.GetBody(1)), 1);
  EXPECT_EQ(pair.GetSkin(), CAvatarBodyPair::kClass4Skin);
  pair.SetMPClass(1);
  EXPECT_EQ(pair.GetSkin(), Id("Rifleman"));
  pair.SetMPClass(2);
  pair.SetMPClass(3);
  EXPECT_EQ(pair.GetBody(0)->m_mpClass, 3);
  EXPECT_EQ(pair.GetBody(1)->m_mpClass, 3);
  EXPECT_EQ(pair.GetSkin(), Id("Rifleman"));
}

TEST_F(AvatarBodyPairTest, OrdersNeedBothBodies) {
  LoadSkins(1);
  CAvatarBodyPair pair;
  EXPECT_TRUE(pair.Alloc(1, 1, Id("Rifleman")));  // body 0 only
  EXPECT_FALSE(pair.HasBothBodies());
  EXPECT_EQ(pair.GetActiveBody(), nullptr);
  pair.InitSkin(nullptr, 0);
  pair.Respawn();
  pair.TriggerEvent(CAvatarBody::EVENT_DEATH);
  pair.Respawn();
  pair.SetAvatarTMLocalToWorld(CMatrix{true});
  CVector3 untouched(7.0f, 7.0f, 7.0f);
  EXPECT_FALSE(pair.GetWorldThoracicJointPosition(untouched));
  EXPECT_EQ(untouched.x, 7.0f);
  EXPECT_EQ(pair.GetBody(0)->m_ragdoll, 1);  // never respawned: no orders reached it
  pair.Release();
  EXPECT_TRUE(pair.Alloc(1, 1, Id("Rifleman")));
  CAvatarBodyPair second;
  EXPECT_FALSE(second.Alloc(1, 1, Id("Rifleman")));  // the pool is taken
  EXPECT_EQ(second.GetBody(1), nullptr);
}

TEST_F(AvatarBodyPairTest, ARespawnLeavesTheCorpseAndPlacesTheFreshBodyOnce) {
  LoadSkins(2);
  CAvatarBodyPair pair;
  ASSERT_TRUE(pair.Alloc(1, 1, Id("Rifleman")));
  pair.InitSkin(nullptr, 0);
  pair.Respawn();
  CAvatarBody* first = pair.GetActiveBody();
  ASSERT_NE(first, nullptr);
  pair.Respawn();  // alive: the same body
  EXPECT_EQ(pair.GetActiveBody(), first);
  ASSERT_NE(first->GetRenderNode(), nullptr);
  EXPECT_EQ(first->GetRenderNode()->m_drawEnabled, 0);

  CMatrix placed{true};
  placed.SetPos(CVector3(3.0f, 4.0f, 0.0f));
  pair.SetAvatarTMLocalToWorld(placed);
  EXPECT_EQ(first->GetRenderNode()->m_drawEnabled, 1);
  EXPECT_FLOAT_EQ(first->SceneNode::GetPosition().x, 3.0f);
  placed.SetPos(CVector3(5.0f, 4.0f, 0.0f));
  pair.SetAvatarTMLocalToWorld(placed);
  EXPECT_FLOAT_EQ(first->m_position.x, 5.0f);
  EXPECT_FLOAT_EQ(first->SceneNode::GetPosition().x, 3.0f);  // the body places itself each frame
  first->m_anchorRequested = 1;
  pair.ActivateAnchor();
  placed.SetPos(CVector3(9.0f, 4.0f, 0.0f));
  pair.SetAvatarTMLocalToWorld(placed);
  EXPECT_FLOAT_EQ(first->m_position.x, 5.0f);  // the anchor holds the body
  pair.ResetRigIsRequested();

  CVector3 thoracic;
  ASSERT_TRUE(pair.GetWorldThoracicJointPosition(thoracic));
  EXPECT_FLOAT_EQ(thoracic.x, 3.0f);

  pair.TriggerEvent(CAvatarBody::EVENT_DEATH);
  pair.Respawn();
  EXPECT_NE(pair.GetActiveBody(), first);
  EXPECT_EQ(first->m_ragdoll, 1);
  EXPECT_EQ(pair.GetActiveBody()->m_ragdoll, 0);
}

TEST_F(AvatarBodyPairTest, ASkinWithoutAThoracicJointAnswersNoPosition) {
  LoadSkins(2);
  CAvatarBodyPair pair;
  ASSERT_TRUE(pair.Alloc(1, 1, Id("Plain")));
  CVector3 untouched(7.0f, 7.0f, 7.0f);
  EXPECT_FALSE(pair.GetWorldThoracicJointPosition(untouched));
  EXPECT_EQ(untouched.x, 7.0f);
}

// A body whose skin has meshes for the near, medium and far levels is under the level's
// LOD manager while it lives; a two-level skin and a plain animated object are not.
TEST_F(AvatarBodyPairTest, ABodyWithLevelsOfDetailIsUnderTheManagerWhileItLives) {
  // A mesh image whose instance count is used up still gives each level a mesh; the
  // skins' level meshes are bound to the bodies' render nodes by hand.
  Parse("resource meshA SpentMesh\nfield data 9 x:0000000000000000FFFFFFFF\n"
        "resource Graded AnimObjectType\nfield @0xC0800CA4 1 crc:meshA\nfield @0x59895D1E 1 crc:meshA\n"
        "field @0x2E8E6D88 1 crc:meshA\n"
        "resource Flat AnimObjectType\nfield @0xC0800CA4 1 crc:meshA\nfield @0x59895D1E 1 crc:meshA\n");
  RenderNodeFactory::Init(RenderNodeFactory::Counts{3, 3, 0, 0});
  IAnimObjectFactory* factory = IAnimObjectFactory::GetSingleton();
  factory->Init(IAnimObjectFactory::Counts{0, 3, 0});
  LODManager::Init();
  LODManager* manager = LODManager::GetInstance();
  ASSERT_NE(manager, nullptr);
  CAnimObject* graded = factory->AllocateObject(Id("Graded"), IAnimObjectFactory::kAnim3rdPerson, nullptr);
  CAnimObject* flat = factory->AllocateObject(Id("Flat"), IAnimObjectFactory::kAnim3rdPerson, nullptr);
  CAnimObject* plain = factory->AllocateObject(Id("Graded"), IAnimObjectFactory::kAnim, nullptr);
  ASSERT_NE(graded, nullptr);
  ASSERT_NE(flat, nullptr);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(SceneNodeCast<CAvatarBody>(graded), nullptr);
  ASSERT_NE(graded->GetBodyRenderNode(), nullptr);
  ASSERT_NE(flat->GetBodyRenderNode(), nullptr);
  std::vector<uint8_t> blankModel(512, 0);
  auto* model = reinterpret_cast<ZQGL::Model*>(blankModel.data());
  for (CSkinnedRenderNode::SKIN_LOD level :
       {CSkinnedRenderNode::SKIN_LOD_0, CSkinnedRenderNode::SKIN_LOD_1, CSkinnedRenderNode::SKIN_LOD_2}) {
    graded->GetBodyRenderNode()->BindMeshLOD(ORVO::Anim::Pose::Mesh::Create(model), level);
    if (level != CSkinnedRenderNode::SKIN_LOD_2)
      flat->GetBodyRenderNode()->BindMeshLOD(ORVO::Anim::Pose::Mesh::Create(model), level);
  }
  EXPECT_EQ(SceneNodeCast<CAvatarBody>(graded)->GetLODController(), nullptr);
  graded->InitLOD();
  flat->InitLOD();
  plain->InitLOD();
  EXPECT_NE(SceneNodeCast<CAvatarBody>(graded)->GetLODController(), nullptr);
  EXPECT_EQ(SceneNodeCast<CAvatarBody>(flat)->GetLODController(), nullptr);
  EXPECT_EQ(manager->GetNumControllers(), 1);
  // The manager's draw step picks the body's level through its controller.
  SceneNodeCast<CAvatarBody>(graded)->GetLODController()->SelectSkinLOD(1);
  EXPECT_EQ(graded->GetSelectedMeshLOD(), 1);
  factory->ReleaseObject(graded);
  EXPECT_EQ(manager->GetNumControllers(), 0);
  factory->ReleaseObject(flat);
  factory->ReleaseObject(plain);
  LODManager::Shutdown();
}

}  // namespace

namespace {

// The player reacting to an explosion: the active body counts its helmet lost even
// when none could be thrown (this skin has no helmet type).
TEST_F(AvatarBodyPairTest, AnExplosionLosesTheActiveBodysHelmetThrownOrNot) {
  LoadSkins(2);
  CAvatarBodyPair pair;
  pair.AvatarEjectHelmet(CVector3(1.0f, 0.0f, 0.0f));  // no bodies: nothing
  ASSERT_TRUE(pair.Alloc(1, 1, Id("Rifleman")));
  pair.InitSkin(nullptr, 0);
  pair.Respawn();
  CAvatarBody* body = pair.GetActiveBody();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->m_helmetLost, 0);
  EXPECT_FALSE(body->EjectHelmet(CVector3(1.0f, 0.0f, 0.0f)));
  pair.AvatarEjectHelmet(CVector3(1.0f, 0.0f, 0.0f));
  EXPECT_EQ(body->m_helmetLost, 1);
}

// A node that can stand as an attacker.
class PairTestAttacker : public SceneNode {
 public:
  void Destroy() override {}
};

TEST_F(AvatarBodyPairTest, TheActiveBodyKeepsACopyOfTheDamageObservingItsAttacker) {
  LoadSkins(2);
  CAvatarBodyPair pair;
  DamageEvent hit;
  hit.InitializeAsGenericDamage(nullptr, nullptr, 30.0f);
  pair.SetAvatarDamageEvent(hit);  // no bodies: nothing
  ASSERT_TRUE(pair.Alloc(1, 1, Id("Rifleman")));
  pair.InitSkin(nullptr, 0);
  pair.Respawn();
  CAvatarBody* body = pair.GetActiveBody();
  ASSERT_NE(body, nullptr);
  auto first = std::make_unique<PairTestAttacker>();
  PairTestAttacker second;
  hit.InitializeAsGenericDamage(first.get(), nullptr, 30.0f);
  pair.SetAvatarDamageEvent(hit);
  EXPECT_EQ(body->m_damageEvent.GetAmount(), 30.0f);
  EXPECT_EQ(body->m_damageEvent.GetAttacker(), first.get());
  DamageEvent later;
  later.InitializeAsGenericDamage(&second, nullptr, 12.0f);
  pair.SetAvatarDamageEvent(later);
  hit = DamageEvent{};
  first.reset();
  EXPECT_EQ(body->m_damageEvent.GetAttacker(), &second) << "the old attacker is no longer observed";
  EXPECT_EQ(body->m_damageEvent.GetAmount(), 12.0f);
  {
    PairTestAttacker gone;
    later.InitializeAsGenericDamage(&gone, nullptr, 1.0f);
    pair.SetAvatarDamageEvent(later);
  }
  EXPECT_EQ(body->m_damageEvent.GetAttacker(), nullptr) << "a destroyed attacker reads as none";
  const CAvatarBody* other = pair.GetBody(0) == body ? pair.GetBody(1) : pair.GetBody(0);
  EXPECT_EQ(other->m_damageEvent.GetAmount(), 0.0f) << "only the active body is told";
}

TEST_F(AvatarBodyPairTest, UnderAStaticCameraTheOwnerSeesHisOwnBodyAndWhatItCarries) {
  LoadSkins(2);
  CAvatarBodyPair pair;
  ASSERT_TRUE(pair.Alloc(1, 1, Id("Rifleman")));
  pair.InitSkin(nullptr, 1);
  pair.Respawn();
  CAvatarBody* body = pair.GetActiveBody();
  ASSERT_NE(body, nullptr);
  IRenderNode* node = body->GetDrawNode();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->m_playerFilterOn, 1);
  EXPECT_EQ(body->GetAvatarRenderNode().m_hideInOwnersView, 1);
  pair.SetStaticCameraInUse(true);
  EXPECT_EQ(node->m_playerFilterOn, 0);
  EXPECT_EQ(body->GetAvatarRenderNode().m_hideInOwnersView, 0);
  pair.SetStaticCameraInUse(false);
  EXPECT_EQ(node->m_playerFilterOn, 1);
  EXPECT_EQ(node->m_playerFilterMode, 0) << "every view but the owner's";
  EXPECT_EQ(node->m_playerId, 1);
  EXPECT_EQ(body->GetAvatarRenderNode().m_hideInOwnersView, 1);
  // A flag asked off a back that carries none takes nothing off.
  pair.DetachFlag();
  EXPECT_EQ(body->GetAttachPoint(CAvatarBody::kFlagJoint), -1);
}

}  // namespace
