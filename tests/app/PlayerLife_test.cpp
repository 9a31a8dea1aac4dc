// The player's life on the demo level as the frame loop plays it: power-ups keep a
// medkit and a box of cartridges lying in the southern strip; the player takes the
// medkit, a blast hurts it with the hit's feedback, a second kills it, the screen
// fades and the level restarts with the player at its start, alive and at full health.

#include <gtest/gtest.h>

#include <cstring>

#include "core/CRC32.h"
#include "effects/CFader.h"
#include "game/Services.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "input/PortPlayer.h"
#include "objects/CExplosion.h"
#include "objects/CStaticObject.h"
#include "objects/DumpObjects.h"
#include "objects/EncounterManager.h"
#include "player/Player/ContextSound.h"
#include "player/Player/Player.h"
#include "player/state/PlayerState.h"
#include "player/tuning/PlayerTuning.h"
#include "render/CCamera.h"
#include "render/CRigidRenderNode.h"
#include "scene/CScene.h"
#include "scene/CollisionGroups.h"
#include "script/pickups/WeaponPowerup.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "ui/hud/CHudCamera.h"
#include "ui/CStaticScreen.h"

namespace player_life_test {

namespace {

WeaponPowerup* PowerupNamed(const char* name) {
  for (int index = 0; GetTrigger(index) != nullptr; ++index) {
    if (std::strcmp(GetTrigger(index)->GetName(), name) == 0) return WeaponPowerup::Of(GetTrigger(index)->GetBSObject());
  }
  return nullptr;
}

void Frames(int count) {
  for (int frame = 0; frame < count; ++frame) Gameloop_Update(&g_StaticScreen);
}

TEST(PlayerLife, ThePlayerTakesAMedkitIsBlastedDiesAndRespawnsAtItsStart) {
  kestrel::test::StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  Game::s_Game.gameFlow.inPlay = 1;
  Player* player = kestrel::test::LocalPlayerOfPort(0);
  ASSERT_NE(player, nullptr);
  // The level's tuning gives the player its health.
  EXPECT_EQ(player->GetHealth(), 100.0f);
  const CVector3 start = player->GetPosition();
  Frames(2);
  // The power-ups have made their pickups.
  WeaponPowerup* medkits = PowerupNamed("MedkitSupply");
  WeaponPowerup* ammunition = PowerupNamed("AmmoSupply");
  ASSERT_NE(medkits, nullptr);
  ASSERT_NE(ammunition, nullptr);
  EXPECT_STREQ(medkits->GetStateName(), "Active");
  ASSERT_NE(medkits->GetPickup(), nullptr);
  ASSERT_NE(ammunition->GetPickup(), nullptr);
  EXPECT_EQ(medkits->GetPickup()->GetCollisionId(), CLSN_ID_PICKUP);

  // Standing on the medkit, the player takes it: one more medkit, its sound and notice.
  const int medkitsBefore = player->GetMedkitCount();
  kestrel::test::PoseAvatar(*player, medkits->GetPickup()->GetPosition() + CVector3(0.0f, 0.3f, 0.0f), 180.0f);
  Frames(3);
  EXPECT_EQ(player->GetMedkitCount(), medkitsBefore + 1);
  EXPECT_EQ(medkits->GetPickup(), nullptr);
  EXPECT_STREQ(medkits->GetStateName(), "WaitingToRespawn");
  EXPECT_EQ(player->GetLastContextSound(), ContextSound::kMedkit);

  // A blast three units east hurts the player: the hit shows on the west side of the
  // ring, the view is kicked and the director hears of it.
  CCamera* camera = player->GetCamera();
  ASSERT_NE(camera, nullptr);
  const int hits = HudOf(camera)->GetNumHitIndicators();
  const int damaged = AI::EncounterManager::GetNumPlayerDamaged();
  CExplosion blast(0, player->GetPosition() + CVector3(3.0f, 0.0f, 0.5f));
  blast.Activate();
  const float hurt = player->GetHealth();
  EXPECT_LT(hurt, 100.0f);
  EXPECT_GT(hurt, 0.0f);
  EXPECT_EQ(HudOf(camera)->GetNumHitIndicators(), hits + 1);
  EXPECT_EQ(HudOf(camera)->GetLastHitIndicator(), 2);
  EXPECT_GT(player->View().GetDamageKick().pendingRoll + player->View().GetDamageKick().pendingPitch, 0.0f);
  EXPECT_TRUE(player->Aiming().WasHitThisFrame());
  EXPECT_GT(player->Aiming().GetShortPushTime(), 0.0f);
  EXPECT_EQ(AI::EncounterManager::GetNumPlayerDamaged(), damaged + 1);
  Frames(1);
  EXPECT_FALSE(player->IsDying());

  // Blasts at its feet kill it: the death sequence runs once, the screen fades.
  const int fades = CFader::GetNumCrossFades();
  for (int blasts = 0; blasts < 4 && player->GetHealth() > 0.0f; ++blasts) {
    CExplosion close(0, player->GetPosition() + CVector3(0.5f, 0.0f, 0.5f));
    close.Activate();
  }
  EXPECT_EQ(player->GetHealth(), 0.0f);
  Frames(1);
  EXPECT_TRUE(player->IsDying());
  EXPECT_EQ(player->GetViewMode(), Player::kViewDeath);
  EXPECT_EQ(PlayerState::Of(*player)->GetCurrentStateId(), PlayerState::DeadId());
  EXPECT_EQ(CFader::GetNumCrossFades(), fades + 1);

  // Five seconds later the level is finished, and the level loop restarts it: the
  // player is back at its start, alive, at full health, in first person.
  for (int frame = 0; frame < 400 && Game::s_Game.gameFlow.levelFinished == 0; ++frame) Frames(1);
  ASSERT_NE(Game::s_Game.gameFlow.levelFinished, 0);
  Gameloop_RestartLevel();
  Game::s_Game.gameFlow.inPlay = 1;
  player = kestrel::test::LocalPlayerOfPort(0);
  ASSERT_NE(player, nullptr);
  Frames(2);
  EXPECT_FALSE(player->IsDying());
  EXPECT_EQ(player->GetHealth(), 100.0f);
  EXPECT_EQ(player->GetViewMode(), Player::kViewFirstPerson);
  EXPECT_EQ(PlayerState::Of(*player)->GetCurrentStateId(), PlayerState::IdleId());
  EXPECT_NEAR(player->GetPosition().x, start.x, 1e-3f);
  EXPECT_NEAR(player->GetPosition().y, start.y, 1e-3f);
  Game::s_Game.gameFlow.inPlay = 0;
  kestrel::test::EndLevelByChangeRequest();
}

// Seven medkits at the feet of a player who carries all it may: five are looked at in
// each physics update, in rotation (0 to 4, then 5, 6, 0, 1, 2, ...), and none is
// taken; each first contact tells the player that its medkits are full. Dropped into
// the level's container, they make it fade its oldest items.
TEST(PlayerLife, SevenPickupsUnderfootAreSeenFiveAPassInRotation) {
  kestrel::test::StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  Game::s_Game.gameFlow.inPlay = 1;
  Player* player = kestrel::test::LocalPlayerOfPort(0);
  ASSERT_NE(player, nullptr);
  const int32_t savedMaximum = g_playerTuning.maximumCarriedItems;
  g_playerTuning.maximumCarriedItems = player->GetMedkitCount();
  const CVector3 place(5.0f, -56.0f, 0.0f);
  kestrel::test::PoseAvatar(*player, place, 0.0f);
  Frames(2);
  CMatrix at(true);
  at.SetPos(place);
  CStaticObject* medkits[7] = {};
  for (CStaticObject*& medkit : medkits) {
    medkit = CreateDumpObject(at, ZQ::CRC32::CalcString("Medkit"), false, false, nullptr, 0, 0, false, nullptr, true, -1);
    ASSERT_NE(medkit, nullptr);
  }
  // With the strip's three supplies that makes ten items, the level's capacity
  // (level_a.txt). The ninth and the tenth item find the container three quarters full
  // or more (eight and nine lying), so each starts the fade of the oldest item that is
  // not fading: the medkit and the cartridge box lying in the strip, the first two in
  // the list.
  CDumpObjectContainer& items = CDumpObjectContainer::GetSingleton();
  EXPECT_EQ(items.GetCapacity(), 10);
  EXPECT_EQ(items.GetCount(), 10);
  int index = 0;
  for (const DumpObject* item = items.GetFirstDumpObject(); item != nullptr; item = item->next, ++index) {
    const CRigidRenderNode* node = item->staticObject != nullptr ? item->staticObject->GetRenderNode() : nullptr;
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetFader().WillFade(), index < 2) << "item " << index;
  }
  CCamera* camera = player->GetCamera();
  ASSERT_NE(camera, nullptr);
  const int messages = HudOf(camera)->GetTextMessageHandler().GetNumAdded();
  for (int expected : {5, 3, 1, 6}) {
    Frames(1);
    EXPECT_EQ(player->GetNumOverlappingPickups(), 7);
    EXPECT_EQ(player->GetPickupRotationIndex(), expected);
  }
  // A medkit's first contact tells; one left out of a pass is a new contact when seen
  // again: 5 in the first pass, then 2 in each.
  EXPECT_EQ(HudOf(camera)->GetTextMessageHandler().GetNumAdded(), messages + 11);
  EXPECT_STREQ(HudOf(camera)->GetTextMessageHandler().GetLastText(), "zzzMedkits Full!");
  for (CStaticObject* medkit : medkits) {
    MarkDumpObjectForDestruction(CDumpObjectContainer::GetSingleton().Find(medkit));
  }
  Frames(2);
  EXPECT_EQ(player->GetNumOverlappingPickups(), 0);
  g_playerTuning.maximumCarriedItems = savedMaximum;
  Game::s_Game.gameFlow.inPlay = 0;
  kestrel::test::EndLevelByChangeRequest();
}

// While the level restarts the player's overlap lists stand as they are: medkits
// underfoot join them only once the loop runs the level again.
TEST(PlayerLife, PickupsUnderfootJoinTheOverlapListsOnlyOutsideARestart) {
  kestrel::test::StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  Game::s_Game.gameFlow.inPlay = 1;
  Player* player = kestrel::test::LocalPlayerOfPort(0);
  ASSERT_NE(player, nullptr);
  const int32_t savedMaximum = g_playerTuning.maximumCarriedItems;
  g_playerTuning.maximumCarriedItems = player->GetMedkitCount();
  const CVector3 place(5.0f, -56.0f, 0.0f);
  kestrel::test::PoseAvatar(*player, place, 0.0f);
  Frames(2);
  CMatrix at(true);
  at.SetPos(place);
  CStaticObject* medkits[2] = {};
  for (CStaticObject*& medkit : medkits) {
    medkit = CreateDumpObject(at, ZQ::CRC32::CalcString("Medkit"), false, false, nullptr, 0, 0, false, nullptr, true, -1);
    ASSERT_NE(medkit, nullptr);
  }
  const auto loopState = kestrel::game::g_services.gameLoopState;
  kestrel::game::g_services.gameLoopState = [] { return int32_t{1}; };
  Frames(2);
  EXPECT_EQ(player->GetNumOverlappingPickups(), 0) << "restarting";
  kestrel::game::g_services.gameLoopState = loopState;
  Frames(1);
  EXPECT_EQ(player->GetNumOverlappingPickups(), 2);
  for (CStaticObject* medkit : medkits) {
    MarkDumpObjectForDestruction(CDumpObjectContainer::GetSingleton().Find(medkit));
  }
  Frames(2);
  g_playerTuning.maximumCarriedItems = savedMaximum;
  Game::s_Game.gameFlow.inPlay = 0;
  kestrel::test::EndLevelByChangeRequest();
}

}  // namespace

}  // namespace player_life_test
