// A soldier's weapons: carried in their grips, fired from their muzzle, and the
// mounted gunner's bullets.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/objects/SoldierTestSupport.h"
#include "ai/agent/SoldierAI.h"
#include "objects/TeamSpriteFields.h"
#include "scene/CSimNodeFactory.h"

// This file's names stay its own when test files are compiled together.
namespace soldier_weapons_test {

using namespace soldier_test;

namespace {

// Follows one soldier from empty hands to a rifle that fires from its muzzle, then through hiding,
// a second weapon without a muzzle, detaching, and the removal of everything. The rifle's mesh has
// a grip and a muzzle, the pistol's only a grip, and that difference decides whether a weapon
// gives an active emitter. The steps build on each other, so their order matters.
TEST_F(Soldiers, WeaponsSitInTheirGripsAndFireFromTheMuzzle) {
  // Declared first and so destroyed last, after the meshes built from what it places.
  meshtest::LinkedMeshes device;
  const std::vector<uint8_t> rifleImage = WeaponMesh(true), pistolImage = WeaponMesh(false);
  CStaticMesh rifleMesh(device.Place(rifleImage), static_cast<uint32_t>(rifleImage.size()), "rifle");
  CStaticMesh pistolMesh(device.Place(pistolImage), static_cast<uint32_t>(pistolImage.size()), "pistol");
  ASSERT_NE(rifleMesh.GetImage(), nullptr);
  Parse("resource Rifle EnemyWeaponType\nfield clip_size 1 i:30\nresource Pistol EnemyWeaponType\n"
        "field clip_size 1 i:8\n");
  ResourceManager::EnemyWeaponHandler& records = *CWeapon::GetEnemyWeaponHandler();
  ASSERT_NE(records.FindDefinition(Id("Rifle")), nullptr);
  // The parsed records give only a clip size, so the meshes are put in by hand, before
  // SetWeaponSlot makes a weapon from them.
  records.FindDefinition(Id("Rifle"))->properties.mesh = &rifleMesh;
  records.FindDefinition(Id("Pistol"))->properties.mesh = &pistolMesh;

  CSoldierObject unarmed;
  Prepare(unarmed, CSoldierObject::kAxis);
  unarmed.SetupNpcWeapons();  // no primary weapon: nothing is put in a hand
  // Slot 0 is still the first free one, so nothing was attached.
  EXPECT_EQ(unarmed.GetFreeAttachedObjectsSlot(), 0);

  CSoldierObject soldier;
  Prepare(soldier, CSoldierObject::kAxis);
  soldier.SetPosition(CVector3(10.0f, 0.0f, 0.0f));
  soldier.SetWeaponSlot(CSoldierObject::kPrimaryWeapon, Id("Rifle"));
  CWeapon* rifle = soldier.GetWeaponSlot(CSoldierObject::kPrimaryWeapon);
  ASSERT_NE(rifle, nullptr);
  soldier.SetWeaponSlot(CSoldierObject::kPrimaryWeapon, 0);  // id 0 keeps the slot
  // No record has this id, so the grenade slot stays empty.
  soldier.SetWeaponSlot(CSoldierObject::kGrenade, Id("Nothing"));
  EXPECT_EQ(soldier.GetWeaponSlot(CSoldierObject::kPrimaryWeapon), rifle);
  EXPECT_EQ(soldier.GetWeaponSlot(CSoldierObject::kGrenade), nullptr);

  soldier.SetupNpcWeapons();
  EXPECT_EQ(soldier.GetAttachedObjectAt("rt_hand"), rifle);
  // The joint's attach point number is also the emitter's slot and the index of the attachment,
  // which the hiding checks below use.
  const int hand = soldier.GetAttachPoint("rt_hand");
  ASSERT_GE(hand, 0);
  EXPECT_TRUE(soldier.IsBulletEmitterActive());
  EXPECT_EQ(soldier.GetBulletEmitterSlot(), hand);
  // The muzzle sits 0.8 - 0.1 in front of the hand (-0.3, 0.3, 1.1) of the soldier at x 10.
  CMatrix emitter(true);
  soldier.GetBulletEmitterMatrix(emitter);
  // x is 10 - 0.3, y is 0.3 + 0.7, and z is the hand's own 1.1.
  EXPECT_NEAR(emitter.GetPos().x, 9.7f, 1e-5f);
  EXPECT_NEAR(emitter.GetPos().y, 1.0f, 1e-5f);
  EXPECT_NEAR(emitter.GetPos().z, 1.1f, 1e-5f);

  soldier.SetWeaponSlot(CSoldierObject::kMountedGun, Id("Pistol"));
  CWeapon* pistol = soldier.GetWeaponSlot(CSoldierObject::kMountedGun);
  ASSERT_NE(pistol, nullptr);
  // Refused because the rifle already occupies this hand.
  EXPECT_FALSE(soldier.AttachObject(static_cast<SceneNode*>(pistol), "rt_hand", CSoldierObject::kHandGrip));
  // Refused because the test skeleton has no joint of this name.
  EXPECT_FALSE(soldier.AttachObject(static_cast<SceneNode*>(pistol), "JO_tail", 0));
  EXPECT_EQ(soldier.GetAttachedObjectAt("rt_hand"), rifle);
  // Some requests keep the weapon hidden whatever the caller asks.
  struct HideCase {
    uint32_t first, second;
    bool ask, hidden;
  };
  // With both words zero the caller decides. 0xF9DFF1C3 hides the weapon by itself but not
  // together with 0x27F5109C, while 0x18120B04 hides it even then. Cases two and four also show
  // that a flag set by the case before is cleared again.
  for (const HideCase& c : {HideCase{0, 0, true, true}, HideCase{0, 0, false, false},
                            HideCase{0xF9DFF1C3, 0, false, true}, HideCase{0xF9DFF1C3, 0x27F5109C, false, false},
                            HideCase{0xFB70AD00, 1, false, true}, HideCase{0x18120B04, 0x27F5109C, false, true},
                            HideCase{0xB9D676B0, 0, false, true}}) {
    soldier.GetAgent().SetRequestWord(0, c.first);
    soldier.GetAgent().SetRequestWord(1, c.second);
    soldier.HideWeapon(c.ask);
    // Hiding changes a flag on the attachment; the weapon stays in its slot and in the hand.
    EXPECT_EQ((soldier.GetAttachment(hand).flags & CSoldierObject::Attachment::kHidden) != 0, c.hidden)
        << std::hex << c.first << " " << c.second;
  }

  // A weapon without a muzzle gives an inactive emitter at slot 0.
  ASSERT_TRUE(soldier.AttachObject(static_cast<SceneNode*>(pistol), "lt_hand", CSoldierObject::kHandGrip));
  soldier.SetBulletEmitter(pistol, "lt_hand");
  EXPECT_FALSE(soldier.IsBulletEmitterActive());
  // Slot 0 is also a real attachment slot, so the number alone does not tell whether there is an
  // emitter; IsBulletEmitterActive has to be asked.
  EXPECT_EQ(soldier.GetBulletEmitterSlot(), 0);
  // Puts the emitter back on the rifle, so that the detaching below takes away one that is
  // working.
  soldier.SetBulletEmitter(rifle, "rt_hand");
  ASSERT_TRUE(soldier.IsBulletEmitterActive());
  // Detaching the emitter's slot turns it off and the matrix is no longer written.
  EXPECT_EQ(soldier.DetachObjectAt("rt_hand"), rifle);
  EXPECT_FALSE(soldier.IsBulletEmitterActive());
  // The position 7, 7, 7 is a marker: it survives only if the call leaves the matrix alone.
  CMatrix untouched(true);
  untouched.SetPos(CVector3(7, 7, 7));
  soldier.GetBulletEmitterMatrix(untouched);
  EXPECT_EQ(untouched.GetPos().x, 7.0f);

  // At this point the rifle is detached but still in its weapon slot, and the pistol is still in
  // the left hand; the one call must clear both the slots and the attachments.
  soldier.RemoveAndDestroyWeapons();
  for (int slot = 0; slot < CSoldierObject::kNumWeaponSlots; ++slot) EXPECT_EQ(soldier.GetWeaponSlot(slot), nullptr);
  EXPECT_EQ(soldier.GetFreeAttachedObjectsSlot(), 0);
  // The meshes are locals of this test, so the scene and the queued deletions are emptied here,
  // while they still exist, and not left to TearDown, which runs after they are gone.
  CScene::g_scene.Reset();
  CDestructorQueue::Reset();
}

// The same thousand shots are made by a soldier on foot and by one at a mounted gun, and the share
// of tracers and the speeds are compared.
TEST_F(Soldiers, AMountedGunnersBulletsShowTracersMoreOftenWithSpreadSpeeds) {
  Parse("resource MG EnemyWeaponType\nfield clip_size 1 i:100\n");
  // The parsed record gives only the clip size, so the weapon class is set by hand before the gun
  // is made.
  CWeapon::GetEnemyWeaponHandler()->FindDefinition(Id("MG"))->properties.weaponClass =
      WeaponClass::kMountedMachineGun;
  ProjectileBulletProperties definition;
  definition.life = 60.0f;
  // The bounds come from chance: for 1000 shots at 35 % one standard deviation is about 15, so
  // four give 350 ± 60, or 290 to 410. At 50 % it is about 16, which gives roughly 500 ± 65.
  struct Case {
    bool mounted;
    int lowest, highest;  // tracers of 1000 bullets: about 35 % on foot, 50 % on the gun
    float spread;         // largest speed difference from 10
  };
  // Four standard deviations either way.
  for (const Case& c : {Case{false, 290, 410, 0.0f}, Case{true, 435, 565, 1.0f}}) {
    CSoldierObject soldier;
    Prepare(soldier, CSoldierObject::kAxis);
    if (c.mounted) soldier.SetWeaponSlot(CSoldierObject::kMountedGun, Id("MG"));
    int tracers = 0;
    float widest = 0.0f;
    for (int i = 0; i < 1000; ++i) {
      CProjectileBullet bullet;
      bullet.Init(0, 0, &definition, CVector3(0, 0, 1), CVector3(1, 0, 0), 10.0f, 5, 0.0f, &soldier, true);
      tracers += bullet.IsTracerEnabled() ? 1 : 0;
      // Keeps the largest difference from the 10 asked for, in either direction.
      widest = std::max(widest, std::fabs(bullet.GetSpeed() - 10.0f));
    }
    EXPECT_GE(tracers, c.lowest) << c.mounted;
    EXPECT_LE(tracers, c.highest) << c.mounted;
    // On foot the spread is 0, so every bullet must leave at the speed asked for, apart from
    // rounding.
    EXPECT_LE(widest, c.spread + 1e-5f) << c.mounted;
    if (c.mounted) {
      // The upper bound would also hold if the speeds did not vary at all, so a real spread is
      // asked for too.
      EXPECT_GT(widest, 0.5f);
    }
  }
  CScene::g_scene.Reset();
  CDestructorQueue::Reset();
}

}  // namespace

}  // namespace soldier_weapons_test
