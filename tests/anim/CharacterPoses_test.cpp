// Characters evaluated one after another in a frame share the output pose their tasks
// write into: each character's pose must come from its own skeleton and tasks alone,
// whichever character ran before it, and a clip must pose each skeleton by joint name.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "anim/Choreographer.h"
#include "core/CRC32.h"
#include "tests/anim/AnimFixture.h"

namespace character_poses {

using ORVO::Anim::Pose::Choreographer;
using Partition = ORVO::Character::Skeleton::Partition;

constexpr const char* kClips =
    "clip walk 1\nkeys 0 30\njoint JO_root\npos 0 0 0\npos 0 2 0\nturn 0 0 1 0\nturn 0 0 1 30\n"
    "clip lift 1\nkeys 0 30\njoint JO_thoracic\npos 0 0 1\npos 0 0 3\n";

// The same joint names as the chain, in another order and at other places.
constexpr const char* kOtherSkeleton =
    "joint JO_root -1 0 0 0\n"
    "joint JO_thoracic 0 3 0 5\n"
    "joint JO_pelvis 0 0 4 1\n";

uint32_t Id(const char* name) { return ZQ::CRC32::CalcString(name); }

CVector3 JointPosition(const anim_test::Character& character, int joint) {
  return character.skeleton.GetMatrix(joint)->GetPos();
}

// A character with its choreographer, on skeleton data of its own.
struct Posed {
  explicit Posed(const ORVO::Character::SkeletonData* data) {
    character.skeleton.Bind(data);
    choreographer.SetSkeleton(&character.skeleton);
  }
  anim_test::Character character;
  Choreographer choreographer{&character};
};

class CharacterPoses : public anim_test::AnimFixture {
 protected:
  void SetUp() override {
    AnimFixture::SetUp();
    m_chain = BindSkeleton(anim_test::kChain);
    m_otherImage.Assign(testsupport::SkeletonBytes(kOtherSkeleton));
    m_other = ORVO::Character::SkeletonData::Load(m_otherImage.data(), m_otherImage.size(), "other skeleton");
    ASSERT_NE(m_other, nullptr);
    InstallBank(kClips);
    LoadClipGraph("soldier", {"walk", "lift"});
  }

  const ORVO::Character::SkeletonData* m_chain = nullptr;
  testsupport::ConsoleImage m_otherImage;
  const ORVO::Character::SkeletonData* m_other = nullptr;
};

// A character keeps the joints none of its tasks writes in its own still pose, and
// shows nothing of another character when its tasks write every joint, evaluated
// before or after one whose skeleton orders the same joint names differently; the
// other character's clip moves that one's own chest.
TEST_F(CharacterPoses, EachPoseDependsOnlyOnItsOwnCharacterInEitherOrder) {
  struct Case {
    const char* name;
    std::function<void(Choreographer&, const Partition&)> tasks;
    float chest;  // the first character's chest height after two frames of 1/16 s
  };
  const Case cases[] = {
      {"a chest partition over no whole-skeleton task",
       [](Choreographer& choreographer, const Partition& chest) {
         choreographer.AddTask(Id("soldier"), Id("lift"), nullptr, &chest);
       },
       1.0f + 1.25f},
      {"a whole-skeleton clip at full weight, which writes every joint itself",
       [](Choreographer& choreographer, const Partition&) {
         choreographer.AddTask(Id("soldier"), Id("lift"), nullptr, nullptr);
       },
       1.0f + 1.25f},
      {"a whole-skeleton task fading out",
       [](Choreographer& choreographer, const Partition&) {
         choreographer.AddTask(Id("soldier"), Id("walk"), nullptr, nullptr);
         choreographer.Disable(nullptr);
       },
       2.0f},
  };
  for (const Case& test : cases) {
    for (const bool ownFirst : {true, false}) {
      SCOPED_TRACE(std::string(test.name) + (ownFirst ? ", evaluated first" : ", evaluated second"));
      Posed own(m_chain);
      Partition chest;
      chest.Initialize(own.character.skeleton, 2, false);
      chest.AddJoint("JO_thoracic");
      Posed other(m_other);
      own.choreographer.StartUse();
      test.tasks(own.choreographer, chest);
      own.choreographer.StopUse();
      other.choreographer.StartUse();
      other.choreographer.AddTask(Id("soldier"), Id("lift"), nullptr, nullptr);
      other.choreographer.StopUse();
      CVector3 root;
      float heading = 0.0f;
      for (int frame = 0; frame < 2; ++frame) {
        if (ownFirst) own.choreographer.EvalPose(0.0625f, root, heading);
        other.choreographer.EvalPose(0.0625f, root, heading);
        if (!ownFirst) own.choreographer.EvalPose(0.0625f, root, heading);
      }
      EXPECT_NEAR(JointPosition(own.character, 1).x, 0.0f, 1e-5f);
      EXPECT_NEAR(JointPosition(own.character, 1).y, 0.0f, 1e-5f);
      EXPECT_NEAR(JointPosition(own.character, 1).z, 1.0f, 1e-5f);
      EXPECT_NEAR(JointPosition(own.character, 2).y, 0.0f, 1e-5f);
      EXPECT_NEAR(JointPosition(own.character, 2).z, test.chest, 1e-5f);
      // The other character: its chest (joint 1) lifted by the clip, its hips (joint
      // 2) where its skeleton puts them.
      EXPECT_NEAR(JointPosition(other.character, 1).x, 0.0f, 1e-5f);
      EXPECT_NEAR(JointPosition(other.character, 1).z, 1.25f, 1e-5f);
      EXPECT_NEAR(JointPosition(other.character, 2).y, 4.0f, 1e-5f);
      EXPECT_NEAR(JointPosition(other.character, 2).z, 1.0f, 1e-5f);
    }
  }
}

}  // namespace character_poses
