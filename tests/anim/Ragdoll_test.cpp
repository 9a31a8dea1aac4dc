// The ragdoll pose task on a choreographer, with the demo level's rifleman skeleton
// and ragdoll records: a body falling onto a floor and settling with its joints on
// its bodies, the bodies taking on the replaced task's motion, the joints without
// bodies in the still pose, the initial impulses, the body-fall rule, a start inside
// geometry, the pelvis held at the bottom of the world, the end heard by the observer
// at every evaluation once settled and a new task replacing the ragdoll.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "anim/Choreographer.h"
#include "anim/IReflexObserver.h"
#include "anim/Ragdoll.h"
#include "anim/RagdollControlInfo.h"
#include "anim/RagdollController.h"
#include "anim/Skeleton.h"
#include "anim/data/SkeletonData.h"
#include "core/CRC32.h"
#include "core/VOP.h"
#include "scene/CollisionGroups.h"
#include "tests/anim/RagdollRecords.h"
#include "tests/support/ConsoleImage.h"
#include "tools/writers/RagdollWriter.h"
#include "tools/writers/SkeletonWriter.h"
#include "world/HavokBase.h"

namespace {

namespace kit = kestrel::physics;
using ORVO::Anim::Pose::Choreographer;
using ORVO::Anim::Pose::Ragdoll;
using ORVO::Character::Skeleton;

constexpr float kStep = 1.0f / 30.0f;

// The demo level's source lines: the rifleman's joints and the ragdoll records.
struct DemoSource {
  std::string joints;
  std::vector<std::string> ragdoll;
};
const DemoSource& Demo() {
  static const DemoSource source = [] {
    DemoSource demo;
    std::ifstream file(std::string(KESTREL_SOURCE_DIR) + "/demo/data/2/2_1/level.txt");
    std::string line, character;
    while (std::getline(file, line)) {
      std::istringstream in(line);
      std::string word;
      in >> word;
      if (word == "character") in >> character;
      if (word == "joint" && character == "Rifleman") demo.joints += line + "\n";
      if (kestrel::tools::IsRagdollDirective(word)) demo.ragdoll.push_back(line);
    }
    return demo;
  }();
  return source;
}

class Client : public ORVO::Anim::Pose::ChoreographerClient {
 public:
  ORVO::Character::Skeleton* GetSkeleton() override { return skeleton; }
  void GetPosition(CVector3& out) const override { out = position; }
  float GetOrientation() const override { return heading; }
  void SetPosition(const CVector3& value) override { position = value; }
  void SetOrientation(float value) override { heading = value; }
  void GetTMLocalToWorld(CMatrix& matrix) const override {
    matrix.BuildRot(CVector3(0.0f, 0.0f, 1.0f), heading);
    matrix.SetPos(position);
  }
  float GetValue(const char*) const override { return 0.0f; }
  int EvaluateScript(const char*, unsigned int, const char*) override { return 0; }
  float EvaluateExpr(LuaScript&, const char*) override { return 0.0f; }

  Skeleton* skeleton = nullptr;
  CVector3 position{0.0f, 0.0f, 0.0f};
  float heading = 0.0f;
};

class Opcodes : public ORVO::Character::Opcode::Handler {
 public:
  bool Execute(ORVO::Character::Opcode& opcode) override {
    types.push_back(opcode.type);
    values.push_back(opcode.GetParameter());
    return true;
  }
  std::vector<uint32_t> types, values;
};

class Ends : public ORVO::Anim::Pose::Observer {
 public:
  void OnAnimationCycleEnd(const ORVO::Character::Skeleton::Partition*) override { ++count; }
  int count = 0;
};

class RagdollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    ASSERT_TRUE(CreateHavokWorld());
    ORVO::Anim::Control::RagdollControlInfo::InitClass();
    anim_test::ReadRagdollRecords(Demo().ragdoll);
    kestrel::tools::SkeletonSource source;
    std::string error;
    ASSERT_TRUE(kestrel::tools::ParseSkeletonSource(Demo().joints, source, error)) << error;
    m_image.Assign(kestrel::tools::WriteSkeletonImage(source));
    const auto* data = ORVO::Character::SkeletonData::Load(m_image.data(), m_image.size());
    ASSERT_NE(data, nullptr);
    m_skeleton.Bind(data);
    m_client.skeleton = &m_skeleton;
    m_choreographer.SetSkeleton(&m_skeleton);
    m_choreographer.SetOpcodeHandler(&m_opcodes);
    m_lower.Initialize(m_skeleton, 0, true);
    m_lower.SetAll();
    m_choreographer.AddNullTask(&m_lower, false);
    m_floor = AddBox({0, 0, -0.5f}, {20, 20, 0.5f});
  }
  void TearDown() override {
    m_choreographer.AddTask(0, 0, nullptr, &m_lower);  // drops any ragdoll
    for (kit::ObjectId body : m_boxes) kit::RemoveEntity(body);
    ReleaseHavokWorld();
    ORVO::Anim::Control::RagdollControlInfo::Shutdown();
    ORVO::Character::SkeletonData::Reset();
  }

  kit::ObjectId AddBox(const kit::Vec3& centre, const kit::Vec3& half) {
    const kit::ShapeId shape = kit::CreateBoxShape(half, 0.0f);
    kit::RigidBodyCinfo cinfo;
    cinfo.shape = shape;
    cinfo.position = centre;
    cinfo.motionType = kit::MOTION_FIXED;
    cinfo.collisionFilterInfo = CLSN_ID_WORLD;
    const kit::ObjectId body = kit::CreateRigidBody(cinfo);
    kit::RemoveShapeReference(shape);
    kit::AddEntity(Physics::g_phkWorld, body);
    m_boxes.push_back(body);
    return body;
  }

  // Starts a ragdoll on the partition and runs its set-up frame.
  Ragdoll& Start(const CVector3& source, bool allBodies, float force, uint32_t hitJoint, float hitImpulse,
                       ORVO::Anim::Pose::Observer* observer = nullptr) {
    ORVO::Anim::Control::RagdollController controller(m_choreographer);
    controller.SetRagdoll(source, observer, allBodies, force, hitJoint, hitImpulse, &m_lower);
    Frame();
    return *m_choreographer.GetRagdoll();
  }
  // One frame: the pose, then the physics step, as the game's frame runs them.
  void Frame() {
    m_choreographer.EvalPose(kStep, m_root, m_heading);
    kit::StepDeltaTime(Physics::g_phkWorld, kStep);
  }
  kit::Vec3 Velocity(const Ragdoll& ragdoll, const char* joint) const {
    return kit::GetLinearVelocity(ragdoll.GetBody(m_skeleton.FindJoint(joint)));
  }

  testsupport::ConsoleImage m_image;
  Skeleton m_skeleton;
  Client m_client;
  Choreographer m_choreographer{&m_client};
  ORVO::Character::Skeleton::Partition m_lower;
  Opcodes m_opcodes;
  std::vector<kit::ObjectId> m_boxes;
  kit::ObjectId m_floor = 0;
  CVector3 m_root{0.0f, 0.0f, 0.0f};
  float m_heading = 0.0f;
};

TEST_F(RagdollTest, ABodyFallsToTheFloorSettlesAndItsJointsFollowItsBodies) {
  m_client.position = CVector3(1.0f, 2.0f, 1.0f);  // one unit up
  m_client.heading = 0.7f;
  Ends ends;
  Ragdoll& ragdoll = Start(CVector3(0.0f, 0.0f, 0.0f), false, 0.0f, 0, 0.0f, &ends);
  EXPECT_TRUE(m_choreographer.IsRagdoll());
  EXPECT_EQ(ragdoll.GetNumBodies(), 12);  // the root sphere and 11 capsules
  EXPECT_EQ(ragdoll.GetNumConstraints(), 10);
  EXPECT_FALSE(ragdoll.IsPenetrating());
  // The first frame reports the root where the character stands.
  EXPECT_NEAR(m_root.x, 1.0f, 1e-4f);
  EXPECT_NEAR(m_root.z, 1.0f, 1e-4f);
  EXPECT_NEAR(m_heading, 0.7f, 1e-4f);

  int frames = 1;
  while (ragdoll.Busy() && frames < 200) {
    Frame();
    ++frames;
  }
  EXPECT_GT(frames, 55);
  EXPECT_LE(frames, 111);
  EXPECT_EQ(ends.count, 1);  // heard from the evaluation that found it settled
  EXPECT_FALSE(m_choreographer.IsRagdoll());
  EXPECT_TRUE(m_choreographer.IsRagdollEnded());

  // On the floor, near where it stood.
  kit::Vec3 pelvis;
  kit::Quat rotation;
  kit::GetTransform(ragdoll.GetBody(m_skeleton.FindJoint("JO_pelvis")), pelvis, rotation);
  EXPECT_LT(pelvis.z, 0.4f);
  EXPECT_GT(pelvis.z, 0.0f);
  EXPECT_LT(std::hypot(pelvis.x - 1.0f, pelvis.y - 2.0f), 1.0f);

  // Each joint with a body is at its body, seen from the reported root; a joint
  // without one keeps its place below its parent. (Two evaluations without a step
  // between: the first took the root sphere to the pelvis.)
  m_choreographer.EvalPose(kStep, m_root, m_heading);
  m_choreographer.EvalPose(kStep, m_root, m_heading);
  EXPECT_EQ(ends.count, 3);  // and at every evaluation while the body lies
  kit::GetTransform(ragdoll.GetBody(m_skeleton.FindJoint("JO_pelvis")), pelvis, rotation);
  CMatrix root;
  root.BuildRot(CVector3(0.0f, 0.0f, 1.0f), m_heading);
  root.SetPos(m_root);
  for (const char* joint : {"JO_pelvis", "JO_thoracic", "JO_knee_L", "JO_elbow_R"}) {
    SCOPED_TRACE(joint);
    kit::Vec3 body;
    kit::GetTransform(ragdoll.GetBody(m_skeleton.FindJoint(joint)), body, rotation);
    const CVector3 world = root.TransformPoint(m_skeleton.GetMatrix(m_skeleton.FindJoint(joint))->GetPos());
    EXPECT_NEAR(world.x, body.x, 1e-3f);
    EXPECT_NEAR(world.y, body.y, 1e-3f);
    EXPECT_NEAR(world.z, body.z, 1e-3f);
  }
  const CVector3 head = m_skeleton.GetMatrix(m_skeleton.FindJoint("JO_head"))->GetPos();
  const CVector3 neck = m_skeleton.GetMatrix(m_skeleton.FindJoint("JO_neck"))->GetPos();
  const CVector3 gap = head - neck;
  EXPECT_NEAR(std::sqrt(gap.x * gap.x + gap.y * gap.y + gap.z * gap.z), 0.15f, 1e-3f);
  // The root sphere follows the pelvis.
  EXPECT_NEAR(m_root.x, pelvis.x, 1e-4f);
  EXPECT_NEAR(m_root.y, pelvis.y, 1e-4f);
  EXPECT_NEAR(m_root.z, pelvis.z, 1e-4f);

  // A new task on the partition replaces the ragdoll: the bodies leave the world and
  // the next evaluation stands the skeleton in its still pose again.
  const kit::ObjectId body = ragdoll.GetBody(m_skeleton.FindJoint("JO_pelvis"));
  m_choreographer.AddTask(0, 0, nullptr, &m_lower);
  EXPECT_EQ(m_choreographer.GetRagdoll(), nullptr);
  EXPECT_EQ(kit::GetObjectWorld(body), 0u);
  m_choreographer.EvalPose(kStep, m_root, m_heading);
  EXPECT_NEAR(m_skeleton.GetMatrix(m_skeleton.FindJoint("JO_head"))->GetPos().z, 1.7f, 1e-5f);
}

TEST_F(RagdollTest, TheInitialImpulsesPushTheBodiesAwayFromTheSource) {
  // The chest stands at (0, 0, 1.3); the source 2.75 behind it along -y.
  const CVector3 source(0.0f, -2.75f, 1.3f);
  struct Case {
    const char* name;
    bool allBodies;
    float force;
    const char* hitJoint;
    float hitImpulse;
    // Impulse expected along +y at each joint's body.
    std::vector<std::pair<const char*, float>> impulses;
  };
  const Case cases[] = {
      // 0.8 falloff x 10 x 50 (halved for all bodies) = 400 on every body.
      {"all bodies", true, 1.0f, nullptr, 0.0f, {{"JO_pelvis", 400.0f}, {"JO_knee_L", 400.0f}, {"JO_elbow_R", 400.0f}}},
      // The chest alone takes 0.8 x 10 x 100.
      {"chest", false, 1.0f, nullptr, 0.0f, {{"JO_thoracic", 800.0f}, {"JO_pelvis", 0.0f}}},
      // A hit on the hand moves the forearm, the first joint above it with a body.
      {"hand", false, 0.0f, "lt_hand", 150.0f, {{"JO_elbow_L", 150.0f}, {"JO_thoracic", 0.0f}}},
      // The head is a hit joint without a body: nothing moves.
      {"helmet", false, 0.0f, "JO_helmet", 150.0f, {{"JO_neck", 0.0f}, {"JO_thoracic", 0.0f}}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const uint32_t hit = test.hitJoint != nullptr ? ZQ::CRC32::CalcString(test.hitJoint) : 0u;
    m_choreographer.EvalPose(0.0f, m_root, m_heading);  // no ragdoll runs before SetRagdoll
    ORVO::Anim::Pose::Observer* none = nullptr;
    ORVO::Anim::Control::RagdollController(m_choreographer).SetRagdoll(source, none, test.allBodies, test.force, hit,
                                                                      test.hitImpulse, &m_lower);
    m_client.position = CVector3(0.0f, 0.0f, 0.0f);
    m_choreographer.EvalPose(kStep, m_root, m_heading);
    Ragdoll& ragdoll = *m_choreographer.GetRagdoll();
    for (const auto& [joint, impulse] : test.impulses) {
      SCOPED_TRACE(joint);
      const kit::ObjectId body = ragdoll.GetBody(m_skeleton.FindJoint(joint));
      const kit::Vec3 velocity = kit::GetLinearVelocity(body);
      EXPECT_NEAR(velocity.y * kit::GetMass(body), impulse, 0.5f);
      EXPECT_NEAR(velocity.x, 0.0f, 1e-3f);
    }
    m_choreographer.AddTask(0, 0, nullptr, &m_lower);
  }
}

// A task that keeps the still pose and carries the character along his own +y at
// `speed` units a second (its root motion).
class Striding : public ORVO::Anim::Pose::Task {
 public:
  explicit Striding(float speed) : m_speed(speed) {}
  ORVO::Anim::Pose::TaskPointer Clone() override { return ORVO::Anim::Pose::TaskPointer(new Striding(m_speed)); }
  bool Busy() override { return true; }
  bool IsNull() override { return false; }
  void Dump(unsigned int) override {}
  void EvalPose(float dt, float* pose) override {
    if (pose == nullptr) return;
    float* root = ORVO::Character::PoseJoint(pose, 0);
    root[ORVO::Character::kPoseTranslation] = 0.0f;
    root[ORVO::Character::kPoseTranslation + 1] = m_speed * dt;
    root[ORVO::Character::kPoseTranslation + 2] = 0.0f;
  }

 private:
  float m_speed;
};

TEST_F(RagdollTest, TheBodiesCarryOnWithTheReplacedTasksMotion) {
  for (const float heading : {0.0f, 1.2f}) {
    SCOPED_TRACE(heading);
    m_client.position = CVector3(1.0f, 2.0f, 0.0f);
    m_client.heading = heading;
    m_choreographer.AddTask(ORVO::Anim::Pose::TaskPointer(new Striding(2.0f)));
    m_choreographer.EvalPose(0.0f, m_root, m_heading);
    ORVO::Anim::Pose::Observer* none = nullptr;
    ORVO::Anim::Control::RagdollController(m_choreographer)
        .SetRagdoll(CVector3(0.0f, 0.0f, 0.0f), none, false, 0.0f, 0, 0.0f, &m_lower);
    m_choreographer.EvalPose(kStep, m_root, m_heading);
    const Ragdoll& ragdoll = *m_choreographer.GetRagdoll();
    // Every body moves with the character, 2 units a second along his heading's +y,
    // without turning.
    CMatrix turn;
    turn.BuildRotZ(heading);
    const CVector3 expected = turn.TransformVector(CVector3(0.0f, 2.0f, 0.0f));
    for (const char* joint : {"JO_pelvis", "JO_thoracic", "JO_knee_L", "JO_elbow_R"}) {
      SCOPED_TRACE(joint);
      const kit::Vec3 velocity = Velocity(ragdoll, joint);
      EXPECT_NEAR(velocity.x, expected.x, 1e-3f);
      EXPECT_NEAR(velocity.y, expected.y, 1e-3f);
      EXPECT_NEAR(velocity.z, 0.0f, 1e-3f);
      const kit::Vec3 spin = kit::GetAngularVelocity(ragdoll.GetBody(m_skeleton.FindJoint(joint)));
      EXPECT_NEAR(spin.x * spin.x + spin.y * spin.y + spin.z * spin.z, 0.0f, 1e-6f);
    }
    // The fixed root sphere takes no motion.
    const kit::Vec3 root = Velocity(ragdoll, "character_root");
    EXPECT_EQ(root.x * root.x + root.y * root.y + root.z * root.z, 0.0f);
    m_choreographer.AddTask(0, 0, nullptr, &m_lower);
  }
}

// A task that keeps the still pose but turns the left hand a quarter turn about z.
class BentHand : public ORVO::Anim::Pose::Task {
 public:
  explicit BentHand(int hand) : m_hand(hand) {}
  ORVO::Anim::Pose::TaskPointer Clone() override { return ORVO::Anim::Pose::TaskPointer(new BentHand(m_hand)); }
  bool Busy() override { return true; }
  bool IsNull() override { return false; }
  void Dump(unsigned int) override {}
  void EvalPose(float, float* pose) override {
    if (pose == nullptr) return;
    float* hand = ORVO::Character::PoseJoint(pose, m_hand);
    hand[ORVO::Character::kPoseRotation + 2] = std::sqrt(0.5f);
    hand[ORVO::Character::kPoseRotation + 3] = std::sqrt(0.5f);
  }

 private:
  int m_hand;
};

// A joint without a body stands in the still pose below its parent, whatever pose the
// replaced task gave it: the hand hangs straight off the forearm again.
TEST_F(RagdollTest, AJointWithoutABodyStandsInTheStillPoseBelowItsParent) {
  const int hand = m_skeleton.FindJoint("lt_hand");
  const int elbow = m_skeleton.FindJoint("JO_elbow_L");
  m_choreographer.AddTask(ORVO::Anim::Pose::TaskPointer(new BentHand(hand)));
  m_choreographer.EvalPose(kStep, m_root, m_heading);
  auto handInForearm = [&] {
    CMatrix inverse(true);
    EXPECT_TRUE(inverse.Inverse(*m_skeleton.GetMatrix(elbow)));
    CMatrix local;
    local.Multiply(*m_skeleton.GetMatrix(hand), inverse);
    return local;
  };
  EXPECT_NEAR(handInForearm().GetRight().y, 1.0f, 1e-4f);  // turned by the task
  ORVO::Anim::Pose::Observer* none = nullptr;
  ORVO::Anim::Control::RagdollController(m_choreographer)
      .SetRagdoll(CVector3(0.0f, 0.0f, 0.0f), none, false, 0.0f, 0, 0.0f, &m_lower);
  m_choreographer.EvalPose(kStep, m_root, m_heading);
  const CMatrix local = handInForearm();
  EXPECT_NEAR(local.GetRight().x, 1.0f, 1e-4f);
  EXPECT_NEAR(local.GetPos().x, 0.1f, 1e-4f);  // lt_hand stands (0.1, 0.3, -0.2) off the elbow
  EXPECT_NEAR(local.GetPos().y, 0.3f, 1e-4f);
  EXPECT_NEAR(local.GetPos().z, -0.2f, 1e-4f);
  m_choreographer.AddTask(0, 0, nullptr, &m_lower);
}

TEST_F(RagdollTest, TheBodyFallRuleReportsOnceAtRestAndImpactsThreeFramesApart) {
  using BodyFall = Ragdoll::BodyFall;
  struct Case {
    const char* name;
    std::vector<CVector3> velocities;  // one a frame from frame 0
    std::vector<int> reports;          // frames that report
    std::vector<uint32_t> values;
  };
  const CVector3 rest(0.0f, 0.0f, 0.0f), slow(0.0f, 0.0f, -0.1f), fall(0.0f, 0.0f, -3.0f);
  const Case cases[] = {
      {"the first slow frame reports, later ones do not",
       {CVector3(0, 0, -0.6f), CVector3(0, 0, -0.3f), slow, slow, rest},
       {2},
       {0}},
      {"impacts two frames apart report once", {fall, fall, rest, rest, fall}, {2}, {0}},
      {"impacts three frames apart report twice", {fall, fall, rest, rest, rest, fall}, {2, 5}, {0, 2}},
      {"an impact reports its speed", {CVector3(0, 0, 3.0f), CVector3(0, 0, 3.0f), CVector3(0, 0, -1.5f), fall}, {2}, {1}},
      {"no impact before the second frame", {fall, CVector3(0, 0, -0.6f), CVector3(0, 0, -1.0f)}, {}, {}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    BodyFall fall_rule;
    std::vector<int> reports;
    std::vector<uint32_t> values;
    for (size_t frame = 0; frame < test.velocities.size(); ++frame) {
      uint32_t value = 9;
      if (fall_rule.Step(test.velocities[frame], static_cast<uint32_t>(frame), value)) {
        reports.push_back(static_cast<int>(frame));
        values.push_back(value);
      }
    }
    EXPECT_EQ(reports, test.reports);
    EXPECT_EQ(values, test.values);
  }
}

class Reflex : public ORVO::Reflex::IReflexObserver {
 public:
  void Destroy() override {}
  void OnPlaybackCycleEnd() override { ++count; }
  int count = 0;
};

TEST_F(RagdollTest, ABodyOverlappingGeometryEndsTheRagdollAtOnceAndItsReflexObserverHearsIt) {
  AddBox({0.0f, 0.0f, 1.0f}, {0.3f, 0.3f, 0.3f});  // through the pelvis
  {
    Reflex reflex;
    ORVO::Anim::Control::RagdollController(m_choreographer)
        .SetRagdoll(CVector3(0.0f, 0.0f, 0.0f), &reflex, false, 0.0f, 0, 0.0f, &m_lower);
    Frame();
    Ragdoll& ragdoll = *m_choreographer.GetRagdoll();
    EXPECT_TRUE(ragdoll.IsPenetrating());
    EXPECT_FALSE(ragdoll.Busy());
    EXPECT_FALSE(m_choreographer.IsRagdoll());
    EXPECT_TRUE(m_choreographer.IsRagdollEnded());
    EXPECT_EQ(reflex.count, 1);
  }
  Frame();  // the observer is gone: held weakly, it is not called
}

TEST_F(RagdollTest, APelvisBelowTheWorldIsHeldThereAtRestAndEveryRagdollEndsAfter110Frames) {
  struct Case {
    const char* name;
    float z;
    int busyFrames;  // frames after which it is no longer busy
  };
  // Far from the floor: one starts just above the bottom of the world and is held
  // there with no energy; one falls freely all the time and ends after frame 110.
  for (const Case& test : {Case{"held", -299.5f, 56}, Case{"falling", 1000.0f, 111}}) {
    SCOPED_TRACE(test.name);
    m_client.position = CVector3(200.0f, 0.0f, test.z);
    Ragdoll& ragdoll = Start(CVector3(0.0f, 0.0f, 0.0f), false, 0.0f, 0, 0.0f);
    int frames = 1;
    while (ragdoll.Busy() && frames < 200) {
      Frame();
      ++frames;
    }
    EXPECT_EQ(frames, test.busyFrames);
    m_choreographer.EvalPose(kStep, m_root, m_heading);
    kit::Vec3 pelvis;
    kit::Quat rotation;
    kit::GetTransform(ragdoll.GetBody(m_skeleton.FindJoint("JO_pelvis")), pelvis, rotation);
    if (test.z < 0.0f) {
      EXPECT_FLOAT_EQ(pelvis.z, Ragdoll::kPelvisFloor);
      EXPECT_EQ(ragdoll.GetKineticEnergy(), 0.0f);
    } else {
      EXPECT_GT(ragdoll.GetKineticEnergy(), 1.0f);
    }
    m_choreographer.AddTask(0, 0, nullptr, &m_lower);
  }
}

TEST_F(RagdollTest, StopRagdollEndsTheStateAndBodyFallOpcodesReachTheHandler) {
  m_client.position = CVector3(0.0f, 0.0f, 0.2f);
  Start(CVector3(0.0f, 0.0f, 0.0f), false, 0.0f, 0, 0.0f);
  // At rest on its first frame: one body-fall opcode of value 0.
  ASSERT_EQ(m_opcodes.types.size(), 1u);
  EXPECT_EQ(m_opcodes.types[0], Ragdoll::kBodyFallOpcode);
  EXPECT_EQ(m_opcodes.values[0], 0u);
  EXPECT_TRUE(m_choreographer.IsRagdoll());
  m_choreographer.StopRagdoll();
  EXPECT_FALSE(m_choreographer.IsRagdoll());
  EXPECT_TRUE(m_choreographer.IsRagdollEnded());
  EXPECT_NE(m_choreographer.GetRagdoll(), nullptr);  // the task stays until replaced
}

}  // namespace
