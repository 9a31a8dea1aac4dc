// An avatar keeps its index and controller, and has no weapon.

#include <gtest/gtest.h>

#include <memory>

#include "player/CPlayerController.h"
#include "player/Player/Player.h"
#include "player/Player/PlayerSP.h"

namespace {

TEST(Player, AvatarIsNumberedAndHasNoWeapon) {
  std::unique_ptr<PlayerSP> player(new PlayerSP);
  ASSERT_NE(player, nullptr);
  auto* controller = new CPlayerController(0);
  ASSERT_NE(controller, nullptr);
  player->SetPlayerIndex(0);
  ASSERT_TRUE(player->AddController(controller));
  player->Init_Create(0);
  EXPECT_EQ(player->GetPlayerIndex(), 0);
  EXPECT_EQ(player->GetControllerID(), 0);
  EXPECT_EQ(player->GetPlayerController(), controller);
  EXPECT_EQ(player->GetCurrentPlayerWeapon(), nullptr);
}

}  // namespace
