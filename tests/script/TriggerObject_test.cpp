// The placed property record: typed fields by id, their defaults when absent, and
// its bounds.

#include "scriptobjects/TriggerObject.h"

#include <gtest/gtest.h>

namespace {

TEST(FlexPropTest, FieldsReadBackByKindAndAbsentFieldsReadAsDefaults) {
  TriggerObject trigger;
  FlexProp& record = trigger.GetProperty();
  EXPECT_STREQ(trigger.GetName(), "");
  record.SetName("Lamp");
  EXPECT_STREQ(trigger.GetName(), "Lamp");
  record.SetName(nullptr);
  EXPECT_STREQ(trigger.GetName(), "");

  ASSERT_TRUE(record.SetInt(1, -5));
  ASSERT_TRUE(record.SetFloat(2, 1.5f));
  ASSERT_TRUE(record.SetString(3, "text"));
  ASSERT_TRUE(record.SetString(4, nullptr));
  EXPECT_EQ(record.GetInt(1), -5);
  EXPECT_EQ(trigger.GetEnum(1), 0xFFFFFFFBu);
  EXPECT_TRUE(record.GetBool(1));
  EXPECT_EQ(record.GetFloat(2), 1.5f);
  EXPECT_STREQ(record.GetString(3), "text");
  EXPECT_EQ(record.GetString(4), nullptr);  // a field that holds no text
  EXPECT_EQ(record.GetInt(9), 0);
  EXPECT_EQ(record.GetFloat(9), 0.0f);
  EXPECT_FALSE(record.GetBool(9));
  EXPECT_STREQ(record.GetString(9), "");
  ASSERT_TRUE(record.SetFloat(2, -2.0f));  // replaced in place
  EXPECT_EQ(record.GetFloat(2), -2.0f);
}

TEST(FlexPropTest, FullRecordsRefuseNewFieldsButTakeNewValues) {
  FlexProp record;
  for (int i = 0; i < FlexProp::kMaxFields; ++i) ASSERT_TRUE(record.SetInt(100 + i, i));
  EXPECT_FALSE(record.SetInt(1, 1));
  EXPECT_FALSE(record.SetFloat(1, 1.0f));
  EXPECT_EQ(record.GetInt(1), 0);
  EXPECT_TRUE(record.SetFloat(100, 3.0f));
  EXPECT_EQ(record.GetFloat(100), 3.0f);

  for (int i = 0; i < FlexProp::kMaxStringFields; ++i) ASSERT_TRUE(record.SetString(200 + i, "s"));
  EXPECT_FALSE(record.SetString(1, "late"));
  EXPECT_STREQ(record.GetString(1), "");
  EXPECT_TRUE(record.SetString(200, "new"));
  EXPECT_STREQ(record.GetString(200), "new");
}

}  // namespace
