// The demo level's jeep in a split-screen match: both players stand within reach of
// it and are offered its enter prompt; the one farther away chooses it. He takes the
// driver seat, his remote's port is the seat's, and the nearer player stays on foot.

#include <gtest/gtest.h>

#include "input/IInputPlayer.h"
#include "player/Player/Player.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "tests/app/DemoVehicles.h"
#include "tests/app/SplitScreenRound.h"
#include "vehicles/CWheeledVehicle.h"

namespace split_screen_jeep_seat_test {
namespace {

constexpr int kSettleFrames = 40;  // the jeep has settled on its wheels

// Stands an avatar at an offset from the jeep.
void StandBeside(IAvatarContext& avatar, const CVehicle& jeep, const CVector3& offset) {
  CMatrix beside = avatar.GetAvatarNode()->GetTMLocalToWorld();
  beside.SetPos(jeep.GetPosition() + offset);
  avatar.GetAvatarNode()->SetTMLocalToWorld(beside);
  avatar.PlayerTeleported();
}

bool Offered(SceneNode* avatar, const CVehicle& jeep) {
  Player* player = SceneNodeCast<Player>(avatar);
  return player != nullptr && player->GetPromptList().FindEntry(jeep.GetPromptId()) != nullptr;
}

TEST(SplitScreenJeepSeat, ThePlayerWhoChoosesThePromptTakesTheSeatThoughAnotherStandsNearer) {
  kestrel::test::StartProgramOnDemoDisc();
  kestrel::test::SplitScreenRound round({0, {kestrel::test::kStillInput, kestrel::test::kStillInput}, {}, 0.0f});
  for (int frame = 0; frame < kSettleFrames; ++frame) round.PlayFrame();
  CWheeledVehicle* jeep = kestrel::test::DemoJeep();
  ASSERT_NE(jeep, nullptr) << "the level made no jeep";
  ASSERT_EQ(CScene::g_scene.GetNumAvatars(), 2);
  SceneNode* chooserNode = CScene::g_scene.GetAvatar(0);
  SceneNode* nearerNode = CScene::g_scene.GetAvatar(1);
  IAvatarContext* chooser = PlayerContextOf(chooserNode);
  IAvatarContext* nearer = PlayerContextOf(nearerNode);
  ASSERT_NE(chooser, nullptr);
  ASSERT_NE(nearer, nullptr);
  StandBeside(*chooser, *jeep, CVector3(-3.5f, 0.0f, 0.5f));
  StandBeside(*nearer, *jeep, CVector3(2.0f, 0.0f, 0.5f));
  round.PlayFrame();
  round.PlayFrame();
  ASSERT_TRUE(Offered(chooserNode, *jeep));
  ASSERT_TRUE(Offered(nearerNode, *jeep));

  ASSERT_TRUE(jeep->HandlePlayerEntryCSA(chooser));
  EXPECT_EQ(jeep->GetSeat(0).occupant, chooserNode);
  EXPECT_TRUE(chooser->IsEnabled(IAvatarContext::kInVehicleFlag));
  EXPECT_FALSE(nearer->IsEnabled(IAvatarContext::kInVehicleFlag));
  // The seat's player is the one whose remote drives.
  const IInputPlayer* seated = SceneNodeCast<IInputPlayer>(jeep->GetSeat(0).occupant);
  ASSERT_NE(seated, nullptr);
  EXPECT_EQ(seated->GetControllerID(), SceneNodeCast<IInputPlayer>(chooserNode)->GetControllerID());
  EXPECT_NE(seated->GetControllerID(), SceneNodeCast<IInputPlayer>(nearerNode)->GetControllerID());
  round.PlayFrame();
  EXPECT_EQ(jeep->GetSeat(0).occupant, chooserNode);
}

}  // namespace
}  // namespace split_screen_jeep_seat_test
