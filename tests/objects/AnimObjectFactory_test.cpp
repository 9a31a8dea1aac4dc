// Animated-object definitions from the level stream ("AnimObjectType" and
// "LightAnimObjectType" into one sorted table) and the objects the factory builds
// from them.

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstdio>
#include <utility>
#include <string>
#include <vector>

#include "AnimObjectSupport.h"
#include "world/CharacterCollisionData.h"
#include "anim/data/SkeletonData.h"
#include "objects/AnimObjectTypeFields.h"
#include "objects/CAvatarBody.h"
#include "objects/CAnimObject.h"
#include "scene/CollisionGroups.h"
#include "tests/support/ConsoleImage.h"
#include "core/ResourceTypeHandlers.h"
#include "tools/writers/CharacterCollisionWriter.h"
#include "tools/writers/ShapeWriter.h"

namespace {

using anim_test::LevelFixture;
namespace RM = Vantor::ResourceManager;

class AnimObjectFactoryTest : public LevelFixture {};

std::string Stream(const std::string& types) {
  const std::string skeleton =
      anim_test::Hex(anim_test::SkeletonImage("joint JO_root -1 0 0 0\njoint JO_pelvis 0 0 0 1\n"));
  return types + "resource skel1 SkeletonFile\nfield data 9 " + skeleton +
         "\n"
         "resource Gate LightAnimObjectType\n"
         "field @0x24AECB7C 1 crc:skel1\n"
         "field @0xFDB5EA5D 1 i:1\n"
         "field @0x12345678 1 i:9\n"  // not a definition field: reported and skipped
         "resource Door AnimObjectType\n"
         "field @0xBB3D059B 1 f:2\n"
         "field @0x4B0DD4ED 1 crc:Handle\n"
         "resource Hatch AnimObjectType\n";
}

// Announced counts come from the stream: a sum whose array cannot be sized keeps
// nothing instead of sizing the array from a wrapped product.
TEST_F(AnimObjectFactoryTest, AnnouncedCountsTooLargeForTheArrayKeepNoDefinition) {
  Parse(Stream(""));
  AnimObjHandler* handler = IAnimObjectFactory::GetHandler();
  ASSERT_NE(handler, nullptr);
  handler->Clear();
  RM::NotifyParams params;
  params.count = INT32_MAX / 2;
  handler->Notify(RM::Id("AnimObjectType"), params);
  handler->Notify(RM::Id("LightAnimObjectType"), params);
  EXPECT_FALSE(handler->BeginResource(RM::Id("AnimObjectType"), 1));
  EXPECT_EQ(handler->GetNumDefinitions(), 0);
}

TEST_F(AnimObjectFactoryTest, BothTypesAreFoundByOneLookupAndObjectsTakeTheirDefinition) {
  Parse(Stream(""));
  AnimObjHandler* handler = IAnimObjectFactory::GetHandler();
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(handler->GetNumDefinitions(), 3);
  IAnimObjectFactory* factory = IAnimObjectFactory::GetSingleton();
  factory->Init(IAnimObjectFactory::Counts{0, 2, 0});
  EXPECT_EQ(factory->GetAvatarBodyPool().GetCapacity(), 2);
  for (int i = 1; i < handler->GetNumDefinitions(); ++i) {
    EXPECT_LT(static_cast<int32_t>(handler->GetDefinition(i - 1)->id), static_cast<int32_t>(handler->GetDefinition(i)->id));
  }

  // Each definition keeps the parts its resource hides, and only those.
  for (const char* name : {"Gate", "Door", "Hatch"}) {
    const CAnimObjDef* definition = nullptr;
    for (int i = 0; i < handler->GetNumDefinitions(); ++i) {
      if (handler->GetDefinition(i)->id == Id(name)) definition = handler->GetDefinition(i);
    }
    ASSERT_NE(definition, nullptr) << name;
    const bool door = std::string(name) == "Door";
    EXPECT_EQ(definition->hiddenPartCount, door ? 1 : 0) << name;
    if (door) {
      EXPECT_EQ(definition->hiddenParts[0], Id("Handle"));
    }
  }

  CAnimObject* gate = factory->AllocateObject(Id("Gate"), IAnimObjectFactory::kAnim, nullptr);
  ASSERT_NE(gate, nullptr);
  EXPECT_EQ(gate->GetSkeleton()->GetNumJoints(), 2);
  EXPECT_EQ(gate->GetAlwaysVisible(), 1u);
  EXPECT_EQ(gate->GetCollisionId(), CLSN_ID_NONE);
  CMatrix pelvis;
  ASSERT_TRUE(gate->GetAttachPointMatrix(CAnimObject::kPelvisJoint, pelvis));
  EXPECT_FLOAT_EQ(pelvis.GetPos().z, 1.0f);

  CAnimObject* door = factory->AllocateObject(Id("Door"), IAnimObjectFactory::kAnim, nullptr);
  ASSERT_NE(door, nullptr);
  EXPECT_FLOAT_EQ(door->GetScale(), 2.0f);
  EXPECT_EQ(door->GetSkeleton()->GetNumJoints(), 0);
  CMatrix untouched(true);
  untouched.SetPos(CVector3(7.0f, 7.0f, 7.0f));
  EXPECT_FALSE(door->GetAttachPointMatrix(CAnimObject::kPelvisJoint, untouched));
  EXPECT_FLOAT_EQ(untouched.GetPos().x, 7.0f);

  // A full pool, an unknown definition and classes this program does not make give
  // nothing.
  EXPECT_EQ(factory->AllocateObject(Id("Hatch"), IAnimObjectFactory::kAnim, nullptr), nullptr);
  EXPECT_EQ(factory->AllocateObject(Id("Nothing"), IAnimObjectFactory::kAnim, nullptr), nullptr);
  for (int objectClass : {3, 6, 7, 99, -1}) {
    EXPECT_EQ(factory->AllocateObject(Id("Gate"), objectClass, nullptr), nullptr) << objectClass;
  }
  factory->ReleaseObject(door);
  EXPECT_EQ(factory->GetAvatarBodyPool().GetUsed(), 1);
  // Avatar bodies come from the same pool.
  CAnimObject* body = factory->AllocateObject(Id("Gate"), IAnimObjectFactory::kAnim3rdPerson, nullptr);
  ASSERT_NE(body, nullptr);
  EXPECT_NE(SceneNodeCast<CAvatarBody>(body), nullptr);
  EXPECT_EQ(body->GetSkeleton()->GetNumJoints(), 2);
  factory->ReleaseObject(body);
  EXPECT_EQ(factory->GetAvatarBodyPool().GetUsed(), 1);
  factory->ReleaseObject(nullptr);
  factory->Reset();
  EXPECT_EQ(factory->GetAvatarBodyPool().GetUsed(), 0);

  factory->Shutdown();
  EXPECT_EQ(handler->GetNumDefinitions(), 0);
  EXPECT_EQ(handler->GetCapacity(), 0);
}

TEST_F(AnimObjectFactoryTest, ResourcesBeyondTheAnnouncedCountAreRefused) {
  Parse(Stream("type SkeletonFile\ntype LightAnimObjectType 1\ntype AnimObjectType 1\n"));
  EXPECT_EQ(IAnimObjectFactory::GetHandler()->GetNumDefinitions(), 2);
  IAnimObjectFactory::GetSingleton()->Init();
  EXPECT_EQ(IAnimObjectFactory::GetSingleton()->AllocateObject(Id("Hatch"), 0, nullptr), nullptr);
}

// A definition's counts follow its mesh fields as the stream gives them, whether or not
// their assets are there: each level-0 mesh field of the variant groups 1 to 4 adds a
// variant, each mesh field of the main group a level of detail.
TEST_F(AnimObjectFactoryTest, VariantAndLevelOfDetailCountsFollowTheMeshFields) {
  const std::pair<int, int> fields[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {4, 0}, {4, 2}};
  std::string text = "resource Guard AnimObjectType\n";
  for (const auto& [group, lod] : fields) {
    char line[64];
    std::snprintf(line, sizeof line, "field @0x%08X 1 crc:NotInTheStream\n", AnimObjectTypeField::kMesh[group][lod]);
    text += line;
  }
  testing::internal::CaptureStdout();
  Parse(text);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("is not in the level stream"), std::string::npos) << printed;
  AnimObjHandler* handler = IAnimObjectFactory::GetHandler();
  ASSERT_EQ(handler->GetNumDefinitions(), 1);
  const CAnimObjDef* guard = handler->GetDefinition(0);
  EXPECT_EQ(guard->variantCount, 3);
  EXPECT_EQ(guard->mainLODCount, 2);
  for (const auto& group : guard->meshes) {
    for (const CStaticMesh* mesh : group) EXPECT_EQ(mesh, nullptr);
  }
}

// Shape bindings keep their shape files per mesh group, in order (kinds 0 and 1 the
// main body, 2 to 5 the variant groups); a file missing from the stream or failing
// its check binds nothing, with a message.
TEST_F(AnimObjectFactoryTest, ShapeBindingsKeepTheirCheckedFilesPerGroup) {
  std::vector<kestrel::tools::ShapeEntry> shapes(1);
  shapes[0].name = "wall";
  shapes[0].width = shapes[0].height = 4;
  shapes[0].pixels.assign(4 * 4 * 4, 0x80);
  std::vector<uint8_t> uniform = kestrel::tools::WriteShapeFile(shapes);
  std::vector<uint8_t> broken = uniform;
  broken.resize(broken.size() - 8);  // its image runs past the end
  const std::string text = "resource Uniform TextureAsset\nfield data 9 " + anim_test::Hex(uniform) +
                           "\nresource Broken TextureAsset\nfield data 9 " + anim_test::Hex(broken) +
                           "\nresource Guard AnimObjectType\n"
                           "field @0xA768FFBC 1 crc:Uniform\n"
                           "field @0xD6E09A2E 1 crc:Uniform\n"
                           "field @0xFFCC5644 1 crc:Broken\n"
                           "field @0xCA433A8E 1 crc:Nowhere\n"
                           "field @0x88663DF3 1 crc:Uniform\n";
  testing::internal::CaptureStdout();
  Parse(text);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("is not in the level stream"), std::string::npos) << printed;
  const CAnimObjDef* guard = IAnimObjectFactory::GetHandler()->GetDefinition(0);
  ASSERT_NE(guard, nullptr);
  const void* file = Loading::ResourceManager::DefaultType::FindAsset(RM::Id("Uniform").GetValue(), nullptr);
  ASSERT_NE(file, nullptr);
  const int32_t expected[CAnimObjDef::kNumGroups] = {2, 0, 0, 0, 1};
  for (int group = 0; group < CAnimObjDef::kNumGroups; ++group) {
    ASSERT_EQ(guard->shapeFileCount[group], expected[group]) << group;
    for (int i = 0; i < expected[group]; ++i) EXPECT_EQ(guard->shapeFiles[group][i], file) << group;
  }
  EXPECT_EQ(guard->mainLODCount, 1);
}

// A main-body binding (kind 0 or 1) raises the main level-of-detail count to one even
// when its shape file is missing or fails its check: the count says the body is drawn,
// whatever images it ends up with. A variant group's binding leaves the count alone.
TEST_F(AnimObjectFactoryTest, MainBodyBindingsRaiseTheLevelOfDetailCountWhateverTheirFile) {
  std::vector<kestrel::tools::ShapeEntry> shapes(1);
  shapes[0].name = "wall";
  shapes[0].width = shapes[0].height = 4;
  shapes[0].pixels.assign(4 * 4 * 4, 0x80);
  std::vector<uint8_t> broken = kestrel::tools::WriteShapeFile(shapes);
  broken.resize(broken.size() - 8);
  const std::string assets = "resource Broken TextureAsset\nfield data 9 " + anim_test::Hex(broken) + "\n";
  struct Case {
    const char* binding;
    int32_t mainLODCount;
  };
  const Case cases[] = {
      {"field @0xA768FFBC 1 crc:Nowhere\n", 1},  // kind 0, not in the stream
      {"field @0xD6E09A2E 1 crc:Broken\n", 1},   // kind 1, fails its check
      {"field @0xFFCC5644 1 crc:Nowhere\n", 0},  // kind 2, a variant group
  };
  for (const Case& c : cases) {
    IAnimObjectFactory::GetHandler()->Clear();  // the definitions of the case before
    testing::internal::CaptureStdout();
    Parse(assets + "resource Guard AnimObjectType\n" + c.binding);
    testing::internal::GetCapturedStdout();
    const CAnimObjDef* guard = IAnimObjectFactory::GetHandler()->GetDefinition(0);
    ASSERT_NE(guard, nullptr) << c.binding;
    EXPECT_EQ(guard->mainLODCount, c.mainLODCount) << c.binding;
    EXPECT_EQ(guard->shapeFileCount[0], 0) << c.binding;
  }
}

TEST(SkeletonData, ImagesGiveTheirJointsAndBadImagesGiveNone) {
  VOP_startmemory();
  const testsupport::ConsoleImage good(anim_test::SkeletonImage("joint JO_root -1 0 0 0\njoint JO_head 0 1 2 3\n"));
  const ORVO::Character::SkeletonData* data = ORVO::Character::SkeletonData::Load(good.data(), good.size());
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(ORVO::Character::SkeletonData::Load(good.data(), good.size()), data);
  EXPECT_EQ(data->FindJoint("JO_head"), 1);
  EXPECT_EQ(data->FindJoint(""), -1);
  EXPECT_EQ(data->GetParent(1), 0);
  EXPECT_FLOAT_EQ(data->GetJoint(1).inverseBind.Get().GetPos().y, -2.0f);

  std::vector<uint8_t> bytes = anim_test::SkeletonImage("joint JO_root -1 0 0 0\njoint JO_head 0 1 2 3\n");
  const std::vector<uint8_t> truncated(bytes.begin(), bytes.end() - 60);
  const std::vector<uint8_t> laterParent = anim_test::SkeletonImage("joint a 1 0 0 0\njoint b -1 0 0 0\n");
  const std::vector<uint8_t> tooMany = anim_test::SkeletonImage("count 81\njoint a -1 0 0 0\n");
  const std::vector<uint8_t> none = anim_test::SkeletonImage("");
  for (const auto* bad : {&truncated, &laterParent, &tooMany, &none}) {
    const testsupport::ConsoleImage image(*bad);
    EXPECT_EQ(ORVO::Character::SkeletonData::Load(image.data(), image.size()), nullptr) << bad->size();
  }
  ORVO::Character::SkeletonData::Reset();
}

}  // namespace

// Hit boxes written by the hit-box writer name their joints by offsets the load
// resolves; a name outside the data, or running off its end, refuses the whole block.
TEST_F(AnimObjectFactoryTest, HitBoxNamesAreResolvedInsideTheDataAndBadOnesRefuseTheBoxes) {
  std::vector<kestrel::tools::CharacterCollisionBox> boxes;
  std::string error;
  ASSERT_TRUE(kestrel::tools::ParseCharacterCollisionSource("box JO_head 0.3 0.3 0.3\nbox JO_knee_L 0.2 0.2 0.4 0 0 -0.1\n",
                                                boxes, error))
      << error;
  const std::vector<uint8_t> good = kestrel::tools::WriteCharacterCollisionBlock(boxes);
  constexpr size_t kFirstName = 4 + offsetof(ORVO::Character::CollisionBox, jointName);
  std::vector<uint8_t> outside = good, unterminated = good;
  outside[kFirstName + 3] = static_cast<uint8_t>(good.size());  // just past the end
  unterminated.resize(good.size() - 4);                         // the last name loses its zero
  while (unterminated.back() == 0) unterminated.pop_back();
  struct Case {
    const char* name;
    const std::vector<uint8_t>* bytes;
  };
  std::string stream;
  for (const Case& c : {Case{"good", &good}, Case{"outside", &outside}, Case{"unterminated", &unterminated}}) {
    stream += std::string("resource ") + c.name + "_boxes CharacterCollisionFile\nfield data 9 " +
              anim_test::Hex(*c.bytes) + "\nresource " + c.name + " AnimObjectType\nfield @0xFBF4F7C7 1 crc:" +
              c.name + "_boxes\n";
  }
  Parse(stream);
  AnimObjHandler* handler = IAnimObjectFactory::GetHandler();
  handler->SortDefinitions();
  const ORVO::Character::CollisionData* data = handler->FindDefinition(Id("good"))->collisionData;
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->GetNumBoxes(), 2);
  EXPECT_STREQ(data->GetJointName(0), "JO_head");
  EXPECT_STREQ(data->GetJointName(1), "JO_knee_L");
  EXPECT_FLOAT_EQ(data->GetBox(1).sizes[2], 0.4f);
  EXPECT_FLOAT_EQ(data->GetBox(1).position[2], -0.1f);
  EXPECT_EQ(handler->FindDefinition(Id("outside"))->collisionData, nullptr);
  EXPECT_EQ(handler->FindDefinition(Id("unterminated"))->collisionData, nullptr);

  EXPECT_FALSE(kestrel::tools::ParseCharacterCollisionSource("box JO_head 0.3 0 0.3\n", boxes, error));
  EXPECT_EQ(error, "line 1: box sizes must be positive");
}
