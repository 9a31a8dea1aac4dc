// An avatar keeps its index and controller, and has no weapon.

#include <gtest/gtest.h>

#include <memory>

#include "player/CPlayerController.h"
#include "player/Player.h"

namespace {

TEST(Player, AvatarIsNumberedAndHasNoWeapon) {
  std::unique_ptr<PlayerSP> player(new PlayerSP);
  std::unique_ptr<CPlayerController> controller(new CPlayerController(0));
  ASSERT_NE(player, nullptr);
  ASSERT_NE(controller, nullptr);
  player->SetPlayerIndex(0);
  player->SetController(controller.get());
  player->Init_Create(0);
  EXPECT_EQ(player->GetPlayerIndex(), 0);
  EXPECT_EQ(player->GetController()->GetControllerID(), 0);
  EXPECT_EQ(player->GetCurrentPlayerWeapon(), nullptr);
}

}  // namespace
