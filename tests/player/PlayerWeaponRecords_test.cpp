// The "PlayerWeaponType" records: what a record's fields fill and their defaults, the
// end-of-record fix-ups, the bounded lists and counts, and the look-ups by name id
// the weapons pool shares.

#include <gtest/gtest.h>

#include <string>

#include "core/Registry.h"
#include "core/ResourceManager.h"
#include "core/StringTable.h"
#include "objects/CWeaponFactory.h"
#include "player/weapon/PlayerWeaponHandler.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "script/medals/WeaponExpertTrigger.h"
#include "tests/objects/WeaponTestSupport.h"
#include "tests/player/FilledPlayerSteps.h"
#include "tests/render/StaticMeshFixture.h"
#include "tools/writers/LevelStreamWriter.h"

namespace player_weapon_records_test {

namespace RM = Vantor::ResourceManager;
using kestrel::test::ReadLevelStream;
using kestrel::tools::LevelStreamId;
using ResourceManager::PlayerWeaponDefStruct;
using ResourceManager::PlayerWeaponHandler;

// The handler registered for the test's time; the definitions go at the end.
class PlayerWeaponRecords : public ::testing::Test {
 protected:
  // Runs before each test. The handler pointer is read only after InitClass, and the assertion
  // stops the test body from running if there is none. Registering it under the type name's id is
  // what lets the streams below reach it. The game level string table is emptied first, so a test
  // does not start with strings of an earlier one.
  void SetUp() override {
    System::Registry::Manager::InitClass();
    System::StringTable::RemoveAll(System::StringTable::kGameLevelTable);
    PlayerWeaponObject::InitClass();
    handler = PlayerWeaponObject::sPlayerWeaponHandler;
    ASSERT_NE(handler, nullptr);
    RM::Register(handler, RM::CreateID("PlayerWeaponType"));
  }
  // The medal's weapon table and the string table are static, so they are emptied here; otherwise
  // the ids and strings of one test would still be there in the next.
  void TearDown() override {
    PlayerWeaponObject::Shutdown();
    RM::Unregister(handler);
    WeaponExpertTrigger::RemoveAllWeapons();
    System::StringTable::RemoveAll(System::StringTable::kGameLevelTable);
  }
  // Hashes the readable name to the id the stream writer gives a record, so tests can name records
  // as the stream text does. Gives null for a name that no record carries.
  static const PlayerWeaponDefStruct* Find(const char* name) {
    return PlayerWeaponObject::FindDefinition(LevelStreamId(name));
  }

  // As a member it is built before SetUp and destroyed after TearDown, so it lasts through the
  // handler's whole registration.
  playertest::FilledPlayerSteps steps_;
  PlayerWeaponHandler* handler = nullptr;
};

TEST_F(PlayerWeaponRecords, EachRecordRegistersItsWeaponForTheWeaponExpertMedal) {
  // Starts from an empty table, since the checks below are by index.
  WeaponExpertTrigger::RemoveAllWeapons();
  ReadLevelStream(
      "resource Rifle PlayerWeaponType\n"
      "resource @0x942683F1 PlayerWeaponType\n"  // the parachute, which never counts
      "resource Pistol PlayerWeaponType\n");
  // The skipped record stands between the two guns, so Pistol at index 1 shows that it leaves no
  // gap. The id 0 at index 2 shows that nothing was entered after them.
  const auto& info = WeaponExpertTrigger::sm_weaponInfo;
  EXPECT_EQ(info[0].id, LevelStreamId("Rifle"));
  EXPECT_EQ(info[1].id, LevelStreamId("Pistol"));
  EXPECT_EQ(info[2].id, 0u);
}

TEST_F(PlayerWeaponRecords, ARecordFillsItsDefinitionAndKeepsTheDefaultsOfFieldsItLacks) {
  // The unknown field comes before AnimationFolder, so finding the folder later proves that
  // reading goes on past an id the record does not know. Empty follows the filled Rifle, so a
  // value carried over from one record to the next would show up in its defaults.
  ReadLevelStream(
      "resource Rifle PlayerWeaponType\n"
      "field ZoomKind 1 i:2\n"
      "field NameText 2 crc:RifleName\n"
      "field MinimumZoomView 1 f:10\n"
      "field MaximumZoomView 1 f:30\n"
      "field ClipSize 1 i:5\n"
      "field AmmoCapacity 1 i:40\n"
      "field ProjectileBulletType 2 crc:RifleBullet\n"
      "field CameraKick 1 f:1.5\n"
      "field ReloadOnlyWhenEmpty 1 i:7\n"
      "field DefaultVisibleParts 4 crc:Barrel crc:Stock\n"
      "field MuzzleFlashMesh 1 i:99\n"
      "field @0x12345678 1 i:1\n"  // an id the record does not know
      "field AnimationFolder 3 \"Rifle\"\n"
      "resource Empty PlayerWeaponType\n");
  const PlayerWeaponDefStruct* rifle = Find("Rifle");
  ASSERT_NE(rifle, nullptr);
  EXPECT_EQ(rifle->nameId, LevelStreamId("Rifle"));
  EXPECT_EQ(rifle->typeId, LevelStreamId("PlayerWeaponType"));
  EXPECT_EQ(rifle->zoomKind, PlayerWeaponDefStruct::kIronSights);
  EXPECT_EQ(rifle->nameTextId, LevelStreamId("RifleName"));
  EXPECT_EQ(rifle->minimumZoomView, 10.0f);
  EXPECT_EQ(rifle->maximumZoomView, 30.0f);
  EXPECT_EQ(rifle->muzzleFlashMesh, 99);
  ASSERT_EQ(rifle->defaultVisiblePartCount, 2);
  EXPECT_EQ(rifle->defaultVisibleParts[1], LevelStreamId("Stock"));
  ASSERT_NE(rifle->animationFolder, nullptr);
  EXPECT_STREQ(rifle->animationFolder, "Rifle");
  const WeaponProperties& p = rifle->properties;
  // No field gives this id: it is the record's own name, stored a second time in the properties
  // that the weapons pool hands out.
  EXPECT_EQ(p.weaponId, LevelStreamId("Rifle"));
  EXPECT_EQ(p.clipSize, 5);
  EXPECT_EQ(p.ammoCapacity, 40);
  EXPECT_EQ(p.bulletType, LevelStreamId("RifleBullet"));
  // The stream has no field for the projectile kind, so this is the value a record ends up with
  // without one.
  EXPECT_EQ(p.projectileKind, 1);
  EXPECT_EQ(p.cameraKick, 1.5f);
  // The field held 7, so the flag is not limited to a stored 1.
  EXPECT_TRUE(p.reloadOnlyWhenEmpty);
  EXPECT_EQ(p.mesh, nullptr);
  // The defaults of the fields a record does not give.
  const PlayerWeaponDefStruct* empty = Find("Empty");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->zoomKind, PlayerWeaponDefStruct::kCannotAim);
  EXPECT_EQ(empty->crouchSpreadShare, 0.2f);
  EXPECT_EQ(empty->standingSpreadShare, 0.4f);
  EXPECT_EQ(empty->scopedSpreadShare, -0.4f);
  EXPECT_EQ(empty->zoomSpreadShare, -0.4f);
  EXPECT_EQ(empty->movementSpeedFactor, 1.0f);
  EXPECT_EQ(empty->turnSpeedFactor, 1.0f);
  EXPECT_EQ(empty->animationFolder, nullptr);
  EXPECT_TRUE(empty->properties.playerFlag6ADEAAB8);
  EXPECT_EQ(empty->properties.playerFloat15179203, 7.0f);
  EXPECT_EQ(empty->properties.handFlags, 1);
  EXPECT_EQ(handler->GetFinished(), 2);
  EXPECT_EQ(Find("Nothing"), nullptr);
}

TEST_F(PlayerWeaponRecords, ThePropertyAfterAZeroFourthPropertyIsForcedToOne) {
  // Both records ask for a threshold of 3. Zero gives no HeatPerShot and ends with 1, while Hot
  // gives 0.5 and keeps its 3, so the threshold depends on the other field and not on its own
  // value.
  ReadLevelStream(
      "resource Zero PlayerWeaponType\nfield OverheatThreshold 1 f:3\n"
      "resource Hot PlayerWeaponType\nfield HeatPerShot 1 f:0.5\nfield OverheatThreshold 1 f:3\n");
  EXPECT_EQ(Find("Zero")->properties.overheatThreshold, 1.0f);
  EXPECT_EQ(Find("Hot")->properties.overheatThreshold, 3.0f);
}

TEST_F(PlayerWeaponRecords, SpeedFactorsAreClampedToTheirRanges) {
  struct Case {
    const char* field;
    const char* value;
    float stored;
  };
  // Movement is held within 0.1 to 1 and turning within 0.25 to 1: a movement factor of 0.05
  // becomes 0.1, but a turn factor of 0.1 becomes 0.25. The 0.5 lies inside its range and passes
  // unchanged.
  for (const Case& c : {Case{"MovementSpeedFactor", "2", 1.0f}, Case{"MovementSpeedFactor", "0.05", 0.1f},
                        Case{"MovementSpeedFactor", "0.5", 0.5f}, Case{"TurnSpeedFactor", "0.1", 0.25f},
                        Case{"TurnSpeedFactor", "3", 1.0f}}) {
    // Each round reads a new stream with the same record name. The loop relies on Find giving the
    // W just read, not the one of the round before.
    ReadLevelStream(std::string("resource W PlayerWeaponType\nfield ") + c.field + " 1 f:" + c.value + "\n");
    const PlayerWeaponDefStruct* w = Find("W");
    ASSERT_NE(w, nullptr);
    // The field is compared as a std::string because comparing two char pointers would compare
    // addresses, not text.
    const float stored = std::string(c.field) == "TurnSpeedFactor" ? w->turnSpeedFactor : w->movementSpeedFactor;
    EXPECT_EQ(stored, c.stored) << c.field << " " << c.value;
  }
}

// A float that is no finite number is refused with a message naming the record type
// and the field; the record keeps the value it had without the field.
TEST_F(PlayerWeaponRecords, FloatsThatAreNoNumberAreRefusedAndSaid) {
  // The accessor is a plain function pointer, so the lambdas in the table must capture nothing.
  struct Case {
    const char* field;
    const char* value;
    float (*stored)(const PlayerWeaponDefStruct&);
  };
  const Case cases[] = {
      {"BulletSpeed", "nan", [](const PlayerWeaponDefStruct& w) { return w.properties.bulletSpeed; }},
      {"MeleeDamage", "inf", [](const PlayerWeaponDefStruct& w) { return w.properties.meleeDamage; }},
      {"MovementSpeedFactor", "nan", [](const PlayerWeaponDefStruct& w) { return w.movementSpeedFactor; }},
      {"TurnSpeedFactor", "-nan", [](const PlayerWeaponDefStruct& w) { return w.turnSpeedFactor; }},
  };
  for (const Case& c : cases) {
    // Capturing starts just before the read and ends right after it, so the text belongs to this
    // case alone. It must end in each round, as a second capture cannot begin while one is
    // running.
    testing::internal::CaptureStdout();
    // Plain has no fields and is read in the same stream, so it supplies the expected default and
    // the test needs no copy of the numbers.
    ReadLevelStream(std::string("resource Plain PlayerWeaponType\nresource W PlayerWeaponType\nfield ") + c.field +
                    " 1 f:" + c.value + "\n");
    const std::string printed = testing::internal::GetCapturedStdout();
    const PlayerWeaponDefStruct* w = Find("W");
    const PlayerWeaponDefStruct* plain = Find("Plain");
    ASSERT_NE(w, nullptr);
    ASSERT_NE(plain, nullptr);
    // A stored nan would fail here too, since nan equals nothing, not even itself.
    EXPECT_EQ(c.stored(*w), c.stored(*plain)) << c.field;
    // The message gives the field as a hexadecimal id rather than its name, so only the start of
    // that id is matched. The next check looks for the refused value as it was written, with the
    // sign of -nan.
    EXPECT_NE(printed.find("PlayerWeaponType: field 0x"), std::string::npos) << c.field << printed;
    EXPECT_NE(printed.find(std::string("holds ") + c.value + ","), std::string::npos) << c.field << printed;
  }
}

TEST_F(PlayerWeaponRecords, RepeatedParticleFieldsKeepTheFirstTwo) {
  // Each repeat of a field adds an entry instead of replacing the last one. The third is dropped:
  // 13 and 23 appear in neither list, and 12 and 22 stay in the second places. The two lists have
  // separate counts.
  ReadLevelStream(
      "resource W PlayerWeaponType\n"
      "field MuzzleParticle 1 i:11\nfield MuzzleParticle 1 i:12\nfield MuzzleParticle 1 i:13\n"
      "field ThirdPersonMuzzleParticle 1 i:21\nfield ThirdPersonMuzzleParticle 1 i:22\n"
      "field ThirdPersonMuzzleParticle 1 i:23\n");
  const PlayerWeaponDefStruct* w = Find("W");
  ASSERT_EQ(w->muzzleParticleCount, 2);
  EXPECT_EQ(w->muzzleParticles[0], 11u);
  EXPECT_EQ(w->muzzleParticles[1], 12u);
  ASSERT_EQ(w->thirdPersonMuzzleParticleCount, 2);
  EXPECT_EQ(w->thirdPersonMuzzleParticles[1], 22u);
}

TEST_F(PlayerWeaponRecords, ListsAndPartsBeyondTheirCapacityAreIgnored) {
  // 33 textures and static meshes (none in the stream) and six default visible parts.
  std::string text = "resource W PlayerWeaponType\nfield DefaultVisibleParts 4 i:1 i:2 i:3 i:4 i:5 i:6\n";
  // Runs one past the list capacity, with a different name each time, so the last texture and the
  // last mesh each arrive at a full list.
  for (int i = 0; i < PlayerWeaponHandler::kMaxListEntries + 1; ++i) {
    text += "field Texture 2 crc:T" + std::to_string(i) + "\nfield StaticMesh 2 crc:M" + std::to_string(i) + "\n";
  }
  ReadLevelStream(text);
  const PlayerWeaponDefStruct* w = Find("W");
  ASSERT_NE(w, nullptr);
  // Six parts were given, and the count stops at the capacity instead of recording how many were
  // offered. The parts kept are the first ones in stream order, so index 3 holds 4.
  EXPECT_EQ(w->defaultVisiblePartCount, PlayerWeaponDefStruct::kMaxDefaultVisibleParts);
  EXPECT_EQ(w->defaultVisibleParts[3], 4u);
  EXPECT_EQ(w->staticMesh, nullptr);
}

TEST_F(PlayerWeaponRecords, AnAnimationFolderOfThirtyTwoCharactersIsRefused) {
  // The longest folder name that still fits. The second record adds one character and gets no
  // folder at all, rather than a shortened name.
  const std::string longest(PlayerWeaponHandler::kMaxFolderCharacters, 'a');
  ReadLevelStream("resource Fits PlayerWeaponType\nfield AnimationFolder 3 \"" + longest +
                  "\"\nresource Over PlayerWeaponType\nfield AnimationFolder 3 \"" + longest + "b\"\n");
  ASSERT_NE(Find("Fits")->animationFolder, nullptr);
  EXPECT_EQ(std::string(Find("Fits")->animationFolder), longest);
  EXPECT_EQ(Find("Over")->animationFolder, nullptr);
}

TEST_F(PlayerWeaponRecords, RecordsBeyondTheAnnouncedCountAreRefusedAndTheFirstOfAnIdIsFound) {
  // The type line announces two records. Both Twins take a place although they share an id, which
  // leaves none for Third. The look-up then returns the earlier Twin, with clip size 1.
  ReadLevelStream(
      "type PlayerWeaponType 2\n"
      "resource Twin PlayerWeaponType\nfield ClipSize 1 i:1\n"
      "resource Twin PlayerWeaponType\nfield ClipSize 1 i:2\n"
      "resource Third PlayerWeaponType\nfield ClipSize 1 i:3\n");
  EXPECT_EQ(handler->GetCapacity(), 2);
  EXPECT_EQ(handler->GetFinished(), 2);
  ASSERT_NE(Find("Twin"), nullptr);
  EXPECT_EQ(Find("Twin")->properties.clipSize, 1);
  EXPECT_EQ(Find("Third"), nullptr);
}

TEST_F(PlayerWeaponRecords, TheWeaponsPoolFindsAPlayerWeaponBeforeAnEnemyWeapon) {
  // The enemy records need their own handlers in place before the stream is read; the fixture
  // registers only the player one.
  kestrel::test::RegisterWeaponRecords();
  ReadLevelStream(
      "resource Gun PlayerWeaponType\nfield ClipSize 1 i:6\n"
      "resource Gun EnemyWeaponType\nfield ClipSize 1 i:9\n"
      "resource Other EnemyWeaponType\nfield ClipSize 1 i:4\n");
  // Gun exists as both types, so the clip size tells which was found: 6 is the player's record, 9
  // would be the enemy's. Other has no player record, so its 4 shows that the search goes on to
  // the enemy weapons.
  const WeaponProperties* gun = CWeaponFactory::GetWeaponPropertiesByCRC(static_cast<int>(LevelStreamId("Gun")));
  ASSERT_NE(gun, nullptr);
  EXPECT_EQ(gun->clipSize, 6);
  const WeaponProperties* other = CWeaponFactory::GetWeaponPropertiesByCRC(static_cast<int>(LevelStreamId("Other")));
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->clipSize, 4);
  // Undoes this test's own registration, which the fixture's TearDown does not cover.
  CWeapon::Shutdown();
  kestrel::test::UnregisterWeaponRecords();
}

// Needs no fixture, because the fix-ups are static and work on a definition and lists passed in
// directly.
TEST(PlayerWeaponFixups, AStaticMeshIsBuiltOnlyFromAListOfOneMesh) {
  meshtest::LinkedMeshes device;
  StaticMesh* image = device.Place(true, false, 0);
  void* one[] = {image};
  void* two[] = {image, image};
  void* none[] = {nullptr};
  const uint32_t size = static_cast<uint32_t>(image->size);
  const uint32_t sizes[] = {size, size};
  struct Case {
    void* const* list;
    int count;
    bool built;
  };
  // Only a count of one with a real image builds a mesh. The third case has the right count but a
  // null entry, and the fourth has a usable image in the list but a count of 0, so the count
  // decides and not the array's contents.
  for (const Case& c : {Case{one, 1, true}, Case{two, 2, false}, Case{none, 1, false}, Case{one, 0, false}}) {
    PlayerWeaponDefStruct definition;
    PlayerWeaponHandler::FixupMeshes(definition, c.list, sizes, c.count);
    EXPECT_EQ(definition.staticMesh != nullptr, c.built) << c.count;
    // A definition that has its mesh keeps it.
    CStaticMesh* first = definition.staticMesh;
    // Offers a valid single mesh a second time. Where the first call built one, the pointer must
    // be unchanged; for the other cases the outcome is not checked.
    PlayerWeaponHandler::FixupMeshes(definition, one, sizes, 1);
    if (c.built) {
      EXPECT_EQ(definition.staticMesh, first);
    }
  }
  // Binding to no skinned mesh binds nothing.
  PlayerWeaponHandler::BindTextures(one, 1, nullptr);
}

}  // namespace player_weapon_records_test
