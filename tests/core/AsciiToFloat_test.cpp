// ZQ::AsciiToFloat: decimal texts from data files and command arguments.

#include <gtest/gtest.h>

#include "core/AsciiToFloat.h"

namespace {

TEST(AsciiToFloat, ReadsTheLeadingNumberOfTheText) {
  struct Case {
    const char* text;
    float value;
  };
  const Case cases[] = {
      {nullptr, 0.0f},   {"", 0.0f},        {"abc", 0.0f},     {"12", 12.0f},
      {"1.5", 1.5f},     {"-0.25", -0.25f}, {"+4", 4.0f},      {".5", 0.5f},
      {"0.1", 0.1f},     {"1e3", 1000.0f},  {"1.5e-2", 0.015f}, {"  3.75", 3.75f},
      {"\t\n7", 7.0f},   {"2.5m", 2.5f},    {"1,5", 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
    EXPECT_EQ(ZQ::AsciiToFloat(c.text), c.value);  // correctly rounded, so exact
  }
}

}  // namespace
