// The library's leveled messages and its abort hook.

#include "gfxlib/PrintMessage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "gfxlib/AbortHandler.h"

namespace {

// Captures stdout around PrintMessage and checks both the text and the returned character count
// against the global verboseness, then drives the abort hook with a handler that counts its calls.
struct LevelCase {
  int verboseness;
  int level;
  bool printed;
};

TEST(PrintMessage, LevelsAboveTheVerbosenessAreNotPrinted) {
  ASSERT_EQ(ZQGL::gPrintVerboseness, 2);
  const LevelCase cases[] = {
      {2, 0, true}, {2, 2, true}, {2, 3, false}, {2, 11, false}, {11, 11, true}, {-1, 0, false},
  };
  for (const LevelCase& c : cases) {
    // A message passes when its level is not above this value, so -1 silences even level 0.
    ZQGL::gPrintVerboseness = c.verboseness;
    testing::internal::CaptureStdout();
    const int result = ZQGL::PrintMessage(c.level, "shape %s missing (%d)\n", "Tree", 7);
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string expected = c.printed ? "shape Tree missing (7)\n" : "";
    EXPECT_EQ(out, expected) << c.verboseness << "/" << c.level;
    // The result is the number of characters written: 23 for the full message, newline included,
    // and 0 when it is held back.
    EXPECT_EQ(result, static_cast<int>(expected.size())) << c.verboseness << "/" << c.level;
  }
  // The verboseness is global, and this test itself asserts 2 on entry, so the value must be put
  // back.
  ZQGL::gPrintVerboseness = 2;
}

TEST(PrintMessage, MissingFormatPrintsNothing) {
  EXPECT_EQ(ZQGL::PrintMessage(0, nullptr), 0);
}

int gAbortCalls = 0;
int CountingHandler() { return ++gAbortCalls; }

TEST(AbortHandler, CallsTheInstalledHandlerAndGivesZeroWithoutOne) {
  gAbortCalls = 0;
  ZQGL::SetAbortHandler(nullptr);
  EXPECT_EQ(ZQGL::CallAbortHandler(), 0);
  ZQGL::SetAbortHandler(CountingHandler);
  EXPECT_EQ(ZQGL::CallAbortHandler(), 1);
  EXPECT_EQ(ZQGL::CallAbortHandler(), 2);
  ZQGL::SetAbortHandler(nullptr);
}

}  // namespace
