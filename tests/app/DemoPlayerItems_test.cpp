// The player's medical kit and a cooked grenade on the demo level, as the game loop
// runs it from an input file (player_items_input.txt): the hurt player, handed the
// level's kit, uses it with the fire button and is healed by its 25 health while one
// kit is used up, and so is the squad's hurt sentry he stands in front of, within the
// kit's reach, but no hurt soldier beyond it; then he takes his grenade in hand, pulls its pin with the aim button,
// and throws it with a swing of the remote: the throw's strength comes from the swing
// and the grenade leaves with the rest of its fuse. Two runs give the same frames.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/GameTicks.h"
#include "core/MathRandom.h"
#include "game/flow/GameLoop.h"
#include "ai/agent/SoldierAI.h"
#include "objects/CSoldierObject.h"
#include "objects/CThrownBullet.h"
#include "objects/CWeapon.h"
#include "player/scripts/GrenadeScript.h"
#include "player/scripts/InventoryScript.h"
#include "player/Player/Player.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/PlacedSoldier.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "tests/support/PoolBullets.h"
#include "ui/CStaticScreen.h"

namespace demo_player_items_test {
namespace {

// The frame the test hands the hurt player two kits and asks for the kit in hand.
constexpr int kKitFrame = 20;
constexpr float kHurtHealth = 60.0f;
constexpr float kSoldierWound = 30.0f;
// The frame of the fire press that uses the kit; just before it the player is stood 2
// south of the Allied squad's first sentry (placed at -30, -20), facing him.
constexpr int kUseFrame = 40;
const CVector3 kSentryPlace(-30.0f, -20.0f, 0.0f);
constexpr float kSentryDistance = 2.0f;
// The fuse of the level's hand grenade, ticks (four seconds).
constexpr float kFuse = 4.0f * kTicksPerSecond;

struct ItemFrame {
  CVector3 position;
  float health = 0.0f;
  uint32_t held = 0;  // the definition of the model in hand
  bool grenadeHeld = false;
  int kits = 0;
  int grenades = 0;  // in the hand and carried
  bool cooking = false;
  int thrown = 0;            // the player's grenades in flight or lying live
  float thrownFuse = 0.0f;   // the first one's fuse left, ticks
  float strength = 0.0f;     // the last throw's
  bool motionThrow = false;  // it came from a swing
  float frontHealed = 0.0f;   // the last heal of the sentry in front of the player
  float othersHealed = 0.0f;  // the last heals of every other soldier, summed
};

std::vector<ItemFrame> Play(int frames) {
  kestrel::test::FramedInputFile remote(KESTREL_SOURCE_DIR "/tests/app/player_items_input.txt");
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  kestrel::wpad::SetChannelSource(0, &remote);
  Game::s_Game.gameFlow.inPlay = 1;
  std::vector<ItemFrame> run;
  PlayerWeaponObject* kit = nullptr;
  CSoldierObject* front = nullptr;
  for (int frame = 0; frame < frames; ++frame) {
    Player* player = kestrel::test::LocalPlayerOfPort(0);
    if (player == nullptr) break;
    if (frame == kKitFrame) {
      kit = player->Inventory().Add(PlayerWeaponObject::kMedkitDefinition, 2);
      player->Health().Set(kHurtHealth);
      player->Inventory().SetRequested(PlayerWeaponObject::kMedkitDefinition);
      player->Inventory().Switch();
    }
    if (frame == kUseFrame) {
      for (CSoldierObject* soldier : testsupport::LiveSoldiers()) {
        // Every soldier hurt, so that only the kit's reach decides who is healed.
        soldier->GetAgent().GetHealthController().ModifyHealth(-kSoldierWound, soldier->GetAgent());
        if (front == nullptr || soldier->GetPosition().DistanceSquared(kSentryPlace) <
                                    front->GetPosition().DistanceSquared(kSentryPlace)) {
          front = soldier;
        }
      }
      if (front != nullptr) {
        kestrel::test::PoseAvatar(*player, front->GetPosition() - CVector3(0.0f, kSentryDistance, 0.0f), 0.0f);
        player->PlayerTeleported();
      }
    }
    Gameloop_Update(&g_StaticScreen);
    ++remote.frame;
    ItemFrame now;
    now.position = player->GetPosition();
    now.health = player->GetHealth();
    const PlayerWeaponObject* held = player->GetCurrentPlayerWeapon();
    now.held = held != nullptr ? held->GetDefinitionCrc() : 0;
    now.kits = kit != nullptr && kit->GetWeapon() != nullptr ? kit->GetWeapon()->GetReserve() : 0;
    const PlayerWeaponObject* grenade = player->GetGrenadePlayerWeapon();
    if (grenade != nullptr) {
      now.grenadeHeld = held == grenade;
      now.grenades = grenade->GetClip() + grenade->GetReserve();
      if (const GrenadeScript* script = GrenadeScript::Of(grenade->GetScriptObject())) {
        now.cooking = script->IsCooking();
        now.strength = script->GetThrowStrength();
        now.motionThrow = script->WasMotionThrow();
      }
    }
    const std::vector<CThrownBullet*> thrown = testsupport::ThrownBulletsFiredBy(player);
    now.thrown = static_cast<int>(thrown.size());
    if (!thrown.empty()) now.thrownFuse = thrown.front()->GetFuse();
    for (CSoldierObject* soldier : testsupport::LiveSoldiers()) {
      const float healed = soldier->GetAgent().GetHealthController().GetLastHeal().GetAmount();
      (soldier == front ? now.frontHealed : now.othersHealed) += healed;
    }
    run.push_back(now);
  }
  kestrel::test::EndLevelPlayedFromInput();
  return run;
}

bool SameFrames(const std::vector<ItemFrame>& a, const std::vector<ItemFrame>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const ItemFrame& x = a[i];
    const ItemFrame& y = b[i];
    if (std::memcmp(&x.position, &y.position, sizeof(CVector3)) != 0 || x.health != y.health || x.held != y.held || x.grenadeHeld != y.grenadeHeld ||
        x.kits != y.kits || x.grenades != y.grenades || x.cooking != y.cooking || x.thrown != y.thrown ||
        x.thrownFuse != y.thrownFuse || x.strength != y.strength || x.motionThrow != y.motionThrow ||
        x.frontHealed != y.frontHealed || x.othersHealed != y.othersHealed) {
      return false;
    }
  }
  return true;
}

TEST(DemoPlayerItems, TheHurtPlayerUsesAKitThenThrowsACookedGrenadeWithASwingTwiceAlike) {
  constexpr int kFrames = 170;
  kestrel::test::StartProgramOnDemoDisc();
  const std::vector<ItemFrame> run = Play(kFrames);
  ASSERT_EQ(run.size(), static_cast<size_t>(kFrames));
  // Before the fire press the kit is in hand and he is still hurt; after it he has
  // 25 more and one kit is gone.
  EXPECT_EQ(run[39].held, PlayerWeaponObject::kMedkitDefinition);
  EXPECT_EQ(run[39].health, kHurtHealth);
  EXPECT_EQ(run[39].kits, 2);
  EXPECT_EQ(run[50].kits, 1) << "one press uses one kit";
  int used = 0;
  while (used < 50 && run[used].kits != 1) ++used;
  ASSERT_GE(used, 40);
  // The kit's 25 (the player's own regeneration adds a little each frame), and the
  // same for the sentry in front of him, none for any soldier beyond the kit's reach.
  EXPECT_NEAR(run[used].health - run[used - 1].health, 25.0f, 0.05f);
  EXPECT_EQ(run[used - 1].frontHealed, 0.0f);
  EXPECT_EQ(run[used].frontHealed, 25.0f);
  EXPECT_EQ(run.back().othersHealed, 0.0f);
  // The grenade in hand, the aim button pulls the pin; the grenade stays in the hand.
  EXPECT_TRUE(run[99].grenadeHeld);
  EXPECT_FALSE(run[99].cooking);
  EXPECT_TRUE(run[110].cooking);
  EXPECT_EQ(run[110].thrown, 0);
  EXPECT_EQ(run[110].grenades, 3);
  // Released after the swing: one grenade leaves with the rest of its fuse (less than
  // the whole fuse by the time it was held), its strength taken from the swing.
  const ItemFrame& after = run[150];
  EXPECT_FALSE(after.cooking);
  EXPECT_EQ(after.thrown, 1);
  EXPECT_EQ(after.grenades, 2);
  EXPECT_TRUE(after.motionThrow);
  EXPECT_GT(after.strength, 0.0f);
  EXPECT_LT(after.thrownFuse, kFuse - 40.0f);
  EXPECT_GT(after.thrownFuse, 0.0f);
  // The same input gives the same frames.
  const std::vector<ItemFrame> again = Play(kFrames);
  EXPECT_TRUE(SameFrames(run, again));
}

}  // namespace
}  // namespace demo_player_items_test
