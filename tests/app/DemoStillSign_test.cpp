// The demo level's still sign as the program runs it: its spawner makes it at level
// start, its state draws the board skinned to the sign's skeleton through a skinned
// render node without an animation, so the board hangs still; its state takes its
// lighting from the light volumes it stands in, and the level's irradiance volume
// trigger about it hands it the level's warm volume, by which its node lights it.
// Two runs give the same frames.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/CRC32.h"
#include "core/MathRandom.h"
#include "game/flow/GameLoop.h"
#include "render/CSkinnedRenderNode.h"
#include "render/LightVolumes.h"
#include "scene/CScene.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "ui/CStaticScreen.h"
#include "vehicles/SmartObjectDefinition.h"
#include "vehicles/SmartObjectInstance.h"
#include "vehicles/SmartObjectManager.h"

namespace demo_still_sign_test {

// The still sign's spawner in the level source; the light volume's red of the first
// harmonic term (light_volumes.txt), which the default volume does not have.
const CVector3 kHinge(110.0f, -33.0f, 5.0f);
constexpr float kWarmRed = 0.9f;
constexpr int kFrames = 90;

struct Frame {
  float red = 0.0f;     // the first lighting coefficient the node draws the board with
  CMatrix hinge{true};  // the skeleton's hinge joint
  bool drawn = false;   // the skinned node draws the board
};

bool operator==(const Frame& a, const Frame& b) {
  return std::memcmp(&a.red, &b.red, sizeof(float)) == 0 && std::memcmp(&a.hinge, &b.hinge, sizeof(CMatrix)) == 0 &&
         a.drawn == b.drawn;
}

SmartObject::Instance* Sign() { return SmartObject::Manager::FindSobByName(ZQ::CRC32::CalcString("StillSign")); }

// The avatar stands 20 units west of the sign facing it; every frame is kept.
std::vector<Frame> Play() {
  kestrel::test::StartProgramOnDemoDisc();
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  std::vector<Frame> run;
  SceneNode* avatar = CScene::g_scene.GetAvatar(0);
  SmartObject::Instance* sign = Sign();
  EXPECT_NE(avatar, nullptr);
  EXPECT_NE(sign, nullptr);
  if (avatar == nullptr || sign == nullptr) {
    kestrel::test::EndLevelByChangeRequest();
    return run;
  }
  for (int frame = 0; frame < kFrames; ++frame) {
    kestrel::test::PoseAvatar(*avatar, CVector3(kHinge.x - 20.0f, kHinge.y, 0.0f), -90.0f);
    Gameloop_Update(&g_StaticScreen);
    Frame kept;
    CSkinnedRenderNode* node = sign->GetSkinnedRenderNode();
    const float* light = node != nullptr ? node->GetLightVolumeRn(sign->GetPosition()) : nullptr;
    kept.red = light != nullptr ? light[0] : -1.0f;
    const CMatrix* hinge = sign->GetSkeletonMatrix(sign->FindJoint("JO_hinge"));
    EXPECT_NE(hinge, nullptr) << frame;
    if (hinge != nullptr) kept.hinge = *hinge;
    kept.drawn = node != nullptr && node->m_drawEnabled != 0 &&
                 static_cast<bool>(node->GetLODMesh(CSkinnedRenderNode::SKIN_LOD_0));
    run.push_back(kept);
  }
  kestrel::test::EndLevelByChangeRequest();
  return run;
}

TEST(DemoStillSign, TheStillSignHangsSkinnedWithoutAnimationInTheLevelsWarmLightTwiceAlike) {
  kestrel::test::StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  EXPECT_EQ(g_LightVolumes.GetCount(), 1u);
  SmartObject::Instance* sign = Sign();
  ASSERT_NE(sign, nullptr);
  EXPECT_NEAR(sign->GetPosition().Distance(kHinge), 0.0f, 1e-3f);
  const SmartObject::State* state = sign->GetState();
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->meshType, 3);
  EXPECT_NE(state->properties.flags & SmartObject::Properties::kIrradiance, 0);
  EXPECT_EQ(sign->GetRenderNode(), nullptr);  // no rigid node: the skinned one draws it
  EXPECT_NE(sign->GetSkinnedRenderNode(), nullptr);
  EXPECT_NE(sign->GetSkeleton(), nullptr);
  EXPECT_EQ(sign->GetChoreographer(), nullptr);
  // A lit state tracks the trigger volumes it stands in.
  EXPECT_NE(sign->GetProximityTracker(), nullptr);
  kestrel::test::EndLevelByChangeRequest();

  const std::vector<Frame> run = Play();
  ASSERT_EQ(run.size(), static_cast<size_t>(kFrames));
  // The board is drawn every frame and never moves on its hinge; it is lit by the warm
  // volume from the first frame (the first volume an object enters has nothing to
  // fade from), not by the default volume.
  for (size_t i = 0; i < run.size(); ++i) {
    EXPECT_TRUE(run[i].drawn) << i;
    EXPECT_EQ(std::memcmp(&run[i].hinge, &run[0].hinge, sizeof(CMatrix)), 0) << i;
    EXPECT_NEAR(run[i].red, kWarmRed, 1e-4f) << i;
  }
  EXPECT_GT(std::fabs(g_DefaultIrradianceNode.coefficients[0] - kWarmRed), 0.1f);

  const std::vector<Frame> again = Play();
  ASSERT_EQ(again.size(), run.size());
  for (size_t i = 0; i < run.size(); ++i) EXPECT_TRUE(again[i] == run[i]) << i;
}

}  // namespace demo_still_sign_test
