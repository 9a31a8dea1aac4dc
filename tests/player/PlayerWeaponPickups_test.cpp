// Cartridges and weapons lying in the world, on models made from "PlayerWeaponType"
// records: an ammunition box fills the gun the level's table draws (else the other),
// grenades the grenade model, each within its capacity less a clip; a dropped copy of
// a carried gun gives its cartridges; another gun offers the swap prompt; a full
// player is told once per contact. A weapon record's type lies in the world as a
// weapon pickup.

#include <gtest/gtest.h>

#include "core/ResourceManager.h"
#include "game/Services.h"
#include "objects/CWeapon.h"
#include "objects/CWeaponFactory.h"
#include "objects/DumpObjects.h"
#include "objects/StaticObjectFactory.h"
#include "player/Player/ContextSound.h"
#include "player/weapon/PlayerWeaponHandler.h"
#include "render/CCamera.h"
#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"
#include "tests/objects/WeaponTestSupport.h"
#include "tests/player/PlayerWorld.h"
#include "ui/hud/CHudCamera.h"

namespace player_weapon_pickups_test {

namespace RM = Vantor::ResourceManager;
using kestrel::tools::LevelStreamId;
using playertest::PlayerWorld;

constexpr const char* kRecords =
    "resource Rifle PlayerWeaponType\n"
    "field ZoomKind 1 i:2\nfield ClipSize 1 i:5\nfield AmmoCapacity 1 i:40\n"
    "resource Pistol PlayerWeaponType\n"
    "field ZoomKind 1 i:2\nfield ClipSize 1 i:8\nfield AmmoCapacity 1 i:32\n"
    "resource Carbine PlayerWeaponType\n"
    "field ZoomKind 1 i:2\nfield ClipSize 1 i:10\nfield AmmoCapacity 1 i:50\n"
    "resource Grenade PlayerWeaponType\n"
    "field WeaponClass 2 crc:@0xED497BEA\nfield ClipSize 1 i:1\nfield AmmoCapacity 1 i:4\n";

// The ammunition table's draw the tests set: always the second of the two types.
int32_t DrawSecond(uint32_t, int32_t, int32_t second) { return second; }

class PlayerWeaponPickups : public PlayerWorld {
 protected:
  void SetUp() override {
    PlayerWorld::SetUp();
    static CHudCamera camera;
    camera_ = &camera;
    CScene::g_scene.Reset();
    CScene::g_scene.AddCamera(camera_);
    PlayerWeaponObject::InitClass();
    RM::Register(PlayerWeaponObject::sPlayerWeaponHandler, RM::CreateID("PlayerWeaponType"));
    kestrel::test::ReadLevelStream(kRecords);
    CWeaponFactory::Init();
    StartAt({0.0f, 0.0f, 0.0f});
    savedDraw_ = kestrel::game::g_services.levelRandomAmmo;
    kestrel::game::g_services.levelRandomAmmo = nullptr;
    rifle_ = player_->Inventory().Add(LevelStreamId("Rifle"), 0);
    pistol_ = player_->Inventory().Add(LevelStreamId("Pistol"), 0);
    grenade_ = player_->Inventory().Add(LevelStreamId("Grenade"), 0);
    ASSERT_NE(rifle_, nullptr);
    ASSERT_NE(rifle_->GetWeapon(), nullptr);
    player_->Inventory().EquipInitial(*rifle_);
    player_->Inventory().SetSecondary(pistol_);
    player_->Inventory().SetGrenade(grenade_);
    rifle_->SetAmmo(5, 10);
    pistol_->SetAmmo(8, 24);  // full: 32
    grenade_->SetAmmo(1, 1);
    rifle_->SetStateFlags(PlayerWeaponObject::kIdleFlag);
  }
  void TearDown() override {
    kestrel::game::g_services.levelRandomAmmo = savedDraw_;
    player_->Inventory().DestroyAll();
    player_.reset();
    CScene::g_scene.Reset();
    CDestructorQueue::Reset();
    CWeaponFactory::Shutdown();
    PlayerWeaponObject::Shutdown();
    RM::Unregister(PlayerWeaponObject::sPlayerWeaponHandler);
    PlayerWorld::TearDown();
  }
  static PickupInfo Pickup(int32_t kind, int32_t amount, const char* weapon = nullptr) {
    PickupInfo info;
    info.kind = kind;
    info.amount = amount;
    info.itemId = weapon != nullptr ? static_cast<int32_t>(LevelStreamId(weapon)) : 0;
    return info;
  }
  // A contact of this frame with a record holding `remaining` cartridges; `touchedBefore`
  // when the player touched the pickup in the frames before.
  bool Touch(const PickupInfo& info, bool touchedBefore, int32_t remaining = 0) {
    dump_.collisionState = touchedBefore ? 1u : 0u;
    dump_.remainingAmmo = remaining;
    return player_->HandleHitPickup(nullptr, info, &dump_);
  }
  TextMessageHandler& Messages() { return camera_->GetHUD().GetTextMessageHandler(); }
  static int Total(const PlayerWeaponObject* model) { return model->GetClip() + model->GetReserve(); }

  CHudCamera* camera_ = nullptr;
  DumpObject dump_;
  int32_t (*savedDraw_)(uint32_t, int32_t, int32_t) = nullptr;
  PlayerWeaponObject* rifle_ = nullptr;
  PlayerWeaponObject* pistol_ = nullptr;
  PlayerWeaponObject* grenade_ = nullptr;
};

// A box of two clips: the drawn gun takes what fits of 2 x its clip (the rifle's
// reserve holds at most 40 - 5); a full drawn gun leaves them to the other; with both
// full the box stays and says so once.
TEST_F(PlayerWeaponPickups, AnAmmunitionBoxFillsTheDrawnGunElseTheOther) {
  struct Case {
    bool drawSecond;
    int rifleReserve, pistolReserve;
    bool taken;
    int rifleAfter, pistolAfter;  // clip + reserve
  };
  for (const Case& c : {Case{false, 10, 24, true, 25, 32}, Case{false, 30, 24, true, 40, 32},
                        Case{true, 10, 24, true, 31, 32}, Case{true, 10, 10, true, 15, 32},
                        Case{false, 35, 24, false, 40, 32}}) {
    kestrel::game::g_services.levelRandomAmmo = c.drawSecond ? &DrawSecond : nullptr;
    rifle_->SetAmmo(5, c.rifleReserve);
    pistol_->SetAmmo(8, c.pistolReserve);
    EXPECT_EQ(Touch(Pickup(3, 2), false), c.taken) << c.drawSecond << " " << c.rifleReserve;
    EXPECT_EQ(Total(rifle_), c.rifleAfter) << c.drawSecond << " " << c.rifleReserve;
    EXPECT_EQ(Total(pistol_), c.pistolAfter) << c.drawSecond << " " << c.rifleReserve;
  }
  EXPECT_STREQ(Messages().GetLastText(), "zzzAmmo Full!");
  const int told = Messages().GetNumAdded();
  EXPECT_FALSE(Touch(Pickup(3, 2), true));
  EXPECT_EQ(Messages().GetNumAdded(), told) << "standing on it, the message is not repeated";
}

TEST_F(PlayerWeaponPickups, TakenCartridgesAreToldWithTheirSound) {
  const int told = Messages().GetNumAdded();
  EXPECT_TRUE(Touch(Pickup(3, 1), false));
  EXPECT_EQ(Messages().GetNumAdded(), told + 1);
  EXPECT_STREQ(Messages().GetLastText(), "zzzAmmo picked up");
  EXPECT_EQ(Messages().GetLastId(), 0u);
  EXPECT_EQ(player_->GetLastContextSound(), ContextSound::kCartridgesTaken);
}

TEST_F(PlayerWeaponPickups, GrenadesFillTheGrenadeModelUpToItsCapacity) {
  EXPECT_TRUE(Touch(Pickup(11, 5), false));
  EXPECT_EQ(Total(grenade_), 4) << "a clip of 1 and at most 3 in reserve";
  EXPECT_FALSE(Touch(Pickup(11, 1), false));
  EXPECT_STREQ(Messages().GetLastText(), "zzzAmmo Full!");
  player_->Inventory().SetGrenade(nullptr);
  EXPECT_FALSE(Touch(Pickup(11, 1), false)) << "no grenade model, no other taker";
}

// A dropped copy of a carried gun gives what it holds within the gun's capacity; what
// it keeps stays lying; one whose last cartridge is taken (or an empty one) goes.
TEST_F(PlayerWeaponPickups, ADroppedCopyOfACarriedGunGivesItsCartridges) {
  struct Case {
    int rifleReserve, lying;
    bool used;
    int rifleAfter, lyingAfter;
  };
  for (const Case& c : {Case{10, 12, true, 27, 0}, Case{30, 12, false, 40, 7}, Case{35, 12, false, 40, 12},
                        Case{35, 0, true, 40, 0}}) {
    rifle_->SetAmmo(5, c.rifleReserve);
    EXPECT_EQ(Touch(Pickup(4, 12, "Rifle"), false, c.lying), c.used) << c.rifleReserve << " " << c.lying;
    EXPECT_EQ(Total(rifle_), c.rifleAfter) << c.rifleReserve << " " << c.lying;
    EXPECT_EQ(dump_.remainingAmmo, c.lyingAfter) << c.rifleReserve << " " << c.lying;
  }
  EXPECT_STREQ(Messages().GetLastText(), "zzzAmmo Full!");
  EXPECT_EQ(player_->GetNumCSA(), 0) << "a carried gun is not offered";
}

// Another gun lying there offers the swap: its type as the prompt's id, priority 8,
// type 9 with its own icon, the fallback text; nothing is taken. Not while the model in
// hand is busy or the player is on a mounted gun.
TEST_F(PlayerWeaponPickups, AnotherGunOffersTheSwapPrompt) {
  EXPECT_FALSE(Touch(Pickup(4, 30, "Carbine"), false, 30));
  ASSERT_EQ(player_->GetNumCSA(), 1);
  const CSAEntry* prompt = player_->FindCSA(static_cast<int32_t>(LevelStreamId("Carbine")));
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->type, CSAEntry::kTypeDroppedWeapon);
  EXPECT_EQ(prompt->priority, 8u);
  EXPECT_EQ(prompt->iconId, 0x16654D3Au);
  EXPECT_STREQ(prompt->text, "zzzPress Action to Swap Weapon");
  EXPECT_EQ(Total(rifle_), 15);
  player_->GetPromptList().ClearAll();
  rifle_->ClearStateFlags(PlayerWeaponObject::kIdleFlag);
  EXPECT_FALSE(Touch(Pickup(4, 30, "Carbine"), false, 30));
  rifle_->SetStateFlags(PlayerWeaponObject::kIdleFlag);
  player_->Enable(IAvatarContext::kMountedGunFlag);
  EXPECT_FALSE(Touch(Pickup(4, 30, "Carbine"), false, 30));
  player_->Disable(IAvatarContext::kMountedGunFlag);
  EXPECT_EQ(player_->GetNumCSA(), 0);
  // A carried gun in no gun slot (one swapped away) is offered again.
  player_->Inventory().SetSecondary(nullptr);
  EXPECT_FALSE(Touch(Pickup(4, 8, "Pistol"), false, 8));
  EXPECT_NE(player_->FindCSA(static_cast<int32_t>(LevelStreamId("Pistol"))), nullptr);
}

// A weapon record's type lies in the world as its kind of pickup: a gun as a weapon
// with a clip's cartridges, a thrown weapon as grenades; other ids as nothing.
TEST_F(PlayerWeaponPickups, AWeaponRecordsTypeIsAWeaponPickup) {
  EXPECT_EQ(StaticObjectFactory::GetDumpTypeFromStaticObjectDef(LevelStreamId("Carbine")), 4);
  EXPECT_EQ(StaticObjectFactory::GetDumpTypeFromStaticObjectDef(LevelStreamId("Grenade")), 11);
  EXPECT_EQ(StaticObjectFactory::GetDumpTypeFromStaticObjectDef(LevelStreamId("Nothing")), 0);
  PickupInfo info;
  EXPECT_EQ(StaticObjectFactory::CreateStaticWeaponObject(LevelStreamId("Nothing"), &info), nullptr);
  EXPECT_EQ(info.kind, 0);
  // The pool is not sized here: no object, but the pickup info is given.
  StaticObjectFactory::CreateStaticWeaponObject(LevelStreamId("Carbine"), &info);
  EXPECT_EQ(info.kind, 4);
  EXPECT_EQ(info.amount, 10);
  EXPECT_EQ(static_cast<uint32_t>(info.itemId), LevelStreamId("Carbine"));
}

}  // namespace player_weapon_pickups_test
