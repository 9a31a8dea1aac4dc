// What the demo level's player sees of nearby danger as the program runs it: a near
// explosion shell-shocks the player (its bloom and blur pushed on the player's view,
// the motion blur and the shell-shock sound) for the tuning's time, then lets go.

#include <gtest/gtest.h>

#include "audio/AudioBus.h"
#include "effects/CPostFilterManager.h"
#include "effects/MotionBlur.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/GameLoop.h"
#include "objects/CExplosion.h"
#include "player/Player.h"
#include "player/ShellShockManager.h"
#include "scene/CScene.h"
#include "tests/app/ProgramStartUp.h"
#include "ui/CStaticScreen.h"

namespace {

class DemoPlayerEffects : public ::testing::Test {
 protected:
  void SetUp() override {
    kestrel::test::StartProgramOnDemoDisc();
    Gameloop_BeginLevel();
  }
  void TearDown() override { kestrel::test::EndLevelByChangeRequest(); }

  static Player* LocalPlayer() {
    SceneNode* avatar = CScene::g_scene.GetAvatar(0);
    return avatar != nullptr ? avatar->AsPlayer() : nullptr;
  }
  static void RunFrames(int frames) {
    for (int frame = 0; frame < frames; ++frame) Gameloop_Update(&g_StaticScreen);
  }
};

TEST_F(DemoPlayerEffects, ANearExplosionShellShocksThePlayerForTheTuningsTime) {
  RunFrames(5);
  Player* player = LocalPlayer();
  ASSERT_NE(player, nullptr);
  const ShellShockManager& shock = player->GetShellShockManager();
  ASSERT_EQ(shock.GetState(), ShellShockManager::kInactive);

  // A grenade's blast 3.6 units from the player's feet (inside its radius of 5, beyond
  // half of it), reaching the player's node as the blast's visit of the nodes it
  // overlaps does: the blast's box query does not report the player's phantom, so the
  // visit is made here, aimed at the origin where the demo's player stands.
  ASSERT_LT(player->GetPosition().Length(), 0.1f);
  CExplosion blast(CExplosion::ExplosionType{}, CVector3(3.5f, 0.0f, 1.0f));
  blast.Visit(*player);
  EXPECT_NEAR(player->GetExplosionForce(), 0.728f, 1e-3f);
  EXPECT_EQ(shock.GetState(), ShellShockManager::kActive);
  EXPECT_EQ(shock.GetType(), ShellShockManager::kType1);
  EXPECT_EQ(CBlurFilter::GetSingleton()->GetDepth(player->GetPlayerIndex()), 1);
  EXPECT_TRUE(MotionBlur::IsBlurring());
  EXPECT_EQ(GetActiveBus(ShellShockManager::kBusSlot), ShellShockManager::kShellShockBus);

  // The demo's tuning: three seconds, the last two fading.
  RunFrames(62);
  EXPECT_EQ(shock.GetState(), ShellShockManager::kFading);
  EXPECT_EQ(CBlurFilter::GetSingleton()->GetDepth(player->GetPlayerIndex()), 0);
  RunFrames(120);
  EXPECT_EQ(shock.GetState(), ShellShockManager::kInactive);
  EXPECT_FALSE(MotionBlur::IsBlurring());
  EXPECT_EQ(GetActiveBus(ShellShockManager::kBusSlot), 0u);
}

}  // namespace
