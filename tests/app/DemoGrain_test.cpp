// Level 2_2's film grain as the game loop draws it: the level's speckled image added
// faintly over the yard (the picture someone has looked at), shifted and mirrored
// anew every frame, and two runs draw the same pictures.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CRC32.h"
#include "core/MathRandom.h"
#include "effects/CFader.h"
#include "effects/CScreenFilters.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "platform/gx/GpuPipeline.h"
#include "scene/CScene.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/PlacedSoldier.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/RgbPng.h"
#include "ui/CStaticScreen.h"

namespace demo_grain_test {
namespace {

const CVector3 kStart(0, 0, 0);
constexpr float kSouth = 180.0f;  // away from the low sun's glare

struct YardGrain {
  bool texture = false;
  int32_t intensity = 0, size = 0;
  CGrain::TexCoords first, second;
  std::vector<uint8_t> grained, nextFrame, plain;
};

void Frames(SceneNode& avatar, int count) {
  for (int frame = 0; frame < count; ++frame) {
    kestrel::test::PoseAvatar(avatar, kStart, kSouth);
    Gameloop_Update(&g_StaticScreen);
  }
}

// The picture of the next frame, drawn with one GPU thread.
std::vector<uint8_t> Picture(SceneNode& avatar) {
  kestrel::gx::EmbeddedFrameBuffer frameBuffer;
  kestrel::gx::GpuPipeline pipeline(frameBuffer, 1);
  kestrel::gx::CommandProcessorWaitIdle();
  kestrel::gx::SetCommandSink(&pipeline);
  Frames(avatar, 1);
  std::vector<uint8_t> rgb = kestrel::test::PresentedPicture();
  kestrel::gx::SetCommandSink(nullptr);
  return rgb;
}

YardGrain LookAtTheYard() {
  YardGrain view;
  kestrel::test::StartProgramOnDemoDisc();
  Game::s_Game.levelInfo.SelectLevel(ZQ::CRC32::CalcIString("2_2"));
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  testsupport::ClearLevelCharacters();
  SceneNode* avatar = CScene::g_scene.GetAvatar(0);
  if (avatar == nullptr) return view;
  view.texture = CGrain::HasTexture();
  view.intensity = CGrain::s_m_grainIntensity;
  view.size = CGrain::s_m_grainSize;
  Frames(*avatar, 40);
  CFader::Reset();
  view.grained = Picture(*avatar);
  view.first = CGrain::GetSingleton()->GetTexCoords();
  view.nextFrame = Picture(*avatar);
  view.second = CGrain::GetSingleton()->GetTexCoords();
  // The same view without grain.
  const int32_t intensity = CGrain::s_m_grainIntensity;
  CGrain::s_m_grainIntensity = 0;
  view.plain = Picture(*avatar);
  CGrain::s_m_grainIntensity = intensity;
  kestrel::test::EndLevelByChangeRequest();
  return view;
}

bool SameCoords(const CGrain::TexCoords& a, const CGrain::TexCoords& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(DemoGrain, TheYardIsSpeckledAnewEachFrameAndTwoRunsDrawTheSame) {
  const YardGrain first = LookAtTheYard();
  EXPECT_TRUE(first.texture) << "the shared data names the grain image";
  EXPECT_EQ(first.intensity, 40);
  EXPECT_EQ(first.size, 2);
  ASSERT_FALSE(first.grained.empty());
  ASSERT_EQ(first.grained.size(), first.plain.size());
  // The grain adds light: most channels come out brighter than without it, the picture
  // as a whole a few steps brighter. (The video output shares colour between
  // neighbouring pixels, so a saturated channel beside a bright speck may come out a
  // little lower.)
  int brighter = 0, darker = 0;
  long added = 0;
  for (size_t i = 0; i < first.grained.size(); ++i) {
    brighter += first.grained[i] > first.plain[i];
    darker += first.grained[i] < first.plain[i];
    added += static_cast<long>(first.grained[i]) - static_cast<long>(first.plain[i]);
  }
  EXPECT_GT(brighter, 4 * darker);
  const double meanAdded = static_cast<double>(added) / static_cast<double>(first.grained.size());
  EXPECT_GT(meanAdded, 1.0);
  EXPECT_LT(meanAdded, 20.0) << "faint, at alpha 40";
  EXPECT_FALSE(SameCoords(first.first, first.second)) << "each frame shifts the grain";
  EXPECT_NE(first.grained, first.nextFrame);
  testsupport::ExpectPicture(first.grained, KESTREL_SOURCE_DIR "/tests/app/images/screen_filter_grain.png");

  const YardGrain second = LookAtTheYard();
  EXPECT_EQ(second.grained, first.grained);
  EXPECT_EQ(second.nextFrame, first.nextFrame);
  EXPECT_TRUE(SameCoords(second.first, first.first));
}

}  // namespace
}  // namespace demo_grain_test
