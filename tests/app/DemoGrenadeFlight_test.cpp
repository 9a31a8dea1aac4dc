// Soldiers run from the player's grenade, as the game loop runs the level from an input
// file (still_input.txt: the player stands at the start): two skirmishers stand a few
// units ahead of the player, who throws a long-fuse grenade that comes to rest between
// them; its danger spot interrupts them, they run out of its blast radius before it
// goes off and are not hurt by it. Two runs give the same frames.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ai/agent/SoldierAI.h"
#include "core/MathRandom.h"
#include "core/ResourceManager.h"
#include "game/flow/GameLoop.h"
#include "objects/CSoldierObject.h"
#include "objects/CThrownBullet.h"
#include "objects/CWeapon.h"
#include "objects/CWeaponFactory.h"
#include "objects/HotSpotPoint.h"
#include "player/Player/Player.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/PlacedSoldier.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "tests/support/PoolBullets.h"
#include "ui/CStaticScreen.h"

namespace demo_grenade_flight_test {
namespace {

constexpr int kThrowFrame = 30;
// From the player's hand toward the skirmishers, a little upward.
const CVector3 kThrowFrom(-0.3f, 0.5f, 1.5f);
const CVector3 kThrowDirection(-0.55f, 0.6f, -0.2f);

struct FlightFrame {
  std::vector<CVector3> soldiers;  // in making order
  std::vector<float> health;
  bool spot = false;  // the grenade's danger spot lives
  CVector3 centre{0.0f, 0.0f, 0.0f};  // its centre while it lives
  float radius = 0.0f;
};

// The player throws a long-fuse hand grenade of the level's.
void ThrowGrenade(Player& player) {
  CWeapon::InitStruct init;
  init.weaponId = Vantor::ResourceManager::Id("LongFuseHandGrenade").GetValue();
  init.properties = CWeaponFactory::GetWeaponPropertiesByCRC(static_cast<int>(init.weaponId));
  init.owner = &player;
  init.initialAmmo = 1;
  CWeapon* grenade = CWeapon::Create(init);
  ASSERT_NE(grenade, nullptr);
  grenade->SetMuzzlePosition(kThrowFrom);
  grenade->SetFiringDirection(kThrowDirection);
  grenade->Shoot(CWeapon::kSingleShot, 0.0f, -1.0f);
}

std::vector<FlightFrame> Flee(int frames) {
  kestrel::test::FramedInputFile remote(KESTREL_SOURCE_DIR "/tests/app/still_input.txt");
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  std::vector<CSoldierObject*> soldiers;
  for (const char* name : {"Skirmisher1", "Skirmisher2"}) {
    CSoldierObject* soldier = testsupport::CreateLevelSoldier(name);
    EXPECT_NE(soldier, nullptr) << name;
    if (soldier != nullptr) soldiers.push_back(soldier);
  }
  kestrel::wpad::SetChannelSource(0, &remote);
  Game::s_Game.gameFlow.inPlay = 1;
  std::vector<FlightFrame> run;
  for (int frame = 0; frame < frames; ++frame) {
    Player* player = kestrel::test::LocalPlayerOfPort(0);
    if (player == nullptr) break;
    if (frame == kThrowFrame) ThrowGrenade(*player);
    Gameloop_Update(&g_StaticScreen);
    ++remote.frame;
    FlightFrame now;
    for (CSoldierObject* soldier : soldiers) {
      now.soldiers.push_back(soldier->GetPosition());
      now.health.push_back(soldier->GetAgent().GetHealthController().GetHealth());
    }
    if (const CThrownBullet* grenade = testsupport::FirstThrownBullet()) {
      if (const HotSpotPoint* spot = grenade->GetHotSpot()) {
        now.spot = true;
        now.centre = spot->GetPosition();
        now.radius = spot->GetRadius();
      }
    }
    run.push_back(now);
  }
  kestrel::test::EndLevelPlayedFromInput();
  return run;
}

bool SameFrames(const std::vector<FlightFrame>& a, const std::vector<FlightFrame>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].soldiers.size() != b[i].soldiers.size() || a[i].spot != b[i].spot || a[i].health != b[i].health ||
        std::memcmp(&a[i].centre, &b[i].centre, sizeof(CVector3)) != 0) {
      return false;
    }
    for (size_t s = 0; s < a[i].soldiers.size(); ++s) {
      if (std::memcmp(&a[i].soldiers[s], &b[i].soldiers[s], sizeof(CVector3)) != 0) return false;
    }
  }
  return true;
}

TEST(DemoGrenadeFlight, SoldiersRunOutOfThePlayersGrenadesBlastTwiceAlike) {
  constexpr int kFrames = 300;
  kestrel::test::StartProgramOnDemoDisc();
  const std::vector<FlightFrame> run = Flee(kFrames);
  ASSERT_EQ(run.size(), static_cast<size_t>(kFrames));
  ASSERT_EQ(run.front().soldiers.size(), 2u);
  // The spot as it was first marked, and who stood inside it then.
  int marked = -1;
  for (size_t frame = 0; frame < run.size() && marked < 0; ++frame) {
    if (run[frame].spot) marked = static_cast<int>(frame);
  }
  ASSERT_GE(marked, 0) << "the grenade never marked its danger spot";
  const FlightFrame& spot = run[static_cast<size_t>(marked)];
  for (size_t s = 0; s < spot.soldiers.size(); ++s) {
    const CVector3 at = spot.soldiers[s];
    EXPECT_LT(at.DistanceXY(spot.centre), spot.radius) << "soldier " << s << " stood outside the danger";
    // He ran: at the end he stands beyond the radius from where the grenade lay.
    EXPECT_GT(run.back().soldiers[s].DistanceXY(spot.centre), spot.radius) << "soldier " << s << " did not flee";
    EXPECT_EQ(run.back().health[s], run.front().health[s]) << "soldier " << s << " was caught by the blast";
  }
  kestrel::test::StartProgramOnDemoDisc();
  EXPECT_TRUE(SameFrames(Flee(kFrames), run)) << "the second run differs";
}

// A soldier of the demo, whose figure has no eye joints, looks from where he is seen
// (not from his feet, whose sight line would start in the floor): a grenade lying on
// the open floor ahead of him is one he sees, and the grenade reaction is asked to run
// from it rather than to crouch from one behind cover.
TEST(DemoGrenadeFlight, ASoldierSeesAGrenadeLyingOnTheOpenFloorAheadOfHim) {
  kestrel::test::StartProgramOnDemoDisc();
  kestrel::test::FramedInputFile remote(KESTREL_SOURCE_DIR "/tests/app/still_input.txt");
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  CSoldierObject* soldier = testsupport::CreateLevelSoldier("Skirmisher1");
  ASSERT_NE(soldier, nullptr);
  kestrel::wpad::SetChannelSource(0, &remote);
  Game::s_Game.gameFlow.inPlay = 1;
  for (int frame = 0; frame < 5; ++frame, ++remote.frame) Gameloop_Update(&g_StaticScreen);
  SoldierAI& agent = soldier->GetAgent();
  const CVector3 feet = soldier->GetPosition();
  const float eyeHeight = agent.GetVisionPoint().z - feet.z;
  EXPECT_GT(eyeHeight, 1.0f);
  EXPECT_LT(eyeHeight, 2.0f);
  // On the floor 3 units ahead of him (he faces north).
  auto* spot = new HotSpotPoint;
  ASSERT_TRUE(spot->Init(feet + CVector3(0.0f, 3.0f, 0.0f), 5.0f, HotSpotPoint::kGrenade, 120.0f, nullptr, 0, false));
  Gameloop_Update(&g_StaticScreen);
  ++remote.frame;
  EXPECT_EQ(agent.GetRequestWord(0), SoldierAI::kGrenadeReactionTactic);
  EXPECT_EQ(agent.GetRequestWord(1), SoldierAI::kGrenadeSeenState);
  spot->Destroy();
  kestrel::test::EndLevelPlayedFromInput();
}

}  // namespace
}  // namespace demo_grenade_flight_test
