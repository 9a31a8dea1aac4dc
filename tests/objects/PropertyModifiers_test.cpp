// Property modifications come from the level stream's "NumberModType" and
// "BooleanModType" records: a record is found by its id (the later of two with the
// same id), a boolean record always sets, records of both types fill one table, and a
// record with a mode it cannot name or a value that is no number is refused. The
// arithmetic truncates as a 16-bit property needs.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "objects/PropertyModHandler.h"
#include "tests/objects/WeaponTestSupport.h"

namespace {

using ResourceManager::PropertyModHandler;
using ResourceManager::PropertyModifier;
using kestrel::tools::LevelStreamId;
using kestrel::test::ReadLevelStream;

// The record types must be registered before a test reads its level stream, or the records would
// have no handler. Shutdown after each test keeps one test's records out of the next.
class PropertyModifiers : public ::testing::Test {
 protected:
  void SetUp() override { PropertyModHandler::RegisterWithResourceManager(); }
  void TearDown() override { PropertyModHandler::Shutdown(); }
};

TEST(PropertyModifierArithmetic, ShortsFloatsAndBooleansChangeByMode) {
  struct Case {
    int32_t mode;
    float value;
    int16_t shortBefore;
    int16_t shortAfter;
    float floatBefore;
    float floatAfter;
  };
  // Set truncates toward zero, so -4.9 gives -4 and not -5. Multiply truncates the product and not
  // the factor: 3 * 2.5 = 7.5 gives 7, where a factor cut to 2 would give 6. For the sums, -1 +
  // 40000 = 39999 is clamped to 32767; clamping the value first would give 32766. Floats take the
  // plain result.
  const Case cases[] = {
      {PropertyModifier::kAdd, 2.7f, 10, 12, 10.0f, 12.7f},      // truncated before the addition
      {PropertyModifier::kMultiply, 2.5f, 3, 7, 3.0f, 7.5f},     // the product truncated
      {PropertyModifier::kSet, -4.9f, 100, -4, 1.0f, -4.9f},
      {PropertyModifier::kMultiply, 1.0e9f, 2, 32767, 2.0f, 2.0e9f},   // saturates
      {PropertyModifier::kAdd, -1.0e9f, -2, -32768, 0.0f, -1.0e9f},
      {PropertyModifier::kAdd, 40000.0f, -1, 32767, 0.0f, 40000.0f},  // the sum saturates, not the value
      {PropertyModifier::kAdd, -40000.0f, 10, -32768, 0.0f, -40000.0f},
      {7, 5.0f, 9, 9, 9.0f, 9.0f},                                 // no mode: unchanged
  };
  for (const Case& c : cases) {
    PropertyModifier modifier;
    modifier.mode = c.mode;
    modifier.value = c.value;
    int16_t number = c.shortBefore;
    modifier.ModifyShort(number);
    EXPECT_EQ(number, c.shortAfter) << c.mode << " " << c.value;
    float real = c.floatBefore;
    modifier.ModifyFloat(real);
    EXPECT_FLOAT_EQ(real, c.floatAfter) << c.mode << " " << c.value;
  }
  PropertyModifier boolean;
  // Multiplying false by 1 would leave it false, so a true flag shows that the mode plays no part.
  boolean.mode = PropertyModifier::kMultiply;
  boolean.value = 1.0f;
  bool flag = false;
  boolean.ModifyBool(flag);
  EXPECT_TRUE(flag) << "a boolean is set whatever the mode";
}

// The order of the fields matters in the boolean records. Scoped gives its mode first, and the
// value that follows replaces it with set; Unscoped gives its mode last, so that mode stays.
TEST_F(PropertyModifiers, RecordsOfBothTypesAreFoundByIdAndBadOnesRefused) {
  ReadLevelStream(R"(
type NumberModType 4
type BooleanModType 2
resource Damage NumberModType
field Mode 1 crc:add
field Value 1 f:2.7
resource Clip NumberModType
field Mode 1 crc:multiply
field Value 1 f:2.5
resource Damage NumberModType
field Mode 1 crc:replace
field Value 1 f:40
resource Broken NumberModType
field Mode 1 crc:divide
field Value 1 f:2
resource Scoped BooleanModType
field Mode 1 crc:multiply
field Value 1 i:3
resource Unscoped BooleanModType
field Value 1 i:0
field Mode 1 crc:add
)");
  // Four number records and two boolean ones make six. Broken counts too: a refused record uses up
  // its place, although its id cannot be found afterwards.
  EXPECT_EQ(PropertyModHandler::GetHandler()->GetFilled(), 6) << "every record of both types has its place";

  const PropertyModifier* damage = PropertyModHandler::FindModifier(LevelStreamId("Damage"));
  ASSERT_NE(damage, nullptr);
  EXPECT_EQ(damage->mode, PropertyModifier::kSet) << "the later record with the id";
  EXPECT_EQ(damage->value, 40.0f);
  EXPECT_EQ(damage->recordType, PropertyModHandler::kNumberModType);

  const PropertyModifier* clip = PropertyModHandler::FindModifier(LevelStreamId("Clip"));
  ASSERT_NE(clip, nullptr);
  int16_t rounds = 3;
  // 3 * 2.5 = 7.5, truncated to 7.
  clip->ModifyShort(rounds);
  EXPECT_EQ(rounds, 7);

  const PropertyModifier* scoped = PropertyModHandler::FindModifier(LevelStreamId("Scoped"));
  ASSERT_NE(scoped, nullptr);
  EXPECT_EQ(scoped->recordType, PropertyModHandler::kBooleanModType);
  EXPECT_EQ(scoped->mode, PropertyModifier::kSet) << "the value forces a set";
  // The stream holds 3; a boolean record keeps any such value as 1.
  EXPECT_EQ(scoped->value, 1.0f);
  const PropertyModifier* unscoped = PropertyModHandler::FindModifier(LevelStreamId("Unscoped"));
  ASSERT_NE(unscoped, nullptr);
  EXPECT_EQ(unscoped->mode, PropertyModifier::kAdd) << "a mode after the value changes it";
  // Starts true so that the stored 0 has a visible effect: adding 0 would leave the flag true,
  // while setting it makes it false.
  bool flag = true;
  unscoped->ModifyBool(flag);
  EXPECT_FALSE(flag) << "which a boolean ignores";

  EXPECT_EQ(PropertyModHandler::FindModifier(LevelStreamId("Broken")), nullptr) << "an unknown mode is refused";
  EXPECT_EQ(PropertyModHandler::FindModifier(LevelStreamId("Missing")), nullptr);
}

TEST_F(PropertyModifiers, ANumberThatIsNotFiniteIsRefused) {
  for (const char* value : {"f:inf", "f:nan"}) {
    // The mode is a valid one, so the value alone can cause the refusal. Both passes use the same
    // id in one registration, so a record accepted in either pass would be found by its lookup.
    ReadLevelStream(std::string("type NumberModType 1\nresource Wild NumberModType\nfield Mode 1 crc:add\n"
                                "field Value 1 ") + value + "\n");
    EXPECT_EQ(PropertyModHandler::FindModifier(LevelStreamId("Wild")), nullptr) << value;
  }
}

}  // namespace
