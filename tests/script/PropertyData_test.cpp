// The level's property data and proximity tree written by the level writer and read
// back in place: classes with inherited and redefined fields, every kind of value,
// lists (empty and not), texts (id 0 and absent), names, placements and the tree's
// leaves; damaged blocks are refused with what is wrong, and reading leaves the block's
// bytes as they were, so a restart reads the same block again.

#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/CRC32.h"
#include "scriptobjects/FlexPropDatabase.h"
#include "scriptobjects/PropBSPTree.h"
#include "scriptobjects/PropertyDataFormat.h"
#include "tools/writers/PropertyDataWriter.h"

namespace {

namespace F = PropertyDataFormat;
using propertydata::FlexProp;
using propertydata::FlexPropDatabase;
using propertydata::PropBSPTree;
using kestrel::tools::PropertyDataSource;

// The CRC-32 is cast to a signed number, so a name whose checksum has its top bit set gives a
// negative id. Tests that need the unsigned form cast it back, which restores the same 32 bits.
int32_t Id(const char* name) { return static_cast<int32_t>(ZQ::CRC32::CalcString(name)); }

// Objects are numbered in the order they are written: Door 0, Lamp 1, the second Door 2, Loose 3,
// and the tests rely on these indices. The tree is written parent first, then its lower side, then
// its upper side, so the root splits at x 0 and its upper side splits again at y 5. A leaf's
// "Door" resolves to record 0, the first of that name.
constexpr const char* kSource = R"(
version 13
class Trigger
field Radius float
field Message enum
field Script text
field Model file
field Group list
field Targets list
field Count int
class BasicTrigger Trigger
field Count int          # redefines the parent's field
field Flag bool
object Door BasicTrigger
at 1 2 3 90
set Radius 2.5
set Message Open
set Model data\props/door.v1.mdl
set Group 7 Allies
set Count 42
set Flag true
object Lamp Trigger
at 4 5 6
set Script LampScript
set Count 5
object Door Trigger
object Loose NoSuchClass
lightvolume 3
node x 0
leaf -10 0 -10 10 0 5 Door
node y 5
leaf 0 10 -10 5 0 5 Lamp +Door
leaf 0 10 5 10 0 5
)";

// Uses EXPECT because gtest's ASSERT macros need a function returning void. After a parse error
// the test goes on with whatever was parsed, so the first failure reported is the one to look at.
PropertyDataSource Parsed(const char* text = kSource) {
  PropertyDataSource source;
  std::string error;
  EXPECT_TRUE(kestrel::tools::ParsePropertyDataSource(text, source, error)) << error;
  return source;
}

std::vector<uint8_t> Block(const PropertyDataSource& source) {
  std::vector<uint8_t> block;
  std::string error;
  EXPECT_TRUE(kestrel::tools::WritePropertyBlock(source, block, error)) << error;
  return block;
}

// Takes the whole source and not just the tree, since leaves name their triggers and the block
// stores them as record indices.
std::vector<uint8_t> Tree(const PropertyDataSource& source) {
  std::vector<uint8_t> block;
  std::string error;
  EXPECT_TRUE(kestrel::tools::WriteProximityTreeBlock(source, block, error)) << error;
  return block;
}

// The database and the tree are reached through static functions, so what one test loads would
// still be there for the next. Unloading both after each test keeps the tests independent of their
// order.
class PropertyData : public testing::Test {
 protected:
  void TearDown() override {
    FlexPropDatabase::Unload();
    PropBSPTree::Unload();
  }
  // The database reads the block in place, so callers keep the vector in a local that outlives
  // their reads; a temporary would leave it reading freed bytes. A failed ASSERT here leaves this
  // helper but not the calling test.
  void Load(const std::vector<uint8_t>& block) {
    PropertyDataError error;
    ASSERT_TRUE(FlexPropDatabase::Load(block.data(), static_cast<uint32_t>(block.size()), error)) << error.text;
  }
  FlexProp Record(int index) {
    FlexProp property;
    EXPECT_TRUE(FlexPropDatabase::GetPropertyByIndex(index, property));
    return property;
  }
};

TEST_F(PropertyData, WrittenBlockReadsBackEveryKindOfValue) {
  const std::vector<uint8_t> block = Block(Parsed());
  Load(block);
  ASSERT_EQ(FlexPropDatabase::GetNumProperties(), 4);
  EXPECT_EQ(FlexPropDatabase::GetVersion(), 13u);
  EXPECT_EQ(FlexPropDatabase::GetNumLightVolumes(), 1);
  const FlexProp door = Record(0);
  EXPECT_STREQ(door.GetName(), "Door");
  EXPECT_STREQ(door.GetTheClassName(), "BasicTrigger");
  // Door's class is the child, so the parent link has to be followed to reach Trigger, where
  // Radius, Message and the other inherited fields are declared.
  EXPECT_STREQ(door.GetClassInfo().GetParent().GetName(), "Trigger");
  EXPECT_FLOAT_EQ(door.GetFloat(Id("Radius")), 2.5f);
  // An enum is stored as the CRC-32 of its word, so "Open" can be compared by checksum but not
  // read back as text.
  EXPECT_EQ(door.GetEnum(Id("Message")), ZQ::CRC32::CalcString("Open"));
  EXPECT_EQ(door.GetInt("Count"), 42);  // the child's own field, not the parent's
  EXPECT_TRUE(door.GetBool("Flag"));
  // The path comes back with its mixed slashes untouched; cutting it down to a base name is left
  // to GetBaseNameCRC, which accepts both kinds and drops just the last extension, giving
  // "door.v1".
  EXPECT_STREQ(door.GetString(Id("Model")), "data\\props/door.v1.mdl");
  EXPECT_EQ(propertydata::GetBaseNameCRC(door.GetString(Id("Model"))), ZQ::CRC32::CalcString("door.v1"));
  // A text field the class has but the record leaves unset reads as null, while a field the class
  // lacks reads as an empty text. Callers must therefore check for null before using the result.
  EXPECT_EQ(door.GetString(Id("Script")), nullptr);  // present, string id 0
  EXPECT_STREQ(door.GetString(Id("Absent")), "");
  EXPECT_EQ(door.GetList(Id("Group")).GetCount(), 2u);
  // Numbers in a list are kept as they are and words become their CRC-32, so "7 Allies" is stored
  // as 7 and the checksum of "Allies".
  EXPECT_EQ(door.GetList(Id("Group")).Get(0), 7u);
  EXPECT_TRUE(door.GetList(Id("Group")).Contains(ZQ::CRC32::CalcString("Allies")));
  EXPECT_EQ(door.GetList(Id("Targets")).GetCount(), 0u);  // written as the empty-list mark
  // The list of an absent field can still be queried. Looking for 0 shows that the 0 given for a
  // missing entry is not mistaken for a member.
  EXPECT_FALSE(door.GetList(Id("Absent")).Contains(0));
  EXPECT_EQ(door.GetFieldOffset(Id("Absent")), -1);
  EXPECT_EQ(door.GetFieldType(Id("Absent")), 0u);
  EXPECT_EQ(door.GetFieldType(Id("Group")), F::kTypeList);
  CMatrix matrix;
  door.GetMatrix(matrix);
  EXPECT_NEAR(matrix.GetFront().x, -1.0f, 1e-3f);  // heading 90 degrees: front turned to -x
  CVector3 position;
  door.GetPosition(position);
  EXPECT_EQ(position.z, 3.0f);
  const FlexProp lamp = Record(1);
  EXPECT_STREQ(lamp.GetString("Script"), "LampScript");
  EXPECT_EQ(lamp.GetInt("Count"), 5);
  // Flag is declared in BasicTrigger and Lamp is a plain Trigger, so a child's field must not show
  // up in a record of the parent class.
  EXPECT_FALSE(lamp.IsFieldValid(Id("Flag")));
  // Two records named Door: both are in the list, the name table holds the later one.
  EXPECT_STREQ(FlexPropDatabase::FindProperty(ZQ::CRC32::CalcString("Door")).GetTheClassName(), "Trigger");
  // A record whose class is missing reads every field as absent.
  const FlexProp loose = Record(3);
  // The source names a class that is never declared, yet the block is written and loaded; the
  // record then has an invalid class and its fields fall back to neutral values.
  EXPECT_FALSE(loose.GetClassInfo().IsValid());
  EXPECT_EQ(loose.GetInt("Count"), 0);
  FlexProp past;
  // With four records the last index is 3, so 4 is the first one that must be refused.
  EXPECT_FALSE(FlexPropDatabase::GetPropertyByIndex(4, past));
}

// Field descriptors must be sorted by id, and a block with unsorted ones is refused. If writer and
// reader disagreed on whether ids compare as signed or unsigned, ids with the top bit set would
// sort to the wrong end and be missed.
TEST_F(PropertyData, FieldIdsAtOrAboveTheSignBitAreFound) {
  // Field names whose CRC-32 have the top bit set and clear, in one class.
  PropertyDataSource source;
  source.classes.push_back({"Mixed", "", {}});
  std::vector<std::string> names;
  // The loop ends on the number of names and not on i, giving Field0 to Field7.
  for (int i = 0; names.size() < 8; ++i) names.push_back("Field" + std::to_string(i));
  for (const std::string& name : names) source.classes[0].fields.push_back({name, 1});
  kestrel::tools::PropertyRecordSource record;
  record.name = "One";
  record.className = "Mixed";
  // Each field gets its own value, 100 to 107, so a lookup that lands on a neighbouring field
  // shows up as a wrong number.
  for (size_t i = 0; i < names.size(); ++i) record.values.push_back({names[i], 1, static_cast<uint32_t>(100 + i), "", {}});
  source.records.push_back(record);
  const std::vector<uint8_t> block = Block(source);
  Load(block);
  int negative = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    negative += Id(names[i].c_str()) < 0;
    EXPECT_EQ(Record(0).GetInt(names[i].c_str()), static_cast<int32_t>(100 + i)) << names[i];
  }
  // Makes sure the sample holds at least one id with the top bit set; without one the test would
  // pass without trying the case it is for.
  EXPECT_GT(negative, 0);
}

// Reads are checked: a field the record lacks, a field read as another kind than it
// is and a float that holds no finite number read as the neutral value, and a list
// entry past the list's end as 0, never as the bytes of another kind or past the list.
TEST_F(PropertyData, ReadsOfAnotherKindOrNoNumberOrPastAListGiveTheNeutralValue) {
  const std::vector<uint8_t> block = Block(Parsed(R"(
class Lamp
field Count int
field Speed float
field NoNumber float
field Infinite float
field Label text
field Group list
object A Lamp
set Count 7
set Speed 2.5
set NoNumber nan
set Infinite -inf
set Label Hello
set Group 3 4
)"));
  Load(block);
  const FlexProp lamp = Record(0);
  // A value that is not a finite number is said once for its record and field,
  // however often it is read.
  testing::internal::CaptureStdout();
  // Both fields are read three times with output captured, so a message for each read would appear
  // three times and fail the checks below.
  for (int read = 0; read < 3; ++read) {
    lamp.GetFloat("NoNumber");
    lamp.GetFloat("Infinite");
  }
  const std::string said = testing::internal::GetCapturedStdout();
  // The expected text is 77 characters plus its terminator, so it fits in 96. A longer message
  // would be cut by snprintf, and the search would then match a mere prefix.
  char noNumber[96];
  std::snprintf(noNumber, sizeof noNumber, "record \"A\" (Lamp): field 0x%08X holds nan, not a finite number; 0 is used",
                static_cast<uint32_t>(Id("NoNumber")));
  EXPECT_NE(said.find(noNumber), std::string::npos) << said;
  // The first and last occurrence being the same means the message appears once. Both searches
  // also agree when nothing is found, which is why the check above must come first.
  EXPECT_EQ(said.find(noNumber), said.rfind(noNumber)) << said;
  EXPECT_NE(said.find("holds -inf"), std::string::npos) << said;
  EXPECT_EQ(said.find("holds -inf"), said.rfind("holds -inf")) << said;
  // Int, enum, float and bool fields share one 32-bit word, so reading one as another gives its
  // raw bits: Count 7 read as a float is about 9.8e-45, and Speed 2.5 read as an int is
  // 0x40200000. Texts and lists are kept apart and give 0 when read as a word. hasWord is what
  // HasField should say, which is false for a text or list even though the record has it.
  const struct {
    const char* field;
    int32_t asInt;
    float asFloat;
    const char* asText;
    uint32_t listCount;
    bool hasWord;
  } cases[] = {
      {"Absent", 0, 0.0f, "", 0, false},
      {"Count", 7, std::bit_cast<float>(7), "", 0, true},
      {"Speed", std::bit_cast<int32_t>(2.5f), 2.5f, "", 0, true},
      {"NoNumber", std::bit_cast<int32_t>(std::numeric_limits<float>::quiet_NaN()), 0.0f, "", 0, true},
      {"Infinite", std::bit_cast<int32_t>(-std::numeric_limits<float>::infinity()), 0.0f, "", 0, true},
      {"Label", 0, 0.0f, "Hello", 0, false},  // a text is no word
      {"Group", 0, 0.0f, "", 2, false},       // a list is no word and no text
      {"Name", 0, 0.0f, "A", 0, false},       // the record's name
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    // The getters are called by name, by signed id and by unsigned id, so the overloads are held
    // to the same answers.
    const uint32_t id = static_cast<uint32_t>(Id(c.field));
    EXPECT_EQ(lamp.GetInt(c.field), c.asInt);
    EXPECT_EQ(lamp.GetInt(id), c.asInt);
    EXPECT_EQ(lamp.GetEnum(Id(c.field)), static_cast<uint32_t>(c.asInt));
    EXPECT_EQ(lamp.GetEnum(id), static_cast<uint32_t>(c.asInt));
    // Exact comparison works for NoNumber too, because the getter turns nan into 0; a nan passed
    // through would compare unequal even to itself.
    EXPECT_EQ(lamp.GetFloat(c.field), c.asFloat);
    EXPECT_EQ(lamp.GetFloat(id), c.asFloat);
    // GetBool tests the raw word and not the float value, so NoNumber is true here although
    // GetFloat gives 0 for it.
    EXPECT_EQ(lamp.GetBool(id), c.asInt != 0);
    EXPECT_STREQ(lamp.GetString(c.field), c.asText);
    EXPECT_STREQ(lamp.GetString(id), c.asText);
    EXPECT_EQ(lamp.GetList(Id(c.field)).GetCount(), c.listCount);
    EXPECT_EQ(lamp.GetList(id).GetCount(), c.listCount);
    EXPECT_EQ(lamp.HasField(id), c.hasWord);
  }
  EXPECT_STREQ(lamp.GetName(), "A");
  const propertydata::FlexPropList group = lamp.GetList(Id("Group"));
  EXPECT_EQ(group.Get(1), 4u);
  EXPECT_EQ(group.Get(2), 0u);
  // The largest index catches a bounds check that adds to or scales the index first, since
  // 0xFFFFFFFF + 1 wraps to 0 and would pass as in range.
  EXPECT_EQ(group.Get(0xFFFFFFFFu), 0u);
}

TEST_F(PropertyData, ReadingLeavesTheBlockAsItWasSoARestartReadsItAgain) {
  const std::vector<uint8_t> written = Block(Parsed());
  // A separate copy is loaded, so the untouched original can be compared with it byte by byte
  // after each load.
  const std::vector<uint8_t> block = written;
  Load(block);
  EXPECT_EQ(block, written);
  // Loads again without unloading first, as a restart does. Anything the first load had changed in
  // place, such as an offset turned into an address, would make this second one fail or misread.
  Load(block);
  EXPECT_EQ(Record(0).GetInt("Count"), 42);
  EXPECT_EQ(block, written);
}

TEST_F(PropertyData, TreeLeavesNameTheirTriggers) {
  const PropertyDataSource source = Parsed();
  const std::vector<uint8_t> tree = Tree(source);
  PropertyDataError error;
  // The 4 is the number of records in the source. Each trigger index in a leaf must be below it,
  // or the tree is refused.
  ASSERT_TRUE(PropBSPTree::Load(tree.data(), static_cast<uint32_t>(tree.size()), 4, error)) << error.text;
  // x is -1, below the root's split at 0, so the walk takes the lower side and ends in the leaf
  // that lists Door.
  const F::PropBSPLeaf* left = PropBSPTree::FindLeaf(-1.0f, 0.0f, 0.0f);
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(PropBSPTree::View(*left).GetNumTriggers(), 1u);
  EXPECT_EQ(PropBSPTree::View(*left).GetTriggerIndex(0), 0u);
  // x 1 takes the root's upper side, then y 5 meets the split at 5 exactly.
  const F::PropBSPLeaf* middle = PropBSPTree::FindLeaf(1.0f, 5.0f, 0.0f);  // at the split: the lower side
  ASSERT_NE(middle, nullptr);
  const propertydata::PropBSPLeafView view = PropBSPTree::View(*middle);
  ASSERT_EQ(view.GetNumTriggers(), 2u);
  EXPECT_EQ(view.GetTriggerIndex(0), 1u);
  // Lamp is written without a plus sign and Door with one, and that sign is what sets the
  // wholly-inside mark. The mark belongs to the leaf's entry: the same Door stands unmarked in the
  // left leaf.
  EXPECT_FALSE(view.IsWhollyInside(0));
  EXPECT_EQ(view.GetTriggerIndex(1), 0u);
  EXPECT_TRUE(view.IsWhollyInside(1));
  // The box keeps the order of the leaf line, 0 10 -10 5 0 5, so entry 3 is the first 5.
  EXPECT_EQ(view.GetBox(3), 5.0f);
  // y 6 is above the split at 5. A leaf without triggers is still found, so callers must tell a
  // null leaf from one that lists nothing.
  const F::PropBSPLeaf* empty = PropBSPTree::FindLeaf(1.0f, 6.0f, 0.0f);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(PropBSPTree::View(*empty).GetNumTriggers(), 0u);
}

// The cases pin down the order of the cuts: the folder goes first, so the dot in "dir.v2/name" is
// not taken for an extension, and then just the last extension goes, so "x.y.z" keeps "x.y".
TEST(PropertyDataBaseName, BaseNameCrcDropsFoldersAndExtension) {
  const struct {
    const char* path;
    const char* base;
  } cases[] = {{"a\\b/c.txt", "c"}, {"dir/name", "name"}, {"dir.v2/name", "name"},
               {"x.y.z", "x.y"},     {"plain", "plain"},   {"dir/", ""}};
  for (const auto& c : cases) EXPECT_EQ(propertydata::GetBaseNameCRC(c.path), ZQ::CRC32::CalcString(c.base)) << c.path;
  EXPECT_EQ(propertydata::GetBaseNameCRC(""), 0u);
  EXPECT_EQ(propertydata::GetBaseNameCRC(nullptr), 0u);
}

// Byte positions of the written demo source's parts, for damaging them.
struct Layout {
  F::BPDHeader header;
  uint32_t firstField;  // the first class's first field descriptor
};

// The header is copied out because a byte vector can't be read as a header object directly. Its
// offsets count from the block's start, and the first class's field descriptors follow straight
// after its fixed part. The block must hold at least a whole header.
Layout LayoutOf(const std::vector<uint8_t>& block) {
  Layout layout;
  std::memcpy(&layout.header, block.data(), sizeof layout.header);
  layout.firstField = layout.header.classes + sizeof(F::FlexPropClassFormat);
  return layout;
}

// Writes the word in the property block's little-endian order whatever the host's own order is.
// The position is not checked, so it must leave four bytes before the block's end.
void PutWord(std::vector<uint8_t>& block, uint32_t at, uint32_t word) {
  const F::le_u32 value = word;
  std::memcpy(block.data() + at, &value, 4);
}

TEST(PropertyDataDamaged, DamagedBlocksAreRefusedWithWhatIsWrong) {
  const std::vector<uint8_t> good = Block(Parsed());
  const Layout at = LayoutOf(good);
  const uint32_t record0 = at.header.properties;
  // The damage functions are lambdas without captures, since just those convert to plain function
  // pointers; whatever they need to find their target is passed in. Each message is a fragment
  // that the error text must contain, so a block refused for some other reason still fails the
  // case.
  const struct {
    const char* what;
    void (*damage)(std::vector<uint8_t>&, const Layout&, uint32_t);
    const char* message;
  } cases[] = {
      {"cut short", [](std::vector<uint8_t>& b, const Layout&, uint32_t) { b.resize(50); }, "shorter than its"},
      {"a version the reader does not know",
       [](std::vector<uint8_t>& b, const Layout&, uint32_t) { PutWord(b, offsetof(F::BPDHeader, version), 14); },
       "version 14 is none the reader knows (12 or 13)"},
      {"class record size 0", [](std::vector<uint8_t>& b, const Layout& l, uint32_t) { PutWord(b, l.header.classes + 4, 0); },
       "class 0 has a record size of 0"},
      {"record size 0", [](std::vector<uint8_t>& b, const Layout&, uint32_t r) { PutWord(b, r + 8, 0); },
       "record 0 has a record size of 0"},
      {"record size past the block", [](std::vector<uint8_t>& b, const Layout&, uint32_t r) { PutWord(b, r + 8, 0x7ffffff0); },
       "does not fit"},
      {"string id past the table", [](std::vector<uint8_t>& b, const Layout&, uint32_t r) { PutWord(b, r, 999); },
       "names string 999"},
      {"string table count", [](std::vector<uint8_t>& b, const Layout& l, uint32_t) { PutWord(b, l.header.stringTable, 0x40000000); },
       "do not fit"},
      {"string offset past the block",
       [](std::vector<uint8_t>& b, const Layout& l, uint32_t) { PutWord(b, l.header.stringTable + 8, 0x100000); }, "lies past the block"},
      {"class offset", [](std::vector<uint8_t>& b, const Layout&, uint32_t) { PutWord(b, 0x40, 0x7fffffff); }, "class offset"},
      {"class count", [](std::vector<uint8_t>& b, const Layout&, uint32_t) { PutWord(b, 0x44, 0xffffffff); }, "cannot fit"},
      {"record count", [](std::vector<uint8_t>& b, const Layout&, uint32_t) { PutWord(b, 0x4c, 1000); }, "cannot fit"},
      {"unsorted fields",
       [](std::vector<uint8_t>& b, const Layout& l, uint32_t) { PutWord(b, l.firstField, 0x7fffffff); }, "not sorted"},
      {"field past its record",
       [](std::vector<uint8_t>& b, const Layout& l, uint32_t) { PutWord(b, l.firstField + 8, 4000); }, "lies past the record"},
      {"parent loop",
       [](std::vector<uint8_t>& b, const Layout& l, uint32_t) {
         // Copies the class's own name into its parent word, making it its own parent, the
         // shortest possible loop.
         uint32_t name;
         std::memcpy(&name, b.data() + l.header.classes, 4);
         PutWord(b, l.header.classes + 8, name);
       },
       "form a loop"},
      {"placement not a number",
       [](std::vector<uint8_t>& b, const Layout&, uint32_t r) { PutWord(b, r + 12, 0x7fc00000); }, "finite"},
      {"light volume of 256 nodes",
       [](std::vector<uint8_t>& b, const Layout& l, uint32_t) {
         // 256 is the smallest count over the limit of 255, and it would become 0 if it were cut
         // to one byte.
         const F::le_u16 count = 256;
         std::memcpy(b.data() + l.header.lightVolumes + 4, &count, 2);
       },
       "more than 255"},
      {"light volume child outside its volume",
       [](std::vector<uint8_t>& b, const Layout& l, uint32_t) {
         // The volume's first word is the offset of its nodes. The child is pointed three bytes
         // past that, inside the volume but not at the start of a node, so a plain range check
         // would not be enough to refuse it.
         uint32_t nodes;
         std::memcpy(&nodes, b.data() + l.header.lightVolumes, 4);
         PutWord(b, nodes + 144, nodes + 3);
       },
       "is not a node of its volume"},
  };
  for (const auto& c : cases) {
    // Each case damages a fresh copy, so the faults don't add up and the positions in the layout
    // stay right.
    std::vector<uint8_t> block = good;
    c.damage(block, at, record0);
    PropertyDataError error;
    EXPECT_FALSE(FlexPropDatabase::Load(block.data(), static_cast<uint32_t>(block.size()), error)) << c.what;
    EXPECT_NE(std::strstr(error.text, c.message), nullptr) << c.what << ": " << error.text;
    // A refused block must leave nothing loaded, not a half-read database.
    EXPECT_FALSE(FlexPropDatabase::IsLoaded()) << c.what;
  }
  // A list whose offset lies past the block: the Door's Group list.
  std::vector<uint8_t> block = good;
  PropertyDataError error;
  // The good block is loaded first because the reader is asked where Group lies in the record; the
  // layout above holds no field offsets.
  ASSERT_TRUE(FlexPropDatabase::Load(block.data(), static_cast<uint32_t>(block.size()), error));
  FlexProp door;
  FlexPropDatabase::GetPropertyByIndex(0, door);
  // Field offsets count from the record's value area and not from the record's start, so both are
  // added to reach the word that holds the list's offset.
  const uint32_t slot = record0 + F::kValueAreaOffset + static_cast<uint32_t>(door.GetFieldOffset(Id("Group")));
  // Unloaded before the bytes change, since the database reads this same vector in place.
  FlexPropDatabase::Unload();
  // Two bytes before the end there is no room left for even one 32-bit word, so the check has to
  // cover what the list needs and not just where it starts.
  PutWord(block, slot, static_cast<uint32_t>(block.size()) - 2);
  EXPECT_FALSE(FlexPropDatabase::Load(block.data(), static_cast<uint32_t>(block.size()), error));
  EXPECT_NE(std::strstr(error.text, "list"), nullptr) << error.text;
}

// The tree block is big-endian, unlike the property block, so the two writers of words can't be
// swapped: 65 written in the wrong order would be read as 0x41000000.
void PutBigWord(std::vector<uint8_t>& block, uint32_t at, uint32_t word) {
  const F::be_u32 value = word;
  std::memcpy(block.data() + at, &value, 4);
}

TEST(PropertyDataDamaged, DamagedTreesAreRefusedWithWhatIsWrong) {
  const std::vector<uint8_t> good = Tree(Parsed());
  const uint32_t root = sizeof(F::PropBSPHeader);
  // The writer puts the root straight after the header and its lower child straight after the
  // root. The cases below depend on that order to hit a leaf's trigger count and list offset.
  const uint32_t firstLeaf = root + sizeof(F::PropBSPNode);  // the root's lower child
  const struct {
    const char* what;
    void (*damage)(std::vector<uint8_t>&, uint32_t, uint32_t);
    // The number of triggers varies by case because the tree is checked against it: the first case
    // leaves the bytes alone and claims one trigger, so Lamp's index 1 is already too high.
    uint32_t numTriggers;
    const char* message;
  } cases[] = {
      {"too few triggers", [](std::vector<uint8_t>&, uint32_t, uint32_t) {}, 1, "past the level's 1 triggers"},
      {"loop", [](std::vector<uint8_t>& b, uint32_t r, uint32_t) { PutBigWord(b, r + 8, r); }, 4, "reached twice"},
      {"node past the block", [](std::vector<uint8_t>& b, uint32_t r, uint32_t) { PutBigWord(b, r + 8, 0x10000); }, 4,
       "past the block"},
      {"root past the block", [](std::vector<uint8_t>& b, uint32_t, uint32_t) { PutBigWord(b, 36, 0x10000); }, 4,
       "past the block"},
      {"trigger list past the block",
       [](std::vector<uint8_t>& b, uint32_t, uint32_t l) { PutBigWord(b, l + 40, 0x100000); }, 4, "does not fit"},
      {"a leaf of 65 triggers", [](std::vector<uint8_t>& b, uint32_t, uint32_t l) { PutBigWord(b, l, 65); }, 4,
       "lists 65 triggers, more than the 64"},
      {"cut short", [](std::vector<uint8_t>& b, uint32_t, uint32_t) { b.resize(20); }, 4, "shorter than"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> block = good;
    c.damage(block, root, firstLeaf);
    PropertyDataError error;
    EXPECT_FALSE(PropBSPTree::Load(block.data(), static_cast<uint32_t>(block.size()), c.numTriggers, error)) << c.what;
    EXPECT_NE(std::strstr(error.text, c.message), nullptr) << c.what << ": " << error.text;
    EXPECT_FALSE(PropBSPTree::HasTree()) << c.what;
  }
  // A chain of nodes deeper than the walk follows.
  PropertyDataSource deep;
  // Two levels past the limit, so the chain is too deep whether or not the root itself is counted.
  const int depth = F::kMaxTreeDepth + 2;
  // Entries come parent first, so each split becomes the lower child of the one before it and the
  // chain grows by one level per entry.
  for (int i = 0; i < depth; ++i) deep.tree.push_back({false, 0, static_cast<float>(i), {}, {}, false});
  deep.tree.push_back({true, 0, 0.0f, {}, {}, false});
  // After the leaf at the bottom, one entry for each split fills its upper side, from the deepest
  // split back up to the root.
  for (int i = 0; i < depth; ++i) deep.tree.push_back({false, 0, 0.0f, {}, {}, true});
  // The writer is expected to accept this depth, which leaves it to the reader to enforce the
  // limit.
  const std::vector<uint8_t> block = Tree(deep);
  PropertyDataError error;
  EXPECT_FALSE(PropBSPTree::Load(block.data(), static_cast<uint32_t>(block.size()), 4, error));
  EXPECT_NE(std::strstr(error.text, "deeper"), nullptr) << error.text;
}

}  // namespace
