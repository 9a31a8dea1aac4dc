// Ragdoll definitions read from level streams the writers build: bodies and joints by
// id, values a record leaves out kept from the record before, the first body of an id
// kept, zero axes kept zero, joints without their bodies and short fields left out, and
// a new level after Shutdown read afresh.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim/RagdollControlInfo.h"
#include "core/ResourceManager.h"
#include "core/ResourceStreamSource.h"
#include "core/VOP.h"
#include "tests/anim/RagdollRecords.h"
#include "tools/writers/LevelStreamWriter.h"
#include "tools/writers/RagdollWriter.h"

namespace {

namespace RM = Vantor::ResourceManager;
namespace kit = kestrel::physics;
using ORVO::Anim::Control::RagdollControlInfo;
using ORVO::Anim::Control::RagdollControlInfoResourceHandler;
using kestrel::tools::LevelStreamId;

// Most tests hand text records to Parse, which reads them into the handler, and then query bodies
// and joints by id, either through RagdollControlInfo::Instance or from the handler itself. Two
// tests build the stream from raw field text and drive the reader themselves, as they need fields
// that are too short or numbers that are not finite. The handler is shared state: SetUp starts the
// memory and then the class, and TearDown's Shutdown drops what a test read. The last test
// exercises the writer alone.
class RagdollControlInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    RagdollControlInfo::InitClass();
  }
  void TearDown() override { RagdollControlInfo::Shutdown(); }

  // The pointer is used unchecked, so InitClass must have run. Shutdown empties the handler but
  // leaves it there to be asked, which the shutdown test relies on.
  static RagdollControlInfoResourceHandler& Handler() { return *RagdollControlInfo::GetHandler(); }

  static void Parse(const std::vector<std::string>& lines) { anim_test::ReadRagdollRecords(lines); }
};

TEST_F(RagdollControlInfoTest, BodiesAndJointsAreKeptByIdWithTheirRecordsValues) {
  Parse({"ragdolldefinition Soldier 1 -2 3",
         "ragdollbody @344741708 mass=10 radius=0.15 linear-damping=0.1 angular-damping=0.3 friction=0.7 "
         "restitution=0.9 a=0,0,-0.1 b=0,0,0.2 position=1,2,3 rotation=0,0,0.7071068,0.7071068",
         "ragdollbody Chest mass=20 a=0,0,0 b=0,0,0.4",
         "ragdolljoint Spine @344741708 Chest pivot-a=0,0,0.3 pivot-b=0,0,0 twist-a=0,0,2 twist-b=0,0,5 "
         "plane-a=3,0,0 plane-b=0,0,0 cone=0.4 plane-min=-0.2 plane-max=0.3 twist-min=-0.1 twist-max=0.5 friction=2",
         "ragdollhinge Knee @344741708 Chest pivot-a=0,0,-0.2 v1=0,2,0 v2=0,3,0 v3=4,0,0 min=-1 max=0.1"});

  const RagdollControlInfoResourceHandler& handler = Handler();
  EXPECT_TRUE(handler.IsStarted());
  ASSERT_EQ(handler.GetDefinitions().size(), 1u);
  EXPECT_EQ(handler.GetDefinitions()[0].id, LevelStreamId("Soldier"));
  // The three numbers of a definition are signed, so -2 must come back as -2.
  EXPECT_EQ(handler.GetDefinitions()[0].values[1], -2);
  EXPECT_EQ(handler.GetNumRigidBodies(), 2u);

  kit::RigidBodyCinfo body;
  // A name written as @ and digits is the id itself, so the same number finds the body; a plain
  // name such as Chest is looked up through LevelStreamId.
  ASSERT_TRUE(RagdollControlInfo::Instance()->GetRigidBodyInfo(344741708u, body));
  // The record names no shape: a radius and two end points 0.3 apart come out as a capsule.
  EXPECT_EQ(kit::GetShapeKind(body.shape), kit::ShapeKind::Capsule);
  EXPECT_FLOAT_EQ(body.mass, 10.0f);
  // No inertia is given in the record either, so a positive value here has to be worked out when
  // the body is described.
  EXPECT_GT(body.inertiaDiagonal.x, 0.0f);
  EXPECT_FLOAT_EQ(body.linearDamping, 0.1f);
  EXPECT_FLOAT_EQ(body.angularDamping, 0.3f);
  EXPECT_FLOAT_EQ(body.friction, 0.7f);
  EXPECT_FLOAT_EQ(body.restitution, 0.4f);  // the description's own
  EXPECT_EQ(body.motionType, kit::MOTION_BOX_INERTIA);
  EXPECT_FLOAT_EQ(body.position.z, 3.0f);
  EXPECT_FLOAT_EQ(body.rotation.w, 0.7071068f);
  // An unknown id answers false even though body still holds the values of the successful query
  // before it.
  EXPECT_FALSE(RagdollControlInfo::Instance()->GetRigidBodyInfo(LevelStreamId("Nobody"), body));

  kit::RagdollConstraintCinfo joint;
  ASSERT_TRUE(RagdollControlInfo::Instance()->GetRagdollConstraintInfo(LevelStreamId("Spine"), joint));
  EXPECT_FLOAT_EQ(joint.pivotInA.z, 0.3f);
  EXPECT_FLOAT_EQ(joint.twistAxisInA.z, 1.0f);  // normalised
  EXPECT_FLOAT_EQ(joint.twistAxisInB.z, 1.0f);
  EXPECT_FLOAT_EQ(joint.planeAxisInA.x, 1.0f);
  // A zero axis stays zero.
  EXPECT_EQ(joint.planeAxisInB.x, 0.0f);
  // Dividing by the zero length would give NaN, and NaN fails an exact compare with 0.
  EXPECT_EQ(joint.planeAxisInB.y, 0.0f);
  EXPECT_EQ(joint.planeAxisInB.z, 0.0f);
  EXPECT_FLOAT_EQ(joint.coneMaxAngle, 0.4f);
  EXPECT_FLOAT_EQ(joint.planeMinAngle, -0.2f);
  EXPECT_FLOAT_EQ(joint.twistMaxAngle, 0.5f);
  EXPECT_FLOAT_EQ(joint.maxFrictionTorque, 2.0f);
  // The joint's description does not carry its bodies; they are asked for separately, in the order
  // the record named them, A then B.
  uint32_t a = 0, b = 0;
  ASSERT_TRUE(handler.GetConstraintBodies(LevelStreamId("Spine"), a, b));
  EXPECT_EQ(a, 344741708u);
  EXPECT_EQ(b, LevelStreamId("Chest"));

  // The hinge's axes: V1 and V2 normalised, the perpendicular on A is V3 x V1.
  kit::LimitedHingeConstraintCinfo hinge;
  ASSERT_TRUE(handler.GetLimitedHingeConstraintInfo(LevelStreamId("Knee"), hinge));
  EXPECT_FLOAT_EQ(hinge.axisInA.y, 1.0f);
  EXPECT_FLOAT_EQ(hinge.axisInB.y, 1.0f);
  // On B the perpendicular is V3 itself, (4,0,0) brought to length one.
  EXPECT_FLOAT_EQ(hinge.perpAxisInB.x, 1.0f);
  // (4,0,0) x (0,2,0) is (0,0,8), which normalises to (0,0,1). With the factors swapped z would be
  // -1.
  EXPECT_FLOAT_EQ(hinge.perpAxisInA.z, 1.0f);
  EXPECT_FLOAT_EQ(hinge.minAngle, -1.0f);
  // The same query serves both kinds of joint, so a hinge's id works here as a ragdoll joint's did
  // above.
  ASSERT_TRUE(handler.GetConstraintBodies(LevelStreamId("Knee"), a, b));
  EXPECT_EQ(a, 344741708u);
  EXPECT_EQ(b, LevelStreamId("Chest"));
  EXPECT_FALSE(handler.GetConstraintBodies(LevelStreamId("Nothing"), a, b));
}

// A joint needs both its bodies: one naming a body the level has not given (or gives
// only after it) is left out, and asking for it answers false.
TEST_F(RagdollControlInfoTest, AJointNamingABodyTheLevelHasNotGivenIsLeftOut) {
  Parse({"ragdollbody Thigh mass=8 radius=0.1 a=0,0,0 b=0,0,-0.4",
         "ragdolljoint Hip Thigh Pelvis cone=0.5",
         "ragdollhinge Knee Shin Thigh v1=1,0,0",
         "ragdollbody Shin mass=5",
         "ragdolljoint Kept Thigh Shin cone=0.3",
         "ragdollhinge KneeKept Thigh Shin v1=1,0,0 v2=1,0,0 v3=0,0,1"});
  // Of two records of each kind one stays. Knee and KneeKept join the same two bodies, but Knee
  // comes before the Shin record and KneeKept after it, so a joint's bodies are looked for when
  // its record is read and not once the level is complete.
  EXPECT_EQ(Handler().GetNumRagdollConstraints(), 1u);
  EXPECT_EQ(Handler().GetNumLimitedHinges(), 1u);
  kit::RagdollConstraintCinfo joint;
  kit::LimitedHingeConstraintCinfo hinge;
  EXPECT_FALSE(RagdollControlInfo::Instance()->GetRagdollConstraintInfo(LevelStreamId("Hip"), joint));
  EXPECT_FALSE(Handler().GetLimitedHingeConstraintInfo(LevelStreamId("Knee"), hinge));
  uint32_t a = 0, b = 0;
  // A joint that was left out leaves no pair of bodies behind either.
  EXPECT_FALSE(Handler().GetConstraintBodies(LevelStreamId("Hip"), a, b));
  EXPECT_TRUE(RagdollControlInfo::Instance()->GetRagdollConstraintInfo(LevelStreamId("Kept"), joint));
  EXPECT_TRUE(Handler().GetLimitedHingeConstraintInfo(LevelStreamId("KneeKept"), hinge));
}

// A field holding fewer values than it takes is ignored: the record keeps what the
// record before gave (zero for the first), as though the field were not there.
TEST_F(RagdollControlInfoTest, AFieldShorterThanItsValueIsIgnored) {
  // Second gives two numbers where First gave three, three where First gave four and none where
  // First gave one, so all three of its fields are ignored and First's values are expected.
  // Joint's last field has three numbers, which is also too few, and no joint comes before it to
  // take values from.
  const std::string text =
      "resource First RagdollRigidBodyInfoType\n field @0x6C035B66 1 f:3\n field @0x462CE4F5 4 f:1 f:2 f:3\n"
      " field @0x297C98F1 4 f:0 f:0 f:0 f:1\n"
      "resource Second RagdollRigidBodyInfoType\n field @0x462CE4F5 4 f:7 f:8\n field @0x297C98F1 4 f:1 f:0 f:0\n"
      " field @0x6C035B66 4\n"
      "resource Joint RagdollConstraintInfoType\n field @0xF66DE420 2 crc:First\n field @0x6F64B59A 2 crc:Second\n"
      " field @0x70F6FF24 4 f:0.5 f:0.5 f:0.5\n";
  std::string error;
  // An empty result means the text was refused, and error then says why.
  const std::vector<uint8_t> bytes = kestrel::tools::BuildLevelStreamFromText(text, &error);
  ASSERT_FALSE(bytes.empty()) << error;
  // The source gets a pointer into bytes, so bytes has to stay in scope until the stream has been
  // terminated.
  RM::MemoryStreamSource source(bytes.data(), static_cast<int32_t>(bytes.size()), "test/level_a.str");
  RM::StreamInstance& stream = RM::ProcessStream(source);
  // ReadStream moves the stream on a step at a time. The cap of 1000 calls turns a stream that
  // never finishes into a failed assertion instead of a hang, and a failed stream leaves the loop
  // early so that its error is printed below.
  for (int calls = 0; calls < 1000 && !RM::IsComplete(stream) && !RM::IsFailed(stream); ++calls) RM::ReadStream(stream);
  ASSERT_TRUE(RM::IsComplete(stream)) << RM::GetError(stream);
  // What the handler read outlives the stream: the queries below come after Terminate.
  RM::Terminate(stream);
  kit::RigidBodyCinfo second;
  ASSERT_TRUE(Handler().GetRigidBodyInfo(LevelStreamId("Second"), second));
  EXPECT_FLOAT_EQ(second.mass, 3.0f);
  // Had the short field been taken in part, x would be 7 here, not First's 1.
  EXPECT_FLOAT_EQ(second.position.x, 1.0f);
  EXPECT_FLOAT_EQ(second.position.z, 3.0f);
  EXPECT_FLOAT_EQ(second.rotation.x, 0.0f);
  EXPECT_FLOAT_EQ(second.rotation.w, 1.0f);
  kit::RagdollConstraintCinfo joint;
  ASSERT_TRUE(Handler().GetRagdollConstraintInfo(LevelStreamId("Joint"), joint));
  // The first joint record starts from zero, so the ignored 0.5 leaves 0.
  EXPECT_EQ(joint.pivotInA.x, 0.0f);
}

TEST_F(RagdollControlInfoTest, ARecordKeepsThePreviousRecordsValuesAndTheFirstBodyOfAnIdStays) {
  // Values carry over between records of the same kind. Lower gives only its mass, so its friction
  // of 0.6, its position and its shape come from Upper, and the joint Second gives only plane-min,
  // so its cone and twist limits come from First.
  Parse({"ragdollbody Upper mass=5 radius=0.1 friction=0.6 a=0,0,0 b=0,0,0.3 position=0,0,1",
         "ragdollbody Lower mass=7",  // the rest as the body before
         "ragdollbody Upper mass=99",  // a second body of that id is not kept
         "ragdolljoint First Upper Lower cone=0.5 twist-min=-0.3 twist-max=0.3",
         "ragdolljoint Second Upper Lower plane-min=-0.1"});
  kit::RigidBodyCinfo upper, lower;
  ASSERT_TRUE(Handler().GetRigidBodyInfo(LevelStreamId("Upper"), upper));
  ASSERT_TRUE(Handler().GetRigidBodyInfo(LevelStreamId("Lower"), lower));
  // The third body record reuses the id Upper: 99 here would mean that it had replaced the first.
  EXPECT_FLOAT_EQ(upper.mass, 5.0f);
  EXPECT_FLOAT_EQ(lower.mass, 7.0f);
  EXPECT_FLOAT_EQ(lower.friction, 0.6f);
  EXPECT_FLOAT_EQ(lower.position.z, 1.0f);
  // Lower names neither a radius nor end points, yet gets a capsule from the carried ones.
  EXPECT_EQ(kit::GetShapeKind(lower.shape), kit::ShapeKind::Capsule);
  kit::RagdollConstraintCinfo second;
  ASSERT_TRUE(Handler().GetRagdollConstraintInfo(LevelStreamId("Second"), second));
  EXPECT_FLOAT_EQ(second.coneMaxAngle, 0.5f);
  EXPECT_FLOAT_EQ(second.twistMinAngle, -0.3f);
  EXPECT_FLOAT_EQ(second.planeMinAngle, -0.1f);
}

TEST_F(RagdollControlInfoTest, ShutdownForgetsTheLevelAndTheNextLevelIsReadAfresh) {
  Parse({"ragdolldefinition One 1 2 3", "ragdolldefinition Two 4 5 6", "ragdollbody Arm mass=3",
         "ragdolljoint Shoulder Arm Arm"});
  EXPECT_EQ(Handler().GetDefinitions().size(), 2u);
  // TearDown calls Shutdown once more after this, so a repeated call has to be harmless.
  RagdollControlInfo::Shutdown();
  EXPECT_FALSE(Handler().IsStarted());
  EXPECT_TRUE(Handler().GetDefinitions().empty());
  EXPECT_EQ(Handler().GetNumRigidBodies(), 0u);
  EXPECT_EQ(Handler().GetNumRagdollConstraints(), 0u);

  // InitClass is not called again: reading the next level's records is enough to start the handler
  // after a Shutdown.
  Parse({"ragdolldefinition Three 7 8 9", "ragdollbody Leg mass=4"});
  ASSERT_EQ(Handler().GetDefinitions().size(), 1u);
  // The list is sized from this level's one definition.
  EXPECT_EQ(Handler().GetDefinitionCapacity(), 1u);
  kit::RigidBodyCinfo body;
  EXPECT_FALSE(Handler().GetRigidBodyInfo(LevelStreamId("Arm"), body));
  EXPECT_TRUE(Handler().GetRigidBodyInfo(LevelStreamId("Leg"), body));
}

TEST_F(RagdollControlInfoTest, BodiesAndJointsWithValuesOutOfRangeAreLeftOut) {
  // The writer writes only finite numbers: the stream's text form carries the rest.
  const std::string text =
      "resource Good RagdollRigidBodyInfoType\n field @0x6C035B66 1 f:3\n"
      "resource Negative RagdollRigidBodyInfoType\n field @0x3B7C6E5A 1 f:-1\n"
      "resource Endless RagdollRigidBodyInfoType\n field @0x3B7C6E5A 1 f:0.1\n field @0x6C035B66 1 x:7F800000\n"
      "resource Joint RagdollConstraintInfoType\n field @0xA7C5C771 1 x:7FC00000\n"
      "resource Hinge RagdollLimitedHingeConstraintInfo\n field @0x057E900F 1 x:FF800000\n";
  // Written as raw bits, 7F800000 is plus infinity, 7FC00000 a NaN and FF800000 minus infinity.
  // Endless also has a usable 0.1 in its first field, so one bad value is enough to drop the whole
  // record.
  std::string error;
  const std::vector<uint8_t> bytes = kestrel::tools::BuildLevelStreamFromText(text, &error);
  ASSERT_FALSE(bytes.empty()) << error;
  RM::MemoryStreamSource source(bytes.data(), static_cast<int32_t>(bytes.size()), "test/level_a.str");
  RM::StreamInstance& stream = RM::ProcessStream(source);
  for (int calls = 0; calls < 1000 && !RM::IsComplete(stream) && !RM::IsFailed(stream); ++calls) RM::ReadStream(stream);
  // A value out of range costs only its own record: the stream itself still completes without an
  // error.
  ASSERT_TRUE(RM::IsComplete(stream)) << RM::GetError(stream);
  RM::Terminate(stream);
  kit::RigidBodyCinfo body;
  EXPECT_TRUE(Handler().GetRigidBodyInfo(LevelStreamId("Good"), body));
  EXPECT_FALSE(Handler().GetRigidBodyInfo(LevelStreamId("Negative"), body));
  EXPECT_FALSE(Handler().GetRigidBodyInfo(LevelStreamId("Endless"), body));
  EXPECT_EQ(Handler().GetNumRagdollConstraints(), 0u);
  EXPECT_EQ(Handler().GetNumLimitedHinges(), 0u);
}

TEST_F(RagdollControlInfoTest, TheWriterRefusesWordsItCannotUse) {
  // A directive, the words that follow it, and a piece of the message expected for them.
  struct Case {
    const char* directive;
    std::vector<std::string> words;
    const char* error;
  };
  // A key without its = sign is reported as an unknown key. The hinge refuses cone, which a
  // ragdolljoint accepts, so each directive has its own set of keys. @nope counts as no name at
  // all, because @ announces a number.
  const Case cases[] = {
      {"ragdollbody", {}, "ragdollbody needs NAME"},
      {"ragdollbody", {"Arm", "mass"}, "unknown ragdollbody key mass"},
      {"ragdollbody", {"Arm", "a=1,2"}, "ragdollbody value a=1,2 is not 3 numbers"},
      {"ragdollbody", {"Arm", "mass=heavy"}, "ragdollbody value mass=heavy is not a number"},
      {"ragdolljoint", {"Hip", "Pelvis"}, "ragdolljoint needs NAME BODYA BODYB"},
      {"ragdollhinge", {"Knee", "A", "B", "cone=1"}, "unknown ragdollhinge key cone"},
      {"ragdolldefinition", {"Soldier", "1", "2"}, "ragdolldefinition needs NAME A B C"},
      {"ragdolldefinition", {"Soldier", "1", "x", "3"}, "ragdolldefinition value x is not"},
      {"ragdollbody", {"@nope"}, "ragdollbody needs NAME"},
  };
  for (const Case& test : cases) {
    // Resource and error are made anew for each case, so a message cannot be left over from the
    // one before.
    kestrel::tools::LevelStreamResource resource;
    std::string error;
    EXPECT_FALSE(kestrel::tools::MakeRagdollResource(test.directive, test.words, resource, error)) << test.error;
    // Only part of the message has to match, so a case may give just its beginning, as the one
    // ending in "is not" does.
    EXPECT_NE(error.find(test.error), std::string::npos) << error;
  }
}

}  // namespace
