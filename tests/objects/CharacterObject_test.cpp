// Character objects: objects carried at skeleton joints (one per joint, eight at
// most, joints the skeleton lacks, objects without a mesh, the object's own attach
// point), detaching, re-placing on the joints after each frame, the one-time fade
// handling, the team marker and the carried helmet that goes with the character; a
// soldier's far-distance billboard.

#include <gtest/gtest.h>

#include <string>

#include "StaticObjectFixture.h"
#include "game/SPlayerProfile.h"
#include "objects/CCharacterObject.h"
#include "objects/CSoldierObject.h"
#include "objects/CThrownObject.h"
#include "render/CCamera.h"
#include "tests/render/DrawContextFixture.h"
#include "tests/support/SoldierAgents.h"
#include "scene/ISubject.h"

namespace {

using objects_test::Id;

// Counts the fade steps it is asked for.
class Character : public CCharacterObject {
 public:
  Character() {
    ORVO::Character::Skeleton& skeleton = *GetSkeleton();
    for (const char* joint : {"JO_object_R", "JO_helmet", "JO_lumbar2", "JO_csw", "JO_a", "JO_b", "JO_c", "JO_d",
                              "JO_e"}) {
      CMatrix matrix{true};
      matrix.SetPos(CVector3(0.0f, 0.0f, 1.0f));
      skeleton.AddJoint(joint, matrix);
    }
  }
  // Leaves the way a destroyed character does: its children hear it is going first.
  ~Character() override {
    NotifyObservers(SUBJECT_EVENT_MARKED_FOR_DESTRUCTION);
    CScene::g_scene.Remove(*this);
  }
  void DropDumpObject() override { ++drops; }
  void RemoveAndDestroyWeapons() override { ++removals; }
  int drops = 0;
  int removals = 0;
};

class CharacterObjectTest : public objects_test::StaticObjectLevel {
 protected:
  void SetUp() override {
    StaticObjectLevel::SetUp();
    std::vector<uint8_t>& broken = m_files["broken.msh"];
    broken = m_files["crate.msh"];
    broken.resize(broken.size() - 64);
    LoadLevel("mesh crate crate.msh\nmesh broken broken.msh\nobject Crate mesh=crate\nobject Wreck mesh=broken\n", 16);
  }
  static CStaticObject* Make(const char* type) {
    CStaticObject* object = StaticObjectFactory::CreateStaticObject(Id(type), 0, nullptr, nullptr, -1);
    if (object != nullptr) CScene::g_scene.Add(*object, nullptr);
    return object;
  }

  testsupport::SoldierAgents soldierAgents;
};

TEST_F(CharacterObjectTest, AttachingRefusesTakenJointsFullSlotsMissingJointsAndMeshlessObjects) {
  Character character;
  character.Init();
  CScene::g_scene.Add(character, nullptr);
  CStaticObject* rifle = Make("Crate");
  ASSERT_TRUE(character.AttachObject(rifle, "JO_object_R", 0));
  EXPECT_EQ(rifle->GetParent(), &character);
  EXPECT_FALSE(character.AttachObject(Make("Crate"), "JO_object_R", 0));
  EXPECT_EQ(character.GetAttachSlot(character.GetAttachPoint("JO_object_R")).object, rifle);
  EXPECT_FALSE(character.AttachObject(Make("Crate"), "JO_nowhere", 0));
  EXPECT_FALSE(character.AttachObject(Make("Wreck"), "JO_a", 0));
  EXPECT_FALSE(character.AttachObject(nullptr, "JO_a", 0));
  EXPECT_EQ(character.GetAttachPoint("JO_a"), -1);
  for (const char* joint : {"JO_helmet", "JO_lumbar2", "JO_csw", "JO_a", "JO_b", "JO_c", "JO_d"}) {
    EXPECT_TRUE(character.AttachObject(Make("Crate"), joint, 0)) << joint;
  }
  EXPECT_FALSE(character.AttachObject(Make("Crate"), "JO_e", 0));  // a ninth
  EXPECT_EQ(character.GetAttachPoint("JO_e"), -1);
}

TEST_F(CharacterObjectTest, TheObjectsOwnAttachPointSitsOnTheJointWhenItHasOne) {
  Character character;
  character.Init();
  CScene::g_scene.Add(character, nullptr);
  CStaticObject* gripped = Make("Crate");
  CStaticObject* plain = Make("Crate");
  ASSERT_TRUE(character.AttachObject(gripped, "JO_object_R", 7));  // attach point 7 at (0, 0, 2)
  ASSERT_TRUE(character.AttachObject(plain, "JO_a", 9));           // the crate has no point 9
  const CharacterAttachSlot& grip = character.GetAttachSlot(character.GetAttachPoint("JO_object_R"));
  EXPECT_EQ(grip.flags & CharacterAttachSlot::kOffsetValid, CharacterAttachSlot::kOffsetValid);
  EXPECT_FLOAT_EQ(gripped->GetTMLocalToParent().GetPos().z, -1.0f);  // grip (z 2) lands on the joint (z 1)
  EXPECT_EQ(character.GetAttachSlot(character.GetAttachPoint("JO_a")).flags, 0);
  EXPECT_FLOAT_EQ(plain->GetTMLocalToParent().GetPos().z, 1.0f);

  // Each frame's end re-places carried objects on their joints.
  CMatrix raised{true};
  raised.SetPos(CVector3(0.0f, 0.0f, 3.0f));
  character.GetSkeleton()->SetJointMatrix(character.GetSkeleton()->FindJoint("JO_a"), raised);
  plain->StaticObjectSetDrawEnabled(false);
  character.PostUpdate(1.0f);
  EXPECT_FLOAT_EQ(plain->GetTMLocalToParent().GetPos().z, 3.0f);
  EXPECT_TRUE(plain->StaticObjectGetDrawEnabled());
  EXPECT_FLOAT_EQ(gripped->GetTMLocalToParent().GetPos().z, -1.0f);
}

TEST_F(CharacterObjectTest, DetachingLeavesTheObjectWhereItIsAndFreesTheSlot) {
  Character character;
  character.Init();
  CScene::g_scene.Add(character, nullptr);
  character.SetPosition(CVector3(5.0f, 0.0f, 0.0f));
  CStaticObject* flag = Make("Crate");
  ASSERT_TRUE(character.AttachObject(flag, "JO_lumbar2", 0));
  const CVector3 before = flag->GetTMLocalToWorld().GetPos();
  EXPECT_EQ(character.DetachCarried("JO_lumbar2"), flag);
  EXPECT_NE(flag->GetParent(), &character);
  EXPECT_FLOAT_EQ(flag->GetTMLocalToWorld().GetPos().x, before.x);
  EXPECT_EQ(character.GetAttachPoint("JO_lumbar2"), -1);
  EXPECT_EQ(character.DetachCarried("JO_lumbar2"), nullptr);
  EXPECT_TRUE(character.AttachObject(flag, "JO_lumbar2", 0));
}

TEST_F(CharacterObjectTest, AFadeDropsAndRemovesOnceAndTheFaderDrivesTheFadeValue) {
  Character character;
  character.Init();
  EXPECT_EQ(character.FadeValue(), 1.0f);
  character.FadeOut(1.0f);
  character.BeginUpdate(10.0f);  // a sixth of a second: before the fade's start
  character.PostUpdate(10.0f);
  EXPECT_EQ(character.drops, 0);
  character.BeginUpdate(40.0f);
  character.PostUpdate(40.0f);
  EXPECT_EQ(character.drops, 1);
  EXPECT_EQ(character.removals, 1);
  EXPECT_LT(character.FadeValue(), 1.0f);
  character.FadeOut(1.0f);
  character.BeginUpdate(40.0f);
  character.PostUpdate(40.0f);
  EXPECT_EQ(character.drops, 1);
  EXPECT_EQ(character.removals, 1);
}

TEST_F(CharacterObjectTest, TheTeamMarkerShowsUnlessTheCheatHidesIt) {
  Character character;
  character.Init();
  character.SetPosition(CVector3(1.0f, 2.0f, 3.0f));
  struct Case {
    bool show;
    uint8_t cheat;
    uint8_t visible;
  };
  for (const Case& c : {Case{false, 0, 0}, Case{true, 0, 1}, Case{true, 1, 0}}) {
    character.ShowTeamSprite(c.show);
    g_cheats.flags[CCharacterObject::kHideTeamSpritesCheat] = c.cheat;
    character.PostUpdate(1.0f);
    EXPECT_EQ(character.GetTeamSprite().m_drawEnabled, c.visible);
    if (c.visible != 0) {
      EXPECT_FLOAT_EQ(character.GetTeamSprite().m_transform.GetPos().z, 3.0f);
    }
  }
  g_cheats.flags[CCharacterObject::kHideTeamSpritesCheat] = 0;
}

TEST_F(CharacterObjectTest, ACarriedHelmetGoesWithTheCharacter) {
  WeakPtr<ISubject, 12> helmet;
  WeakPtr<ISubject, 12> rifle;
  {
    Character character;
    character.Init();
    CStaticObject* hat = Make("Crate");
    CStaticObject* gun = Make("Crate");
    ASSERT_TRUE(character.AttachObject(hat, "JO_helmet", 0));
    ASSERT_TRUE(character.AttachObject(gun, "JO_object_R", 0));
    helmet = hat;
    rifle = gun;
  }
  EXPECT_FALSE(helmet);
  EXPECT_TRUE(rifle);
}

// A soldier's billboard is a static object of its type, hidden until the body draws it
// at the soldier facing the view's camera, and hidden again when the body draws a mesh.
TEST_F(CharacterObjectTest, ASoldiersBillboardStandsAtHimFacingTheViewWhileDrawn) {
  CCamera camera;
  camera.SetPosition(CVector3(0.0f, -10.0f, 1.5f));  // looking along +y
  CViewport viewport{0.0f, 0.0f, 640.0f, 448.0f, 0};
  CScreenZQGL screen{SCREEN_WIDTH_640, EFrameFormat{2}, EDepthFormat{1}};
  drawtest::ViewTestDrawContext view(camera, viewport, screen);

  CSoldierObject plain;
  plain.InitBillboard(0);
  EXPECT_EQ(plain.GetBillboardObject(), nullptr);
  plain.DrawNPCBillboard(view);  // nothing to draw

  WeakPtr<ISubject, 12> boardLink;
  {
    CSoldierObject soldier;
    soldier.SetPosition(CVector3(3.0f, 4.0f, 0.0f));
    soldier.InitBillboard(Id("Crate"));
    CStaticObject* board = soldier.GetBillboardObject();
    ASSERT_NE(board, nullptr);
    boardLink = board;
    EXPECT_FALSE(board->StaticObjectGetDrawEnabled());
    soldier.DrawNPCBillboard(view);
    EXPECT_TRUE(board->StaticObjectGetDrawEnabled());
    const CMatrix& m = board->GetTMLocalToWorld();
    EXPECT_NEAR(m.GetFront().y, -1.0f, 1e-6f);  // towards the camera
    EXPECT_NEAR(m.GetRight().x, -1.0f, 1e-6f);
    EXPECT_NEAR(m.GetUp().z, 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(m.GetPos().x, 3.0f);
    EXPECT_FLOAT_EQ(m.GetPos().y, 4.0f);
    soldier.HideNPCBillboardMesh();
    EXPECT_FALSE(board->StaticObjectGetDrawEnabled());
  }
  EXPECT_FALSE(boardLink);  // it goes with the soldier
}

// A soldier's knocked-off helmet flies from his helmet joint as a thrown object of his
// helmet type; the worn one goes either way, and a type without a definition throws
// nothing.
TEST_F(CharacterObjectTest, AKnockedOffSoldiersHelmetFliesAsAThrownObjectOfItsType) {
  const auto thrown = [] {
    int count = 0;
    for (SceneNode* node = CScene::g_scene.GetRoot().GetFirstChild(); node != nullptr; node = node->GetNextSibling()) {
      if (dynamic_cast<CThrownObject*>(node) != nullptr) ++count;
    }
    return count;
  };
  struct Case {
    const char* type;
    int thrown;
  };
  for (const Case& c : {Case{"Crate", 1}, Case{"Nothing", 0}}) {
    CSoldierObject soldier;
    CMatrix joint{true};
    joint.SetPos(CVector3(0.0f, 0.0f, 1.85f));
    soldier.GetSkeleton()->AddJoint("JO_helmet", joint);
    soldier.SetPosition(CVector3(2.0f, 0.0f, 0.0f));
    soldier.SetHasHeadModel(true);
    soldier.SetHelmetType(Id(c.type));
    CStaticObject* worn = Make("Crate");
    ASSERT_TRUE(soldier.AttachObject(worn, "JO_helmet", 0));
    WeakPtr<ISubject, 12> wornLink(worn);
    const int before = thrown();
    soldier.EjectHelmet(CVector3(0.0f, -10.0f, 0.0f));
    EXPECT_EQ(soldier.GetAttachedObjectAt("JO_helmet"), nullptr) << c.type;
    EXPECT_FALSE(wornLink) << c.type;
    EXPECT_EQ(thrown(), before + c.thrown) << c.type;
    for (SceneNode* node = CScene::g_scene.GetRoot().GetFirstChild(); node != nullptr; node = node->GetNextSibling()) {
      if (dynamic_cast<CThrownObject*>(node) == nullptr) continue;
      EXPECT_NEAR(node->GetPosition().x, 2.0f, 1e-4f);
      EXPECT_NEAR(node->GetPosition().z, 1.85f, 1e-4f);
    }
  }
}

}  // namespace
