// The demo level's player takes his map in hand as the program runs the level: the
// map that every weapon reset gives him comes up through the weapon switch (asked for
// by name, as a checkpoint's restore asks for the weapon it held), the position marker
// lies on the map's sheet where the overhead map puts him and the frame shows it; the
// rifle taken back hides it.

#include <gtest/gtest.h>

#include <vector>

#include "core/MathRandom.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/GameLoop.h"
#include "objects/CStaticObject.h"
#include "platform/gx/EmbeddedFrameBuffer.h"
#include "platform/gx/GpuPipeline.h"
#include "player/Player/Player.h"
#include "player/body/PlayerArms.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "render/CRigidRenderNode.h"
#include "render/CStaticMesh.h"
#include "scene/CScene.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/RgbPng.h"
#include "ui/CStaticScreen.h"

namespace demo_player_map_test {

class DemoPlayerMap : public testing::Test {
 protected:
  void SetUp() override {
    kestrel::test::StartProgramOnDemoDisc();
    MathFunSRandom(kestrel::test::kLevelRunSeed);
    Gameloop_BeginLevel();
  }
  void TearDown() override { kestrel::test::EndLevelByChangeRequest(); }

  static Player* LocalPlayer() {
    SceneNode* avatar = CScene::g_scene.GetAvatar(0);
    return avatar != nullptr ? SceneNodeCast<Player>(avatar) : nullptr;
  }
  // Frames with the player standing at the place, facing north; false when the model
  // was not in hand and ready by the last of them.
  static bool TakeInHand(Player& player, PlayerWeaponObject& model, const CVector3& place, int frames) {
    for (int frame = 0; frame < frames; ++frame) {
      kestrel::test::PoseAvatar(player, place, 0.0f);
      Gameloop_Update(&g_StaticScreen);
    }
    return player.GetCurrentPlayerWeapon() == &model && model.IsEquipped() &&
           model.HasStateFlag(PlayerWeaponObject::kReadyFlag);
  }
};

TEST_F(DemoPlayerMap, TheMapInHandShowsThePlayersMarkerOnItsSheet) {
  Player* player = LocalPlayer();
  ASSERT_NE(player, nullptr);
  PlayerWeaponObject* rifle = player->GetCurrentPlayerWeapon();
  PlayerWeaponObject* map = player->GetMapPlayerWeapon();
  ASSERT_NE(rifle, nullptr);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->GetDefinitionCrc(), PlayerInventory::kMapDefinition);
  // He stands 0.2 east and 0.15 north of the origin: the overhead map gives that as
  // his place on the sheet.
  const CVector3 place(0.2f, 0.15f, 0.0f);
  ASSERT_TRUE(TakeInHand(*player, *rifle, place, 30));
  EXPECT_FALSE(map->IsEquipped());
  EXPECT_EQ(PlayerWeaponObject::GetMapMarker(), nullptr) << "no map held yet";

  player->Inventory().SetRequested(PlayerInventory::kMapDefinition);
  player->Inventory().Switch();
  ASSERT_TRUE(TakeInHand(*player, *map, place, 60));
  EXPECT_FALSE(rifle->IsEquipped());
  // The map was put away hidden when he was given it; raised, it is shown.
  EXPECT_FALSE(map->HasStateFlag(PlayerWeaponObject::kLoweredFlag));
  CStaticObject* marker = PlayerWeaponObject::GetMapMarker();
  ASSERT_NE(marker, nullptr);
  EXPECT_TRUE(marker->IsDrawEnabled());
  // Drawn after the first-person models, with their projection: its mesh files it in
  // its node's primary bin, the card bin.
  ASSERT_NE(marker->GetMesh(), nullptr);
  EXPECT_NE(marker->GetMesh()->GetFlags() & StaticMesh::kPrimaryBin, 0u);
  ASSERT_NE(marker->GetRenderNode(), nullptr);
  EXPECT_EQ(static_cast<int>(marker->GetRenderNode()->m_primaryBin), PlayerArms::kWeaponCardBin);
  EXPECT_EQ(static_cast<int>(marker->GetRenderNode()->m_translucentBin), PlayerArms::kWeaponCardBin);
  // On the sheet: 0.2 from its far left corner towards the far right one, 0.15 towards
  // the near left one, 0.03 above it.
  PlayerWeaponObject::MapSheet sheet;
  ASSERT_TRUE(map->GetMapSheet(sheet));
  CVector3 across = sheet.corner1 - sheet.corner0;
  across.SetLength(1.0f);
  CVector3 towards = sheet.corner2 - sheet.corner0;
  towards.SetLength(1.0f);
  const CVector3 offset = marker->GetTMLocalToWorld().GetPos() - sheet.corner0;
  EXPECT_NEAR(offset.Dot(across), player->GetPosition().x, 1e-3f);
  EXPECT_NEAR(offset.Dot(towards), player->GetPosition().y, 1e-3f);
  EXPECT_NEAR(offset.Dot(across.Cross(towards)), -0.03f, 1e-3f) << "lifted towards the view";
  EXPECT_NEAR(player->GetPosition().x, place.x, 1e-3f);
  EXPECT_NEAR(player->GetPosition().y, place.y, 1e-3f);

  // The frame: the red marker on the sheet held up before him. The sheet itself is not
  // drawn: the map keeps the hidden bit the weapon reset gave it, which the weapon
  // switch does not clear.
  kestrel::gx::EmbeddedFrameBuffer frameBuffer;
  kestrel::gx::GpuPipeline pipeline(frameBuffer, 1);
  const std::vector<uint8_t> picture = kestrel::test::DrawnPicture(pipeline, *player, place, 0.0f);
  ASSERT_FALSE(picture.empty());
  testsupport::ExpectPicture(picture, KESTREL_SOURCE_DIR "/tests/app/images/player_map.png");

  // The rifle taken back hides the marker.
  player->Inventory().SetRequested(rifle->GetDefinitionCrc());
  player->Inventory().Switch();
  ASSERT_TRUE(TakeInHand(*player, *rifle, place, 60));
  EXPECT_FALSE(map->IsEquipped());
  ASSERT_EQ(PlayerWeaponObject::GetMapMarker(), marker);
  EXPECT_FALSE(marker->IsDrawEnabled());
}

}  // namespace demo_player_map_test
