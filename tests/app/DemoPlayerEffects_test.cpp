// What the demo level's player sees as the program runs it: a near explosion
// shell-shocks the player (its bloom and blur pushed on the player's view, the motion
// blur and the shell-shock sound) for the tuning's time, then lets go; low health
// blooms and blurs the view in the level's colours; a look-at request turns the view to
// a soldier of its group and a catch gives it back; a rifle bullet hurts the player.

#include <gtest/gtest.h>

#include "audio/AudioBus.h"
#include "effects/CBloomFilter.h"
#include "effects/CBlurFilter.h"
#include "effects/MotionBlur.h"
#include "game/CGameSettings.h"
#include "game/GameplayStatManager.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/GameLoop.h"
#include "objects/CBulletFactory.h"
#include "objects/CExplosion.h"
#include "player/control/LookAtController.h"
#include "player/Player/Player.h"
#include "player/Player/ShellShockManager.h"
#include "render/CCamera.h"
#include "scene/CScene.h"
#include "scene/WeaponClass.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/app/PlacedSoldier.h"
#include "tests/app/ProgramStartUp.h"
#include "ui/hud/CHudCamera.h"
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
    return avatar != nullptr ? SceneNodeCast<Player>(avatar) : nullptr;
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
  // overlaps does, aimed at the origin where the demo's player stands. It takes about
  // 27 of his 100 health, which starts the first low-health state and its own blur.
  ASSERT_LT(player->GetPosition().Length(), 0.1f);
  CExplosion blast(CExplosion::ExplosionType{}, CVector3(3.5f, 0.0f, 1.0f));
  blast.Visit(*player);
  EXPECT_NEAR(player->Aiming().GetExplosionForce(), 0.728f, 1e-3f);
  EXPECT_EQ(shock.GetState(), ShellShockManager::kActive);
  EXPECT_EQ(shock.GetType(), ShellShockManager::kType1);
  EXPECT_NEAR(player->GetHealth(), 72.8f, 0.1f);
  EXPECT_EQ(CBlurFilter::GetSingleton()->GetDepth(player->GetPlayerIndex()), 2);
  EXPECT_TRUE(MotionBlur::IsBlurring());
  EXPECT_EQ(GetActiveBus(ShellShockManager::kBusSlot), ShellShockManager::kShellShockBus);

  // The demo's tuning: three seconds, the last two fading.
  RunFrames(62);
  EXPECT_EQ(shock.GetState(), ShellShockManager::kFading);
  EXPECT_EQ(CBlurFilter::GetSingleton()->GetDepth(player->GetPlayerIndex()), 1) << "the low-health blur stays";
  RunFrames(120);
  EXPECT_EQ(shock.GetState(), ShellShockManager::kInactive);
  EXPECT_FALSE(MotionBlur::IsBlurring());
  EXPECT_EQ(GetActiveBus(ShellShockManager::kBusSlot), 0u);
}

TEST_F(DemoPlayerEffects, LowHealthBloomsAndBlursTheViewInTheLevelsColoursUntilHealthReturns) {
  RunFrames(5);
  Player* player = LocalPlayer();
  ASSERT_NE(player, nullptr);
  const int index = player->GetPlayerIndex();
  // The health code's transitions as a hit leaves the player below 0.4 of his health.
  player->Health().OnTransitionToLowHealthState2();
  RunFrames(10);
  EXPECT_TRUE(player->Health().AreLowHealthEffectsActive());
  ASSERT_EQ(CBlurFilter::GetSingleton()->GetDepth(index), 1);
  const CBlurFilter::Setting& blur = CBlurFilter::GetSingleton()->GetTop(index);
  EXPECT_EQ(blur.strength, 160);  // the demo level's full low-health blur, drained brown
  EXPECT_EQ(blur.colour.r, 110);
  EXPECT_EQ(blur.colour.b, 70);
  ASSERT_EQ(CBloomFilter::GetSingleton()->GetDepth(index), 1);
  EXPECT_EQ(CBloomFilter::GetSingleton()->GetTop(index).intensity, 60);
  player->Health().OnTransitionToNormalHealthState();
  RunFrames(2);
  EXPECT_EQ(CBlurFilter::GetSingleton()->GetDepth(index), 0);
  EXPECT_EQ(CBloomFilter::GetSingleton()->GetDepth(index), 0);
}

TEST_F(DemoPlayerEffects, ALookAtTargetTurnsThePlayersViewAndTheCatchGivesItBack) {
  testsupport::ClearLevelCharacters();
  // The level's soldier of script group 0x51 who offers himself to the look-at,
  // north-west of the player. He hears his group through his trigger's script object,
  // which the level's soldiers are not given: the test gives him one while it runs.
  const auto definition = SoldierObjectFactory::Definitions().find(testsupport::NameId("Watched"));
  ASSERT_NE(definition, SoldierObjectFactory::Definitions().end());
  TriggerObject& trigger = *definition->second;
  ASSERT_EQ(trigger.GetBSObject(), nullptr);
  BSObject script(&trigger, 0);
  trigger.SetBSObject(&script);
  struct Unhook {
    TriggerObject& trigger;
    ~Unhook() { trigger.SetBSObject(nullptr); }
  } unhook{trigger};
  CSoldierObject* soldier = testsupport::CreateLevelSoldier("Watched");
  ASSERT_NE(soldier, nullptr);
  ASSERT_NE(soldier->GetLookAtTarget(), nullptr);
  RunFrames(5);
  Player* player = LocalPlayer();
  ASSERT_NE(player, nullptr);
  const int viewMode = player->GetViewMode();

  const FixedFlexPropList groups{0x51};
  CinematicTools::PitchProperties request;
  request.groups = groups;
  request.holdDuration = 30.0f;
  CinematicTools::LookAtController* lookAt = CinematicTools::LookAtController::m_pLookAtController;
  ASSERT_NE(lookAt, nullptr);
  lookAt->Pitch(request);
  EXPECT_EQ(lookAt->GetCurrentTarget(), soldier->GetLookAtTarget());
  EXPECT_EQ(player->GetViewMode(), Player::kViewLookAt);
  EXPECT_TRUE(HudOf(player->GetCamera())->GetLetterBox().IsOpen());
  RunFrames(150);
  EXPECT_TRUE(lookAt->IsDone());
  // The camera looks at the soldier's chest, from where the turn began.
  const CMatrix& view = player->GetCamera()->GetTMLocalToWorld();
  CVector3 toSoldier = lookAt->GetTargetPoint() - view.GetPos();
  toSoldier.SetLength(1.0f);
  EXPECT_GT(view.GetFront().Dot(toSoldier), 0.999f);
  EXPECT_NEAR(player->GetYaw(), 0.7853982f, 0.01f);  // north-west

  lookAt->Catch();
  RunFrames(2);
  EXPECT_EQ(player->GetViewMode(), viewMode);
  EXPECT_FALSE(player->IsEnabled(IAvatarContext::kLockedFlag));
  EXPECT_FALSE(HudOf(player->GetCamera())->GetLetterBox().IsOpen());
  EXPECT_TRUE(soldier->IsLookAtTargetUsed());
  testsupport::ClearLevelCharacters();
}

// A rifle bullet flying at the player's chest through the level's physics world reaches
// his capsule: his health drops by its damage and the level counts a hit taken.
TEST_F(DemoPlayerEffects, ARifleBulletInTheLevelHurtsThePlayerAndCountsAHitTaken) {
  RunFrames(5);
  Player* player = LocalPlayer();
  ASSERT_NE(player, nullptr);
  GameplayStatManager* stats = g_GameSettings.GetLevelStatsSP();
  ASSERT_NE(stats, nullptr);
  const uint32_t hitsBefore = stats->GetTotal(GAMEPLAY_STAT_HITS_TAKEN);
  const float healthBefore = player->GetHealth();
  const CVector3 chest = player->GetPosition() + CVector3(0.0f, 0.0f, 1.0f);
  const CVector3 from = chest + CVector3(0.0f, 5.0f, 0.0f);
  CBullet* bullet = CBulletFactory::CreateBullet(Vantor::ResourceManager::Id("RifleBullet").GetValue(),
                                                 WeaponClass::kRifle, true, from, CVector3(0.0f, -1.0f, 0.0f), 6.0f,
                                                 CLSN_ID_AXIS_BULLET, 0.0f, nullptr, 0xFFFFFFFFu);
  ASSERT_NE(bullet, nullptr);
  RunFrames(10);
  EXPECT_EQ(stats->GetTotal(GAMEPLAY_STAT_HITS_TAKEN) - hitsBefore, 1u);
  EXPECT_LT(player->GetHealth(), healthBefore);
  EXPECT_GE(player->GetHealth(), healthBefore - 40.0f) << "at most the rifle bullet's damage";
}

}  // namespace
