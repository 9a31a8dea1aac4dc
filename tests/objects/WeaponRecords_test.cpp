// Weapon definitions and modifiers: the two record handlers over the level stream
// (bounded by the announced count, replaced by the next level's stream), property
// modifications, the sorted modifier list and the first level's capacity bonus.

#include <gtest/gtest.h>

#include "game/Services.h"
#include "objects/CWeapon.h"
#include "objects/WeaponProperties.h"
#include "tests/objects/WeaponTestSupport.h"
#include "tests/support/SavedHooks.h"

namespace {

using kestrel::test::ReadLevelStream;
using kestrel::test::WeaponLevel;
using kestrel::tools::LevelStreamId;
using ResourceManager::PropertyModifier;

// Checks modifiers in two stages: arithmetic on single fields and part lists first, then modifiers
// attached to a weapon and read back through its GetProperties. The stream tests go the other way
// in, turning text into records with ReadLevelStream and asking the handlers and factories what
// they kept. The WeaponLevel fixture keeps the handlers registered for the whole of a test, so a
// second stream read in the same test shows how earlier records are replaced.
constexpr uint32_t kClipSizeField = 0x32A20F02u;

PropertyModifier Mod(int32_t mode, float value) {
  PropertyModifier modifier;
  modifier.mode = mode;
  modifier.value = value;
  return modifier;
}

TEST(PropertyModifier, ShortsAreTruncatedAndFloatsKeptWhole) {
  struct Case {
    int32_t mode;
    float value;
    int16_t start, shortResult;
    float floatResult;
  };
  // For shorts an addend loses its fraction before the sum, while a factor does not. Adding -2.7
  // to 5 gives 5 - 2 = 3, where cutting the sum 2.3 would give 2; multiplying by 1.5 gives 7.5,
  // cut to 7. The product 5,000,000 does not wrap but stops at the short's maximum, 32767.
  for (const Case& c : {Case{PropertyModifier::kMultiply, 1.5f, 5, 7, 7.5f}, Case{PropertyModifier::kAdd, 2.7f, 5, 7, 7.7f},
                        Case{PropertyModifier::kSet, 9.9f, 5, 9, 9.9f}, Case{PropertyModifier::kAdd, -2.7f, 5, 3, 2.3f},
                        Case{PropertyModifier::kMultiply, 1e6f, 5, 32767, 5e6f}}) {
    int16_t shortField = c.start;
    float floatField = c.start;
    Mod(c.mode, c.value).ModifyShort(shortField);
    Mod(c.mode, c.value).ModifyFloat(floatField);
    EXPECT_EQ(shortField, c.shortResult) << c.mode << " " << c.value;
    EXPECT_FLOAT_EQ(floatField, c.floatResult) << c.mode << " " << c.value;
  }
  bool flag = false;
  // The mode is not applied as arithmetic to a flag: 0 times 1 would have left it false, yet it
  // becomes true.
  Mod(PropertyModifier::kMultiply, 1.0f).ModifyBool(flag);
  EXPECT_TRUE(flag);
}

TEST(WeaponModifierParts, ListsKeepOrderAndDropDuplicatesAndOverflow) {
  WeaponModifier modifier;
  // The second 2 is skipped, so 1 to 6 fill the six places and 7 finds no room.
  for (uint32_t part : {1u, 2u, 3u, 2u, 4u, 5u, 6u, 7u}) modifier.AddPartToShowList(part);
  EXPECT_EQ(modifier.m_showCount, 6);
  // Removal closes the gap and keeps the order, leaving 1, 3, 4, 5, 6 and a zero in the freed last
  // place. Removing 99, which is not listed, leaves the count alone.
  modifier.RemovePartFromShowList(2);
  modifier.RemovePartFromShowList(99);
  EXPECT_EQ(modifier.m_showCount, 5);
  EXPECT_EQ(modifier.m_show[0], 1u);
  EXPECT_EQ(modifier.m_show[1], 3u);
  EXPECT_EQ(modifier.m_show[5], 0u);
}

class WeaponModifiers : public WeaponLevel {
 protected:
  // The base SetUp comes first because it creates the weapon pool that Make draws from.
  void SetUp() override {
    WeaponLevel::SetUp();
    properties.weaponId = 0xAB;
    properties.clipSize = 5;
    properties.ammoCapacity = 100;
  }
  CWeapon* Make() {
    CWeapon::InitStruct init;
    init.weaponId = properties.weaponId;
    init.properties = &properties;
    return CWeapon::Create(init);
  }
  // A member rather than a local of the test, so it still exists when TearDown shuts the weapon
  // pool down.
  WeaponProperties properties;
};

TEST_F(WeaponModifiers, TheListIsSortedByOrderWithTheLaterOfEqualOrdersFirst) {
  WeaponModifier first5, one, second5;
  first5.m_id = 1;
  first5.m_order = 5;
  first5.AddPropertyModifier(kClipSizeField, Mod(PropertyModifier::kMultiply, 2.0f));
  one.m_id = 2;
  one.m_order = 1;
  one.AddPropertyModifier(kClipSizeField, Mod(PropertyModifier::kSet, 3.0f));
  second5.m_id = 3;
  second5.m_order = 5;
  second5.AddPropertyModifier(kClipSizeField, Mod(PropertyModifier::kAdd, 1.0f));
  CWeapon* weapon = Make();
  ASSERT_NE(weapon, nullptr);
  // Added out of order on purpose. Applied as added, the clip of 5 would go to 10, then 3, then 4;
  // with the two order 5 entries swapped it would be 3 times 2 plus 1, which is 7. The expected 8
  // therefore proves both sorting rules.
  weapon->AddModifier(first5);
  weapon->AddModifier(one);
  weapon->AddModifier(second5);
  ASSERT_EQ(weapon->GetNumModifiers(), 3);
  // The weapon hands back the addresses of the caller's own modifiers, so these objects must
  // outlive its use of them.
  EXPECT_EQ(weapon->GetModifier(0), &one);
  EXPECT_EQ(weapon->GetModifier(1), &second5);
  EXPECT_EQ(weapon->GetModifier(2), &first5);
  EXPECT_EQ(weapon->GetProperties().clipSize, 8);  // set 3, add 1, times 2
  // Checked look-ups and removal.
  EXPECT_EQ(weapon->GetModifier(3), nullptr);
  EXPECT_EQ(weapon->GetModifier(-1), nullptr);
  weapon->RemoveModifier(second5);
  // Removal works the value out afresh from the base properties: set 3, times 2.
  EXPECT_EQ(weapon->GetProperties().clipSize, 6);
  EXPECT_EQ(weapon->GetModifier(1), &first5);
  // A modifier with an id already listed changes nothing, even another object.
  WeaponModifier sameId;
  // The same id as first5. Had it been accepted, the clip size would show its 50.
  sameId.m_id = 1;
  sameId.AddPropertyModifier(kClipSizeField, Mod(PropertyModifier::kSet, 50.0f));
  weapon->AddModifier(sameId);
  EXPECT_EQ(weapon->GetNumModifiers(), 2);
  EXPECT_EQ(weapon->GetProperties().clipSize, 6);
  // Eight at most.
  WeaponModifier more[8];
  for (int i = 0; i < 8; ++i) {
    // Fresh ids, so that the duplicate rule does not turn them away. Two modifiers are still
    // listed, which leaves room for six of these eight.
    more[i].m_id = 100 + static_cast<uint32_t>(i);
    weapon->AddModifier(more[i]);
  }
  EXPECT_EQ(weapon->GetNumModifiers(), CWeapon::kMaxModifiers);
  // The base properties are never written.
  EXPECT_EQ(properties.clipSize, 5);
}

TEST_F(WeaponModifiers, TheFirstLevelMultipliesTheCapacity) {
  kestrel::test::SavedHooks hooks(kestrel::game::g_services);
  // Static, so that the lambda can read the numbers without capturing them.
  static int numbers[2];
  kestrel::game::g_services.currentLevel = [](kestrel::game::CurrentLevelInfo* info) {
    info->numbers[0] = numbers[0];
    info->numbers[1] = numbers[1];
    return true;
  };
  struct Case {
    int first, second;
    int16_t capacity;
  };
  // The test program's settings have no core block: the difficulty reads as 1.
  for (const Case& c : {Case{1, 1, 200}, Case{1, 2, 100}, Case{2, 1, 100}}) {
    numbers[0] = c.first;
    numbers[1] = c.second;
    // Created after the level numbers are set, because the capacity is checked straight after
    // creation. At 1_1 the base 100 is doubled; one matching number is not enough.
    CWeapon* weapon = Make();
    ASSERT_NE(weapon, nullptr);
    EXPECT_EQ(weapon->GetProperties().ammoCapacity, c.capacity) << c.first << "_" << c.second;
  }
}

TEST_F(WeaponLevel, EnemyWeaponRecordsAreReadUpToTheAnnouncedCount) {
  // Three records follow an announcement of two, so Extra has no place. Rifle names both a
  // projectile and a thrown bullet and lists three muzzle particles, to show which of them are
  // kept.
  ReadLevelStream(R"(
type EnemyWeaponType 2
resource Rifle EnemyWeaponType
field ClipSize 1 i:30
field FireInterval 1 i:6
field HeatPerShot 1 f:0
field OverheatThreshold 1 f:9
field ProjectileBulletType 1 crc:RifleBullet
field ThrownBulletType 1 crc:Grenade
field MuzzleParticle 1 crc:A
field MuzzleParticle 1 crc:B
field MuzzleParticle 1 crc:C
resource Pistol EnemyWeaponType
field ProjectileBulletType 1 crc:PistolBullet
field HeatPerShot 1 f:2
field OverheatThreshold 1 f:9
resource Extra EnemyWeaponType
field ClipSize 1 i:99
)");
  ResourceManager::EnemyWeaponHandler& handler = *CWeapon::GetEnemyWeaponHandler();
  EXPECT_EQ(handler.GetCapacity(), 2);
  EXPECT_EQ(handler.GetFinished(), 2);
  const ResourceManager::EnemyWeaponDefStruct* rifle = handler.FindDefinition(LevelStreamId("Rifle"));
  ASSERT_NE(rifle, nullptr);
  EXPECT_EQ(rifle->properties.weaponId, LevelStreamId("Rifle"));
  EXPECT_EQ(rifle->properties.clipSize, 30);
  // Without heat the 9 from the stream is replaced by 1. Pistol, with heat 2 per shot, keeps its 9
  // below.
  EXPECT_EQ(rifle->properties.overheatThreshold, 1.0f);  // no heat per shot
  // Both bullet fields write the same bulletType, and the one read last also settles
  // projectileKind: 0 for thrown, 1 for projectile.
  EXPECT_EQ(rifle->properties.bulletType, LevelStreamId("Grenade"));  // the later field wins
  EXPECT_EQ(rifle->properties.projectileKind, 0);
  EXPECT_EQ(rifle->muzzleParticleCount, 2);
  EXPECT_EQ(rifle->muzzleParticles[1], LevelStreamId("B"));
  // Goes through the weapon factory instead of the handler, so it also proves that the factory
  // finds stream records by id.
  const WeaponProperties* pistol = CWeaponFactory::GetWeaponPropertiesByCRC(static_cast<int>(LevelStreamId("Pistol")));
  ASSERT_NE(pistol, nullptr);
  EXPECT_EQ(pistol->overheatThreshold, 9.0f);
  EXPECT_EQ(pistol->projectileKind, 1);
  EXPECT_EQ(handler.FindDefinition(LevelStreamId("Extra")), nullptr);

  // The next level's records replace these.
  ReadLevelStream(R"(
resource Smg EnemyWeaponType
field ClipSize 1 i:32
)");
  // The capacity is that of the new stream, not added to the earlier 2.
  EXPECT_EQ(handler.GetCapacity(), 1);
  EXPECT_EQ(handler.FindDefinition(LevelStreamId("Rifle")), nullptr);
  ASSERT_NE(handler.FindDefinition(LevelStreamId("Smg")), nullptr);
  EXPECT_EQ(handler.FindDefinition(LevelStreamId("Smg"))->properties.clipSize, 32);
}

TEST_F(WeaponLevel, ModifierRecordsCarryOrderPartsAndLauncher) {
  ReadLevelStream(R"(
type WeaponModifierType 1
resource Launcher WeaponModifierType
field Order 1 i:4
field ShowList 4 crc:Barrel crc:Sight crc:Barrel
field HideList 4 crc:Stock
field Launcher 1 crc:Rifle
field LauncherPitch 1 f:20
field UnknownProperty 1 crc:NoSuchModification
resource Scope WeaponModifierType
field Order 1 i:1
)");
  ResourceManager::WeaponModifierHandler& handler = *CWeapon::GetWeaponModifierHandler();
  EXPECT_EQ(handler.GetFinished(), 1);
  WeaponModifier* launcher = CWeapon::FindModifier(LevelStreamId("Launcher"));
  ASSERT_NE(launcher, nullptr);
  EXPECT_EQ(launcher->m_order, 4);
  // Barrel is given twice and counts once, leaving Barrel and Sight; the field's size of 4 does
  // not raise the count.
  EXPECT_EQ(launcher->m_showCount, 2);
  EXPECT_EQ(launcher->m_show[1], LevelStreamId("Sight"));
  EXPECT_EQ(launcher->m_hideCount, 1);
  EXPECT_EQ(launcher->m_launcher, LevelStreamId("Rifle"));
  EXPECT_EQ(launcher->m_launcherPitch, 20.0f);
  // A property naming an unknown modification adds no entry, and the rest of the record is still
  // read.
  EXPECT_EQ(launcher->m_numPropertyModifiers, 0);
  EXPECT_EQ(CWeapon::FindModifier(LevelStreamId("Scope")), nullptr);
}

// One type may be listed in several type entries of a stream, each announcing its
// own records: the records of every entry are kept, whatever the order of the entries
// and an empty entry at the end; the next level's stream replaces them all.
TEST_F(WeaponLevel, RecordsOfEveryTypeEntryOfATypeAreKept) {
  const char* kTypes[] = {"EnemyWeaponType", "WeaponModifierType", "ProjectileBulletType", "ThrownBulletType"};
  std::string text;
  // The entries add up to the three records written per type. Room for the largest entry alone
  // would lose Third, and room for the last alone would lose them all.
  for (const char* entries : {"1", "2", "0"}) {
    for (const char* type : kTypes) text += std::string("type ") + type + " " + entries + "\n";
  }
  for (const char* type : kTypes) {
    for (const char* record : {"First", "Second", "Third"}) {
      // The type is part of the record name, so ids differ between the four types and a look-up
      // cannot succeed through another type's record.
      text += std::string("resource ") + type + record + " " + type + "\n";
    }
  }
  ReadLevelStream(text);
  // Picks the look-up that belongs to the type; the last return serves ThrownBulletType, the one
  // name not tested for.
  const auto found = [](const std::string& type, const char* record) {
    const uint32_t id = LevelStreamId(type + record);
    if (type == "EnemyWeaponType") return CWeapon::GetEnemyWeaponHandler()->FindDefinition(id) != nullptr;
    if (type == "WeaponModifierType") return CWeapon::FindModifier(id) != nullptr;
    if (type == "ProjectileBulletType") return CBulletFactory::FindBullet(id) != nullptr;
    return CBulletFactory::FindThrown(id) != nullptr;
  };
  for (const char* type : kTypes) {
    for (const char* record : {"First", "Second", "Third"}) EXPECT_TRUE(found(type, record)) << type << record;
  }

  std::string next;
  for (const char* type : kTypes) next += std::string("resource ") + type + "Fourth " + type + "\n";
  ReadLevelStream(next);
  for (const char* type : kTypes) {
    EXPECT_FALSE(found(type, "First")) << type;
    EXPECT_TRUE(found(type, "Fourth")) << type;
  }
}

}  // namespace
