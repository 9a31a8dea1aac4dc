// A trigger reads its fields from its loaded property record: by kind, with the
// neutral value for a field its record lacks; its class, child type, categories, value
// words and rotation; and a reset trigger holds nothing.

#include "scriptobjects/TriggerObject.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/CRC32.h"
#include "core/BigEndian.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/PlacedTriggerFields.h"
#include "scriptobjects/PropertyDataFormat.h"
#include "tests/support/RecordTriggers.h"

namespace {

using testsupport::IntField;
using testsupport::ListField;
using testsupport::RecordField;
using testsupport::TextField;

// Builds triggers from small hand-written records and checks what they report about themselves. A
// test lists its sources, RecordTriggers makes a trigger for each, and IsMade is asserted before
// any is indexed, so a bad record stops the test with its error text. Where a test has a table,
// trigger i comes from row i, so the sources must keep the table's order. Field ids are plain
// numbers, or CRCs of the field names where a lookup by name has to find them.
uint32_t Crc(const char* text) { return ZQ::CRC32::CalcString(text); }

TEST(TriggerObjectTest, FieldsReadFromTheRecordByKindAndAbsentFieldsReadNeutral) {
  testsupport::RecordTriggers triggers({{"Lamp", "Lamp1", {IntField(1, -5), testsupport::FloatField(2, 1.5f),
                                                         TextField(3, "text"), TextField(4, nullptr)}}});
  ASSERT_TRUE(triggers.IsMade()) << triggers.Error();
  const TriggerObject& trigger = triggers[0];
  const FlexProp& record = trigger.GetProperty();
  EXPECT_STREQ(trigger.GetName(), "Lamp1");
  EXPECT_EQ(record.GetInt(1u), -5);
  // The same word read unsigned: -5 becomes 2^32 - 5, which is 0xFFFFFFFB.
  EXPECT_EQ(trigger.GetEnum(1), 0xFFFFFFFBu);
  EXPECT_TRUE(record.GetBool(1u));
  EXPECT_EQ(record.GetFloat(2u), 1.5f);
  EXPECT_STREQ(record.GetString(3u), "text");
  EXPECT_EQ(record.GetString(4u), nullptr);  // a field that holds no text
  EXPECT_EQ(record.GetInt(9u), 0);
  EXPECT_EQ(record.GetFloat(9u), 0.0f);
  EXPECT_FALSE(record.GetBool(9u));
  // An absent text reads as an empty string, while field 4, which is present but holds no text,
  // gives a null pointer. Code that reads a text therefore has to expect both.
  EXPECT_STREQ(record.GetString(9u), "");
  EXPECT_TRUE(trigger.HasField(1));
  EXPECT_FALSE(trigger.HasField(3));  // a text, not a word
  EXPECT_FALSE(trigger.HasField(9));
}

TEST(TriggerObjectTest, ATriggerMadeOtherwiseReadsEveryFieldNeutral) {
  // A default-made trigger has no record behind it, yet its getters must still answer with neutral
  // values.
  const TriggerObject trigger;
  EXPECT_STREQ(trigger.GetName(), "");
  EXPECT_EQ(trigger.GetProperty().GetInt(1u), 0);
  EXPECT_EQ(trigger.GetEnum(1), 0u);
  EXPECT_EQ(trigger.GetList(1).GetCount(), 0u);
}

TEST(TriggerObjectTest, TheClassNameSaysWhichKindOfObjectATriggerIs) {
  struct Case {
    const char* className;
    bool basic, blitzkrieg, flagSpawn, playerStart, multiplayer;
  };
  // At most one of the kinds is true in a row. The last row adds one letter to BasicTrigger and
  // must match none, so a comparison by prefix would fail here.
  const Case cases[] = {
      {"BasicTrigger", true, false, false, false, false}, {"BlitzkriegTrigger", false, true, false, false, false},
      {"FlagSpawn", false, false, true, false, false},     {"Player", false, false, false, true, false},
      {"MPObject", false, false, false, false, true},      {"BasicTriggers", false, false, false, false, false},
  };
  std::vector<testsupport::RecordTrigger> sources;
  for (const Case& c : cases) sources.push_back({c.className, c.className, {}});
  testsupport::RecordTriggers triggers(sources);
  ASSERT_TRUE(triggers.IsMade()) << triggers.Error();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.className);
    EXPECT_EQ(triggers[i].IsBasicTrigger(), c.basic);
    EXPECT_EQ(triggers[i].IsBlitzkriegTrigger(), c.blitzkrieg);
    EXPECT_EQ(triggers[i].IsFlagSpawnPoint(), c.flagSpawn);
    EXPECT_EQ(triggers[i].IsPlayerSpawnPoint(), c.playerStart);
    EXPECT_EQ(triggers[i].IsMPObject(), c.multiplayer);
  }
}

TEST(TriggerObjectTest, TheChildTypeAndTextCrcsReadAsTheFieldsKindSays) {
  constexpr uint32_t kChildType = PlacedTriggerField::kChildType;
  const RecordField fileName{kChildType, PropertyDataFormat::kTypeFileName, 0, "models\\Tank_big.mdl", {}};
  struct Case {
    const char* className;  // one class a kind of field
    RecordField field;
    uint32_t childType;
    uint32_t textCrc;
  };
  // A text gives its CRC for both readings. A file name gives two different ones: the child type
  // hashes only Tank_big, without directory and extension, while the text CRC covers the whole
  // path. An integer is taken as the child type unchanged, so 0x1234 stays 0x1234, and has no text
  // to hash. A null text or a missing field gives 0 for both.
  const Case cases[] = {
      {"TextType", TextField(kChildType, "Tank"), Crc("Tank"), Crc("Tank")},
      {"FileType", fileName, Crc("Tank_big"), Crc("models\\Tank_big.mdl")},
      {"EnumType", IntField(kChildType, 0x1234), 0x1234u, 0u},
      {"NoTextType", TextField(kChildType, nullptr), 0u, 0u},
      {"NoType", IntField(7, 1), 0u, 0u},
  };
  std::vector<testsupport::RecordTrigger> sources;
  for (const Case& c : cases) sources.push_back({c.className, c.className, {c.field}});
  testsupport::RecordTriggers triggers(sources);
  ASSERT_TRUE(triggers.IsMade()) << triggers.Error();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].className);
    EXPECT_EQ(triggers[i].GetChildType(), cases[i].childType);
    EXPECT_EQ(triggers[i].GetCRCString(kChildType), cases[i].textCrc);
  }
}

TEST(TriggerObjectTest, ListsByNameCategoriesAndValueWordsReadFromTheRecord) {
  // The value of Count has four different bytes, so a reading in the wrong byte order cannot pass.
  testsupport::RecordTriggers triggers(
      {{"Lamp", "Lamp1",
        {IntField(Crc("Count"), 0x0A0B0C0D), ListField(Crc("Targets"), {4, 5, 6}),
         ListField(PlacedTriggerField::kGroups, {0x51, 9})}}});
  ASSERT_TRUE(triggers.IsMade()) << triggers.Error();
  const TriggerObject& trigger = triggers[0];
  EXPECT_EQ(trigger.GetList("Targets").GetCount(), 3u);
  EXPECT_EQ(trigger.GetList("Targets").Get(2), 6u);
  EXPECT_EQ(trigger.GetList("Nothing").GetCount(), 0u);
  // The cast selects the overload that takes a name; a null name gives an empty list, like an
  // unknown one.
  EXPECT_EQ(trigger.GetList(static_cast<const char*>(nullptr)).GetCount(), 0u);
  EXPECT_TRUE(trigger.IsInCategory(0x51));
  EXPECT_TRUE(trigger.IsInCategory(9));
  EXPECT_FALSE(trigger.IsInCategory(4));  // another list's value

  // The value word at a field's offset; none outside the record's value area.
  const int offset = trigger.GetProperty().GetFieldOffset(static_cast<int32_t>(Crc("Count")));
  ASSERT_GE(offset, 0);
  const uint8_t* data = trigger.GetData(offset);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(uint32_t{*reinterpret_cast<const kestrel::le_u32*>(data)}, 0x0A0B0C0Du);
  EXPECT_EQ(trigger.GetData(-1), nullptr);
  EXPECT_EQ(trigger.GetData(1 << 20), nullptr);
  EXPECT_EQ(TriggerObject().GetData(0), nullptr);
}

TEST(TriggerObjectTest, TheEulerDirectionIsThePlacedRotationWhereverItStands) {
  struct Case {
    void (CMatrix::*build)(float);
    float x, y, z;  // for a turn of 0.5
  };
  for (const Case& c : {Case{&CMatrix::BuildRotZ, 0.0f, 0.0f, 0.5f}, Case{&CMatrix::BuildRotY, 0.0f, 0.5f, 0.0f}}) {
    CMatrix matrix;
    (matrix.*c.build)(0.5f);
    // A position away from the origin must leave the angles unchanged.
    matrix.SetPos(CVector3(5.0f, 6.0f, 7.0f));
    testsupport::RecordTriggers triggers({{"Lamp", "Lamp1", {}, matrix}});
    ASSERT_TRUE(triggers.IsMade()) << triggers.Error();
    // Starting from 9 shows that all three outputs are written, the zero angles included.
    float x = 9.0f, y = 9.0f, z = 9.0f;
    GetEulerDirectionFromTrigger(&triggers[0], x, y, z);
    EXPECT_NEAR(x, c.x, 1e-5f);
    EXPECT_NEAR(y, c.y, 1e-5f);
    EXPECT_NEAR(z, c.z, 1e-5f);
  }
  float x = 9.0f, y = 9.0f, z = 9.0f;
  // Without a trigger the outputs are still set, to zero, and not left at 9.
  GetEulerDirectionFromTrigger(nullptr, x, y, z);
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(y, 0.0f);
  EXPECT_EQ(z, 0.0f);
}

TEST(TriggerObjectTest, AResetTriggerHoldsNoFlagsObjectOrRecord) {
  testsupport::RecordTriggers triggers({{"Lamp", "Lamp1", {IntField(1, 3)}}});
  ASSERT_TRUE(triggers.IsMade()) << triggers.Error();
  TriggerObject& trigger = triggers[0];
  // Declared after the triggers, so it is destroyed before the trigger it was made on.
  BSObject object(&trigger, 0);
  trigger.SetBSObject(&object);
  trigger.SetFlags(TriggerObject::kInTableFlag);
  // Flags, object link and a record with field 1 set to 3 are all in place here, so the neutral
  // readings below come from the reset.
  trigger.Reset();
  EXPECT_EQ(trigger.GetFlags(), 0u);
  EXPECT_EQ(trigger.GetBSObject(), nullptr);
  EXPECT_FALSE(trigger.GetProperty().IsValid());
  EXPECT_STREQ(trigger.GetName(), "");
  EXPECT_STREQ(trigger.GetScript(), "");
  EXPECT_EQ(trigger.GetProperty().GetInt(1u), 0);
}

}  // namespace
