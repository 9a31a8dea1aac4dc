// The lamp's glow in level 2_1's far north-west room as the program runs the level: the
// placed billboard object makes one frozen particle system at its place, which shows
// one soft orange quad turned about the upright to face the view. The run is played twice and gives the same picture.

#include <gtest/gtest.h>

#include <vector>

#include "core/CRC32.h"
#include "core/MathRandom.h"
#include "effects/CBillboardManager.h"
#include "effects/CParticleSystem.h"
#include "effects/CProcParticleDef.h"
#include "game/flow/GameLoop.h"
#include "platform/gx/EmbeddedFrameBuffer.h"
#include "platform/gx/GpuPipeline.h"
#include "scene/CScene.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/RgbPng.h"
#include "ui/CStaticScreen.h"

namespace demo_billboard_test {
namespace {

// The glow's system, or null.
const CParticleSystem* Glow() {
  const uint32_t glow = ZQ::CRC32::CalcString("LampGlow");
  for (CParticleSystem* system = CParticleSystem::GetFirst(); system != nullptr; system = system->GetNext())
    if (system->GetCrc() == glow) return system;
  return nullptr;
}

struct Played {
  int billboards = 0;
  bool frozen = false;
  int axisType = 0;
  float nearZero = 0.0f, farZero = 0.0f;
  CVector3 place;
  std::vector<uint8_t> picture;
};

// In the room, 6 units south of the glow, looking north at it.
const CVector3 kBeforeTheGlow(-125.0f, 40.0f, 0.0f);

Played Play() {
  kestrel::test::StartProgramOnDemoDisc();
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  Played run;
  run.billboards = CBillboardManager::GetSingleton()->GetCount();
  if (const CParticleSystem* glow = Glow()) {
    run.frozen = glow->IsFrozen();
    run.axisType = glow->GetDefinition().GetAxisType();
    run.nearZero = glow->GetDefinition().NearClip();
    run.farZero = glow->GetDefinition().FarClip();
    run.place = glow->GetTMLocalToWorld().GetPos();
  }
  SceneNode* avatar = CScene::g_scene.GetAvatar(0);
  EXPECT_NE(avatar, nullptr);
  if (avatar != nullptr) {
    for (int frame = 0; frame < 30; ++frame) {
      kestrel::test::PoseAvatar(*avatar, kBeforeTheGlow, 0.0f);
      Gameloop_Update(&g_StaticScreen);
    }
    kestrel::gx::EmbeddedFrameBuffer frameBuffer;
    kestrel::gx::GpuPipeline pipeline(frameBuffer, 1);
    run.picture = kestrel::test::DrawnPicture(pipeline, *avatar, kBeforeTheGlow, 0.0f);
  }
  kestrel::test::EndLevelByChangeRequest();
  return run;
}

TEST(DemoBillboard, ThePlacedGlowShowsOneFrozenQuadTwiceAlike) {
  const Played first = Play();
  EXPECT_EQ(first.billboards, 1);
  EXPECT_TRUE(first.frozen);
  // Turning about the upright, faded by distance.
  EXPECT_EQ(first.axisType, 2);
  EXPECT_EQ(first.nearZero, 0.5f);
  EXPECT_EQ(first.farZero, 60.0f);
  EXPECT_EQ(first.place.x, -125.0f);
  EXPECT_EQ(first.place.y, 46.0f);
  EXPECT_EQ(first.place.z, 2.0f);
  ASSERT_FALSE(first.picture.empty());
  testsupport::ExpectPicture(first.picture, KESTREL_SOURCE_DIR "/tests/app/images/demo_billboard.png");

  const Played second = Play();
  EXPECT_TRUE(second.picture == first.picture);
}

}  // namespace
}  // namespace demo_billboard_test
