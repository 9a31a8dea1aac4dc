// The choreographer: partitions evaluated in index order with their weights ramping
// at 8 a second, observers and restarts at a task's end, paths by name, the stack of
// current choreographers, root motion, the bone mask in effect and the cross-fader.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "anim/Choreographer.h"
#include "anim/IReflexObserver.h"
#include "anim/PlaybackTask.h"
#include "core/CRC32.h"
#include "tests/anim/AnimFixture.h"

namespace {

using namespace ORVO::Anim::Pose;
using ORVO::Character::PoseBuffer;
using ORVO::Character::PoseJoint;
using ORVO::Character::kPoseTranslation;
using Partition = ORVO::Character::Skeleton::Partition;

// The tests play small clips through the choreographer and check what it leaves in the skeleton,
// in the frame's root motion and in the observers. The fixture binds a skeleton, installs these
// clips and makes two clip graphs; a test then requests tasks by graph and clip, steps time with
// Frame and reads the contexts back. Keys are in frames of 1/30 s, so walk carries the root 2
// along y and turns it 30 degrees in a second, while lift raises the chest from 1 to 3 over the
// pelvis. The stack of current choreographers and the current partition are shared state, so tests
// that change them put them back.
constexpr const char* kClips =
    "clip walk 1\nkeys 0 30\njoint JO_root\npos 0 0 0\npos 0 2 0\nturn 0 0 1 0\nturn 0 0 1 30\n"
    "clip lift 1\nkeys 0 30\njoint JO_thoracic\npos 0 0 1\npos 0 0 3\n"
    "clip b 0.5\nkeys 0 15\njoint JO_pelvis\npos 0 0 1\n"
    "clip z 0.5\nkeys 0 15\njoint JO_pelvis\npos 0 0 1\n";

// Requests and contexts carry names as CRC32 values, so the path test can compare the ids split
// from a path with these.
uint32_t Id(const char* name) { return ZQ::CRC32::CalcString(name); }

// Counts the ends heard through the reflex interface, which passes no partition.
class Reflex : public ORVO::Reflex::IReflexObserver {
 public:
  // Empty because the observer lives on a test's stack and must not be freed through the
  // interface.
  void Destroy() override {}
  void OnPlaybackCycleEnd() override { ++ends; }
  int ends = 0;
};

// Keeps the partition of the latest call as well as the count, so a test can tell whose task
// ended.
class Ends : public Observer {
 public:
  void OnAnimationCycleEnd(const Partition* partition) override {
    ++count;
    last = partition;
  }
  int count = 0;
  const Partition* last = nullptr;
};

class Choreographers : public anim_test::AnimFixture {
 protected:
  // The order matters: m_chest finds its joint by name in the bound skeleton, and the graphs name
  // clips of the installed bank. The graph "a:b" has a colon in its own name to try the path
  // splitting.
  void SetUp() override {
    AnimFixture::SetUp();
    BindSkeleton(anim_test::kChain);
    InstallBank(kClips);
    LoadClipGraph("soldier", {"walk", "lift", "b", "z"});
    LoadClipGraph("a:b", {"z"});
    m_chest.Initialize(m_character.skeleton, 2, true);
    m_chest.AddJoint("JO_thoracic");
  }
  // EvalPose overwrites m_root and m_heading with this frame's movement alone, so a test that
  // wants a total adds them up itself.
  void Frame(float dt) { m_choreographer.EvalPose(dt, m_root, m_heading); }
  // Height of joint 2, the chest, with its parents applied: 2 in the still pose, 1 for the pelvis
  // and 1 for the chest above it.
  float Chest() const { return m_character.skeleton.GetMatrix(2)->GetPos().z; }

  Partition m_chest;
  CVector3 m_root{0.0f, 0.0f, 0.0f};
  float m_heading = 0.0f;
};

TEST_F(Choreographers, NothingToEvaluateGivesNoMotionAndLeavesTheSkeleton) {
  Frame(0.1f);
  EXPECT_EQ(m_root.x, 0.0f);
  EXPECT_EQ(m_heading, 0.0f);
  EXPECT_EQ(Chest(), 2.0f);
  EXPECT_FALSE(m_choreographer.IsBusy());
}

TEST_F(Choreographers, AWholeSkeletonClipGivesRootMotionAndItsReflexObserverHearsEachFrameAfterItsEnd) {
  Reflex reflex;
  m_choreographer.AddTask(Id("soldier"), Id("walk"), &reflex, 0.0f);
  EXPECT_TRUE(m_choreographer.IsBusy());
  // Each frame's movement is given in the root's frame as it has turned so far.
  float travelled = 0.0f;
  float turned = 0.0f;
  // Four frames of 0.25 s land exactly on walk's end, each moving 0.5 and turning 7.5 degrees.
  // Lengths are summed, not vectors, because each vector is given in a differently turned frame.
  for (int frame = 0; frame < 4; ++frame) {
    Frame(0.25f);
    travelled += std::sqrt(m_root.x * m_root.x + m_root.y * m_root.y + m_root.z * m_root.z);
    turned += m_heading;
  }
  EXPECT_NEAR(travelled, 2.0f, 1e-4f);
  EXPECT_NEAR(turned, 30.0f * 3.14159265f / 180.0f, 1e-4f);
  EXPECT_FALSE(m_choreographer.IsBusy());
  EXPECT_EQ(reflex.ends, 1);
  Frame(0.25f);
  Frame(0.25f);
  // The finished task is no longer busy, yet each further frame tells the observer again: 1 + 2 =
  // 3.
  EXPECT_EQ(reflex.ends, 3);
}

TEST_F(Choreographers, PartitionsWinTheirJointsAndFadeAtEightASecond) {
  // The null task on the whole skeleton supplies the still pose that shows wherever the chest
  // partition has lost weight.
  m_choreographer.AddNullTask(nullptr, false);
  Ends ends;
  m_choreographer.AddTask(Id("soldier"), Id("lift"), &ends, &m_chest);
  const Choreographer::Context* chest = m_choreographer.GetContext(&m_chest);
  ASSERT_NE(chest, nullptr);
  EXPECT_EQ(chest->weight, 1.0f);  // a new partition takes over at once
  Frame(0.5f);
  EXPECT_NEAR(Chest(), 1.0f + 2.0f, 1e-5f);  // the clip's chest over the still pelvis
  // Disabled, a blending partition fades out at 8 a second, then is not evaluated.
  m_choreographer.Disable(&m_chest);
  // 0.0625 * 8 = 0.5, exact in binary, so the weights can be compared with EXPECT_EQ.
  Frame(0.0625f);
  EXPECT_EQ(chest->weight, 0.5f);
  const float halfway = Chest();
  EXPECT_GT(halfway, 0.0f);
  Frame(0.0625f);
  EXPECT_EQ(chest->weight, 0.0f);
  EXPECT_EQ(Chest(), 2.0f);  // the still pose beneath it
  // Enabled again: from its weight to 1 over (1 - weight) / 8 s.
  m_choreographer.Enable(&m_chest);
  Frame(0.0625f);
  EXPECT_EQ(chest->weight, 0.5f);
  Frame(0.0625f);
  EXPECT_EQ(chest->weight, 1.0f);
  // A multiplier of 0 holds both the task and the weight.
  m_choreographer.SetPlaybackMultiplier(&m_chest, 0.0f);
  const float held = Chest();
  Frame(0.5f);
  EXPECT_EQ(Chest(), held);
  m_choreographer.Disable(&m_chest);
  // Unheld, the fade would be over after 0.125 s; with the multiplier at 0 the weight stays at 1.
  Frame(0.5f);
  EXPECT_EQ(chest->weight, 1.0f);
}

TEST_F(Choreographers, AFinishedTaskTellsItsObserverAndARestartingContextMakesItAgain) {
  m_choreographer.AddNullTask(nullptr, true);
  const Choreographer::Context* whole = m_choreographer.GetContext(nullptr);
  const TaskPointer still = whole->task;
  Frame(1.0f);
  EXPECT_EQ(whole->task, still);  // a finished null task is never restarted

  Ends ends;
  m_choreographer.AddTask(Id("soldier"), Id("lift"), &ends, &m_chest);
  // This second request for the same partition replaces the first, passing no observer and asking
  // for a restart at the end.
  m_choreographer.AddTask(Id("soldier"), Id("lift"), &m_chest, nullptr, true, 0.0f);
  const Choreographer::Context* chest = m_choreographer.GetContext(&m_chest);
  const TaskPointer first = chest->task;
  Frame(1.0f);
  EXPECT_FALSE(chest->task == first);  // made again from the factory, playing
  EXPECT_TRUE(chest->task->Busy());
  EXPECT_EQ(ends.count, 0);  // the request cleared the observer

  // The clip lasts 1 s, so the first frame reaches its end and both frames report to the observer.
  m_choreographer.AddTask(Id("soldier"), Id("lift"), &ends, &m_chest);
  Frame(1.0f);
  Frame(1.0f);
  EXPECT_EQ(ends.count, 2);
  EXPECT_EQ(ends.last, &m_chest);
}

TEST_F(Choreographers, PathsNameTheStateBeforeTheLastColonOrDoubleColon) {
  EXPECT_TRUE(m_choreographer.AddTask("soldier:b", nullptr, nullptr, nullptr, false, 0.0f));
  // The context pointer is kept across the later requests, which change the same context in place.
  const Choreographer::Context* whole = m_choreographer.GetContext(nullptr);
  EXPECT_EQ(whole->stateId, Id("soldier"));
  EXPECT_EQ(whole->substateId, Id("b"));
  EXPECT_TRUE(m_choreographer.AddTask("soldier::b", nullptr, nullptr, nullptr, false, 0.0f));
  EXPECT_EQ(whole->stateId, Id("soldier"));
  EXPECT_EQ(whole->substateId, Id("b"));
  // Only the last colon splits, so the state is "a:b" and the clip "z".
  EXPECT_TRUE(m_choreographer.AddTask("a:b:z", nullptr, nullptr, nullptr, false, 0.0f));
  EXPECT_EQ(whole->stateId, Id("a:b"));
  EXPECT_EQ(whole->substateId, Id("z"));
  // The graph exists but holds no such clip; the next path is refused for its 300 characters.
  EXPECT_FALSE(m_choreographer.AddTask("soldier:nothing", nullptr, nullptr, nullptr, false, 0.0f));
  EXPECT_FALSE(m_choreographer.AddTask(std::string(300, 'x').c_str(), nullptr, nullptr, nullptr, false, 0.0f));
  EXPECT_EQ(whole->substateId, Id("z"));  // refused requests change nothing
}

TEST_F(Choreographers, TheStackHoldsThirtyTwoAndRefusesMore) {
  std::vector<std::unique_ptr<ChoreographerScope>> scopes;
  // Counting starts from the present depth, since the stack is shared and may already hold
  // entries.
  const int depth = Choreographer::StackDepth();
  for (int i = depth; i < Choreographer::kStackDepth; ++i) {
    scopes.push_back(std::make_unique<ChoreographerScope>(&m_choreographer));
    EXPECT_TRUE(scopes.back()->Entered());
  }
  testing::internal::CaptureStdout();
  ChoreographerScope refused(&m_choreographer);
  EXPECT_FALSE(refused.Entered());
  m_choreographer.AddTask(Id("soldier"), Id("walk"), static_cast<Observer*>(nullptr), nullptr);  // refused too
  EXPECT_NE(testing::internal::GetCapturedStdout().find("more than 32"), std::string::npos);
  EXPECT_EQ(m_choreographer.GetContext(nullptr), nullptr);
  EXPECT_EQ(Choreographer::StackDepth(), Choreographer::kStackDepth);
  scopes.clear();
  // The refused scope is still alive here; it took no place, so it doesn't count towards the
  // depth.
  EXPECT_EQ(Choreographer::StackDepth(), depth);
}

TEST_F(Choreographers, TheBoneMaskIsTheCurrentPartitionsCutToTheRestrictingOne) {
  m_choreographer.StartUse();
  EXPECT_EQ(m_choreographer.GetBoneMask(), nullptr);
  Partition::SetCurrent(&m_chest);
  // With no restricting partition the current one's own mask is returned, not a copy.
  EXPECT_EQ(m_choreographer.GetBoneMask(), &m_chest.GetMask());
  Partition restricting;
  restricting.Initialize(m_character.skeleton, 1, false);
  restricting.AddJoint("JO_root");
  m_character.skeleton.SetActivePartition(&restricting);
  EXPECT_TRUE(m_choreographer.GetBoneMask()->Empty());  // the chest outside it
  Partition::SetCurrent(nullptr);
  EXPECT_TRUE(m_choreographer.GetBoneMask()->Contains(0));
  // Cleared before the local partition goes out of scope, as the skeleton would otherwise keep
  // pointing at it.
  m_character.skeleton.SetActivePartition(nullptr);
  m_choreographer.StopUse();
}

TEST_F(Choreographers, CorePoseOpcodesSetTheCorePoseAndEveryOpcodeReachesTheHandler) {
  struct Handled : ORVO::Character::Opcode::Handler {
    bool Execute(ORVO::Character::Opcode&) override { return ++count > 0; }
    int count = 0;
  } handler;
  m_choreographer.SetOpcodeHandler(&handler);
  ORVO::Character::Opcode opcode{};
  opcode.type = ORVO::Character::Opcode::kCorePose;
  // The halves join as high << 16 | low, giving 0xABCD1234.
  opcode.parameterLow = uint16_t{0x1234};
  opcode.parameterHigh = uint16_t{0xABCD};
  m_choreographer.HandleOpcode(opcode);
  EXPECT_EQ(m_choreographer.GetCorePose(), 0xABCD1234u);
  opcode.type = uint16_t{0xC802};
  m_choreographer.HandleOpcode(opcode);
  EXPECT_EQ(m_choreographer.GetCorePose(), 0xABCD1234u);
  EXPECT_EQ(handler.count, 2);
  // The handler is a local of this test, while the choreographer belongs to the fixture and
  // outlives it.
  m_choreographer.SetOpcodeHandler(nullptr);
}

TEST_F(Choreographers, TheCrossFaderMovesLinearlyAndNeverOvershoots) {
  // Scripts are told apart by address: start 2, end 10, fade 1 s.
  char scripts[3] = {};
  auto* start = reinterpret_cast<LuaScript*>(&scripts[0]);
  auto* end = reinterpret_cast<LuaScript*>(&scripts[1]);
  auto* time = reinterpret_cast<LuaScript*>(&scripts[2]);
  struct Values : anim_test::Character {
    // Compares addresses only and never reads the script, which is what lets plain chars stand as
    // scripts.
    float EvaluateExpr(LuaScript& script, const char*) override {
      const char* which = reinterpret_cast<const char*>(&script);
      return which == first ? 2.0f : which == first + 1 ? 10.0f : 1.0f;
    }
    const char* first = nullptr;
  } values;
  // Must be set before anything is evaluated; left null, each script would give 1.
  values.first = scripts;
  Choreographer choreographer(&values);
  CrossFader fader(start, end, time, choreographer);
  // GetValue takes the time since the last call. The rate is (10 - 2) / 1 = 8 a second: 2 + 0.25 *
  // 8 = 4, then 4 + 0.5 * 8 = 8, and the 5 s step stops at 10.
  EXPECT_NEAR(fader.GetValue(0.25f, choreographer), 4.0f, 1e-5f);
  EXPECT_NEAR(fader.GetValue(0.5f, choreographer), 8.0f, 1e-5f);
  EXPECT_EQ(fader.GetValue(5.0f, choreographer), 10.0f);
  EXPECT_EQ(fader.GetValue(0.1f, choreographer), 10.0f);
}

}  // namespace
