// The demo level's command posts (map variation 15) in a two-player split screen,
// played with input files as the game loop runs them: each player starts inside his
// side's post. Once the spawn's protection is over, both lose half their health and
// player 0 his rifle's reserve; the posts heal them back to full and refill the
// reserve by the clip. The posts hold no objective, so no round is won. The Allied
// post's supplies, a placeholder's destructible model, stand as a destructible crate
// at the placeholder. Played twice alike.

#include <gtest/gtest.h>

#include <vector>

#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "objects/BSGO_Destructable.h"
#include "objects/CStaticObject.h"
#include "objects/CWeapon.h"
#include "objects/StaticObjectFactory.h"
#include "platform/wpad/InputFile.h"
#include "player/PlayerMP/PlayerMP.h"
#include "scene/CScene.h"
#include "script/areas/CommandPost.h"
#include "script/match/MultiPlayerLevelEnder.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/app/SplitScreenRound.h"
#include "tests/support/PoolObjects.h"

namespace command_post_round {

constexpr int kPlayers = 2;
// Once the spawn's protection is over, both lose half their health.
constexpr int kHurtFrame = static_cast<int>(PlayerMP::kSpawnInvincibilityTicks) + 10;
constexpr int kFrames = kHurtFrame + 420;
constexpr uint8_t kCommandPostVariation = 15;

struct RoundFrame {
  float health[kPlayers] = {0.0f, 0.0f};
  float healthMax[kPlayers] = {0.0f, 0.0f};
  int reserve = -1;
  int maxReserve = -1;
  int listed = 0;
};

struct Round {
  std::vector<RoundFrame> frames;
  int posts = 0;
  std::vector<CVector3> destructibles;  // where the destructible props stand
};

// The static objects that are destructible props, where they stand.
std::vector<CVector3> DestructiblePlaces() {
  std::vector<CVector3> places;
  for (IGameObject* object : testsupport::LiveObjects(StaticObjectFactory::GetStaticObjectPool())) {
    const auto* prop = static_cast<CStaticObject*>(object);
    if (BSGO_Destructable::Of(prop) != nullptr) places.push_back(prop->GetTMLocalToWorld().GetPos());
  }
  return places;
}

PlayerMP* MatchPlayer(int index) {
  SceneNode* avatar = CScene::g_scene.GetAvatar(index);
  return avatar != nullptr ? SceneNodeCast<PlayerMP>(avatar) : nullptr;
}

std::vector<CommandPost*> Posts() {
  std::vector<CommandPost*> posts;
  for (TriggerObject* const* it = GetTriggersBegin(); it != GetTriggersEnd(); ++it) {
    if (*it == nullptr) continue;
    if (CommandPost* post = CommandPost::Of((*it)->GetBSObject())) posts.push_back(post);
  }
  return posts;
}

Round PlayRound() {
  Round run;
  kestrel::test::SplitScreenRound round(
      {kCommandPostVariation, {kestrel::test::kStillInput, kestrel::test::kStillInput}, {}, 0.0f});
  run.posts = static_cast<int>(Posts().size());
  run.destructibles = DestructiblePlaces();
  for (int frame = 0; frame < kFrames; ++frame) {
    round.PlayFrame();
    RoundFrame seen;
    for (int index = 0; index < kPlayers; ++index) {
      PlayerMP* player = MatchPlayer(index);
      if (player == nullptr) continue;
      if (frame == kHurtFrame) {
        player->ModifyHealth(-0.5f * player->GetHealthMax());
        if (CWeapon* rifle = player->GetPrimaryWeapon(); rifle != nullptr && index == 0) {
          rifle->SetAmmo(static_cast<unsigned>(rifle->GetClip()), 0);
        }
      }
      seen.health[index] = player->GetHealth();
      seen.healthMax[index] = player->GetHealthMax();
      if (CWeapon* rifle = player->GetPrimaryWeapon(); rifle != nullptr && index == 0) {
        seen.reserve = rifle->GetReserve();
        seen.maxReserve = rifle->GetMaxReserveAmo();
      }
    }
    for (CommandPost* post : Posts()) seen.listed += static_cast<int>(post->GetPlayersInside().size());
    run.frames.push_back(seen);
  }

  return run;
}

TEST(CommandPostRound, EachSidesPostHealsAndRearmsItsPlayersTwiceAlike) {
  kestrel::test::StartProgramOnDemoDisc();
  const Round first = PlayRound();
  ASSERT_EQ(first.frames.size(), static_cast<size_t>(kFrames));
  EXPECT_EQ(first.posts, 2) << "the variation's two posts";
  ASSERT_EQ(first.destructibles.size(), 1u) << "the supplies' crate";
  EXPECT_FLOAT_EQ(first.destructibles[0].x, 4.0f);
  EXPECT_FLOAT_EQ(first.destructibles[0].y, -2.0f);
  const RoundFrame& hurt = first.frames[kHurtFrame];
  const RoundFrame& last = first.frames.back();
  EXPECT_EQ(last.listed, kPlayers) << "each player inside his side's post";
  for (int index = 0; index < kPlayers; ++index) {
    SCOPED_TRACE(index);
    ASSERT_GT(hurt.healthMax[index], 0.0f);
    EXPECT_LT(hurt.health[index], hurt.healthMax[index]) << "hurt";
    EXPECT_FLOAT_EQ(last.health[index], last.healthMax[index]) << "healed to full";
  }
  ASSERT_GT(hurt.maxReserve, 0) << "player 0 carries a rifle";
  EXPECT_LT(hurt.reserve, hurt.maxReserve);
  EXPECT_EQ(last.reserve, last.maxReserve) << "the reserve refilled";

  const Round second = PlayRound();
  ASSERT_EQ(second.frames.size(), first.frames.size());
  for (int frame = 0; frame < kFrames; ++frame) {
    for (int index = 0; index < kPlayers; ++index) {
      EXPECT_EQ(second.frames[frame].health[index], first.frames[frame].health[index]) << frame;
    }
    EXPECT_EQ(second.frames[frame].reserve, first.frames[frame].reserve) << frame;
  }
}

}  // namespace command_post_round
