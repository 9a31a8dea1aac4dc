// The multiplayer player's classes, gear packs and mode state, on models made from
// "PlayerWeaponType" records: the class-change prompt and its cycle, gear packs (the
// prompt, the button, a pack of the own class or of another), the class power-up's
// upgrade once the weapon in hand is ready, the flags and the bomb he touches and
// carries, what his death tells the mode objects, whether he respawns, and his dead
// state handing him to the spawn manager.

#include <gtest/gtest.h>

#include <vector>

#include "audio/AudioBus.h"
#include "audio/GameSoundEvents.h"
#include "core/ResourceManager.h"
#include "game/Services.h"
#include "game/Timer.h"
#include "objects/CStaticObject.h"
#include "objects/CWeapon.h"
#include "objects/CWeaponFactory.h"
#include "objects/DumpObjects.h"
#include "objects/StaticObjectFactory.h"
#include "platform/arena/ConsoleAddress.h"
#include "player/PlayerMP/PlayerMP.h"
#include "player/state/PlayerState.h"
#include "player/weapon/PlayerWeaponHandler.h"
#include "render/CCamera.h"
#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"
#include "script/objectives/BombSiteStateMachine.h"
#include "script/match/MultiPlayerSpawnManager.h"
#include "script/match/ObjectiveBaseClass.h"
#include "script/match/ObjectiveFlagManager.h"
#include "script/services/ScriptSteps.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/objects/WeaponTestSupport.h"
#include "tests/player/PlayerWorld.h"
#include "tests/support/HudWidget.h"
#include "tests/support/SavedHooks.h"
#include "ui/hud/CHudCamera.h"
#include "ui/hud/Compass.h"
#include "ui/hud/HudManager.h"
#include "ui/hud/HudObject.h"
#include "ui/hud/SpriteObject.h"
#include "ui/UiServices.h"

namespace player_mp_modes_test {

namespace RM = Vantor::ResourceManager;
using kestrel::tools::LevelStreamId;
using playertest::PlayerWorld;

constexpr const char* kRecords =
    "resource Rifle PlayerWeaponType\n"
    "field ZoomKind 1 i:2\nfield ClipSize 1 i:5\nfield AmmoCapacity 1 i:40\n"
    "resource BetterRifle PlayerWeaponType\n"
    "field ZoomKind 1 i:2\nfield ClipSize 1 i:8\nfield AmmoCapacity 1 i:48\n"
    "resource SniperRifle PlayerWeaponType\n"
    "field ZoomKind 1 i:2\nfield ClipSize 1 i:5\nfield AmmoCapacity 1 i:25\n"
    "resource Pistol PlayerWeaponType\n"
    "field ZoomKind 1 i:2\nfield ClipSize 1 i:8\nfield AmmoCapacity 1 i:32\n"
    "resource Grenade PlayerWeaponType\n"
    "field WeaponClass 2 crc:@0xED497BEA\nfield ClipSize 1 i:1\nfield AmmoCapacity 1 i:4\n"
    "resource StickGrenade PlayerWeaponType\n"
    "field WeaponClass 2 crc:@0xED497BEA\nfield ClipSize 1 i:1\nfield AmmoCapacity 1 i:4\n";

uint32_t Id(const char* name) { return LevelStreamId(name); }

// A script's state machine that logs the events it hears.
class Listener : public IEventReceiver {
 public:
  bool HandleEventOrMessage(IEvent& event) override {
    heard.push_back(event.GetUID());
    return true;
  }
  std::vector<uint32_t> heard;
};

// A multiplayer player whose script events are logged on their way to its state
// machine.
class LoggingPlayer : public PlayerMP {
 public:
  void TriggerScriptEvent(int event, void* data) override {
    events.push_back({event, data});
    PlayerMP::TriggerScriptEvent(event, data);
  }
  struct Event {
    int id;
    void* data;
  };
  std::vector<Event> events;
};

// A pickup lying in the world; its owner here, not the pool, ends it.
class Pickup : public CStaticObject {
 public:
  void Destroy() override { destroyed = true; }
  bool destroyed = false;
};

// The flag mode of the tests: answers as told and logs what it is told.
class FlagMode : public ObjectiveFlagManager {
 public:
  bool CanPickupFlag(int32_t type, IAvatarContext*) override {
    asked.push_back(type);
    return allow;
  }
  void PlayerWithFlagDied(IAvatarContext* avatar) override { died.push_back(avatar); }
  void FlagPickedUp(int32_t type, IAvatarContext* avatar, CStaticObject* object, bool remove) override {
    taken.push_back({type, avatar, object, remove});
  }
  struct Taken {
    int32_t type;
    IAvatarContext* avatar;
    CStaticObject* object;
    bool remove;
  };
  bool allow = true;
  std::vector<int32_t> asked;
  std::vector<IAvatarContext*> died;
  std::vector<Taken> taken;
};

// A mode with a base (a hill) that hears of deaths in it.
class HillMode : public ObjectiveBaseClass {
 public:
  HillMode() : ObjectiveBaseClass(nullptr) {}
  void PlayerDiedInBase(IAvatarContext* avatar) override { died.push_back(avatar); }
  std::vector<IAvatarContext*> died;
};

class PlayerMPModes : public PlayerWorld {
 protected:
  // The bomb's compass beads reach the views through the front end's steps.
  kestrel::test::SavedHooks<kestrel::script::Steps> savedSteps_{kestrel::script::g_steps};

  void SetUp() override {
    PlayerWorld::SetUp();
    FillScriptSteps();
    player_.reset();
    core_.mpGameFlags |= SCoreGameSettings::kMultiplayer | SCoreGameSettings::kTeamGame;
    core_.mpPlayerCount = 2;
    core_.mpPlayers[0].team = 0;
    core_.mpPlayers[1].team = 1;
    // Soldier 100, Sniper 80, HeavyWeapon 120, Rifleman 90, General 150: each with the
    // Allied loadout below.
    const float health[PlayerTuning::kNumClasses] = {100.0f, 80.0f, 120.0f, 90.0f, 150.0f};
    for (int c = 0; c < PlayerTuning::kNumClasses; ++c) {
      PlayerClassTuning& block = g_playerTuning.classes[c];
      block.healthTotal = health[c];
      block.moveSpeedFactor = 1.0f;
      block.moveSpeedFactorCarryingFlag = 0.75f;
      block.weapons[0][0] = Id("Rifle");
      block.weapons[0][1] = Id("Pistol");
      block.weapons[0][4] = Id("Grenade");
      block.ammunition[0][0] = 20;
      block.ammunition[0][1] = 16;
      block.ammunition[0][2] = 2;
    }
    g_playerTuning.classes[0].weapons[0][2] = Id("BetterRifle");  // the Soldier's upgrades
    g_playerTuning.classes[0].weapons[0][5] = Id("StickGrenade");
    g_playerTuning.classes[1].weapons[0][0] = Id("SniperRifle");
    static CHudCamera camera;
    camera_ = &camera;
    CScene::g_scene.Reset();
    camera_->SetPlayerIndex(0);
    CScene::g_scene.AddCamera(camera_);
    kestrel::test::AddHudWidget<hud::Compass>(camera_->GetHUD(), &CHeadsUpDisplay::SetCompass);
    PlayerWeaponObject::InitClass();
    RM::Register(PlayerWeaponObject::sPlayerWeaponHandler, RM::CreateID("PlayerWeaponType"));
    kestrel::test::ReadLevelStream(kRecords);
    CWeaponFactory::Init();
    CDumpObjectContainer::GetSingleton().Reset();
    mp_ = new LoggingPlayer;
    player_.reset(mp_);
    mp_->SetPlayerIndex(0);
    mp_->Init_Create(0);
    StartAt({0.0f, 0.0f, 0.0f});
    ASSERT_EQ(mp_->GetCurrentMPClass(), PlayerMP::kClassSoldier);
    ASSERT_NE(mp_->Inventory().GetPrimary(), nullptr);
    ASSERT_EQ(mp_->Inventory().GetPrimary()->GetDefinitionCrc(), Id("Rifle"));
    Ready(mp_->GetCurrentPlayerWeapon());
    // The respawn's invincibility would keep the health full.
    mp_->SetInvincibility(false, 0.0f, 0.0f);
    mp_->events.clear();
  }
  void TearDown() override {
    g_pBombRunBombSite = nullptr;
    mp_->Inventory().DestroyAll();
    player_.reset();
    kestrel::test::EmptyHud(camera_->GetHUD());
    CScene::g_scene.Reset();
    CDestructorQueue::Reset();
    CDumpObjectContainer::GetSingleton().Reset();
    CWeaponFactory::Shutdown();
    PlayerWeaponObject::Shutdown();
    RM::Unregister(PlayerWeaponObject::sPlayerWeaponHandler);
    PlayerWorld::TearDown();
  }
  static void Ready(PlayerWeaponObject* model) {
    ASSERT_NE(model, nullptr);
    model->SetStateFlags(PlayerWeaponObject::kReadyFlag | PlayerWeaponObject::kIdleFlag);
  }
  // The model the last switch request named; null when none was sent.
  PlayerWeaponObject* Requested() {
    for (auto event = mp_->events.rbegin(); event != mp_->events.rend(); ++event) {
      if (event->id == static_cast<int>(PlayerEvents::kEventSwitchWeapon)) {
        return static_cast<PlayerWeaponObject*>(event->data);
      }
    }
    return nullptr;
  }
  // A pickup of the kind lying before the player, with a record in the container.
  DumpObject* Lay(Pickup& pickup, int32_t kind, int32_t value, BSObject* owner = nullptr) {
    CMatrix place(true);
    place.SetPos(CVector3(0.0f, 1.5f, 0.0f));
    pickup.SetTMLocalToWorld(place);
    DumpObject* dump = CDumpObjectContainer::GetSingleton().Add(&pickup);
    if (dump == nullptr) return nullptr;
    dump->pickupInfo.kind = kind;
    dump->pickupInfo.amount = value;
    dump->owner = owner;
    return dump;
  }
  static PickupInfo Info(int32_t kind, int32_t value = 0) {
    PickupInfo info;
    info.kind = kind;
    info.amount = value;
    return info;
  }
  int32_t ClassPromptId() const { return static_cast<int32_t>(kestrel::ToConsole(mp_)); }
  void PressPromptButton() {
    mp_->PostUpdate(1.0f);
    mp_->TriggerScriptEvent(static_cast<int>(PlayerEvents::kEventPlayerCSA), nullptr);
  }

  LoggingPlayer* mp_ = nullptr;
  CHudCamera* camera_ = nullptr;
};

// ---------------------------------------------------------------- class changes

TEST_F(PlayerMPModes, TheClassChangePromptOffersTheNextClassButNeverTheGeneral) {
  const struct {
    int32_t current;
    bool offered;
    int32_t next;
  } cases[] = {{PlayerMP::kNoClass, true, 0}, {0, true, 1}, {1, true, 2}, {2, true, 3}, {3, true, 0},
               {PlayerMP::kClassGeneral, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.current);
    mp_->SetCurrentMPClass(c.current, false);
    mp_->AddNextClassChangeCSA();
    const CSAEntry* prompt = mp_->FindCSA(ClassPromptId());
    EXPECT_EQ(prompt != nullptr, c.offered);
    if (prompt != nullptr) {
      EXPECT_EQ(prompt->type, PlayerMP::kPromptClassChange);
      EXPECT_EQ(prompt->priority, PlayerMP::kClassChangePriority);
      EXPECT_EQ(prompt->GetOwner(), static_cast<SceneNode*>(mp_));
      EXPECT_EQ(PlayerMP::NextClass(c.current), c.next);
    }
    mp_->RemoveNextClassChangeCSA();
    EXPECT_EQ(mp_->FindCSA(ClassPromptId()), nullptr);
  }
}

// Beside a prompt of the default priority the class change wins the pick; each press
// moves on one class, the health kept, and the prompt stays for the next one.
TEST_F(PlayerMPModes, TheButtonOnTheClassChangePromptCyclesTheClassKeepingHealth) {
  ASSERT_TRUE(mp_->AddCSA(CSAEntry(5, CSAEntry::kDefaultPriority, "Use", 0, true, false, 2, CVector3(0.0f, 2.0f, 1.35f),
                                   CVector3(0.0f, 1.0f, 0.0f), 0.0f, nullptr)));
  mp_->SetCurrentMPClass(2, false);
  mp_->Health().Set(40.0f);
  mp_->AddNextClassChangeCSA();
  const int32_t expected[] = {3, 0, 1};
  for (int32_t next : expected) {
    mp_->PostUpdate(1.0f);
    const CSAEntry* chosen = mp_->GetCSA();
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->type, PlayerMP::kPromptClassChange);
    PressPromptButton();
    EXPECT_EQ(mp_->GetCurrentMPClass(), next);
    EXPECT_FLOAT_EQ(mp_->GetHealth(), 40.0f);
    ASSERT_NE(mp_->FindCSA(ClassPromptId()), nullptr);
    Ready(mp_->GetCurrentPlayerWeapon());
  }
  // The Sniper's first weapon is asked for in place of the Soldier's rifle.
  ASSERT_NE(Requested(), nullptr);
  EXPECT_EQ(Requested()->GetDefinitionCrc(), Id("SniperRifle"));
  EXPECT_TRUE(mp_->Inventory().IsForcedEquip());
}

// ---------------------------------------------------------------- gear packs

TEST_F(PlayerMPModes, AGearPackOffersItsPromptUnlessAimingSwitchingOrGeneral) {
  const struct {
    const char* name;
    uint32_t flags;
    int32_t mpClass;
    bool offered;
  } cases[] = {{"standing", 0, 0, true},
               {"aiming", IAvatarContext::kAimingFlag, 0, false},
               {"switching", Player::kWeaponSwitchFlag, 0, false},
               {"general", 0, PlayerMP::kClassGeneral, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pickup pack;
    DumpObject* dump = Lay(pack, PlayerMP::kPickupGearPack, 1);
    ASSERT_NE(dump, nullptr);
    mp_->SetCurrentMPClass(c.mpClass, false);
    mp_->Enable(c.flags);
    EXPECT_FALSE(mp_->HandleHitPickup(&pack, dump->pickupInfo, dump)) << "the pack stays until the button takes it";
    const CSAEntry* prompt = mp_->FindCSA(PlayerMP::kGearPackPromptId);
    EXPECT_EQ(prompt != nullptr, c.offered);
    if (prompt != nullptr) {
      EXPECT_EQ(prompt->type, PlayerMP::kPromptGearPack);
      EXPECT_EQ(prompt->priority, PlayerMP::kGearPackPriority);
      EXPECT_EQ(prompt->GetOwner(), static_cast<SceneNode*>(&pack));
      EXPECT_FLOAT_EQ(prompt->position.y, 1.5f);
    }
    mp_->Disable(c.flags);
    mp_->RemoveCSA(PlayerMP::kGearPackPromptId);
    CDumpObjectContainer::GetSingleton().Reset();
  }
}

TEST_F(PlayerMPModes, AGearPackOfTheOwnClassOnlyRefillsTheGuns) {
  PlayerWeaponObject* rifle = mp_->Inventory().GetPrimary();
  PlayerWeaponObject* pistol = mp_->Inventory().GetSecondary();
  ASSERT_NE(pistol, nullptr);
  rifle->SetAmmo(1, 2);
  pistol->SetAmmo(0, 0);
  mp_->Health().Set(30.0f);
  mp_->TakeGearPack(Info(PlayerMP::kPickupGearPack, PlayerMP::kClassSoldier));
  EXPECT_EQ(mp_->GetCurrentMPClass(), PlayerMP::kClassSoldier);
  EXPECT_EQ(mp_->Inventory().GetPrimary(), rifle);
  EXPECT_EQ(mp_->Inventory().GetSecondary(), pistol);
  EXPECT_EQ(rifle->GetReserve(), rifle->GetWeapon()->GetMaxReserveAmo());
  EXPECT_EQ(pistol->GetReserve(), pistol->GetWeapon()->GetMaxReserveAmo());
  EXPECT_GT(rifle->GetReserve(), 2);
  EXPECT_FLOAT_EQ(mp_->GetHealth(), 30.0f);
}

// Soldier (100) to Sniper (80): full health falls to the Sniper's, lower health
// stays; the grenades keep their counts.
TEST_F(PlayerMPModes, AGearPackOfAnotherClassNeverRaisesHealthAndKeepsTheGrenades) {
  const struct {
    float before, after;
  } cases[] = {{100.0f, 80.0f}, {50.0f, 50.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    mp_->SetCurrentMPClass(PlayerMP::kClassSoldier, true);
    Ready(mp_->GetCurrentPlayerWeapon());
    mp_->Health().Set(c.before);
    mp_->GetGrenadePlayerWeapon()->SetAmmo(1, 0);
    mp_->events.clear();
    mp_->TakeGearPack(Info(PlayerMP::kPickupGearPack, 1));
    EXPECT_EQ(mp_->GetCurrentMPClass(), 1);
    EXPECT_FLOAT_EQ(mp_->GetHealth(), c.after);
    EXPECT_EQ(mp_->GetGrenadePlayerWeapon()->GetClip(), 1);
    EXPECT_EQ(mp_->GetGrenadePlayerWeapon()->GetReserve(), 0);
    ASSERT_NE(Requested(), nullptr);
    EXPECT_EQ(Requested()->GetDefinitionCrc(), Id("SniperRifle"));
  }
  // A pack of no class (corrupt level data) is left alone.
  mp_->TakeGearPack(Info(PlayerMP::kPickupGearPack, 9));
  EXPECT_EQ(mp_->GetCurrentMPClass(), 1);
}

// The button on the pack's prompt takes it: the class changes, the pack goes and the
// script that laid it hears event 47 with the player.
TEST_F(PlayerMPModes, TheButtonOnAGearPackPromptTakesThePack) {
  TriggerObject trigger;
  BSObject owner(&trigger, 0x77);
  Listener listener;
  owner.AddStateMachine(&listener);
  {
    Pickup pack;
    DumpObject* dump = Lay(pack, PlayerMP::kPickupGearPack, 2, &owner);
    ASSERT_NE(dump, nullptr);
    mp_->HandleHitPickup(&pack, dump->pickupInfo, dump);
    mp_->PostUpdate(1.0f);
    ASSERT_NE(mp_->GetCSA(), nullptr);
    EXPECT_EQ(mp_->GetCSA()->type, PlayerMP::kPromptGearPack);
    PressPromptButton();
    EXPECT_EQ(mp_->GetCurrentMPClass(), 2);
    EXPECT_EQ(mp_->FindCSA(PlayerMP::kGearPackPromptId), nullptr);
    EXPECT_EQ(CDumpObjectContainer::GetSingleton().GetCount(), 0);
    CDestructorQueue::Reset();
    EXPECT_TRUE(pack.destroyed);
  }
  ASSERT_FALSE(listener.heard.empty());
  EXPECT_EQ(listener.heard.front(), static_cast<uint32_t>(PlayerMP::kEventGearPackTaken));
  owner.RemoveStateMachine(&listener);
}

// A pack of his own class shows his view the ammunition icon, which fades out once
// over 150 frames; a pack of another class shows nothing.
TEST_F(PlayerMPModes, AGearPackOfTheOwnClassShowsTheAmmunitionIconFadingOnce) {
  HudManager& layer = camera_->GetHUD().GetMainManager();
  auto* icon = new SpriteObject(static_cast<int>(PlayerMP::kAmmoResupplyIcon));  // as the layout makes it
  layer.Add(icon, HudManager::kModeNormal);
  icon->SetVisibility(false, HudObject::kWithChildren);
  mp_->TakeGearPack(Info(PlayerMP::kPickupGearPack, 1));
  EXPECT_FALSE(icon->m_bVisible) << "another class";
  mp_->TakeGearPack(Info(PlayerMP::kPickupGearPack, 1));
  EXPECT_TRUE(icon->m_bVisible);
  EXPECT_TRUE(icon->m_bFadeStartPending) << "the fade starts with the layer's next update";
  EXPECT_FALSE(icon->m_bFadeRepeat);
  EXPECT_EQ(icon->m_fFadePeriod, PlayerMP::kGearPackIconFade);
  Frames(76);
  EXPECT_TRUE(icon->m_bVisible);
  EXPECT_NEAR(icon->m_color.a, 127, 2);
  Frames(76);
  EXPECT_FALSE(icon->m_bVisible) << "the fade has run out";
  EXPECT_FALSE(icon->m_bFading);
  EXPECT_EQ(icon->m_color.a, 255);
}

// ---------------------------------------------------------------- class upgrades

TEST_F(PlayerMPModes, AClassUpgradeWaitsForTheWeaponInHandThenFitsTheUpgrades) {
  PlayerWeaponObject* rifle = mp_->GetCurrentPlayerWeapon();
  PlayerWeaponObject* grenade = mp_->GetGrenadePlayerWeapon();
  ASSERT_NE(grenade, nullptr);
  grenade->SetAmmo(1, 1);
  rifle->ClearStateFlags(PlayerWeaponObject::kReadyFlag);
  mp_->UpgradeClass();
  EXPECT_TRUE(mp_->IsClassUpgraded());
  mp_->UpdateWeapons();
  EXPECT_TRUE(mp_->IsUpgradePending()) << "the weapon in hand is busy";
  EXPECT_EQ(Requested(), nullptr);
  Ready(rifle);
  mp_->UpdateWeapons();
  EXPECT_FALSE(mp_->IsUpgradePending());
  // The rifle in hand is switched for the better one; the grenades put away are
  // replaced in place, hidden, with their counts.
  ASSERT_NE(Requested(), nullptr);
  EXPECT_EQ(Requested()->GetDefinitionCrc(), Id("BetterRifle"));
  EXPECT_TRUE(mp_->Inventory().IsForcedEquip());
  PlayerWeaponObject* stick = mp_->GetGrenadePlayerWeapon();
  ASSERT_NE(stick, nullptr);
  EXPECT_EQ(stick->GetDefinitionCrc(), Id("StickGrenade"));
  EXPECT_TRUE(stick->HasStateFlag(PlayerWeaponObject::kLoweredFlag));
  EXPECT_EQ(stick->GetClip(), 1);
  EXPECT_EQ(stick->GetReserve(), 1);
  EXPECT_EQ(mp_->Inventory().GetIndexByCRC(Id("Grenade")), -1);
  // Death loses the upgrade.
  mp_->StartDeathSequence();
  EXPECT_FALSE(mp_->IsClassUpgraded());
}

// The secondary put away takes the new weapon in its place in the inventory, with the
// old weapon's maximum; the gun in hand is not touched.
TEST_F(PlayerMPModes, AnUpgradeOfAWeaponPutAwayReplacesItInPlace) {
  PlayerWeaponObject* pistol = mp_->Inventory().GetSecondary();
  const int index = mp_->Inventory().GetIndex(pistol);
  const int count = mp_->Inventory().GetCount();
  const int maximum = pistol->GetWeapon()->GetMaxAmo();
  mp_->Inventory().SetReturn(pistol);
  mp_->UpgradeWeapon(Id("BetterRifle"), false, -1);
  PlayerWeaponObject* better = mp_->Inventory().GetSecondary();
  ASSERT_NE(better, pistol);
  EXPECT_EQ(better->GetDefinitionCrc(), Id("BetterRifle"));
  EXPECT_EQ(mp_->Inventory().GetIndex(better), index);
  EXPECT_EQ(mp_->Inventory().GetCount(), count);
  EXPECT_EQ(mp_->Inventory().GetReturn(), better) << "the previous weapon follows";
  EXPECT_TRUE(better->HasStateFlag(PlayerWeaponObject::kLoweredFlag));
  EXPECT_EQ(better->GetClip() + better->GetReserve(), maximum);
  EXPECT_EQ(Requested(), nullptr);
  // The same type again changes nothing.
  mp_->UpgradeWeapon(Id("BetterRifle"), false, 3);
  EXPECT_EQ(mp_->Inventory().GetSecondary(), better);
}

// ---------------------------------------------------------------- flags and the bomb

TEST_F(PlayerMPModes, FlagPickupsGoToTheFlagModeWhenItAllowsThem) {
  const int32_t flagKinds[] = {IAvatarContext::kPowerupSingleFlag, IAvatarContext::kPowerupAlliedFlag,
                               IAvatarContext::kPowerupAxisFlag, IAvatarContext::kPowerupScavengerItem};
  Pickup flag;
  // No flag mode in the level: touching a flag does nothing.
  ASSERT_EQ(ObjectiveFlagManager::Instance(), nullptr);
  EXPECT_FALSE(mp_->HandleHitPickup(&flag, Info(IAvatarContext::kPowerupAlliedFlag), nullptr));
  FlagMode mode;
  for (bool allow : {false, true}) {
    mode.allow = allow;
    mode.taken.clear();
    for (int32_t kind : flagKinds) {
      SCOPED_TRACE(kind);
      EXPECT_FALSE(mp_->HandleHitPickup(&flag, Info(kind), nullptr)) << "the mode takes the flag away itself";
    }
    ASSERT_EQ(mode.taken.size(), allow ? std::size(flagKinds) : 0u);
    for (size_t i = 0; i < mode.taken.size(); ++i) {
      EXPECT_EQ(mode.taken[i].type, flagKinds[i]);
      EXPECT_EQ(mode.taken[i].avatar, static_cast<IAvatarContext*>(mp_));
      EXPECT_EQ(mode.taken[i].object, &flag);
      EXPECT_TRUE(mode.taken[i].remove);
    }
  }
  EXPECT_EQ(mode.asked.size(), 2 * std::size(flagKinds));
}

// A flag lying at a dump object offered by a type-19 prompt: the button asks the flag
// mode, and the prompt goes either way.
TEST_F(PlayerMPModes, TheButtonOnAFlagPromptAsksTheFlagMode) {
  FlagMode mode;
  Pickup flag;
  ASSERT_NE(Lay(flag, IAvatarContext::kPowerupAxisFlag, 0), nullptr);
  CSAEntry prompt(0x4242, 6, "Flag", CSAEntry::CSAGetIconCRC(19), true, false, 19, flag.GetPosition(),
                  CVector3(0.0f, 1.0f, 0.0f), 0.0f, nullptr);
  prompt.SetOwner(&flag);
  ASSERT_TRUE(mp_->AddCSA(prompt));
  mp_->PostUpdate(1.0f);
  ASSERT_NE(mp_->GetCSA(), nullptr);
  EXPECT_EQ(mp_->GetCSA()->type, 19);
  PressPromptButton();
  EXPECT_EQ(mp_->FindCSA(0x4242), nullptr);
  ASSERT_EQ(mode.taken.size(), 1u);
  EXPECT_EQ(mode.taken[0].type, IAvatarContext::kPowerupAxisFlag);
  EXPECT_EQ(mode.taken[0].object, &flag);
}

TEST_F(PlayerMPModes, CarryingAFlagShowsOnTheBodyHudAndSoundsAndSlowsThePlayer) {
  const struct {
    int32_t type;
    bool sounds;
  } cases[] = {{IAvatarContext::kPowerupAlliedFlag, true}, {IAvatarContext::kPowerupScavengerItem, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    mp_->SetCTFFlagType(c.type);
    const int sent = SoundAliasEvent::GetNumSent();
    mp_->SetCTFHasFlag(true);
    EXPECT_TRUE(mp_->CTFHasFlag());
    EXPECT_FLOAT_EQ(mp_->GetMoveSpeedFactor(), 0.75f);
    EXPECT_EQ(SoundAliasEvent::GetNumSent(), sent + (c.sounds ? 1 : 0));
    if (c.sounds) {
      EXPECT_EQ(SoundAliasEvent::GetLastAlias(), PlayerMP::kFlagTakenSound);
    }
    mp_->SetCTFDropZoneInfo(0x1234, CVector3(5.0f, 5.0f, 0.0f));
    const hud::Compass::Bead* bead =
        camera_->GetHUD().GetCompass()->FindBead(hud::Compass::NumberedBeadId(0x1234));
    ASSERT_NE(bead, nullptr);
    EXPECT_EQ(bead->kind, hud::Compass::kAlliedBead);
    mp_->SetCTFHasFlag(false);
    EXPECT_FALSE(mp_->CTFHasFlag());
    EXPECT_FLOAT_EQ(mp_->GetMoveSpeedFactor(), 1.0f);
    EXPECT_EQ(SoundAliasEvent::GetNumSent(), sent + (c.sounds ? 2 : 0));
    if (c.sounds) {
      EXPECT_EQ(SoundAliasEvent::GetLastAlias(), PlayerMP::kFlagLostSound);
    }
    // A flag's drop-zone bead goes with the flag; a scavenger item's stays.
    EXPECT_EQ(camera_->GetHUD().GetCompass()->FindBead(hud::Compass::NumberedBeadId(0x1234)) != nullptr, !c.sounds);
    EXPECT_EQ(mp_->GetDropZoneBeadId(), c.sounds ? 0 : 0x1234);
    camera_->GetHUD().GetCompass()->Clear();
  }
}

TEST_F(PlayerMPModes, OnlyThePlayerOfTheBombersSideWithoutTheBombTakesIt) {
  BombSiteStateMachine site(nullptr);
  Pickup bomb;
  const struct {
    const char* name;
    bool siteExists;
    int32_t bombTeam;
    bool hasBomb;
    bool taken;
  } cases[] = {{"bomber", true, 1, false, true},
               {"defender", true, 2, false, false},
               {"has one", true, 1, true, false},
               {"no bomb-run site", false, 1, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_pBombRunBombSite = c.siteExists ? &site : nullptr;
    mp_->SetBombTeam(c.bombTeam);
    mp_->SetHasBomb(c.hasBomb);
    EXPECT_EQ(mp_->HandleHitPickup(&bomb, Info(IAvatarContext::kPowerupBomb), nullptr), c.taken);
    EXPECT_EQ(mp_->HasBomb(), c.hasBomb || c.taken);
  }
}

// ---------------------------------------------------------------- death and respawn

// What the player carries goes back to its mode object when he dies; a mode hears
// only of what concerns it.
TEST_F(PlayerMPModes, ADeathGivesTheBombTheFlagAndTheHillBackToTheirModes) {
  const struct {
    const char* name;
    bool bomb, flag, item, hill;
  } cases[] = {{"nothing", false, false, false, false},
               {"bomb", true, false, false, false},
               {"flag", false, true, false, false},
               {"scavenger item", false, false, true, false},
               {"on the hill", false, false, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BombSiteStateMachine site(nullptr);
    g_pBombRunBombSite = &site;
    FlagMode flags;
    HillMode hill;
    mp_->SetHasBomb(c.bomb);
    mp_->SetCTFFlagType(IAvatarContext::kPowerupScavengerItem);
    mp_->SetCTFHasFlag(c.flag);
    mp_->SetScavengerHuntPickup(c.item ? 3 : -1);
    mp_->SetKOTHOnHill(c.hill);
    mp_->StartDeathSequence();
    // The bomb is left where he fell, marked on every view's compass.
    EXPECT_FALSE(mp_->HasBomb());
    const hud::Compass::Bead* bead =
        camera_->GetHUD().GetCompass()->FindBead(hud::Compass::NumberedBeadId(BombSiteStateMachine::kBombDumpType));
    EXPECT_EQ(bead != nullptr, c.bomb);
    if (bead != nullptr) {
      EXPECT_EQ(bead->kind, hud::Compass::kNeutralBead);
    }
    EXPECT_EQ(flags.died.size(), c.flag || c.item ? 1u : 0u);
    EXPECT_EQ(hill.died.size(), c.hill ? 1u : 0u);
    camera_->GetHUD().GetCompass()->Clear();
    mp_->SetCTFHasFlag(false);
    mp_->SetKOTHOnHill(false);
    mp_->Respawn();
  }
  EXPECT_EQ(ObjectiveBaseClass::GetCurrentMode(), nullptr);
  EXPECT_EQ(ObjectiveFlagManager::Instance(), nullptr);
  EXPECT_EQ(g_pBombRunBombSite, nullptr);
}

bool g_levelEnding = false;

TEST_F(PlayerMPModes, NoRespawnWhileTheMatchIsEnding) {
  kestrel::game::Services& services = kestrel::game::g_services;
  const auto saved = services.mpLevelEnding;
  services.mpLevelEnding = nullptr;
  EXPECT_TRUE(mp_->ShouldDoRespawn());
  services.mpLevelEnding = [] { return g_levelEnding; };
  for (bool ending : {false, true}) {
    g_levelEnding = ending;
    EXPECT_EQ(mp_->ShouldDoRespawn(), !ending);
  }
  // While it ends, a respawn leaves the dead player as he is.
  mp_->StartDeathSequence();
  mp_->SetIsDying(true);
  mp_->Respawn();
  EXPECT_TRUE(mp_->IsDying());
  g_levelEnding = false;
  services.mpLevelEnding = saved;
}

// The dead state's end hands the player to the spawn manager: without lives he comes
// back at once; with lives he waits for the wave, his low-health effects gone.
TEST_F(PlayerMPModes, TheEndOfTheDeadStateHandsThePlayerToTheSpawnManager) {
  ASSERT_TRUE(MultiPlayerSpawnManager::InitClass());
  MultiPlayerSpawnManager* spawns = MultiPlayerSpawnManager::GetInstance();
  for (bool lives : {false, true}) {
    SCOPED_TRACE(lives);
    spawns->Initialize(lives, 5.0f, MultiPlayerSpawnManager::kUnlimitedLives, -1, -1);
    mp_->Health().Set(0.0f);
    mp_->StartDeathSequence();
    mp_->SetIsDying(true);
    mp_->TriggerScriptEvent(static_cast<int>(PlayerEvents::kEventTimerDone), nullptr);
    EXPECT_EQ(mp_->IsDying(), lives);
    EXPECT_EQ(spawns->WillRespawn(mp_), lives);
    EXPECT_FALSE(mp_->Health().AreLowHealthEffectsActive());
    if (lives) {
      spawns->BeginUpdate(5.0f * 59.94f);
      EXPECT_FALSE(mp_->IsDying()) << "the wave brings him back";
      EXPECT_FALSE(spawns->WillRespawn(mp_));
    }
  }
  MultiPlayerSpawnManager::ShutdownClass();
  EXPECT_EQ(MultiPlayerSpawnManager::GetInstance(), nullptr);
}

// In a match a player carries at most two grenades: a pickup fills up to two.
TEST_F(PlayerMPModes, AGrenadePickupFillsUpToTwoGrenades) {
  PlayerWeaponObject* grenades = mp_->GetGrenadePlayerWeapon();
  ASSERT_NE(grenades, nullptr);
  EXPECT_EQ(grenades->GetWeapon()->GetMaxAmo(), PlayerMP::kMaxGrenades);
  const struct {
    int clip, reserve, offered, total;
  } cases[] = {{1, 1, 3, 2}, {1, 0, 3, 2}, {0, 0, 1, 1}, {1, 0, 1, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.clip << "+" << c.reserve << " offered " << c.offered);
    grenades->SetAmmo(c.clip, c.reserve);
    mp_->HandleHitPickup(nullptr, Info(StaticObjectFactory::kPickupGrenades, c.offered), nullptr);
    EXPECT_EQ(grenades->GetClip() + grenades->GetReserve(), c.total);
  }
  // Each life starts with the maximum set again.
  mp_->Respawn();
  ASSERT_NE(mp_->GetGrenadeWeapon(), nullptr);
  EXPECT_EQ(mp_->GetGrenadeWeapon()->GetMaxAmo(), PlayerMP::kMaxGrenades);
}

// Prone, a player whose weapon fires or reloads stays where he is; standing he walks.
TEST_F(PlayerMPModes, ProneAPlayerWhoseWeaponFiresOrReloadsDoesNotMove) {
  const struct {
    bool prone, firing, reloading, moves;
  } cases[] = {{true, false, false, true},
               {true, true, false, false},
               {true, false, true, false},
               {false, true, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.prone << c.firing << c.reloading);
    ASSERT_TRUE(mp_->ChangeStance(c.prone ? Player::kStanceProne : Player::kStanceStanding, Player::kStanceNoTest));
    Frames(40);
    if (c.firing) mp_->OnWeaponStartFiring();
    if (c.reloading) mp_->OnWeaponStartReloading();
    const CVector3 before = mp_->GetPosition();
    mp_->SetMovementInput(1.0f, 0.5f, 0.0f);
    mp_->ObjectMove(1.0f, 0.5f, 0.0f);
    mp_->HavokUpdate(1.0f);
    EXPECT_EQ((mp_->GetPosition() - before).LengthSquared() > 1e-6f, c.moves);
    mp_->OnWeaponStopFiring();
    mp_->OnWeaponStopReloading();
  }
}

// The weapon script of a gun tells the player of a shot; a frame without one ends the
// firing: prone, he stays put for the frame of the shot and the next, then crawls on.
TEST_F(PlayerMPModes, AShotHoldsAPronePlayerUntilTheFireButtonIsUp) {
  kestrel::test::ReadLevelStream(
      "resource FieldRifle PlayerWeaponType\n"
      "field WeaponClass 2 crc:@0x03EAA50A\nfield ZoomKind 1 i:2\nfield ClipSize 1 i:5\nfield AmmoCapacity 1 i:40\n");
  g_playerTuning.classes[PlayerMP::kClassSoldier].weapons[0][0] = Id("FieldRifle");
  mp_->Respawn();
  Frames(10);
  ASSERT_TRUE(mp_->ChangeStance(Player::kStanceProne, Player::kStanceNoTest));
  Frames(40);
  PlayerWeaponObject* rifle = mp_->GetCurrentPlayerWeapon();
  ASSERT_NE(rifle, nullptr);
  ASSERT_EQ(rifle->GetDefinitionCrc(), Id("FieldRifle"));
  ASSERT_NE(rifle->GetScriptObject(), nullptr) << "a gun's script";
  Ready(rifle);
  const CVector3 start = mp_->GetPosition();
  mp_->ShootWeapon();
  EXPECT_TRUE(mp_->IsWeaponFiring());
  Frames(1, 1.0f);
  EXPECT_TRUE(mp_->IsWeaponFiring());
  Frames(1, 1.0f);
  EXPECT_FALSE(mp_->IsWeaponFiring()) << "no shot in the frame";
  EXPECT_LT((mp_->GetPosition() - start).LengthSquared(), 1e-6f);
  Frames(5, 1.0f);
  EXPECT_GT((mp_->GetPosition() - start).LengthSquared(), 1e-6f);
  // Once the shot has lasted its refire interval, a reload without hand animations
  // runs at once: it starts and ends within the request.
  ESM::Timer::UpdateTimers(1.0f);
  rifle->SetAmmo(0, 10);
  Ready(rifle);
  mp_->ReloadWeapon();
  EXPECT_EQ(rifle->GetClip(), 5);
  EXPECT_FALSE(mp_->IsWeaponReloading());
}

TEST_F(PlayerMPModes, TheRespawnClearsTheWeaponsFiringAndReloading) {
  mp_->OnWeaponStartFiring();
  mp_->OnWeaponStartReloading();
  mp_->Respawn();
  EXPECT_FALSE(mp_->IsWeaponFiring());
  EXPECT_FALSE(mp_->IsWeaponReloading());
}

int g_levelsFinished = 0;

// When the match was to end after this death, the dead state's end finishes the level
// (the match's end flag cleared) instead of handing him to the spawn manager. A lone
// player's death plays under the "Death" bus until the dead state ends.
TEST_F(PlayerMPModes, AtTheMatchsEndTheDeadStatesEndFinishesTheLevel) {
  kestrel::game::Services& services = kestrel::game::g_services;
  const auto savedEnding = services.mpLevelEnding;
  const auto savedClear = services.clearMPLevelEnding;
  const auto savedFinish = services.finishLevel;
  services.mpLevelEnding = [] { return g_levelEnding; };
  services.clearMPLevelEnding = [] { g_levelEnding = false; };
  services.finishLevel = [](bool success, bool toCheckpoint) {
    EXPECT_TRUE(success);
    EXPECT_FALSE(toCheckpoint);
    ++g_levelsFinished;
  };
  ASSERT_TRUE(MultiPlayerSpawnManager::InitClass());
  MultiPlayerSpawnManager* spawns = MultiPlayerSpawnManager::GetInstance();
  spawns->Initialize(true, 5.0f, MultiPlayerSpawnManager::kUnlimitedLives, -1, -1);
  const struct {
    bool ending;
    int players;
    int finished;
    bool deathBus;
  } cases[] = {{true, 1, 1, true}, {false, 2, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ending);
    g_levelEnding = c.ending;
    g_levelsFinished = 0;
    core_.mpPlayerCount = static_cast<uint8_t>(c.players);
    mp_->Health().Set(0.0f);
    mp_->StartDeathSequence();
    mp_->SetIsDying(true);
    EXPECT_EQ(GetActiveBus(PlayerState::kDeathBusSlot), c.deathBus ? PlayerState::kDeathBus : 0u);
    mp_->TriggerScriptEvent(static_cast<int>(PlayerEvents::kEventTimerDone), nullptr);
    EXPECT_EQ(g_levelsFinished, c.finished);
    EXPECT_FALSE(g_levelEnding);
    EXPECT_EQ(spawns->WillRespawn(mp_), !c.ending);
    EXPECT_TRUE(mp_->IsDying()) << "no respawn yet";
    EXPECT_EQ(GetActiveBus(PlayerState::kDeathBusSlot), 0u);
    spawns->BeginUpdate(5.0f * 59.94f);
  }
  MultiPlayerSpawnManager::ShutdownClass();
  services.mpLevelEnding = savedEnding;
  services.clearMPLevelEnding = savedClear;
  services.finishLevel = savedFinish;
}

}  // namespace player_mp_modes_test
