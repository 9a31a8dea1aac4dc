// What the player's pickups give: canteens heal by a share of the maximum, medkits
// add one up to the tuning's maximum, documents show their notice; each with its
// sound, and a full player told once per contact.

#include <gtest/gtest.h>

#include <cstring>

#include "audio/GameSoundEvents.h"
#include "objects/DumpObjects.h"
#include "player/Player/ContextSound.h"
#include "render/CCamera.h"
#include "scene/CScene.h"
#include "tests/player/PlayerWorld.h"
#include "tests/support/HudWidget.h"
#include "ui/hud/CHudCamera.h"
#include "ui/hud/HudSpecialTextObject.h"

namespace {

using playertest::PlayerWorld;

// Each test feeds contacts to the player's HandleHitPickup through Touch, then reads the outcome
// from the player (health, medkits, last context sound) and from the HUD of the camera in the
// scene. That camera is static, so its HUD carries state from one test to the next: message counts
// are compared with a starting value, and an added widget has to be taken out again. The last two
// tests leave pickups aside for the focus of prompts and the shared container of dump records.
class PlayerPickups : public PlayerWorld {
 protected:
  void SetUp() override {
    PlayerWorld::SetUp();
    // Lives as long as the program: the scene keeps its slot until it is reset.
    static CHudCamera camera;
    camera_ = &camera;
    // The player's view is slot 0's camera: a scene left with cameras is emptied.
    CScene::g_scene.Reset();
    CScene::g_scene.AddCamera(camera_);
    StartAt({0.0f, 0.0f, 0.0f});
    g_playerTuning.maximumCarriedItems = 3;
  }
  void TearDown() override {
    // The player goes while the scene still holds the camera; the base teardown then finds player_
    // already null.
    player_.reset();
    CScene::g_scene.Reset();
    PlayerWorld::TearDown();
  }
  static PickupInfo Pickup(int32_t kind, int32_t amount) {
    PickupInfo info;
    info.kind = kind;
    info.amount = amount;
    return info;
  }
  // A contact of this frame: `touchedBefore` when the player touched the pickup in
  // the frames before.
  bool Touch(const PickupInfo& info, bool touchedBefore) {
    DumpObject dump;
    // Bit 0 stands for player 0; the container test below shows bit 1 following player 1.
    dump.collisionState = touchedBefore ? 1u : 0u;
    return player_->HandleHitPickup(nullptr, info, &dump);
  }
  TextMessageHandler& Messages() { return camera_->GetHUD().GetTextMessageHandler(); }
  CHudCamera* camera_ = nullptr;
};

// Health is full at 100, so a share of 20 takes 50 to 70.
TEST_F(PlayerPickups, ACanteenHealsItsShareOfTheMaximumUnlessHealthIsFull) {
  player_->Health().Set(50.0f);
  const int added = Messages().GetNumAdded();
  EXPECT_TRUE(Touch(Pickup(1, 20), false));
  EXPECT_EQ(player_->GetHealth(), 70.0f);
  EXPECT_EQ(player_->GetLastContextSound(), ContextSound::kCanteen);
  EXPECT_EQ(Messages().GetNumAdded(), added + 1);
  EXPECT_STREQ(Messages().GetLastText(), "zzzCanteen picked up");
  EXPECT_EQ(Messages().GetLastId(), 0u);
  player_->Health().Set(100.0f);
  EXPECT_FALSE(Touch(Pickup(1, 20), false));
  EXPECT_STREQ(Messages().GetLastText(), "zzzHealth Full!");
  // Standing on it, the message is not repeated.
  EXPECT_FALSE(Touch(Pickup(1, 20), true));
  // One message for the canteen taken and one for the first refusal; the repeated contact adds
  // none.
  EXPECT_EQ(Messages().GetNumAdded(), added + 2);
}

TEST_F(PlayerPickups, MedkitsAddOneUpToTheMaximum) {
  const int start = player_->GetMedkitCount();
  int taken = 0;
  // Five fresh contacts overrun the maximum of 3 whatever the starting count, so the last is
  // refused and leaves the full message as the latest text.
  for (int i = 0; i < 5; ++i) taken += Touch(Pickup(2, 1), false) ? 1 : 0;
  EXPECT_EQ(player_->GetMedkitCount(), 3);
  EXPECT_EQ(taken, 3 - start);
  EXPECT_STREQ(Messages().GetLastText(), "zzzMedkits Full!");
}

TEST_F(PlayerPickups, ADocumentIsAlwaysTakenWithItsNotice) {
  CHeadsUpDisplay& display = camera_->GetHUD();
  hud::HudSpecialTextObject& notice =
      kestrel::test::AddHudWidget<hud::HudSpecialTextObject>(display, &CHeadsUpDisplay::SetSpecialTextObject);
  // Passed as an old contact with an amount of 0, neither of which stops a document from being
  // taken.
  EXPECT_TRUE(Touch(Pickup(5, 0), true));
  const hud::HudSpecialTextObject::Message& message = notice.GetMessage(notice.GetCurrentIndex());
  EXPECT_STREQ(message.line1, "zzzOSS Objective Complete");
  EXPECT_STREQ(message.line2, "zzzDocument Found");
  EXPECT_EQ(message.iconSprite, 0xAA63A1F7u);
  EXPECT_FLOAT_EQ(message.timeLeft, 2.0f);
  EXPECT_EQ(player_->GetLastContextSound(), ContextSound::kDocument);
  kestrel::test::EmptyHud(display);
}

TEST_F(PlayerPickups, OtherKindsGiveNothing) {
  // The amount is not 0, so the refusal comes from the kind alone.
  for (int32_t kind : {0, 6, 7, 12, 13}) EXPECT_FALSE(Touch(Pickup(kind, 5), false)) << kind;
}

TEST_F(PlayerPickups, WhileAimingOnlyAKickPromptTakesTheFocus) {
  for (int32_t type : {7, 10}) {
    ASSERT_TRUE(player_->AddCSA(CSAEntry(50 + type, 1, "", 0, true, false, type, CVector3(0.0f, 1.0f, 1.35f),
                                         CVector3(0.0f, 1.0f, 0.0f), 0.0f, nullptr)));
    player_->Enable(IAvatarContext::kAimingFlag);
    player_->PostUpdate(1.0f);
    EXPECT_EQ(player_->GetCSA() != nullptr, type == 10) << type;
    player_->Disable(IAvatarContext::kAimingFlag);
    // A second update without aiming gives type 7 the focus, so aiming only held the prompt back
    // and did not drop it.
    player_->PostUpdate(1.0f);
    EXPECT_NE(player_->GetCSA(), nullptr) << type;
    player_->RemoveCSA(50 + type);
  }
}

TEST(DumpObjectContainer, RecordsKeepTheirOrderAndThePlayersTouches) {
  CDumpObjectContainer& container = CDumpObjectContainer::GetSingleton();
  container.Reset();
  DumpObject* first = container.Add(nullptr);
  DumpObject* second = container.Add(nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(container.GetFirstDumpObject(), first);
  first->collisionFlags = 0x2;
  second->collisionState = 0x6;
  // For player 1 the bit is 0x2: the first record's flags set it, while the second has no flags
  // this frame, so 0x6 drops to 0x4 and the other player's bit stays.
  container.RecordLastCollisionState(1);
  EXPECT_EQ(first->collisionState, 0x2u);
  EXPECT_EQ(second->collisionState, 0x4u) << "player 1's bit follows this frame's flags";
  container.UpdateDumpObjectFlags(false, 0, 0);
  EXPECT_EQ(first->collisionFlags, 0u);
  container.DeleteDumpObject(first);
  EXPECT_EQ(container.GetFirstDumpObject(), second);
  EXPECT_EQ(container.GetCount(), 1);
  // Counts from 1 because the second record is still held; filling up also needs the deleted
  // record's place to be reused.
  for (int i = 1; i < CDumpObjectContainer::kCapacity; ++i) EXPECT_NE(container.Add(nullptr), nullptr);
  EXPECT_EQ(container.Add(nullptr), nullptr) << "all records in use";
  PickupInfo info;
  // A kind other than 0 beforehand shows that a miss clears the caller's info.
  info.kind = 9;
  EXPECT_EQ(HitDumpObject(nullptr, &info), nullptr);
  EXPECT_EQ(info.kind, 0);
  container.Reset();
  EXPECT_EQ(container.GetCount(), 0);
}

}  // namespace
