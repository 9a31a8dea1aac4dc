// The demo level's hanging sign as the program runs it: its spawner makes it once the
// player steps into the trigger west of it, its state draws the board skinned to the sign's skeleton through a skinned
// render node, and its animation swings the board about the hinge frame by frame;
// the level of detail follows the camera's distance (red board near, blue to 60
// units, a crate's board beyond, each level held 5 units past its border); at the
// back of each swing the clip's opcode rings the spawner's first generator group.
// Two runs give the same frames.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "anim/Choreographer.h"
#include "anim/Skeleton.h"
#include "core/CRC32.h"
#include "core/GameTicks.h"
#include "core/MathRandom.h"
#include "game/EventReceivers.h"
#include "game/IEvent.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/FrameTiming.h"
#include "game/flow/GameLoop.h"
#include "render/CSkinnedRenderNode.h"
#include "scriptobjects/FlexPropDatabase.h"
#include "scene/CScene.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "ui/CStaticScreen.h"
#include "vehicles/SmartObjectAction.h"
#include "vehicles/SmartObjectDefinition.h"
#include "vehicles/SmartObjectInstance.h"
#include "vehicles/SmartObjectManager.h"
#include "vehicles/SmartObjectSkinnedMesh.h"

namespace demo_swing_sign_test {

// The sign's spawner in the level source: the hinge, 5 units up; the trigger that
// hangs it stands 10 units west.
const CVector3 kHinge(110.0f, -25.0f, 5.0f);
const CVector3 kTriggerSpot(100.0f, -25.0f, 0.0f);

// A listener in the group the sign's swing rings: it counts the swings.
class SignBell : public IEventReceiver {
 public:
  SignBell() { EventReceivers::Add(*this); }
  ~SignBell() override { EventReceivers::Remove(*this); }
  bool HandleEventOrMessage(IEvent& event) override {
    rings += event.GetUID() == ZQ::CRC32::CalcString("SignSwung") ? 1 : 0;
    return false;
  }
  int GetNumBroadcastGroups() const override { return 1; }
  uint32_t GetBroadcastGroup(int) const override { return ZQ::CRC32::CalcString("SignBell"); }
  int rings = 0;
};

struct Frame {
  int lod = -1;
  int rings = 0;  // the swings rung so far
  float animationTime = 0.0f;
  float swing = 0.0f;  // the board's turn about the hinge's x axis, radians
  bool drawn = false;  // the skinned node draws the level's board
};

bool operator==(const Frame& a, const Frame& b) {
  return a.lod == b.lod && a.rings == b.rings && std::memcmp(&a.animationTime, &b.animationTime, sizeof(float)) == 0 &&
         std::memcmp(&a.swing, &b.swing, sizeof(float)) == 0 && a.drawn == b.drawn;
}

SmartObject::Instance* Sign() { return SmartObject::Manager::FindSobByName(ZQ::CRC32::CalcString("SwingSign")); }

// Level start makes no sign; the player standing in the trigger has it hung. The sign,
// or null when it did not come.
SmartObject::Instance* HangSign(SceneNode& avatar) {
  EXPECT_EQ(Sign(), nullptr);
  for (int frame = 0; frame < 10 && Sign() == nullptr; ++frame) {
    kestrel::test::PoseAvatar(avatar, kTriggerSpot, -90.0f);
    Gameloop_Update(&g_StaticScreen);
  }
  return Sign();
}

float Swing(const SmartObject::Instance& sign) {
  const CMatrix* root = sign.GetSkeletonMatrix(sign.FindJoint("JO_hinge"));
  if (root == nullptr) return NAN;
  const CVector3 up = root->GetUp();
  return std::atan2(up.y, up.z);
}

// The camera's distance from the hinge at each leg, and how many frames it stays.
struct Leg {
  float distance;
  int frames;
};
constexpr Leg kLegs[] = {{10.0f, 160}, {45.0f, 20}, {28.0f, 20}, {20.0f, 20}, {80.0f, 20}, {58.0f, 20}};

// The avatar stands west of the sign at each leg's distance (its eye level with the
// hinge), facing it; every frame is kept.
std::vector<Frame> Play() {
  kestrel::test::StartProgramOnDemoDisc();
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  std::vector<Frame> run;
  SignBell bell;
  SceneNode* avatar = CScene::g_scene.GetAvatar(0);
  EXPECT_NE(avatar, nullptr);
  SmartObject::Instance* sign = avatar != nullptr ? HangSign(*avatar) : nullptr;
  EXPECT_NE(sign, nullptr);
  if (avatar == nullptr || sign == nullptr) {
    kestrel::test::EndLevelByChangeRequest();
    return run;
  }
  for (const Leg& leg : kLegs) {
    for (int frame = 0; frame < leg.frames; ++frame) {
      kestrel::test::PoseAvatar(*avatar, CVector3(kHinge.x - leg.distance, kHinge.y, 0.0f), -90.0f);
      Gameloop_Update(&g_StaticScreen);
      Frame kept;
      kept.lod = sign->GetCurrentLOD();
      kept.rings = bell.rings;
      kept.animationTime = sign->GetSkinnedMesh() != nullptr ? sign->GetSkinnedMesh()->GetAnimationTime() : -1.0f;
      kept.swing = Swing(*sign);
      CSkinnedRenderNode* node = sign->GetSkinnedRenderNode();
      kept.drawn = node != nullptr && node->m_drawEnabled != 0 &&
                   static_cast<bool>(node->GetLODMesh(CSkinnedRenderNode::SKIN_LOD_0));
      run.push_back(kept);
    }
  }
  kestrel::test::EndLevelByChangeRequest();
  return run;
}

TEST(DemoSwingSign, TheSignSwingsByItsAnimationAndItsLevelFollowsTheCameraTwiceAlike) {
  kestrel::test::StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  SceneNode* avatar = CScene::g_scene.GetAvatar(0);
  ASSERT_NE(avatar, nullptr);
  SmartObject::Instance* sign = HangSign(*avatar);
  ASSERT_NE(sign, nullptr);
  EXPECT_NEAR(sign->GetPosition().Distance(kHinge), 0.0f, 1e-3f);
  const SmartObject::State* state = sign->GetState();
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->meshType, 2);
  EXPECT_EQ(state->lodLevels.size(), 3u);
  EXPECT_EQ(sign->GetRenderNode(), nullptr);  // no rigid node: the skinned one draws it
  ASSERT_NE(sign->GetSkinnedRenderNode(), nullptr);
  ASSERT_NE(sign->GetChoreographer(), nullptr);
  EXPECT_TRUE(sign->GetChoreographer()->IsBusy());
  // A still sign tracks no trigger volumes, nor does the shut swing door (the player
  // never stood at the start, whose trigger sets it moving).
  EXPECT_EQ(sign->GetProximityTracker(), nullptr);
  SmartObject::Instance* door = SmartObject::Manager::FindSobByName(ZQ::CRC32::CalcString("SwingDoor"));
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(door->GetProximityTracker(), nullptr);
  // A FadeOut statement naming a list field of the spawner fades the skinned node.
  EXPECT_EQ(SmartObject::Action::ExecuteStatement(*sign, "FadeOut 0.5 @GeneratorGroup1"), 0);
  EXPECT_TRUE(sign->GetSkinnedRenderNode()->GetFader().WillFade());
  // A fade with events: the list's non-zero ids reach the target at once (the door's
  // Push sets it moving by its recorded motion, and so it tracks the volumes).
  const propertydata::FixedFlexPropList events{0, ZQ::CRC32::CalcString("Push")};
  sign->FadeOut(0.5f, 0.0f, door, events);
  EXPECT_TRUE(sign->GetSkinnedRenderNode()->GetFader().WillFade());
  EXPECT_EQ(door->GetState(), door->GetDefinition()->GetState(1));
  EXPECT_NE(door->GetProximityTracker(), nullptr);
  // The state's animation by name; a name the sign's graph lacks is refused.
  EXPECT_TRUE(sign->SetAnimationState("Swing", SmartObject::Instance::kAnimationBlendTime));
  EXPECT_FALSE(sign->SetAnimationState("NoSuchSwing", SmartObject::Instance::kAnimationBlendTime));
  kestrel::test::EndLevelByChangeRequest();

  const std::vector<Frame> run = Play();
  ASSERT_FALSE(run.empty());
  // The animation advances by the frames each update runs, and the board swings to
  // both sides of the hinge, at most 20 degrees.
  float least = 0.0f, most = 0.0f;
  for (size_t i = 1; i < run.size(); ++i) {
    EXPECT_GT(run[i].animationTime, run[i - 1].animationTime) << i;
    EXPECT_TRUE(run[i].drawn) << i;
    least = std::fmin(least, run[i].swing);
    most = std::fmax(most, run[i].swing);
    EXPECT_LE(std::fabs(run[i].swing), 0.36f) << i;
  }
  EXPECT_LT(least, -0.2f);
  EXPECT_GT(most, 0.2f);
  // One ring a swing: at one second into each two-second cycle.
  const float seconds = run.back().animationTime;
  EXPECT_EQ(run.back().rings, static_cast<int>((seconds + 1.0f) / 2.0f)) << seconds;
  EXPECT_GE(run.back().rings, 2);
  // Each leg's level at its end: near 0; 45 is past 30: 1; 28 holds 1 (above 25);
  // 20 drops to 0; 80 is past 60: 2; 58 holds 2 (above 55).
  const int expected[] = {0, 1, 1, 0, 2, 2};
  size_t end = 0;
  for (size_t leg = 0; leg < std::size(kLegs); ++leg) {
    end += static_cast<size_t>(kLegs[leg].frames);
    EXPECT_EQ(run[end - 1].lod, expected[leg]) << leg;
  }

  const std::vector<Frame> again = Play();
  ASSERT_EQ(again.size(), run.size());
  for (size_t i = 0; i < run.size(); ++i) EXPECT_TRUE(again[i] == run[i]) << i;
}

}  // namespace demo_swing_sign_test
