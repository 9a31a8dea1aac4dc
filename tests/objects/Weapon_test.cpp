// In-world weapons: ammunition and reloading, heat, the fire timer and what a shot
// costs, the bullets a shot makes and the weapons refused for want of properties.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/GameSoundEvents.h"
#include "game/CGameSettings.h"
#include "game/GameplayStatManager.h"
#include "game/SCoreGameSettings.h"
#include "game/SPlayerProfile.h"
#include "game/Services.h"
#include "objects/CThrownBullet.h"
#include "objects/CWeapon.h"
#include "player/Player/Player.h"
#include "player/Player/PlayerSP.h"
#include "scene/CCollision.h"
#include "tests/objects/WeaponTestSupport.h"
#include "tests/support/PoolBullets.h"
#include "tests/support/SavedHooks.h"

namespace {

using kestrel::test::WeaponLevel;

// Fires weapons and checks what a shot leaves behind: ammunition, heat, timer, bullets, sounds and
// statistics. Shoot records a request and PostUpdate carries it out, so tests call both before
// looking at the results. The Weapons fixture holds one set of properties, which a test edits
// before Make builds a weapon from it. Two fixtures extend it: WeaponSettings attaches core
// settings for multiplayer limits and difficulty, and PlayerWeapons adds a player as owner
// together with cheats and statistics.
constexpr uint32_t kRifleBullet = 0x1234u;

// An owner with a collision id; it counts the script events the weapon sends it.
class Owner : public SceneNode {
 public:
  // The default id 3 gives projectile bullets the collision id 5; tests that need another mapping
  // write m_id before they make the weapon.
  explicit Owner(uint32_t id = 3) : m_id(id) {}
  uint32_t GetCollisionId() const override { return m_id; }
  void TriggerScriptEvent(int event, void*) override { events.push_back(event); }
  uint32_t m_id;
  std::vector<int> events;
};

class Weapons : public WeaponLevel {
 protected:
  // The base SetUp must run first, since it initialises the bullet factory that receives the
  // projectile definition. Without that definition a shot would make no bullet.
  void SetUp() override {
    WeaponLevel::SetUp();
    properties.weaponId = 0xAA;
    properties.clipSize = 30;
    properties.fireInterval = 6;
    properties.bulletType = kRifleBullet;
    properties.projectileKind = 1;
    properties.bulletsPerShot = 1;
    properties.bulletSpeed = 3.0f;
    properties.ammoCapacity = 200;
    AddProjectileDefinition(kRifleBullet);
    CScene::g_scene.Add(owner, nullptr);
  }
  // Builds a weapon from the fixture's properties as they stand at the call, so edits to them
  // belong before it. The direction and muzzle are set here, so shots leave along +x from (0, 0,
  // 1) unless a test changes them. A refused weapon comes back as null, which callers check.
  CWeapon* Make(int16_t ammo, SceneNode* owner = nullptr) {
    CWeapon::InitStruct init;
    init.weaponId = properties.weaponId;
    init.properties = &properties;
    init.owner = owner;
    init.initialAmmo = ammo;
    CWeapon* weapon = CWeapon::Create(init);
    if (weapon != nullptr) {
      weapon->SetFiringDirection(CVector3(1, 0, 0));
      weapon->SetMuzzlePosition(CVector3(0, 0, 1));
    }
    return weapon;
  }
  // Counts projectiles alone; grenades live in the thrown pool, so a launcher shot leaves this at
  // 0.
  int LiveBullets() const { return CBulletFactory::GetProjectilePool().GetUsed(); }
  WeaponProperties properties;
  Owner owner;  // in the scene from SetUp; outlives TearDown
};

TEST_F(Weapons, ReloadFillsTheClipFromTheReserve) {
  struct Case {
    int16_t clip, reserve;
    bool infinite;
    int16_t clipAfter, reserveAfter;
  };
  // A clip of 10 lacks 20 rounds. A reserve of 5 gives what it has, making 15 and 0; a reserve of
  // 50 fills the clip and keeps 30. With infinite ammunition the clip is filled and the 5 in
  // reserve stay untouched.
  for (const Case& c : {Case{10, 5, false, 15, 0}, Case{10, 50, false, 30, 30}, Case{10, 5, true, 30, 5},
                        Case{0, 0, false, 0, 0}}) {
    CWeapon* weapon = Make(0);
    ASSERT_NE(weapon, nullptr);
    // Sets both counts directly, past the split that construction makes, so that each case starts
    // from an exact clip and reserve.
    weapon->SetAmmo(static_cast<unsigned>(c.clip), static_cast<unsigned>(c.reserve));
    weapon->SetInfiniteAmo(c.infinite);
    weapon->StartReloading();
    EXPECT_NE(weapon->GetFlagsA() & CWeapon::kReloading, 0);
    weapon->DoneReloading();
    EXPECT_EQ(weapon->GetFlagsA() & CWeapon::kReloading, 0);
    EXPECT_EQ(weapon->GetClip(), c.clipAfter) << c.clip << "/" << c.reserve;
    EXPECT_EQ(weapon->GetReserve(), c.reserveAfter) << c.clip << "/" << c.reserve;
  }
}

TEST_F(Weapons, ConstructionTakesAtMostTheCapacityAndFillsTheClip) {
  // 500 is cut to the capacity of 200, of which 30 go to the clip and 170 to the reserve.
  CWeapon* weapon = Make(500);
  ASSERT_NE(weapon, nullptr);
  EXPECT_EQ(weapon->GetClip(), 30);
  EXPECT_EQ(weapon->GetReserve(), 170);
}

TEST_F(Weapons, AddingAmmunitionIsClampedAndAGrenadeRefillsAtOnce) {
  CWeapon* rifle = Make(0);
  ASSERT_NE(rifle, nullptr);
  rifle->AddAmo(1000, false);
  // The reserve limit keeps a full clip's room free even though this clip is empty, and adding
  // rounds to a rifle does not load them.
  EXPECT_EQ(rifle->GetReserve(), 170);  // capacity 200 less the clip of 30
  EXPECT_EQ(rifle->GetClip(), 0);
  // Changed after the rifle was made and before the grenade is, so that the second weapon is built
  // as a thrown one. Its single round goes straight into the clip without a reload.
  properties.weaponClass = WeaponClass::kThrown;
  properties.clipSize = 1;
  CWeapon* grenade = Make(0);
  ASSERT_NE(grenade, nullptr);
  grenade->AddAmo(1, false);
  EXPECT_EQ(grenade->GetClip(), 1);
  EXPECT_EQ(grenade->GetReserve(), 0);
}

TEST_F(Weapons, TheClipNeverGoesBelowZero) {
  CWeapon* weapon = Make(0);
  ASSERT_NE(weapon, nullptr);
  EXPECT_EQ(weapon->GetClip(), 0);
  // A single shot is not held back by an empty clip, unlike automatic fire, so the count has to
  // stop at 0 instead of going to -1.
  weapon->Shoot(CWeapon::kSingleShot, 0.0f, -1.0f);
  weapon->PostUpdate(1.0f);
  EXPECT_EQ(weapon->GetClip(), 0);
  EXPECT_EQ(LiveBullets(), 1);  // a requested single shot fires whatever the clip
  // Clip size 0: the reserve pays.
  properties.clipSize = 0;
  CWeapon* belt = Make(3);
  ASSERT_NE(belt, nullptr);
  belt->DecreaseAmmoCount();
  EXPECT_EQ(belt->GetReserve(), 2);
}

// Each shot adds 4, then the update cools by 1, or by 2 while overheated. The first update ends at
// 4 - 1 = 3. The second reaches 7, passes the threshold of 6 and cools to 5. Then come 3, 1 and 0,
// where 1 - 2 stops at zero. The weapon is still overheated at 1, well below the threshold, and
// recovers when the heat is gone.
TEST_F(Weapons, HeatRisesPerShotAndCoolsFasterWhileOverheated) {
  properties.heatPerShot = 4.0f;
  properties.overheatThreshold = 6.0f;
  CWeapon* weapon = Make(100);
  ASSERT_NE(weapon, nullptr);
  std::vector<float> heat;
  std::vector<bool> overheated;
  for (int update = 0; update < 5; ++update) {
    // Two shots in successive updates both fire although the interval is 6: the timer does not
    // hold back a requested single shot.
    if (update < 2) weapon->Shoot(CWeapon::kSingleShot, 0.0f, -1.0f);
    weapon->PostUpdate(1.0f);
    heat.push_back(weapon->GetHeat());
    overheated.push_back(weapon->IsOverheated());
  }
  EXPECT_EQ(heat, (std::vector<float>{3, 5, 3, 1, 0}));
  EXPECT_EQ(overheated, (std::vector<bool>{false, true, true, true, false}));
}

TEST_F(Weapons, AutomaticFireKeepsTheTimersRemainder) {
  struct Case {
    float dt;
    int updates;
    std::vector<int> shots;
    std::vector<float> timers;
  };
  // An update that finds the timer at or below zero fires and adds the interval of 6; otherwise it
  // takes dt off. With dt 4 that gives 6, 2, -2, then a shot at -2 + 6 = 4, then 0. Resetting to 6
  // instead would lose the 2 already owed. With dt 1 the timer reaches 0 on the sixth update after
  // a shot and the seventh fires, hence 0, 7, 14.
  const Case cases[] = {
      {1.0f, 15, {0, 7, 14}, {}},
      {4.0f, 5, {0, 3}, {6, 2, -2, 4, 0}},
  };
  for (const Case& c : cases) {
    CWeapon* weapon = Make(100);
    ASSERT_NE(weapon, nullptr);
    weapon->Shoot(CWeapon::kAutomatic, 0.0f, -1.0f);
    std::vector<int> shots;
    std::vector<float> timers;
    for (int update = 0; update < c.updates; ++update) {
      weapon->PostUpdate(c.dt);
      if ((weapon->GetFlagsA() & CWeapon::kFiredThisFrame) != 0) shots.push_back(update);
      timers.push_back(weapon->GetFireTimer());
    }
    EXPECT_EQ(shots, c.shots) << "dt " << c.dt;
    // The dt 1 case lists no timers, as its shot times already prove the period.
    if (!c.timers.empty()) {
      EXPECT_EQ(timers, c.timers);
    }
    weapon->StopFiring();
  }
}

TEST_F(Weapons, AnEmptyAutomaticWeaponFiresOnlyWhenNotConsumingAmmunition) {
  CWeapon* weapon = Make(0, &owner);
  ASSERT_NE(weapon, nullptr);
  // One request is enough for the whole test: automatic fire stays requested across updates, so
  // the third update fires without another call.
  weapon->Shoot(CWeapon::kAutomatic, 0.0f, -1.0f);
  weapon->PostUpdate(1.0f);
  weapon->PostUpdate(1.0f);
  EXPECT_EQ(LiveBullets(), 0);
  // Each update that finds the clip empty sends the owner event 26 again, not just the first one.
  EXPECT_EQ(owner.events, (std::vector<int>{26, 26}));
  weapon->SetNotConsumingAmmo(true);
  weapon->PostUpdate(1.0f);
  EXPECT_EQ(LiveBullets(), 1);
  EXPECT_EQ(weapon->GetClip(), 0);
}

TEST_F(Weapons, AShotUsesOneCartridgeHoweverManyBullets) {
  properties.bulletsPerShot = 8;
  CWeapon* shotgun = Make(100);
  ASSERT_NE(shotgun, nullptr);
  // The count of sent sounds runs on between tests, so the difference is compared and not the
  // total.
  const int sounds = GunshotSoundEvent::GetNumSent();
  shotgun->Shoot(CWeapon::kSingleShot, 0.0f, -1.0f);
  shotgun->PostUpdate(1.0f);
  // Eight bullets cost one cartridge, one sound and one interval, since these are charged per shot
  // and not per bullet.
  EXPECT_EQ(LiveBullets(), 8);
  EXPECT_EQ(shotgun->GetClip(), 29);
  EXPECT_EQ(GunshotSoundEvent::GetNumSent(), sounds + 1);
  EXPECT_FLOAT_EQ(shotgun->GetFireTimer(), 6.0f);
}

TEST_F(Weapons, BlanksCostNothingAndCollideWithNothing) {
  // Set before the weapon is made. Owner 2 with a projectile gives 4, the id that blanks then
  // replace on the bullet itself.
  owner.m_id = 2;
  CWeapon* weapon = Make(100, &owner);
  ASSERT_NE(weapon, nullptr);
  EXPECT_EQ(weapon->GetBulletCollisionId(), 4u);
  weapon->SetFiresBlanks(true);
  weapon->Shoot(CWeapon::kSingleShot, 0.0f, -1.0f);
  weapon->PostUpdate(1.0f);
  EXPECT_EQ(weapon->GetClip(), 30);
  const std::vector<CProjectileBullet*> bullets = testsupport::LiveProjectiles();
  ASSERT_FALSE(bullets.empty());
  CProjectileBullet* bullet = bullets.front();
  // A blank still makes a bullet, but with the id 255 in place of the weapon's 4, and the clip
  // stays full.
  EXPECT_EQ(bullet->GetCollisionId(), 255u);
  EXPECT_FLOAT_EQ(bullet->m_life, 29.97f);
}

TEST_F(Weapons, BulletCollisionIdsFollowTheOwner) {
  struct Case {
    uint32_t ownerId;
    uint8_t kind;
    uint32_t bulletId;
  };
  // The id depends on the owner and on projectileKind together: owner 2 gives 4 for a projectile
  // and 9 for a thrown bullet, owner 6 gives 7 and 11. Owner 8 has no mapping of its own and gets
  // 255, which differs from the 0 of a weapon without an owner.
  for (const Case& c : {Case{3, 1, 5}, Case{12, 0, 10}, Case{2, 1, 4}, Case{2, 0, 9}, Case{6, 1, 7}, Case{6, 0, 11},
                        Case{8, 1, 255}}) {
    properties.projectileKind = c.kind;
    owner.m_id = c.ownerId;
    CWeapon* weapon = Make(0, &owner);
    ASSERT_NE(weapon, nullptr);
    EXPECT_EQ(weapon->GetBulletCollisionId(), c.bulletId) << c.ownerId << "/" << int(c.kind);
  }
  CWeapon* ownerless = Make(0);
  ASSERT_NE(ownerless, nullptr);
  EXPECT_EQ(ownerless->GetBulletCollisionId(), 0u);
}

TEST_F(Weapons, AShotTheFactoryCannotMakeCostsOnlyTheInterval) {
  // The weapon itself is still made, since the bullet type is looked up when a shot is fired. The
  // failed shot takes no cartridge and sends no sound, but the timer still gets its 6.
  properties.bulletType = 0xDEAD;  // no definition
  CWeapon* weapon = Make(100);
  ASSERT_NE(weapon, nullptr);
  const int sounds = GunshotSoundEvent::GetNumSent();
  weapon->Shoot(CWeapon::kSingleShot, 0.0f, -1.0f);
  weapon->PostUpdate(1.0f);
  EXPECT_EQ(LiveBullets(), 0);  // the slot went back at once
  EXPECT_EQ(weapon->GetClip(), 30);
  EXPECT_EQ(GunshotSoundEvent::GetNumSent(), sounds);
  EXPECT_FLOAT_EQ(weapon->GetFireTimer(), 6.0f);
  EXPECT_EQ(weapon->GetHeat(), 0.0f);
}

TEST_F(Weapons, AWeaponWithoutPropertiesIsRefused) {
  CWeapon::InitStruct init;
  // No properties are given and no record has this id, so there is nothing to build from. The pool
  // count of 0 shows that the refusal leaves no slot taken.
  init.weaponId = 0x77;
  EXPECT_EQ(CWeapon::Create(init), nullptr);
  EXPECT_EQ(CWeaponFactory::GetPool().GetUsed(), 0);
  EXPECT_EQ(CWeaponFactory::GetWeaponPropertiesByCRC(0x77), nullptr);
}

TEST_F(Weapons, ShotsLeaveAlongTheFiringDirection) {
  CWeapon* weapon = Make(100);
  ASSERT_NE(weapon, nullptr);
  weapon->SetFiringDirection(CVector3(0, 2, 0));  // normalised by the shot
  weapon->Shoot(CWeapon::kSingleShot, 0.0f, -1.0f);
  weapon->PostUpdate(1.0f);
  const std::vector<CProjectileBullet*> bullets = testsupport::LiveProjectiles();
  ASSERT_FALSE(bullets.empty());
  CProjectileBullet* bullet = bullets.front();
  // The speed is bulletSpeed, 3, whatever the length of the direction; an unscaled (0, 2, 0) would
  // give 6.
  EXPECT_NEAR(bullet->GetVelocity().y, 3.0f, 1e-5f);
  EXPECT_NEAR(bullet->GetVelocity().x, 0.0f, 1e-5f);
  // Still at the muzzle, because the weapon's update creates the bullet without moving it.
  EXPECT_EQ(bullet->GetPosition(), CVector3(0, 0, 1));
}

}  // namespace

namespace {

TEST_F(Weapons, AnArmedLauncherFiresItsGrenadeOnceWithoutACartridge) {
  ThrownBulletProperties* grenade = AddThrownDefinition(0x5151);
  ASSERT_NE(grenade, nullptr);
  // The weapon works on this object, not on a copy: firing moves the loaded part from its show
  // list to its hide list. It has to be declared so that it outlives the shots.
  WeaponModifier launcher;
  launcher.m_id = 1;
  launcher.m_launcher = 0x99;
  launcher.m_launcherBulletType = 0x5151;
  launcher.m_launcherSpeed = 2.0f;
  launcher.m_loadedProjectilePart = 0x77;
  launcher.AddPartToShowList(0x77);
  // The owner has id 3, which would give a projectile 5; the grenade gets the thrown id 9 instead.
  CWeapon* weapon = Make(100, &owner);
  ASSERT_NE(weapon, nullptr);
  weapon->AddModifier(launcher);
  // Arming comes after the modifier that supplies the launcher. The shot clears it again, so one
  // arming gives one grenade.
  weapon->SetLauncherArmed(true);
  weapon->Shoot(CWeapon::kSingleShot, 0.0f, 30.0f);
  weapon->PostUpdate(1.0f);
  EXPECT_EQ(CBulletFactory::GetThrownPool().GetUsed(), 1);
  EXPECT_EQ(LiveBullets(), 0);
  EXPECT_EQ(weapon->GetClip(), 30);
  EXPECT_FALSE(weapon->IsLauncherArmed());
  EXPECT_EQ(launcher.m_showCount, 0);  // the loaded grenade leaves the model
  EXPECT_EQ(launcher.m_hide[0], 0x77u);
  CThrownBullet* thrown = testsupport::FirstThrownBullet();
  ASSERT_NE(thrown, nullptr);
  EXPECT_EQ(thrown->GetCollisionId(), 9u);
  EXPECT_EQ(thrown->GetWeaponClass(), WeaponClass::kThrown);
  EXPECT_EQ(thrown->GetFuse(), 30.0f);  // the fuse the shot asked for
  // Disarmed, the next shot is the rifle's again and costs a cartridge.
  weapon->Shoot(CWeapon::kSingleShot, 0.0f, -1.0f);
  weapon->PostUpdate(1.0f);
  EXPECT_EQ(LiveBullets(), 1);
  EXPECT_EQ(weapon->GetClip(), 29);
}

TEST_F(Weapons, AGunshotSetsOffAGrenadeInSinglePlayer) {
  ThrownBulletProperties* definition = AddThrownDefinition(0x5151);
  ASSERT_NE(definition, nullptr);
  // Made directly through the factory with speed 0, so the test needs neither weapon nor launcher.
  CBullet* grenade = CBulletFactory::CreateBullet(0x5151, 0, false, CVector3(5, 0, 1), CVector3(1, 0, 0), 0.0f, 10,
                                                  0.0f, nullptr, 0);
  ASSERT_NE(grenade, nullptr);
  CBullet* shot = CBulletFactory::CreateBullet(kRifleBullet, 0, true, CVector3(0, 0, 1), CVector3(1, 0, 0), 3.0f, 5,
                                               0.0f, nullptr, 0);
  ASSERT_NE(shot, nullptr);
  // The contact is written by hand instead of coming from the physics world. The shot is the
  // second party here and must still find the grenade in the first place.
  CCollision record;
  record.m_first = grenade;
  record.m_second = shot;
  shot->OnCollision(record);
  EXPECT_NE(grenade->AsThrown()->GetFlags() & CThrownBullet::kDead, 0);
}

}  // namespace


namespace {

// A private core settings block on the settings object for the time of a test.
class WeaponSettings : public Weapons {
 protected:
  void SetUp() override {
    Weapons::SetUp();
    // Read after the base SetUp and before the test's block is attached, so that TearDown can put
    // the earlier pointer back.
    saved = g_GameSettings.GetCoreSettings();
    g_GameSettings.AttachCoreSettings(core);
  }
  void TearDown() override {
    // The block is a member and dies with the fixture, so the global settings must stop pointing
    // at it before then.
    g_GameSettings.AttachCoreSettings(saved);
    Weapons::TearDown();
  }
  SCoreGameSettings* saved = nullptr;
  SCoreGameSettings block;
  // Tests write through this pointer, and the weapons see the change at once because the same
  // block is attached to the settings.
  SCoreGameSettings* core = &block;
};

TEST_F(WeaponSettings, MultiplayerLimitsComeFromTheReserveMaximum) {
  properties.clipSize = 10;
  core->mpGameFlags = SCoreGameSettings::kMultiplayer;
  CWeapon* weapon = Make(0);
  ASSERT_NE(weapon, nullptr);
  weapon->SetMaxAmmoMP(70);
  // The multiplayer maximum of 70 includes the clip, which leaves 70 - 10 = 60 for the reserve.
  EXPECT_EQ(weapon->GetMaxAmo(), 70);
  EXPECT_EQ(weapon->GetMaxReserveAmo(), 60);
  weapon->AddAmo(100, true);
  EXPECT_EQ(weapon->GetReserve(), 60);
  // The same weapon goes back to 200 and 190 as soon as the flag is cleared, so the limits are
  // worked out at the call and not stored at creation.
  core->mpGameFlags = 0;
  EXPECT_EQ(weapon->GetMaxAmo(), 200);
  EXPECT_EQ(weapon->GetMaxReserveAmo(), 190);
}

TEST_F(WeaponSettings, TheFirstLevelMultipliesTheCapacityByDifficulty) {
  kestrel::test::SavedHooks hooks(kestrel::game::g_services);
  kestrel::game::g_services.currentLevel = [](kestrel::game::CurrentLevelInfo* info) {
    info->numbers[0] = 1;
    info->numbers[1] = 1;
    return true;
  };
  properties.ammoCapacity = 100;
  // The factor is 3 less the difficulty in these cases: 100 becomes 300, 200 and 100. The
  // difficulty is written before Make because the capacity is read from the fresh weapon.
  for (auto [difficulty, capacity] : {std::pair{0, 300}, {1, 200}, {2, 100}}) {
    core->difficulty = difficulty;
    CWeapon* weapon = Make(0);
    ASSERT_NE(weapon, nullptr);
    EXPECT_EQ(weapon->GetProperties().ammoCapacity, capacity) << difficulty;
  }
}

}  // namespace

namespace {

// A player's avatar holding weapons: its aim, state flags and current weapon are the
// test's; it counts the reloads it is asked for.
class TestPlayer : public PlayerSP {
 public:
  // The player is a member of the fixture, not a heap object, so nothing may free it.
  void Destroy() override {}
  float GetAccuracy() const override { return accuracy; }
  // One shared bit is enough; the flags asked for need not all be set.
  bool IsEnabled(uint32_t flags) const override { return (state & flags) != 0; }
  CWeapon* GetCurrentWeapon() const override { return current; }
  // Only counts. The clip and reserve stay as they were, which lets a test read the reserve after
  // a requested reload.
  void ReloadWeapon() override { ++reloads; }
  float accuracy = 0.0f;
  uint32_t state = 0;
  CWeapon* current = nullptr;
  int reloads = 0;
};

// Weapons held by a player, with the level statistics in a core settings block and the
// cheat switches put back after each test.
class PlayerWeapons : public Weapons {
 protected:
  void SetUp() override {
    Weapons::SetUp();
    m_savedCore = g_GameSettings.GetCoreSettings();
    g_GameSettings.AttachCoreSettings(&s_core);
    // The block is static and shared by the tests of this fixture, so counts from an earlier test
    // must be cleared.
    s_core.levelStats[0].Reset();
    m_savedCheats = g_cheats;
    CScene::g_scene.Add(player, nullptr);
  }
  void TearDown() override {
    // The cheats are global; left switched on they would change the shots of later tests.
    g_cheats = m_savedCheats;
    g_GameSettings.AttachCoreSettings(m_savedCore);
    Weapons::TearDown();
  }
  static inline SCoreGameSettings s_core;  // statistics records live in console memory
  SCoreGameSettings* m_savedCore = nullptr;
  SCheatFlags m_savedCheats;
  TestPlayer player;  // in the scene from SetUp; outlives TearDown
};

TEST_F(PlayerWeapons, APlayersShotsSpreadByItsAccuracyAndCountAsShotsFired) {
  player.accuracy = 0.5f;  // spread 0.1 x 0.5 = 0.05 radians at most
  CWeapon* weapon = Make(100, &player);
  ASSERT_NE(weapon, nullptr);
  float widest = 0.0f;
  for (int shot = 0; shot < 20; ++shot) {
    // Aimed along +x again before each shot, so that the angles are measured from one axis.
    weapon->SetFiringDirection(CVector3(1, 0, 0));
    weapon->Shoot(CWeapon::kSingleShot, 0.0f, -1.0f);
    weapon->PostUpdate(1.0f);
  }
  // Twenty shots fit in the clip of 30, so all of them make a bullet and no reload is asked for.
  for (CProjectileBullet* bullet : testsupport::LiveProjectiles()) {
    CVector3 v = bullet->GetVelocity();
    v.SetLength(1.0f);
    // With the velocity scaled to length 1, x is the cosine of the angle to the firing direction.
    // Rounding may push it just above 1, where acos has no result, hence the cap.
    widest = std::max(widest, std::acos(std::min(1.0f, v.x)));
  }
  EXPECT_LE(widest, 0.05f + 1e-3f);
  // The lower bound catches a missing spread: shots straight along the axis would pass the upper
  // bound as well.
  EXPECT_GT(widest, 0.02f);
  // Twenty shots of a weapon of no listed class count under "other" (4).
  EXPECT_EQ(s_core.levelStats[0].GetSubCategoryValue(GAMEPLAY_STAT_SHOTS_FIRED, 4), 20u);
  EXPECT_EQ(player.reloads, 0);
}

TEST_F(PlayerWeapons, ShotsFiredCountByWeaponClass) {
  for (auto [weaponClass, index] : {std::pair{WeaponClass::kRifle, 0}, {WeaponClass::kMountedMachineGun, 1}}) {
    properties.weaponClass = weaponClass;
    CWeapon* weapon = Make(100, &player);
    ASSERT_NE(weapon, nullptr);
    weapon->Shoot(CWeapon::kSingleShot, 0.0f, -1.0f);
    weapon->PostUpdate(1.0f);
    // The second pass still expects 1, since each class counts under its own index while the total
    // grows to 2.
    EXPECT_EQ(s_core.levelStats[0].GetSubCategoryValue(GAMEPLAY_STAT_SHOTS_FIRED, index), 1u) << index;
  }
  // Another owner's shots are not the player's.
  CWeapon* other = Make(100, &owner);
  ASSERT_NE(other, nullptr);
  other->Shoot(CWeapon::kSingleShot, 0.0f, -1.0f);
  other->PostUpdate(1.0f);
  // The owner's shot did fire, but the total stays at the two shots of the player.
  EXPECT_EQ(s_core.levelStats[0].GetTotal(GAMEPLAY_STAT_SHOTS_FIRED), 2u);
}

TEST_F(PlayerWeapons, UnlimitedAmmunitionSparesOnlyThePlayersCartridges) {
  g_cheats.flags[SCheatFlags::kUnlimitedAmmo] = 1;
  properties.ammoCapacity = 30;  // a full clip and no reserve
  CWeapon* mine = Make(30, &player);
  CWeapon* theirs = Make(30, &owner);
  ASSERT_NE(mine, nullptr);
  ASSERT_NE(theirs, nullptr);
  // Both weapons fire the same shot under the same cheat, so the owner is the one difference
  // between the two clips.
  for (CWeapon* weapon : {mine, theirs}) {
    weapon->Shoot(CWeapon::kSingleShot, 0.0f, -1.0f);
    weapon->PostUpdate(1.0f);
  }
  EXPECT_EQ(mine->GetClip(), 30);
  EXPECT_EQ(theirs->GetClip(), 29);
  // The player's empty reserve holds one cartridge again at every post-update.
  EXPECT_EQ(mine->GetReserve(), 1);
  EXPECT_EQ(theirs->GetReserve(), 0);
}

TEST_F(PlayerWeapons, FireGrenadesTurnAPlayersRifleShotsIntoGrenades) {
  constexpr uint32_t kFireGrenade = 0x98156AD4u;
  ASSERT_NE(AddThrownDefinition(kFireGrenade), nullptr);
  kestrel::test::SavedHooks hooks(kestrel::game::g_services);
  // The tuning is cleared first and then given the three values the grenade shot needs, so no
  // other field carries over from the caller.
  kestrel::game::g_services.playerTuning = [](kestrel::game::PlayerTuning* tuning) {
    *tuning = kestrel::game::PlayerTuning{};
    tuning->fireGrenadeSpeed = 0.5f;
    tuning->fireGrenadeShootValue = 1.0f;
    tuning->fireGrenadeLaunchPitch = 30.0f;
    return true;
  };
  properties.weaponClass = WeaponClass::kRifle;
  struct Case {
    uint8_t explodeOnImpact;
    SceneNode* shooter;
    bool grenade;
  };
  // The first two cases differ in the impact cheat alone, which must show on the grenade's flags
  // and not decide whether one is thrown. In the third the shooter is not the player, so the same
  // cheats leave an ordinary bullet.
  for (const Case& c : {Case{0, &player, true}, Case{1, &player, true}, Case{1, &owner, false}}) {
    g_cheats.flags[SCheatFlags::kFireGrenades] = 1;
    g_cheats.flags[SCheatFlags::kExplodeOnImpactGrenades] = c.explodeOnImpact;
    CWeapon* weapon = Make(100, c.shooter);
    ASSERT_NE(weapon, nullptr);
    weapon->Shoot(CWeapon::kSingleShot, 0.0f, -1.0f);
    weapon->PostUpdate(1.0f);
    CThrownBullet* thrown = testsupport::FirstThrownBullet();
    ASSERT_EQ(thrown != nullptr, c.grenade);
    EXPECT_EQ(LiveBullets(), c.grenade ? 0 : 1);
    if (thrown != nullptr) {
      EXPECT_EQ(thrown->GetProperties()->id, kFireGrenade);
      EXPECT_EQ(thrown->GetCollisionId(), 9u);
      EXPECT_EQ((thrown->GetFlags2() & CThrownBullet::kExplodeOnImpact) != 0, c.explodeOnImpact != 0);
      // Lobbed 30 degrees above the firing direction: thrown from the muzzle (0, 0, 1)
      // toward 10 units along that direction from the player at the origin.
      const CVector3 v = thrown->GetVelocity();
      const float pitch = 30.0f * 0.0174532924f;
      // The aim point is (10 cos 30, 0, 10 sin 30), about (8.66, 0, 5). Seen from the muzzle at
      // height 1 the rise is 4, so the expected pitch is atan(4 / 8.66), about 24.8 degrees and
      // not 30.
      EXPECT_NEAR(std::atan2(v.z, v.x), std::atan2(10.0f * std::sin(pitch) - 1.0f, 10.0f * std::cos(pitch)), 1e-3f);
      // The grenade has to be gone before the next case, because the first thrown bullet is looked
      // up again and the last case expects none. The scene update and the destructor queue below
      // finish the removal.
      thrown->MarkForDestruction(0);
    }
    CScene::g_scene.Update(1.0f);
    CDestructorQueue::Execute();
  }
}

TEST_F(PlayerWeapons, AmmunitionForAnEmptyEquippedWeaponStartsThePlayersReload) {
  struct Case {
    bool equipped;
    bool noAutoReload;
    int16_t ammo;
    int reloads;
  };
  // A reload is asked for when three things hold: the weapon is equipped, the call does not forbid
  // it and the clip is empty. Each later case breaks one of them; in the last, the 5 initial
  // rounds are already in the clip.
  for (const Case& c : {Case{true, false, 0, 1}, Case{true, true, 0, 0}, Case{false, false, 0, 0},
                        Case{true, false, 5, 0}}) {
    // One player serves all the cases, so the count starts again for each.
    player.reloads = 0;
    properties.ammoCapacity = 60;
    CWeapon* weapon = Make(c.ammo, &player);
    ASSERT_NE(weapon, nullptr);
    weapon->SetEquipped(c.equipped);
    weapon->AddAmo(10, c.noAutoReload);
    EXPECT_EQ(player.reloads, c.reloads) << c.equipped << c.noAutoReload << c.ammo;
    // The 10 rounds reach the reserve whether or not a reload is asked for, and stay there since
    // the test's reload moves nothing.
    EXPECT_EQ(weapon->GetReserve(), 10);
  }
}

}  // namespace
