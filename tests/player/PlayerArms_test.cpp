// The player's first-person arms and legs: their records read from the level stream
// (bounds of the announced count, the folder and the unknown fields), the objects the
// factory builds from them, their spine partitions, the flags of hand animations and
// the way their script events reach the owner.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim/Choreographer.h"
#include "objects/IAnimObjectFactory.h"
#include "player/body/PlayerArms.h"
#include "player/body/PlayerArmsRecords.h"
#include "player/body/PlayerLegs.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "render/IRenderNode.h"
#include "tests/objects/AnimObjectSupport.h"

namespace {

namespace RM = Vantor::ResourceManager;

// An owner that keeps the script events it is sent.
class Owner : public SceneNode {
 public:
  void TriggerScriptEvent(int event, void* data) override { events.emplace_back(event, data); }
  std::vector<std::pair<int, void*>> events;
};

const char* const kJoints =
    "joint character_root -1 0 0 0\n"
    "joint JO_pelvis 0 0 0 1\n"
    "joint JO_lumbar1 1 0 0 1.1\n"
    "joint JO_neck 2 0 0 1.5\n"
    "joint JO_meatShieldCam 3 0 0 1.6\n"
    "joint JO_hip_L 1 -0.1 0 0.9\n"
    "joint JO_object_R 3 0.2 0.3 1.3\n";

class PlayerArmsTest : public anim_test::LevelFixture {
 protected:
  void SetUp() override {
    LevelFixture::SetUp();
    PlayerArms::InitClass();
    PlayerLegs::InitClass();
  }
  void TearDown() override {
    LevelFixture::TearDown();
    PlayerArms::ShutdownHandler();
    PlayerLegs::ShutdownHandler();
  }
  // The skeleton asset and the records (their type lines first, when given).
  static void ReadRecords(const std::string& records) {
    Parse("resource Bones SkeletonFile\nfield data 9 " + anim_test::Hex(anim_test::SkeletonImage(kJoints)) + "\n" +
          records);
  }
};

TEST_F(PlayerArmsTest, RecordsKeepTheirSkeletonFolderAndValueAndSkipUnknownFields) {
  ReadRecords(
      "resource PlayerArms PlayerArmsType\n"
      "field @0xDDD8A92A 1 crc:Bones\n"
      "field @0xB752F473 1 i:7\n"
      "field @0x12345678 1 i:9\n"
      "resource ChuteLegs PlayerLegsType\n"
      "field @0xDDD8A92A 1 crc:Bones\n"
      "field @0x795A6533 3 \"LegsParachute\"\n");
  const ResourceManager::PlayerArmsDefStruct* arms = PlayerArms::GetPlayerArmsDef(PlayerArms::kPlayerArmsDefinition);
  ASSERT_NE(arms, nullptr);
  EXPECT_NE(arms->skeleton, nullptr);
  EXPECT_EQ(arms->keptValue, 7);
  EXPECT_STREQ(arms->animFolder, "");
  EXPECT_FALSE(arms->mesh);
  const ResourceManager::PlayerArmsDefStruct* legs = PlayerLegs::GetPlayerLegsDef(Id("ChuteLegs"));
  ASSERT_NE(legs, nullptr);
  EXPECT_STREQ(legs->animFolder, "LegsParachute");
  // Each type reads only its own records.
  EXPECT_EQ(PlayerArms::GetPlayerArmsDef(Id("ChuteLegs")), nullptr);
  EXPECT_EQ(PlayerLegs::GetPlayerLegsDef(PlayerArms::kPlayerArmsDefinition), nullptr);
}

// The definition's folder holds 31 characters: a longer text is refused whole rather
// than overrunning the field or naming another state file; records beyond the count
// the stream announced are refused.
TEST_F(PlayerArmsTest, ALongFolderAndRecordsBeyondTheAnnouncedCountAreRefused) {
  const std::string fits(31, 'a'), tooLong(35, 'b');
  ReadRecords("type SkeletonFile 1\ntype PlayerLegsType 2\n"
              "resource Fits PlayerLegsType\nfield @0x795A6533 3 \"" + fits + "\"\n" +
              "resource TooLong PlayerLegsType\nfield @0x795A6533 3 \"" + tooLong + "\"\n" +
              "resource Third PlayerLegsType\n");
  ASSERT_NE(PlayerLegs::GetPlayerLegsDef(Id("Fits")), nullptr);
  EXPECT_EQ(std::string(PlayerLegs::GetPlayerLegsDef(Id("Fits"))->animFolder), fits);
  ASSERT_NE(PlayerLegs::GetPlayerLegsDef(Id("TooLong")), nullptr);
  EXPECT_STREQ(PlayerLegs::GetPlayerLegsDef(Id("TooLong"))->animFolder, "");
  EXPECT_EQ(PlayerLegs::GetPlayerLegsDef(Id("Third")), nullptr);
  EXPECT_EQ(PlayerLegs::GetHandler()->GetCapacity(), 2);
  EXPECT_EQ(PlayerLegs::GetHandler()->GetNumDefinitions(), 2);
}

class PlayerArmsObjects : public PlayerArmsTest {
 protected:
  void SetUp() override {
    PlayerArmsTest::SetUp();
    ReadRecords(
        "resource PlayerArms PlayerArmsType\nfield @0xDDD8A92A 1 crc:Bones\n"
        "resource ChuteLegs PlayerLegsType\nfield @0xDDD8A92A 1 crc:Bones\nfield @0x795A6533 3 \"Legs\"\n");
    RenderNodeFactory::Init(RenderNodeFactory::Counts{4, 4, 0, 0});
    IAnimObjectFactory::GetSingleton()->Init();
  }
  PlayerArms* MakeArms() {
    CAnimObject* object = IAnimObjectFactory::GetSingleton()->AllocateObject(PlayerArms::kPlayerArmsDefinition,
                                                                             IAnimObjectFactory::kPlayerArms, nullptr);
    PlayerArms* arms = object != nullptr ? SceneNodeCast<PlayerArms>(object) : nullptr;
    if (arms != nullptr) arms->Init(0, &owner);
    return arms;
  }
  Owner owner;
};

TEST_F(PlayerArmsObjects, TheFactoryBuildsArmsAndLegsInThePlayerWeaponPool) {
  IAnimObjectFactory* factory = IAnimObjectFactory::GetSingleton();
  EXPECT_EQ(factory->GetPlayerWeaponPool().GetCapacity(), 6);
  PlayerArms* arms = MakeArms();
  ASSERT_NE(arms, nullptr);
  EXPECT_EQ(arms->GetSkeleton()->GetNumJoints(), 7);
  EXPECT_FLOAT_EQ(arms->GetScale(), 1.0f);
  CAnimObject* legs = factory->AllocateObject(Id("ChuteLegs"), IAnimObjectFactory::kPlayerLegs, nullptr);
  ASSERT_NE(legs, nullptr);
  EXPECT_EQ(factory->GetPlayerWeaponPool().GetUsed(), 2);
  // A definition of the other kind, or none, makes nothing.
  EXPECT_EQ(factory->AllocateObject(Id("ChuteLegs"), IAnimObjectFactory::kPlayerArms, nullptr), nullptr);
  EXPECT_EQ(factory->AllocateObject(Id("Nothing"), IAnimObjectFactory::kPlayerLegs, nullptr), nullptr);
}

TEST_F(PlayerArmsObjects, InitBindsTheSpinePartitionAndTheFirstPersonBins) {
  PlayerArms* arms = MakeArms();
  ASSERT_NE(arms, nullptr);
  const ORVO::Character::Skeleton::Partition& spine = PlayerArms::GetSpinePartition();
  EXPECT_EQ(spine.GetIndex(), PlayerArms::kSpinePartitionIndex);
  const ORVO::Character::Skeleton& skeleton = *arms->GetSkeleton();
  for (const char* joint : {"character_root", "JO_pelvis", "JO_lumbar1", "JO_neck", "JO_meatShieldCam"}) {
    EXPECT_TRUE(spine.Contains(skeleton.FindJoint(joint))) << joint;
  }
  EXPECT_FALSE(spine.Contains(skeleton.FindJoint("JO_hip_L")));
  EXPECT_FALSE(spine.Contains(skeleton.FindJoint("JO_object_R")));
  // The null task holds the spine still until a spine state plays.
  EXPECT_NE(arms->GetChoreographer().GetContext(&spine), nullptr);
  const IRenderNode* node = arms->GetDrawNode();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(static_cast<int>(node->m_primaryBin), 34);
  EXPECT_EQ(static_cast<int>(node->m_translucentBin), 35);
  // Only a player's arms are kept out of the other players' views.
  EXPECT_EQ(node->m_playerFilterOn, 0);
  EXPECT_EQ(arms->GetOwner(), &owner);
}

TEST_F(PlayerArmsObjects, HandAnimationsNoteFireReloadAndAttachAndNeedAModel) {
  PlayerArms* arms = MakeArms();
  ASSERT_NE(arms, nullptr);
  PlayerWeaponObject rifle(0x1111, 0x2222, 20.0f);
  rifle.SetAnimFolder("Rifle");
  struct Case {
    const char* name;
    bool fire, reload, attach;
  };
  for (const Case& c : {Case{"Fire", true, false, false}, Case{"Reload", false, true, false},
                        Case{"AttachScope", false, false, true}, Case{"DetachScope", false, false, true},
                        Case{"Attac", false, false, false}, Case{"FireLoop", false, false, false}}) {
    arms->PlayAnimation(c.name, PlayerWeaponObject::AnimFolderOf(&rifle), 1, -1, 0.2f);
    EXPECT_EQ(arms->IsFiring(), c.fire) << c.name;
    EXPECT_EQ(arms->IsReloading(), c.reload) << c.name;
    EXPECT_EQ(arms->IsAttaching(), c.attach) << c.name;
  }
  // Without a model there is no hands folder to play from: the flags stay.
  arms->PlayAnimation("Reload", PlayerWeaponObject::AnimFolderOf(nullptr), 1, -1, 0.2f);
  EXPECT_FALSE(arms->IsReloading());
}

TEST_F(PlayerArmsObjects, ScriptEventsReachTheOwnerAndVectorsAreZero) {
  PlayerArms* arms = MakeArms();
  ASSERT_NE(arms, nullptr);
  int data = 0;
  arms->TriggerScriptEvent(62, &data);
  ASSERT_EQ(owner.events.size(), 1u);
  EXPECT_EQ(owner.events[0].first, 62);
  EXPECT_EQ(owner.events[0].second, &data);
  const CVector3 value = arms->GetVectorValue("anything");
  EXPECT_EQ(value.x, 0.0f);
  EXPECT_EQ(value.y, 0.0f);
  EXPECT_EQ(value.z, 0.0f);
  ASSERT_NE(arms->GetBoneMatrix(0x9535D2CA), nullptr);  // "JO_meatShieldCam"
  EXPECT_NE(arms->GetBoneMatrix(0xB248F0F5), nullptr);  // "JO_object_R"
  EXPECT_EQ(arms->GetBoneMatrix(0x12345678), nullptr);
}

TEST_F(PlayerArmsObjects, HiddenArmsAreNotDrawn) {
  PlayerArms* arms = MakeArms();
  ASSERT_NE(arms, nullptr);
  arms->PostUpdate(1.0f);
  EXPECT_EQ(arms->GetDrawNode()->m_drawEnabled, 1);
  arms->SetHidden(true);
  arms->PostUpdate(1.0f);
  EXPECT_EQ(arms->GetDrawNode()->m_drawEnabled, 0);
}

}  // namespace
