// Custom collision definitions from the level stream, and static-object bodies and
// phantoms.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/ResourceManager.h"
#include "core/ResourceStreamSource.h"
#include "platform/physics/Physics.h"
#include "scene/SceneNode.h"
#include "tools/writers/LevelStreamWriter.h"
#include "world/HavokBase.h"
#include "world/StaticCollisionDefinition.h"
#include "world/StaticObjectCollision.h"

namespace {

namespace RM = Vantor::ResourceManager;
namespace kit = kestrel::physics;
using Physics::StaticObject::CollisionInstance;
using Physics::StaticObject::PhantomInstance;

// Reads a level stream written from the text form into the handler.
void ReadStream(const std::string& text) {
  std::string error;
  const std::vector<uint8_t> bytes = kestrel::tools::BuildLevelStreamFromText(text, &error);
  ASSERT_FALSE(bytes.empty()) << error;
  RM::MemoryStreamSource source(bytes.data(), static_cast<int32_t>(bytes.size()), "test/level_a.str");
  RM::StreamInstance& stream = RM::ProcessStream(source);
  for (int calls = 0; !RM::IsComplete(stream) && !RM::IsFailed(stream) && calls < 1000; ++calls) {
    RM::ReadStream(stream);
  }
  EXPECT_TRUE(RM::IsComplete(stream)) << RM::GetError(stream);
  RM::Terminate(stream);
}

// A crate definition: two boxes (one placed off the origin), a capsule and a hull,
// plus a third box beyond the declared two and a shape of a definition never loaded.
const char* kCrate = R"(
resource Crate CustomCollisionType
field box_count 1 i:2
field capsule_count 1 i:1
field hull_count 1 i:1
resource CrateBoxA BoxCollisionType
field definition 1 crc:Crate
field width 1 f:2
field height 1 f:1
field length 1 f:4
field part 1 crc:Lid
field impact_sequence_3 1 crc:SeqC
field impact_sequence_5 1 crc:SeqE
resource CrateBoxB BoxCollisionType
field definition 1 crc:Crate
field width 1 f:1
field height 1 f:1
field length 1 f:1
field position 1 f:0 f:0 f:2
field rotation 1 f:0 f:0 f:0 f:1
resource CrateBoxC BoxCollisionType
field definition 1 crc:Crate
field width 1 f:1
resource Stray BoxCollisionType
field definition 1 crc:Missing
resource CrateCapsule CapsuleCollisionType
field definition 1 crc:Crate
field radius 1 f:0.5
field length 1 f:1
resource CrateHull ConvexHullCollisionType
field definition 1 crc:Crate
field vertex_count 1 i:4
field vertex 1 f:0 f:0 f:0
field vertex 1 f:1 f:0 f:0
field vertex 1 f:0 f:1 f:0
field vertex 1 f:0 f:0 f:1
field vertex 1 f:5 f:5 f:5
)";

class StaticCollision : public ::testing::Test {
 protected:
  void SetUp() override {
    Physics::StaticObject::CollisionDefinition::InitClass();
    ASSERT_TRUE(CreateHavokWorld());
  }
  void TearDown() override {
    instance.Destroy();
    Physics::StaticObject::CollisionDefinition::Shutdown();
    ReleaseHavokWorld();
  }
  CollisionInstance instance;
  SceneNode owner;
};

TEST_F(StaticCollision, DefinitionsKeepTheirDeclaredShapesAndBuildPartRecords) {
  // Field names whose ids the handler knows are given by id.
  std::string text = kCrate;
  for (auto [name, id] : {std::pair<const char*, const char*>{"box_count", "@0x8A72039F"},
                          {"capsule_count", "@0xB66E2CF6"}, {"hull_count", "@0x8CF32744"},
                          {"definition", "@0x11F75418"}, {"part", "@0x0389B783"},
                          {"impact_sequence_3", "@0x8A136175"}, {"impact_sequence_5", "@0x6370C440"},
                          {"vertex_count", "@0x2A8562FA"}}) {
    for (size_t at = text.find(std::string(" ") + name + " "); at != std::string::npos;
         at = text.find(std::string(" ") + name + " ")) {
      text.replace(at + 1, std::string(name).size(), id);
    }
  }
  ReadStream(text);
  CustomCollisionResouceHandler& handler = *g_pCustomCollisionResourceHandler;
  CustomCollisionResouceHandler::CustomCollisionDefinition* crate =
      handler.GetDefinitionByNameCrc(kestrel::tools::LevelStreamId("Crate"));
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ(crate->shapes[CustomCollisionResouceHandler::kBox].size(), 2u);
  EXPECT_EQ(handler.GetShape(CustomCollisionResouceHandler::kHull, 0).vertices.size(), 4u);
  const auto& lid = handler.GetShape(CustomCollisionResouceHandler::kBox, 0).part;
  EXPECT_EQ(lid.numImpactSequences, 2u);
  EXPECT_EQ(lid.impactSequences[0], 0u);
  EXPECT_NE(lid.impactSequences[2], 0u);
  EXPECT_NE(lid.impactSequences[4], 0u);

  CollisionInstance::Extents extents;
  CollisionInstance::Attributes attributes;
  instance.Create(extents, attributes, CollisionInstance::kCustom, CMatrix(true), crate->name, &owner);
  ASSERT_TRUE(instance.HasBody());
  EXPECT_EQ(instance.GetNumParts(), 4);
  ASSERT_NE(instance.GetPart(0), nullptr);
  EXPECT_EQ(instance.GetPart(0)->partId, kestrel::tools::LevelStreamId("Lid"));
  EXPECT_EQ(instance.GetPart(4), nullptr);  // the list's own user data
  // The second box needs no rotation (its rotation field reads w = -1) but sits at
  // z = 2, so a transform shape places it.
  const kit::ShapeId list = kit::GetObjectShape(instance.GetBody());
  EXPECT_EQ(kit::GetShapeKind(kit::GetListChild(list, 0)), kit::ShapeKind::Box);
  EXPECT_EQ(kit::GetShapeKind(kit::GetListChild(list, 1)), kit::ShapeKind::Transform);
  EXPECT_EQ(Physics::GetOwner(instance.GetBody()), &owner);

  // A ray down through every part meets each under its own key: the second box at
  // z = 2.5, the hull's apex near z = 1, the first box's top at 0.5 and the capsule
  // (a ball of radius 0.5 about the origin, its length being its diameter) just below.
  kit::WorldRayCastInput ray;
  ray.from = {0.01f, 0.01f, 5.0f};
  ray.to = {0.01f, 0.01f, -5.0f};
  ray.enableShapeCollectionFilter = false;
  kit::AllRayHitCollector all;
  kit::CastRay(Physics::g_phkWorld, ray, all);
  all.SortHits();
  ASSERT_EQ(all.numHits, 4);
  const uint32_t keys[4] = {1, 3, 0, 2};
  const float heights[4] = {2.5f, 0.98f, 0.5f, std::sqrt(0.25f - 2 * 0.01f * 0.01f)};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(all.hits[i].shapeKey, keys[i]) << i;
    EXPECT_NEAR(5.0f - 10.0f * all.hits[i].hitFraction, heights[i], 1e-5f) << i;
    EXPECT_EQ(all.hits[i].shape, kit::GetListChild(list, static_cast<int>(keys[i]))) << i;
  }
}

// A shape's size below 0 or past the bound, or a value that is no finite number, is
// refused on the alert channel naming the shape's record and the field; the shape
// keeps what it held, and no refused vertex joins a hull.
TEST_F(StaticCollision, ShapeValuesThatAreNoFiniteNumberOrOutOfRangeAreRefusedAndSaid) {
  using Handler = CustomCollisionResouceHandler;
  struct Case {
    Handler::EShapeKind kind;
    const char* type;
    const char* field;  // the damaged field as the stream text gives it
  } cases[] = {
      {Handler::kBox, "BoxCollisionType", "width 1 f:nan"},
      {Handler::kBox, "BoxCollisionType", "height 1 f:-1"},
      {Handler::kBox, "BoxCollisionType", "length 1 f:1e9"},
      {Handler::kSphere, "SphereCollisionType", "radius 1 f:inf"},
      {Handler::kCapsule, "CapsuleCollisionType", "length 1 f:-inf"},
      {Handler::kBox, "BoxCollisionType", "position 1 f:0 f:nan f:0"},
      {Handler::kSphere, "SphereCollisionType", "rotation 1 f:0 f:0 f:inf f:1"},
      {Handler::kHull, "ConvexHullCollisionType", "vertex 1 f:nan f:0 f:0"},
  };
  for (const Case& c : cases) {
    const std::string text = std::string("resource Shape ") + c.type +
                             "\nfield @0x2A8562FA 1 i:1\nfield " + c.field + "\n";
    testing::internal::CaptureStdout();
    ReadStream(text);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find(std::string(c.type) + ": field 0x"), std::string::npos) << c.field << ": " << printed;
    const Handler::ShapeBase& shape = g_pCustomCollisionResourceHandler->GetShape(c.kind, 0);
    EXPECT_EQ(shape.width + shape.height + shape.length + shape.radius, 0.0f) << c.field;
    EXPECT_EQ(shape.position, CVector3(0.0f, 0.0f, 0.0f)) << c.field;
    EXPECT_TRUE(shape.rotation.x() == 0.0f && shape.rotation.w() == 0.0f) << c.field;
    EXPECT_TRUE(shape.vertices.empty()) << c.field;
    Physics::StaticObject::CollisionDefinition::Shutdown();
  }
}

TEST_F(StaticCollision, AnUnknownDefinitionGivesNoBodyAndNameZeroABox) {
  CollisionInstance::Extents extents;
  instance.Create(extents, {}, CollisionInstance::kCustom, CMatrix(true), 0x12345678, &owner);
  EXPECT_FALSE(instance.HasBody());
  EXPECT_EQ(instance.GetNumParts(), 0);
  instance.Create(extents, {}, CollisionInstance::kCustom, CMatrix(true), 0, &owner);
  ASSERT_TRUE(instance.HasBody());
  EXPECT_EQ(kit::GetShapeKind(kit::GetObjectShape(instance.GetBody())), kit::ShapeKind::Box);
  EXPECT_EQ(instance.GetPart(0), nullptr);
}

TEST_F(StaticCollision, DefaultShapesFollowTheExtents) {
  CollisionInstance::Extents extents;
  extents.halfAxes[0] = CVector3(0.3f, 0, 0);
  extents.halfAxes[1] = CVector3(0, 0.3f, 0);
  extents.halfAxes[2] = CVector3(0, 0, 0.5f);
  float radius = 0.0f, h = 0.0f;
  CollisionInstance::DefaultCapsule(extents, radius, h);
  EXPECT_NEAR(radius, 0.4243f, 1e-4f);
  EXPECT_NEAR(h, (0.5f - 0.8485f) / 2.0f, 1e-4f);
  extents.halfAxes[1] = CVector3(0, 0, 0);
  instance.Create(extents, {}, CollisionInstance::kBox, CMatrix(true), 0, &owner);
  CVector3 min, max;
  instance.GetAabb(min, max);
  EXPECT_NEAR(max.y, 0.01f + 0.1f, 1e-4f);  // half extent raised to 0.01, convex radius 0.1
}

TEST_F(StaticCollision, PushableIsOnePropertyAndKeyFramesStopOnce) {
  instance.Create({}, {}, CollisionInstance::kBox, CMatrix(true), 0, &owner);
  instance.SetIsPushable(true);
  instance.SetIsPushable(true);
  EXPECT_TRUE(instance.IsPushable());
  instance.SetIsPushable(false);
  EXPECT_FALSE(instance.IsPushable());
  instance.SetMotionType(kit::MOTION_KEYFRAMED);
  CQuaternion identity(0, 0, 0, 1);
  instance.ApplyKeyFrame(CVector3(0, 0, 1), identity, 59.94f);
  EXPECT_TRUE(instance.IsMoving());
  kit::StepDeltaTime(Physics::g_phkWorld, 1.0f / 59.94f);
  instance.ApplyKeyFrame(CVector3(0, 0, 1), identity, 59.94f);
  EXPECT_FALSE(instance.IsMoving());
  EXPECT_EQ(kit::GetLinearVelocity(instance.GetBody()).z, 0.0f);
  CMatrix placed;
  instance.GetTransform(placed);
  EXPECT_NEAR(placed.GetPos().z, 1.0f, 1e-4f);
}

TEST_F(StaticCollision, PhantomHeightsStayAboveMinus5000) {
  PhantomInstance phantom;
  phantom.Create(1.0f, CMatrix(true), &owner);
  for (float z : {-6000.0f, NAN}) {
    phantom.SetPosition(CVector3(0, 0, z));
    kit::Vec3 min, max;
    kit::GetAabb(phantom.GetPhantom(), min, max);
    EXPECT_NEAR((min.z + max.z) / 2.0f, -5000.0f, 1e-3f);
  }
  EXPECT_EQ(kit::GetCollisionFilterInfo(phantom.GetPhantom()), 16u);
  phantom.RemoveOwnerRefernce();
  EXPECT_EQ(Physics::GetOwner(phantom.GetPhantom()), nullptr);
}

}  // namespace
