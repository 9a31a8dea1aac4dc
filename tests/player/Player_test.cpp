// An avatar keeps its index and controller, and has no weapon; the other folders find a
// player, and only a player, through its avatar interface.

#include <gtest/gtest.h>

#include <memory>

#include "input/IInputPlayer.h"
#include "player/control/CPlayerController.h"
#include "player/Player/Player.h"
#include "player/Player/PlayerSP.h"
#include "player/PlayerMP/PlayerMP.h"
#include "scene/IAvatarContext.h"
#include "scene/SceneNode.h"

namespace {

// Index and controller are set before Init_Create, so the checks show that creation keeps both.
// The controller is a raw new that the test never deletes; AddController hands it to the player.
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
  EXPECT_EQ(dynamic_cast<CPlayerController*>(player->GetController(0)), controller);
  EXPECT_EQ(player->GetCurrentPlayerWeapon(), nullptr);
}

// An avatar that is no player's (a test stand-in for the other avatars of the scene).
class OtherAvatar : public SceneNode, public IAvatarContext {
 public:
  // A kind is recognised by the address of its static object. The cast to IAvatarContext* must
  // come before the conversion to void*: with two bases that part can lie at another address than
  // the node, and void* would lose the difference.
  void* AsKind(const SceneNodeKind& kind) override {
    return &kind == &IAvatarContext::kSceneNodeKind ? static_cast<IAvatarContext*>(this) : SceneNode::AsKind(kind);
  }
  SceneNode* GetAvatarNode() override { return this; }
};

// OtherAvatar answers to the avatar kind yet must get null from PlayerContextOf, so being an
// avatar is not enough to count as a player.
TEST(Player, OtherFoldersFindAPlayerOnlyThroughItsAvatar) {
  SceneNode plain;
  OtherAvatar other;
  PlayerSP single;
  PlayerMP multi;
  struct Case {
    const char* what;
    SceneNode* node;
    bool player;
    bool multiplayer;
  };
  const Case cases[] = {
      {"no node", nullptr, false, false},
      {"a node that is no avatar", &plain, false, false},
      {"an avatar that is no player", &other, false, false},
      {"the single player", &single, true, false},
      {"a multiplayer player", &multi, true, true},
  };
  for (const Case& c : cases) {
    IAvatarContext* player = PlayerContextOf(c.node);
    EXPECT_EQ(player != nullptr, c.player) << c.what;
    EXPECT_EQ(MultiplayerPlayerContextOf(c.node) != nullptr, c.multiplayer) << c.what;
    EXPECT_EQ(SceneNodeCast<IInputPlayer>(c.node) != nullptr, c.player) << c.what << ": the input layer's questions";
    // Rows without a player stop here, because the checks below dereference the pointer.
    if (player == nullptr) continue;
    EXPECT_EQ(player->GetAvatarNode(), c.node) << c.what;
    EXPECT_NE(player->AsRigRider(), nullptr) << c.what << ": the rigs' questions";
  }
  // OtherAvatar does not override AsRigRider, so this checks the interface's default.
  EXPECT_EQ(other.AsRigRider(), nullptr);
}

}  // namespace
