// The dust in level 2_1's north-west room as the program runs the level: the room's
// particle system volume makes nothing while the player is elsewhere, keeps raising
// clouds of motes while he stands in the room and stops when he leaves, after which
// the clouds settle and go. The run is played twice and gives the same clouds and the
// same picture of the room.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/CRC32.h"
#include "core/MathRandom.h"
#include "effects/CParticleSystem.h"
#include "game/flow/GameLoop.h"
#include "platform/gx/EmbeddedFrameBuffer.h"
#include "platform/gx/GpuPipeline.h"
#include "scene/CScene.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/RgbPng.h"
#include "ui/CStaticScreen.h"

namespace demo_room_dust_test {
namespace {

// Live dust clouds (systems of the motes' definition).
int DustClouds() {
  const uint32_t motes = ZQ::CRC32::CalcString("RoomDustMotes");
  int clouds = 0;
  for (CParticleSystem* system = CParticleSystem::GetFirst(); system != nullptr; system = system->GetNext())
    if (system->GetCrc() == motes && (system->IsActive() || system->IsDying())) ++clouds;
  return clouds;
}

struct Played {
  std::vector<int> outside, inside, leftAgain;  // clouds after each frame
  std::vector<uint8_t> picture;
};

// The start room, well away from the dust, and a spot at the south end of the dusty
// room looking north over it.
const CVector3 kElsewhere(0.0f, 0.0f, 0.0f);
const CVector3 kInTheRoom(-75.0f, 36.0f, 0.0f);

Played Play() {
  kestrel::test::StartProgramOnDemoDisc();
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  Played run;
  SceneNode* avatar = CScene::g_scene.GetAvatar(0);
  EXPECT_NE(avatar, nullptr);
  if (avatar != nullptr) {
    const auto frames = [&](const CVector3& spot, int count, std::vector<int>& clouds) {
      for (int frame = 0; frame < count; ++frame) {
        kestrel::test::PoseAvatar(*avatar, spot, 0.0f);
        Gameloop_Update(&g_StaticScreen);
        clouds.push_back(DustClouds());
      }
    };
    frames(kElsewhere, 30, run.outside);
    frames(kInTheRoom, 120, run.inside);
    kestrel::gx::EmbeddedFrameBuffer frameBuffer;
    kestrel::gx::GpuPipeline pipeline(frameBuffer, 1);
    run.picture = kestrel::test::DrawnPicture(pipeline, *avatar, kInTheRoom, 0.0f);
    frames(kElsewhere, 300, run.leftAgain);
  }
  kestrel::test::EndLevelByChangeRequest();
  return run;
}

TEST(DemoRoomDust, TheRoomsVolumeRaisesDustWhileThePlayerIsInsideTwiceAlike) {
  const Played first = Play();
  ASSERT_EQ(first.inside.size(), 120u);
  for (int clouds : first.outside) EXPECT_EQ(clouds, 0);
  // Clouds rise within the first second in the room and keep coming, never more than
  // the volume's 10 at once.
  int most = 0;
  for (int clouds : first.inside) most = std::max(most, clouds);
  EXPECT_GT(first.inside[60], 0);
  EXPECT_GT(first.inside.back(), 0);
  EXPECT_LE(most, 10);
  // Gone a while after the player left: the volume stopped making them.
  EXPECT_EQ(first.leftAgain.back(), 0);
  ASSERT_FALSE(first.picture.empty());
  testsupport::ExpectPicture(first.picture, KESTREL_SOURCE_DIR "/tests/app/images/demo_room_dust.png");

  const Played second = Play();
  EXPECT_EQ(second.inside, first.inside);
  EXPECT_TRUE(second.picture == first.picture);
}

}  // namespace
}  // namespace demo_room_dust_test
