// The level's data records and drop tables read from a level stream: fields land by
// id and kind, an int list keeps four entries, unknown fields are skipped, common data
// keeps its defaults until set, and drop-item resources fill the side they name with
// the item weights summed into the fifth category.

#include <gtest/gtest.h>

#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "core/AssetTable.h"
#include "core/MathRandom.h"
#include "core/Registry.h"
#include "core/ResourceManager.h"
#include "core/ResourceStreamInstance.h"
#include "core/ResourceStreamSource.h"
#include "core/ResourceTypeHandlers.h"
#include "game/flow/GameFlow.h"
#include "game/flow/Level.h"
#include "game/flow/LevelData.h"
#include "game/flow/LevelLoad.h"
#include "objects/DumpObjects.h"
#include "platform/arena/ByteSwap.h"
#include "tools/writers/LevelStreamWriter.h"
#include "tools/writers/ShapeWriter.h"

namespace {

namespace RM = Vantor::ResourceManager;
using kestrel::tools::LevelStreamDescription;
using kestrel::tools::LevelStreamField;
using kestrel::tools::LevelStreamId;
using kestrel::tools::LevelStreamResource;

// Builds a four-byte field of kind 1. The value is stored big-endian, so 40 becomes the bytes 00
// 00 00 28. Int, float and byte fields all go out in this one form, so the record has to tell them
// apart by id.
LevelStreamField Word(uint32_t id, uint32_t value) {
  LevelStreamField field;
  field.id = id;
  field.kind = 1;
  field.data.resize(4);
  kestrel::StoreBE32(field.data.data(), value);
  return field;
}
// The bit pattern is passed on unchanged, 1.0f as 0x3F800000, so a NaN or an infinity reaches the
// reader exactly as given.
LevelStreamField Float(uint32_t id, float value) { return Word(id, std::bit_cast<uint32_t>(value)); }
// The field carries no element count of its own: its length, four bytes for each value, is all
// that tells how many there are. Three floats make 12 bytes.
LevelStreamField Floats(uint32_t id, std::vector<float> values) {
  LevelStreamField field;
  field.id = id;
  field.kind = RM::kFieldKindArray5;
  field.data.resize(4 * values.size());
  for (size_t i = 0; i < values.size(); ++i)
    kestrel::StoreBE32(field.data.data() + 4 * i, std::bit_cast<uint32_t>(values[i]));
  return field;
}
// The string's range leaves out its terminator, so a zero byte is added for text that is read back
// as a C string. "sky" takes four bytes.
LevelStreamField Text(uint32_t id, const std::string& text) {
  LevelStreamField field;
  field.id = id;
  field.kind = 2;
  field.data.assign(text.begin(), text.end());
  field.data.push_back(0);
  return field;
}

// The type name goes into the stream as its id. The resource id matters for drop tables, where it
// names the side; for the data records these tests use plain numbers such as 1 and 2.
LevelStreamResource Resource(uint32_t id, const char* type, std::vector<LevelStreamField> fields) {
  LevelStreamResource resource;
  resource.id = id;
  resource.type = LevelStreamId(type);
  resource.fields = std::move(fields);
  return resource;
}

// The level and common records belong to Level and outlast a test, so SetUp puts both back to a
// known state before each one.
class LevelData : public testing::Test {
 protected:
  void SetUp() override {
    System::Registry::Manager::InitClass();
    ASSERT_TRUE(Level::Reset());  // a fresh record and handlers
    // The common record is cleared on its own. Clear leaves defaults rather than all zeros, which
    // the defaults test reads straight after this.
    Level::GetCommonData()->Clear();
  }
  // One test attaches a settings block of its own. Detaching here, for every test, keeps the
  // global settings object from carrying that block into the next one.
  void TearDown() override { g_GameSettings.AttachCoreSettings(nullptr); }

  // Builds the stream in memory and drives it to its end, so that a test can look at the records
  // right after the call. The bytes and the source are locals that the stream reads from, so it is
  // terminated before they go out of scope.
  static void Load(const LevelStreamDescription& description) {
    const std::vector<uint8_t> bytes = kestrel::tools::BuildLevelStream(description);
    RM::MemoryStreamSource source(bytes.data(), static_cast<int32_t>(bytes.size()),
                                  "data/1/1_1/level_a.str");
    RM::StreamInstance& stream = RM::ProcessStream(source);
    // The cap ends the loop for a stream that neither completes nor fails. The check below then
    // reports it, where an open loop would hang the run.
    for (int calls = 0; !RM::IsComplete(stream) && !RM::IsFailed(stream) && calls < 10000; ++calls)
      RM::ReadStream(stream);
    // EXPECT and not ASSERT: an early return here would skip Terminate and leave the stream alive
    // on a dead source.
    EXPECT_TRUE(RM::IsComplete(stream)) << RM::GetError(stream);
    RM::Terminate(stream);
  }

  // Returns a reference into the live record, so a test sees what the last Load wrote.
  static DropItemTable& Axis() { return Level::GetLevelData()->axisDropTable; }
};

// Each field is written by its raw id and read back through the getter for its kind, some under
// another name for the same slot.
TEST_F(LevelData, FieldsLandByIdAndKind) {
  LevelStreamDescription level;
  level.resources.push_back(Resource(
      1, "LevelSpecificDataType",
      {Float(LevelDataRecord::kFarClipDistance, 350.0f), Word(0x97192EED, 40),
       Floats(0x150AA863, {1.0f, 2.0f, 3.0f}), Word(0xB6160FD7, 0x1FF),  // byte field
       Word(0xFBF929F4, 77),                                             // second id of a pair
       Text(0xE6E64B99, "2024-01-01"), Word(0x82D02842, 5),             // ignored
       Word(0x11111111, 9)}));                                           // unexpected: skipped
  Load(level);
  const LevelDataRecord& record = *Level::GetLevelData();
  EXPECT_EQ(record.GetFloat(LevelDataRecord::kFarClipDistance), 350.0f);
  // Written as 0x97192EED, which is the id of the first clear colour component.
  EXPECT_EQ(record.GetInt(LevelDataRecord::kClearColour[0]), 40);
  EXPECT_EQ(record.GetFloat(0x150AA863, 2), 3.0f);
  // The slot is one byte wide, so only the low byte of 0x1FF is kept: 0xFF, or 255.
  EXPECT_EQ(record.GetInt(0xB6160FD7), 0xFF);
  // Written under 0xFBF929F4 and read under 0xDFE36F26: both ids of the pair lead to the same
  // slot.
  EXPECT_EQ(record.GetInt(0xDFE36F26), 77);
  EXPECT_STREQ(record.GetText(0xE6E64B99), "2024-01-01");
  // An id the record doesn't know reads as 0, and the 9 from the stream is stored nowhere.
  EXPECT_EQ(record.GetInt(0x11111111), 0);
  EXPECT_EQ(record.GetAsset(0x6468A0A7), nullptr);  // no asset of that id loaded
}

// A float or a vector that is no finite number is refused on the alert channel naming
// the record and the field, and the record keeps the value it had.
TEST_F(LevelData, FloatsAndVectorsThatAreNoFiniteNumberAreRefusedAndSaid) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // The element says which float of a field is compared. In the vector row it is 1, the infinite
  // one between two good values.
  struct Case {
    const char* type;
    LevelStreamField field;
    uint32_t id;
    int element;
  } cases[] = {
      {"LevelSpecificDataType", Float(LevelDataRecord::kFarClipDistance, nan), LevelDataRecord::kFarClipDistance, 0},
      {"LevelSpecificDataType", Float(LevelDataRecord::kFogStart, -inf), LevelDataRecord::kFogStart, 0},
      {"LevelSpecificDataType", Floats(0x150AA863, {1.0f, inf, 3.0f}), 0x150AA863, 1},
  };
  for (const Case& c : cases) {
    // Each case starts from a reset record, so a value left by the case before can't pass for the
    // one that was kept.
    ASSERT_TRUE(Level::Reset());
    const FieldRecord& record = *Level::GetLevelData();
    // Read ahead of the load, because the load works on this same record.
    const float before = record.GetFloat(c.id, c.element);
    LevelStreamDescription level;
    level.resources.push_back(Resource(1, c.type, {c.field}));
    // The alert is looked for on standard output, so only the load runs inside the capture.
    testing::internal::CaptureStdout();
    Load(level);
    const std::string printed = testing::internal::GetCapturedStdout();
    // The longest text is 21 characters of type name, 10 of ": field 0x" and 8 digits, 39 in all,
    // so 64 bytes leave room for the terminator.
    char expected[64];
    std::snprintf(expected, sizeof expected, "%s: field 0x%08X", c.type, c.id);
    EXPECT_NE(printed.find(expected), std::string::npos) << printed;
    const float after = Level::GetLevelData()->GetFloat(c.id, c.element);
    // The bit comparison below would also pass if the value had been the same NaN before and
    // after, so finiteness is checked on its own.
    EXPECT_TRUE(std::isfinite(after)) << expected;
    // Comparing bits tells 0.0 from -0.0, which compare equal as floats.
    EXPECT_EQ(std::bit_cast<uint32_t>(after), std::bit_cast<uint32_t>(before)) << expected;
  }
  // The common record refuses as the level's does.
  LevelStreamDescription common;
  common.resources.push_back(Resource(1, "CommonDataType", {Float(CommonDataRecord::kCommonFloat, nan)}));
  const float commonBefore = Level::GetCommonData()->GetFloat(CommonDataRecord::kCommonFloat);
  testing::internal::CaptureStdout();
  Load(common);
  char expected[64];
  std::snprintf(expected, sizeof expected, "CommonDataType: field 0x%08X", CommonDataRecord::kCommonFloat);
  EXPECT_NE(testing::internal::GetCapturedStdout().find(expected), std::string::npos);
  EXPECT_EQ(Level::GetCommonData()->GetFloat(CommonDataRecord::kCommonFloat), commonBefore);
}

// A field id that repeats within a resource appends to the list. The first resource offers 10 to
// 60 and fills the four slots with 10, 20, 30 and 40. The second starts again at slot 0 and puts
// 99 over the 10, leaving the other three as they were.
TEST_F(LevelData, AnIntListKeepsFourEntriesAndItsCountPerResource) {
  std::vector<LevelStreamField> fields;
  // Six words under one id: 50 and 60 come when the list is full and are dropped.
  for (uint32_t i = 1; i <= 6; ++i) fields.push_back(Word(0x49821E11, i * 10));
  LevelStreamDescription level;
  level.resources.push_back(Resource(1, "LevelSpecificDataType", fields));
  level.resources.push_back(Resource(2, "LevelSpecificDataType", {Word(0x49821E11, 99)}));
  Load(level);
  const LevelDataRecord& record = *Level::GetLevelData();
  // The count covers the last resource only, although older values still stand in the slots behind
  // it.
  EXPECT_EQ(record.GetIntListCount(0x49821E11), 1);  // the second resource starts again
  const int32_t expected[] = {99, 20, 30, 40};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(record.GetInt(0x49821E11, i), expected[i]);
  EXPECT_EQ(record.GetInt(0x49821E11, 4), 0);  // the count word is not an entry
}

// The reference is taken before the load and read after it, which works because the load writes
// into the same record. Only the field named in the stream changes.
TEST_F(LevelData, CommonDataKeepsItsDefaultsUntilSet) {
  CommonDataRecord& common = *Level::GetCommonData();
  EXPECT_EQ(common.GetInt(0x26924DAC), 25);
  EXPECT_EQ(common.GetFloat(0xD395A060), 1.0f);
  LevelStreamDescription level;
  level.resources.push_back(Resource(1, "CommonDataType", {Word(0x26924DAC, 40)}));
  Load(level);
  EXPECT_EQ(common.GetInt(0x26924DAC), 40);
  EXPECT_EQ(common.GetFloat(0xD395A060), 1.0f);
  // The same id asked of the level record gives 0: a common resource leaves the level's record
  // alone.
  EXPECT_EQ(Level::GetLevelData()->GetInt(0x26924DAC), 0);
}

// A reset turns the int back to 0 and the text to a null pointer, not to an empty string, so a
// reader of text has to check for null.
TEST_F(LevelData, ResetClearsTheRecord) {
  LevelStreamDescription level;
  level.resources.push_back(Resource(1, "LevelSpecificDataType",
                                     {Word(0x97192EED, 40), Text(0x8EEEF1F3, "sky")}));
  Load(level);
  ASSERT_TRUE(Level::Reset());
  EXPECT_EQ(Level::GetLevelData()->GetInt(0x97192EED), 0);
  EXPECT_EQ(Level::GetLevelData()->GetText(0x8EEEF1F3), nullptr);
}

// The side travels as the resource id, since no field names it. Items and categories are matched
// to their field ids by position, and a shorter list just leaves the later fields out of the
// stream. At most five item weights and four category weights may be given, the sizes of the id
// arrays.
LevelStreamResource DropTable(uint32_t side, std::vector<float> itemWeights,
                              std::vector<float> categoryWeights) {
  // Entry i here and entry i of crcIds belong to the same item.
  const uint32_t weightIds[] = {0xAC7C4B7A, 0x35751AC0, 0x42722A56, 0xDC16BFF5, 0xAB118F63};
  const uint32_t crcIds[] = {0x26E24565, 0xBFEB14DF, 0xC8EC2449, 0x5688B1EA, 0x218F817C};
  // There are four ids for five categories: the fifth weight is summed from the items and isn't
  // sent.
  const uint32_t categoryIds[] = {0xEF5BA3DE, 0x67A2E9DC, 0x09F23CFD, 0xD9B33AF4};
  std::vector<LevelStreamField> fields;
  for (size_t i = 0; i < itemWeights.size(); ++i) {
    // Each item gets a CRC that shows its index, 0xA002 for item 2, so a value landing in the
    // wrong slot is noticed.
    fields.push_back(Word(crcIds[i], 0xA000 + static_cast<uint32_t>(i)));
    fields.push_back(Float(weightIds[i], itemWeights[i]));
  }
  for (size_t i = 0; i < categoryWeights.size(); ++i)
    fields.push_back(Float(categoryIds[i], categoryWeights[i]));
  return Resource(side, "DropItemTableType", fields);
}

// The item weights 1, 2 and 3 add up to 6 in category 4, next to the 100 given for category 3. The
// resource for an unknown side must neither fail the load nor change a table.
TEST_F(LevelData, DropTableSumsItemWeightsIntoTheFifthCategory) {
  LevelStreamDescription level;
  level.resources.push_back(DropTable(DropItemTable::kAxisId, {1, 2, 3, 0, 0}, {0, 0, 0, 100}));
  level.resources.push_back(DropTable(0x12345678, {9}, {9, 9, 9, 9}));  // no such side
  Load(level);
  EXPECT_EQ(Axis().categoryWeights[4], 6.0f);
  EXPECT_EQ(Axis().categoryWeights[3], 100.0f);
  // The pickup type stays at -1 after loading; it is looked up only when a draw needs it.
  EXPECT_EQ(Axis().items[2].pickupType, -1);
  EXPECT_EQ(Level::GetAmmoCRC(DropItemTable::kAxisId, 2), 0xA002u);
  // There are five items, so index 5 is one past the end and gives 0, as an unknown side does
  // below.
  EXPECT_EQ(Level::GetAmmoCRC(DropItemTable::kAxisId, 5), 0u);
  EXPECT_EQ(Level::GetAmmoCRC(0x12345678, 0), 0u);
  const DropItemTable& allied = Level::GetLevelData()->alliedDropTable;
  EXPECT_EQ(allied.categoryWeights[3], 100.0f);  // untouched: its default
  EXPECT_EQ(allied.categoryWeights[0], 0.0f);

  // Draws below 100 land in category 3, the rest in 4.
  MathFunSRandom(1);
  // The weights are 0, 0, 0, 100 and 6, in all 106. Categories 0 to 2 weigh nothing and must not
  // be drawn. Category 4 is rare, so the loop accepts either result and doesn't demand both.
  for (int i = 0; i < 50; ++i) {
    const int32_t category = Level::GetWeightedDropObject(DropItemTable::kAxisId);
    EXPECT_TRUE(category == 3 || category == 4) << category;
  }
}

// Loading a side's table replaces its defaults as a whole. This resource names only categories 0
// and 1, so the default 100 of category 3 becomes 0. Category 1 is then the only one with any
// weight, and the draw needs no seed.
TEST_F(LevelData, ATableWithoutTheFourthWeightLosesItsDefault) {
  LevelStreamDescription level;
  level.resources.push_back(DropTable(DropItemTable::kAlliedId, {}, {0, 5}));
  Load(level);
  const DropItemTable& allied = Level::GetLevelData()->alliedDropTable;
  EXPECT_EQ(allied.categoryWeights[3], 0.0f);
  EXPECT_EQ(Level::GetWeightedDropObject(DropItemTable::kAlliedId), 1);
}

// Only category 1 has weight, so any draw picks it, and the difference between the cases comes
// from the difficulty alone: 1 and 2 return it, 3 turns it into 0.
TEST_F(LevelData, CategoryOneGivesNothingOnTheHardestDifficulty) {
  LevelStreamDescription level;
  level.resources.push_back(DropTable(DropItemTable::kAxisId, {}, {0, 5, 0, 0}));
  Load(level);
  struct Case { int32_t difficulty, expected; };
  // Static, because the settings object keeps a pointer to the block until TearDown, after this
  // body has returned.
  static SCoreGameSettings core;
  core.TotalReset();
  g_GameSettings.AttachCoreSettings(&core);
  for (Case c : {Case{1, 1}, Case{2, 1}, Case{3, 0}}) {
    // The difficulty is read at each draw, so changing the attached block is enough.
    core.difficulty = c.difficulty;
    EXPECT_EQ(Level::GetWeightedDropObject(DropItemTable::kAxisId), c.expected) << c.difficulty;
  }
  // A side that isn't known gives category 0.
  EXPECT_EQ(Level::GetWeightedDropObject(0x1234), 0);
}

// Item 0 weighs 0 and item 1 weighs 5. A type's weight is the sum over the items of that pickup
// type, so the result turns on which type item 1 has.
TEST_F(LevelData, RandomAmmoWeighsTheTwoTypesByTheirItems) {
  LevelStreamDescription level;
  level.resources.push_back(DropTable(DropItemTable::kAlliedId, {0, 5}, {}));
  Load(level);
  // With no object definitions loaded every item's pickup type is 0: type 1 weighs
  // nothing and the first type is returned.
  EXPECT_EQ(Level::GetRandomAmmo(DropItemTable::kAlliedId, 0, 1), 0);
  // The draw has replaced the -1 of a fresh item with the type it looked up.
  EXPECT_EQ(Level::GetLevelData()->alliedDropTable.items[1].pickupType, 0);
  // Item i of pickup type i (as the object definitions give it, cached in the table).
  DropItemTable& table = Level::GetLevelData()->alliedDropTable;
  // With the cached types overwritten, type 0 has only item 0 and weighs 0, while type 1 has item
  // 1 and weighs 5. All twenty draws below must therefore give 1.
  for (int i = 0; i < DropItemTable::kItems; ++i) table.items[i].pickupType = i;
  for (int i = 0; i < 20; ++i) EXPECT_EQ(Level::GetRandomAmmo(DropItemTable::kAlliedId, 0, 1), 1);
}

// The level start binds the shape inside the level data's specular-map texture asset;
// an asset too short for its shape, or none, binds nothing.
TEST_F(LevelData, SpecularMapShapeLiesInsideItsTextureAsset) {
  // The texture resource needs both the asset table to live in and the handler for default types
  // to take it there.
  ASSERT_TRUE(System::AssetTable::InitClass());
  ASSERT_TRUE(Loading::ResourceManager::DefaultType::InitClass());
  kestrel::tools::ShapeEntry shape;
  shape.name = "shin";
  shape.type = 17;  // I8
  shape.width = shape.height = 8;
  shape.tiled = true;
  // One byte per pixel in I8, so 8 by 8 takes 64 bytes.
  shape.pixels.assign(64, 0xC0);
  // The file goes into the stream's text form as hex digits behind "x:".
  std::string whole = "x:";
  for (uint8_t b : kestrel::tools::WriteShapeFile({shape})) {
    // Two digits and the terminator.
    char two[3];
    std::snprintf(two, sizeof two, "%02x", b);
    whole += two;
  }
  // The truncated row keeps the two characters of "x:" and 48 digits, which is 24 bytes: enough to
  // hold the shape's offset at byte 20 but none of what it points to. The last row has no texture
  // at all, so the reference finds nothing and nothing is said about it.
  const struct {
    const char* name;
    std::string records;
    bool bound, reported;
  } cases[] = {
      {"sound", "resource shine FileTypeTexture\nfield data 9 " + whole + "\n", true, false},
      {"truncated", "resource shine FileTypeTexture\nfield data 9 " + whole.substr(0, 2 + 2 * 24) + "\n", false, true},
      {"none", "", false, false},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Level::Reset());
    std::string error;
    // The record refers to its texture by the CRC of the resource's name, and the texture comes
    // first in the stream.
    const std::vector<uint8_t> bytes = kestrel::tools::BuildLevelStreamFromText(
        c.records + "resource level LevelSpecificDataType\nfield SpecularMap 1 crc:shine\n", &error);
    ASSERT_FALSE(bytes.empty()) << error;
    RM::MemoryStreamSource source(bytes.data(), static_cast<int32_t>(bytes.size()), "data/1/1_1/level_a.str");
    RM::StreamInstance& stream = RM::ProcessStream(source);
    for (int calls = 0; !RM::IsComplete(stream) && !RM::IsFailed(stream) && calls < 10000; ++calls)
      RM::ReadStream(stream);
    EXPECT_TRUE(RM::IsComplete(stream)) << RM::GetError(stream);
    // The asset is used after its stream is gone, so the pointers compared below must lie in the
    // asset table's copy.
    RM::Terminate(stream);
    testing::internal::CaptureStdout();
    const void* bound = Gameloop_LevelSpecularMapShape();
    const std::string printed = testing::internal::GetCapturedStdout();
    uint32_t size = 0;
    const auto* asset = static_cast<const uint8_t*>(Level::GetLevelData()->GetAssetBlock(LevelDataRecord::kSpecularMap, &size));
    if (c.bound) {
      // ASSERT, because the next line reads through the pointer.
      ASSERT_NE(asset, nullptr) << c.name;
      // The big-endian word at byte 20 is the shape's offset from the start of the asset.
      EXPECT_EQ(bound, asset + kestrel::LoadBE32(asset + 20)) << c.name;
    } else {
      EXPECT_EQ(bound, nullptr) << c.name;
      // Compares two truths: the truncated asset has to be reported, and the missing one must not
      // be.
      EXPECT_EQ(printed.find("level data SpecularMap") != std::string::npos, c.reported) << c.name << printed;
    }
    // The table is emptied between cases, or the texture of the first would still be found by the
    // last.
    System::AssetTable::Shutdown();
    ASSERT_TRUE(System::AssetTable::InitClass());
  }
  System::AssetTable::Shutdown();
}

// The level's dropped-item capacity: 0 (the default) and 1 to the container's most
// pass; a negative or larger one is refused, said naming the level's stream, and the
// container holds the default.
TEST(LevelDroppedItemCapacity, OneOutOfBoundsIsRefusedNamingTheStream) {
  constexpr int32_t kMost = CDumpObjectContainer::kMaxCapacity;
  constexpr int32_t kDefault = CDumpObjectContainer::kCapacity;
  // Used is what the check returns and held is what the container makes of it. A 0 returned stands
  // for the default, whether it was asked for or came from a refusal.
  struct Case {
    int32_t capacity;
    int32_t used;
    int32_t held;  // by the container
  } cases[] = {
      {0, 0, kDefault}, {5, 5, 5}, {kMost, kMost, kMost}, {-1, 0, kDefault}, {kMost + 1, 0, kDefault},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    const int32_t used = Gameloop_CheckDroppedItemCapacity(c.capacity, "data/2/2_1/level_a.str");
    EXPECT_EQ(used, c.used) << c.capacity;
    // Passing 0 makes the container take its default capacity.
    CDumpObjectContainer::GetSingleton().SetCapacity(used);
    EXPECT_EQ(CDumpObjectContainer::GetSingleton().GetCapacity(), c.held) << c.capacity;
    // Each case starts without a container, so a capacity set before can't carry over.
    CDumpObjectContainer::Destroy();
    const std::string printed = testing::internal::GetCapturedStdout();
    // A refusal shows as a result that differs from the input: -1 and one above the most come back
    // as 0. A plain 0 comes back unchanged and so must print nothing.
    const bool refused = c.used != c.capacity;
    EXPECT_EQ(printed.find("data/2/2_1/level_a.str: the level data's DroppedItemCapacity") != std::string::npos,
              refused)
        << c.capacity << ": " << printed;
  }
}

}  // namespace
