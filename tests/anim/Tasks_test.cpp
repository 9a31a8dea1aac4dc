// Pose tasks under a choreographer: counted pointers and the self-reference while a
// task evaluates, the null task, playback (its end, root motion, opcodes and core
// poses), sequences, static poses and message tasks.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "anim/Message.h"
#include "anim/PlaybackTask.h"
#include "anim/SequenceTask.h"
#include "anim/StateFileRecords.h"
#include "anim/StaticPose.h"
#include "anim/Task.h"
#include "core/CRC32.h"
#include "tests/anim/AnimFixture.h"

namespace {

using namespace ORVO::Anim::Pose;
using ORVO::Character::Message;
using ORVO::Character::Opcode;
using ORVO::Character::PoseBuffer;
using ORVO::Character::PoseJoint;
using ORVO::Character::StaticPose;
using ORVO::Character::kPoseRotation;
using ORVO::Character::kPoseTranslation;

// A clip of one second moving the root one unit forward, turning the pelvis, a clip
// of no length, and a long one.
constexpr const char* kClips =
    "clip step 1\nkeys 0 30\n"
    "joint JO_root\npos 0 0 0\npos 0 1 0\n"
    "joint JO_pelvis\npos 0 0 1\nturn 0 0 1 0\nturn 0 0 1 90\n"
    "clip still 0\nkeys 0\njoint JO_pelvis\npos 0 0 3\n"
    "clip long 4\nkeys 0 120\njoint JO_pelvis\npos 0 0 1\npos 0 0 2\n";

uint32_t Id(const char* name) { return ZQ::CRC32::CalcString(name); }

// A task that records its evaluations, and can drop the pointer that holds it.
class Probe : public Task {
 public:
  explicit Probe(int* destroyed) : m_destroyed(destroyed) {}
  ~Probe() override { ++*m_destroyed; }
  TaskPointer Clone() override { return TaskPointer(); }
  void EvalPose(float, float*) override {
    ++evaluations;
    if (holder != nullptr) *holder = nullptr;  // the owner lets go mid-evaluation
    if (alive != nullptr) *alive = *m_destroyed == 0;
  }
  void Dump(unsigned int) override {}
  bool IsNull() override { return false; }
  TaskPointer* holder = nullptr;
  int evaluations = 0;
  bool* alive = nullptr;

 private:
  int* m_destroyed;
};

class Tasks : public anim_test::AnimFixture {
 protected:
  void SetUp() override {
    AnimFixture::SetUp();
    BindSkeleton(anim_test::kChain);
    InstallBank(kClips);
    m_choreographer.StartUse();  // tasks are made and evaluated under it
  }
  void TearDown() override {
    m_choreographer.StopUse();
    AnimFixture::TearDown();
  }
  ORVO::Resource::Pointer<PlaybackTask> Play(const char* clip, uint32_t loops) {
    return PlaybackTask::Create(Id(clip), loops, 0.0f, 1.0f);
  }
};

TEST_F(Tasks, CountedPointersFreeAtZeroAndATaskOutlivesItsOwnerUntilItsEvaluationReturns) {
  int destroyed = 0;
  TaskPointer held(new Probe(&destroyed));
  auto* probe = static_cast<Probe*>(held.Get());
  EXPECT_EQ(probe->GetReferenceCount(), 1);
  held = held;  // assigning a pointer its own target changes nothing
  EXPECT_EQ(probe->GetReferenceCount(), 1);
  {
    TaskPointer copy = held;
    EXPECT_EQ(probe->GetReferenceCount(), 2);
  }
  EXPECT_EQ(probe->GetReferenceCount(), 1);
  bool aliveDuringEvaluation = false;
  probe->holder = &held;
  probe->alive = &aliveDuringEvaluation;
  probe->Evaluate(0.1f, nullptr);
  EXPECT_TRUE(aliveDuringEvaluation);
  EXPECT_EQ(destroyed, 1);  // right after its evaluation
  EXPECT_FALSE(held);
}

TEST_F(Tasks, TheNullTaskWritesTheStillPoseAndNeverEnds) {
  TaskPointer task = NullTask::Create();
  PoseBuffer pose;
  task->Evaluate(1.0f, pose.data);
  EXPECT_EQ(PoseJoint(pose.data, 2)[kPoseTranslation + 2], 1.0f);
  EXPECT_FALSE(task->Busy());
  EXPECT_TRUE(task->IsNull());
  EXPECT_FALSE(task->Clone());
}

TEST_F(Tasks, APlaybackEndsOneLongFrameEarlyAndAClipOfNoLengthStaysBusy) {
  auto task = Play("step", 1);
  ASSERT_TRUE(task);
  PoseBuffer pose;
  // Frames of 0.3 s: the third ends it (0.9 is within 0.3 - 1/30 of the second).
  for (int frame = 0; frame < 2; ++frame) {
    task->Evaluate(0.3f, pose.data);
    EXPECT_TRUE(task->Busy()) << frame;
  }
  task->Evaluate(0.3f, pose.data);
  EXPECT_FALSE(task->Busy());
  EXPECT_EQ(task->GetElapsed(), 1.0f);
  EXPECT_EQ(task->GetLocalTime(), 1.0f);
  // A clip of no length with a positive loop count reports busy.
  auto still = Play("still", 1);
  ASSERT_TRUE(still);
  EXPECT_EQ(still->GetAnimDuration(), 0.0f);
  EXPECT_TRUE(still->Busy());
  still->Evaluate(0.5f, pose.data);  // a clip of no length stays on its one frame
  EXPECT_EQ(PoseJoint(pose.data, 1)[kPoseTranslation + 2], 3.0f);
  // An unknown clip makes no task.
  EXPECT_FALSE(PlaybackTask::Create(Id("nothing"), 1, 0.0f, 1.0f));
}

TEST_F(Tasks, RootMotionIsTheMovementSinceTheLastSampleTurnedIntoTheRootsFrame) {
  auto task = Play("step", 0);  // endless
  PoseBuffer pose;
  CVector3 travelled(0.0f, 0.0f, 0.0f);
  for (int frame = 0; frame < 8; ++frame) {
    task->Evaluate(0.125f, pose.data);
    const float* root = PoseJoint(pose.data, 0);
    travelled += CVector3(root[kPoseTranslation], root[kPoseTranslation + 1], root[kPoseTranslation + 2]);
    EXPECT_NEAR(root[kPoseRotation + 3], 1.0f, 1e-6f);  // the root does not turn
  }
  EXPECT_NEAR(travelled.y, 1.0f, 1e-4f);
  EXPECT_NEAR(travelled.x, 0.0f, 1e-6f);
  EXPECT_TRUE(task->Busy());
  EXPECT_EQ(task->GetAnimDuration(), PlaybackTask::kEndless);
  EXPECT_NEAR(task->GetAnimTranslation().y, 1.0f, 1e-6f);
}

Opcode Record(uint16_t frame, uint16_t type, uint32_t value) {
  Opcode opcode{};
  opcode.frame = frame;
  opcode.type = type;
  opcode.parameterLow = static_cast<uint16_t>(value);
  opcode.parameterHigh = static_cast<uint16_t>(value >> 16);
  return opcode;
}

class Handled : public Opcode::Handler {
 public:
  bool Execute(Opcode& opcode) override {
    types.push_back(opcode.type);
    return true;
  }
  std::vector<uint16_t> types;
};

TEST_F(Tasks, OpcodesFireOncePerCycleTheLastFrameOnceAndCorePosesComeFromThem) {
  Handled handled;
  m_choreographer.SetOpcodeHandler(&handled);
  // The last frame of a single cycle fires exactly once, at the end.
  Opcode last[] = {Record(30, 0x1234, 0)};
  auto single = Play("step", 1);
  single->AssignOpcodes(1, last);
  PoseBuffer pose;
  single->Evaluate(0.5f, pose.data);
  EXPECT_TRUE(handled.types.empty());
  single->Evaluate(0.5f, pose.data);
  single->Evaluate(0.5f, pose.data);
  EXPECT_EQ(handled.types, std::vector<uint16_t>{0x1234});

  // One frame over three cycles fires the middle-of-cycle opcode in each.
  handled.types.clear();
  Opcode middle[] = {Record(15, 0x5678, 0)};
  auto endless = Play("step", 0);
  endless->AssignOpcodes(1, middle);
  endless->Evaluate(3.2f, nullptr);
  EXPECT_EQ(handled.types.size(), 3u);

  // Core poses: the first of the earliest frames starts it, the latest ends it; a
  // core-pose opcode that fires sets the character's with both halves.
  Opcode poses[] = {Record(10, Opcode::kCorePose, 0x00020007), Record(10, Opcode::kCorePose, 0x00000009),
                    Record(25, Opcode::kCorePose, 0x00010005)};
  auto posed = Play("step", 1);
  posed->AssignOpcodes(3, poses);
  EXPECT_EQ(posed->GetInitialCorePose(), 7u);
  EXPECT_EQ(posed->GetFinalCorePose(), 5u);
  posed->Evaluate(0.0f, pose.data);
  EXPECT_EQ(m_choreographer.GetCorePose(), 7u);  // at its start
  posed->Evaluate(0.9f, pose.data);
  EXPECT_EQ(m_choreographer.GetCorePose(), 0x00010005u);

  // A hold record freezes the task: never busy, the core pose its final one.
  Opcode hold[] = {Record(0, Opcode::kHold, 0), Record(20, Opcode::kCorePose, 3)};
  auto held = Play("step", 1);
  held->AssignOpcodes(2, hold);
  held->Evaluate(0.5f, pose.data);
  EXPECT_FALSE(held->Busy());
  EXPECT_EQ(held->GetLocalTime(), 0.0f);
  EXPECT_EQ(m_choreographer.GetCorePose(), 3u);
  m_choreographer.SetOpcodeHandler(nullptr);
}

TEST_F(Tasks, TheAnimationOperationPlaysItsClipWithItsOpcodes) {
  std::vector<uint8_t> bytes(ORVO::Character::AnimationOperation::Bytes(1), 0);
  auto* operation = reinterpret_cast<ORVO::Character::AnimationOperation*>(bytes.data());
  Serialize::Construct(*operation);
  operation->minimumLoops = 3;
  operation->maximumLoops = 1;  // below the minimum: the minimum
  operation->clipId = Id("step");
  operation->n = uint16_t{1};
  operation->Opcodes()[0] = Record(5, Opcode::kCorePose, 4);
  TaskPointer task = operation->CreateOperator();
  ASSERT_TRUE(task);
  EXPECT_EQ(task->GetAnimDuration(), 3.0f);
  EXPECT_EQ(task->GetInitialCorePose(), 4u);
  EXPECT_TRUE(operation->AnimationExists());
  operation->clipId = Id("nothing");
  EXPECT_FALSE(operation->AnimationExists());
  EXPECT_FALSE(operation->CreateOperator());
}

TEST_F(Tasks, ASequencePlaysInTurnKeepsItsLastTaskAndClonesLeaveEmptySlots) {
  auto sequence = SequenceTask::Create();
  ASSERT_TRUE(sequence);
  EXPECT_FALSE(sequence->Busy());
  ASSERT_TRUE(sequence->AddTask(Play("step", 1)));
  ASSERT_TRUE(sequence->AddTask(Play("long", 1)));
  EXPECT_TRUE(sequence->Busy());
  EXPECT_EQ(sequence->GetAnimDuration(), 5.0f);
  PoseBuffer pose;
  sequence->Evaluate(1.0f, pose.data);  // the first ends; the second starts next frame
  EXPECT_EQ(sequence->GetCount(), 1u);
  for (int frame = 0; frame < 5; ++frame) sequence->Evaluate(1.0f, pose.data);
  EXPECT_EQ(sequence->GetCount(), 1u);  // the last stays, finished
  EXPECT_FALSE(sequence->Busy());
  sequence->Evaluate(1.0f, pose.data);  // and keeps showing its last pose
  EXPECT_EQ(PoseJoint(pose.data, 1)[kPoseTranslation + 2], 2.0f);

  // A clone of a sequence holding a playback task has an empty slot there.
  TaskPointer copy = sequence->Clone();
  ASSERT_TRUE(copy);
  EXPECT_EQ(static_cast<SequenceTask*>(copy.Get())->GetTask(0), nullptr);
  copy->Evaluate(0.1f, pose.data);  // an empty slot writes nothing and stops nothing

  // 32 sub-tasks at most.
  auto full = SequenceTask::Create();
  for (uint32_t i = 0; i < SequenceTask::kMaxTasks; ++i) EXPECT_TRUE(full->AddTask(NullTask::Create()));
  testing::internal::CaptureStdout();
  EXPECT_FALSE(full->AddTask(NullTask::Create()));
  EXPECT_NE(testing::internal::GetCapturedStdout().find("at most 32"), std::string::npos);
  EXPECT_EQ(full->GetCount(), SequenceTask::kMaxTasks);
}

TEST_F(Tasks, StaticPosesCaptureOnceHoldTwentyBuffersAndCopyOnlyTheMaskedJoints) {
  TaskPointer source = Play("step", 1);
  auto frozen = StaticPose::Create(source);
  ASSERT_TRUE(frozen);
  EXPECT_TRUE(frozen->HasSource());
  frozen->Evaluate(0.5f, nullptr);  // captured without a pose, and the source let go
  EXPECT_FALSE(frozen->HasSource());
  EXPECT_TRUE(frozen->Busy());
  EXPECT_EQ(frozen->Clone().Get(), frozen.Get());

  // 20 buffers of the program's, then the heap's; letting a heap one go frees no slot.
  std::vector<ORVO::Resource::Pointer<StaticPose>> poses;
  const int before = StaticPose::StaticBuffersInUse();
  PoseBuffer pose;
  while (StaticPose::StaticBuffersInUse() < StaticPose::kStaticBuffers) {
    poses.push_back(StaticPose::Create(&m_character.skeleton, pose.data));
  }
  auto extra = StaticPose::Create(&m_character.skeleton, pose.data);
  ASSERT_TRUE(extra);
  EXPECT_TRUE(extra->UsesHeapBuffer());
  extra = nullptr;
  EXPECT_EQ(StaticPose::StaticBuffersInUse(), StaticPose::kStaticBuffers);
  poses.clear();
  EXPECT_EQ(StaticPose::StaticBuffersInUse(), before);

  // Copied under a mask, the joints outside it keep what the pose held.
  PoseBuffer held;
  m_character.skeleton.GetStillPose(held.data);
  PoseJoint(held.data, 1)[kPoseTranslation + 2] = 5.0f;
  PoseJoint(held.data, 2)[kPoseTranslation + 2] = 6.0f;
  auto fixed = StaticPose::Create(&m_character.skeleton, held.data);
  ORVO::Character::Skeleton::Partition chest;
  chest.Initialize(m_character.skeleton, 2, false);
  chest.AddJoint("JO_thoracic");
  ORVO::Character::Skeleton::Partition::SetCurrent(&chest);
  PoseBuffer target;
  m_character.skeleton.GetStillPose(target.data);
  fixed->Evaluate(0.0f, target.data);
  ORVO::Character::Skeleton::Partition::SetCurrent(nullptr);
  EXPECT_EQ(PoseJoint(target.data, 1)[kPoseTranslation + 2], 1.0f);
  EXPECT_EQ(PoseJoint(target.data, 2)[kPoseTranslation + 2], 6.0f);
}

class Messages : public ORVO::Task {
 public:
  void Execute() override { ++count; }
  int count = 0;
};

TEST_F(Tasks, AMessageRaisesOnceHoldsItsPredecessorsPoseAndNeverEnds) {
  Messages callback;
  m_choreographer.AddTask(Id("still"), Id("still"), nullptr, &callback, false, 0.0f);
  auto message = Message::Create();
  ASSERT_TRUE(message);
  m_choreographer.AddTask(TaskPointer(message));  // the whole skeleton's task
  CVector3 root;
  float heading = 0.0f;
  for (int frame = 0; frame < 3; ++frame) m_choreographer.EvalPose(0.1f, root, heading);
  EXPECT_EQ(callback.count, 1);
  EXPECT_TRUE(message->HasFired());
  EXPECT_TRUE(message->Busy());
  EXPECT_EQ(message->AsMessage(), message.Get());
  TaskPointer copy = message->Clone();
  EXPECT_TRUE(static_cast<Message*>(copy.Get())->HasFired());

  // At the end of a sequence: the sequence never finishes; the predecessor's pose stays.
  auto sequence = SequenceTask::Create();
  TaskPointer step = Play("step", 1);
  auto last = Message::Create();
  last->Assign(step);
  sequence->AddTask(step);
  sequence->AddTask(TaskPointer(last));
  PoseBuffer pose;
  for (int frame = 0; frame < 10; ++frame) sequence->Evaluate(0.5f, pose.data);
  EXPECT_TRUE(sequence->Busy());
  EXPECT_NEAR(PoseJoint(pose.data, 1)[kPoseRotation + 2], std::sin(0.25f * 3.14159265f), 1e-4f);
}

}  // namespace
