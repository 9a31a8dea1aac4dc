// The demo level's cart seats the player by a statement: the first rig of its rig
// collection of the named type becomes his, locked, and he hangs from the collection
// at the seat's place, facing as the cart faces, his own movement stopped. A type the
// cart has no rig of leaves him where he stands.

#include <gtest/gtest.h>

#include <string>

#include "ai/rigs/IRigCollection.h"
#include "ai/nav/IRigInstance.h"
#include "ai/rigs/RigControllerPlayer.h"
#include "core/CRC32.h"
#include "core/NameCrc.h"
#include "game/flow/GameLoop.h"
#include "player/Player/Player.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/PrintChannelOn.h"
#include "vehicles/SmartObjectAction.h"
#include "vehicles/SmartObjectInstance.h"
#include "vehicles/SmartObjectManager.h"

namespace demo_cart_seat_test {
namespace {

// The statement below names the type by the word "Rider"; the rig reports it as this CRC, so the
// two spellings must agree.
constexpr uint32_t kSeatType = NameCrc("Rider");

// Takes the angle about z from the world matrix, not the local one, so a turn inherited from a
// parent node counts too.
float Heading(const SceneNode& node) {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  node.GetTMLocalToWorld().ToEulerXYZ(x, y, z);
  return z;
}

TEST(DemoCartSeat, AttachPlayerToRigSeatsThePlayerOnTheRigOfTheTypeAndRefusesAnotherType) {
  kestrel::test::StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  SmartObject::Instance* cart = SmartObject::Manager::FindSobByName(ZQ::CRC32::CalcString("Cart"));
  ASSERT_NE(cart, nullptr);
  ASSERT_NE(cart->GetRigCollection(), nullptr);
  SceneNode* node = CScene::g_scene.GetAvatar(0);
  ASSERT_NE(node, nullptr);
  IAvatarContext* avatar = PlayerContextOf(node);
  ASSERT_NE(avatar, nullptr);
  Player* player = avatar->AsPlayer();
  ASSERT_NE(player, nullptr);
  // Parent and rig are noted before any statement runs, so that the refused one can be shown to
  // have changed neither; the rig may be null here.
  SceneNode* const standingOn = node->GetParent();
  const AI::RuntimeRig::IRigInstance* const heldRig = player->GetRigController().GetRig();

  {
    // The alert channel is on for this block only, and the capture has to start before the
    // statement runs to catch its message.
    const PrintChannelOn alerts(PRINT_CHANNEL_ALERT);
    testing::internal::CaptureStdout();
    // The refused statement returns 0 just as the successful one below does, so the result can't
    // tell them apart; the printed alert and the unchanged state do.
    EXPECT_EQ(SmartObject::Action::ExecuteStatement(*cart, "AttachPlayerToRig Cover"), 0);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("AttachPlayerToRig: no rig of that type"), std::string::npos) << printed;
  }
  EXPECT_EQ(node->GetParent(), standingOn);
  EXPECT_EQ(player->GetRigController().GetRig(), heldRig);
  EXPECT_FALSE(player->IsAttachedToRig());

  EXPECT_EQ(SmartObject::Action::ExecuteStatement(*cart, "AttachPlayerToRig Rider"), 0);
  AI::RuntimeRig::IRigInstance* seat = player->GetRigController().GetRig();
  ASSERT_NE(seat, nullptr);
  EXPECT_EQ(seat->GetType(), kSeatType);
  EXPECT_EQ(seat->GetLockedBy(), &player->GetRigController());
  EXPECT_TRUE(player->IsAttachedToRig());
  // He hangs from the collection's own node, not from the cart directly.
  EXPECT_EQ(node->GetParent(), cart->GetRigCollection()->GetSceneNode());
  CVector3 seatPosition;
  // The template gives the seat's place relative to the collection. Adding it axis by axis to the
  // node's world position holds only while that node is not turned.
  seat->GetTemplate()->GetPosition(seatPosition);
  const CVector3 world = node->GetTMLocalToWorld().GetPos();
  const CVector3 expected = cart->GetRigCollection()->GetSceneNode()->GetTMLocalToWorld().GetPos();
  EXPECT_NEAR(world.x, expected.x + seatPosition.x, 1e-3f);
  EXPECT_NEAR(world.y, expected.y + seatPosition.y, 1e-3f);
  EXPECT_NEAR(world.z, expected.z + seatPosition.z, 1e-3f);
  // A fixed height, independent of the template: the checks above would still pass if the
  // template's own place were wrong.
  EXPECT_NEAR(world.z - cart->GetPosition().z, 0.6f, 1e-3f);
  EXPECT_NEAR(player->GetYaw(), Heading(*cart), 1e-4f);
  EXPECT_TRUE(avatar->IsEnabled(IAvatarContext::kPhysicsFrozenFlag));
  EXPECT_TRUE(avatar->IsEnabled(IAvatarContext::kLockedFlag));
  EXPECT_FALSE(avatar->IsEnabled(IAvatarContext::kAttachmentFlags));
  kestrel::test::EndLevelByChangeRequest();
}

}  // namespace
}  // namespace demo_cart_seat_test
