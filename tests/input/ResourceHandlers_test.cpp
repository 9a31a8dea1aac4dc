// The level stream's controller records: tuning values into the controller tuning, the
// configuration records read and ignored.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "core/BigEndian.h"
#include "input/ControllerTuning.h"
#include "input/InputResourceHandlers.h"

namespace {

// A record as the handler reads it: the header with a big-endian float right behind it. Field
// receives only the header's address, so the value has to follow it in memory.
struct FloatField {
  Vantor::ResourceManager::Field::Data header;
  kestrel::be_f32 value;
};

// Delivers one float field to the handler as part of resource 0. The size of 4 is the byte length
// of the value alone, without the header.
void Feed(ControlTuningHandler& handler, uint32_t id, float value) {
  FloatField record{};
  record.header.id = id;
  record.header.kind = 1;
  record.header.size = 4;
  record.value = value;
  handler.ProcessField(Vantor::ResourceManager::Id("ControllerTuningType"), 0,
                       Vantor::ResourceManager::Field(&record.header));
}

TEST(ControlTuningHandler, FieldsFillTheCurvesAndTheDirectValues) {
  // The tuning is a global that the handler writes to, so it is copied here and put back at the
  // end to keep other tests independent.
  const ControllerTuning saved = g_controllerTuning;
  ControlTuningHandler handler;
  Feed(handler, 0x2adb18b0, 0.1f);
  Feed(handler, 0x01f64b73, 0.3f);
  Feed(handler, 0x18ed7a32, 0.9f);
  Feed(handler, 0xdd4b34bb, 0.2f);
  Feed(handler, 0x7983d514, 2.5f);
  Feed(handler, 0x12345678, 7.0f);  // another field: ignored
  handler.EndResource(Vantor::ResourceManager::Id("ControllerTuningType"), 0);
  EXPECT_TRUE(g_controllerTuning.loaded);
  ASSERT_EQ(g_controllerTuning.lookCurve.GetPointCount(), 5);
  // The fed 0.1 becomes the height of point 1. The 0.99 and 1.0 checked next appear in no fed
  // field, so those parts of the curve do not come from this record.
  EXPECT_EQ(g_controllerTuning.lookCurve.GetPoint(1).y, 0.1f);
  EXPECT_EQ(g_controllerTuning.lookCurve.GetPoint(3).x, 0.99f);
  EXPECT_EQ(g_controllerTuning.lookCurve.GetPoint(4).y, 1.0f);
  EXPECT_EQ(g_controllerTuning.turnCurve.GetPoint(1).y, 0.2f);
  EXPECT_EQ(g_controllerTuning.leftRightAimingSpeed, 2.5f);
  g_controllerTuning = saved;
}

// A value that is no finite number, or an aiming speed below 0, is refused with a
// message naming the record and the field, and the value it would replace is kept.
TEST(ControlTuningHandler, ValuesThatAreNoNumberOrOutOfRangeAreRefusedAndSaid) {
  const ControllerTuning saved = g_controllerTuning;
  struct Case {
    uint32_t id;
    float value;
    // A pointer to member lets one loop preset and check a different tuning value in each case.
    float ControllerTuning::*member;
  };
  const Case cases[] = {
      {0x7983d514, std::numeric_limits<float>::quiet_NaN(), &ControllerTuning::leftRightAimingSpeed},
      {0xef438189, std::numeric_limits<float>::infinity(), &ControllerTuning::upDownAimingSpeed},
      {0x8a09c3fa, std::numeric_limits<float>::quiet_NaN(), &ControllerTuning::edgeDistance},
      {0x6d55c168, -1.0f, &ControllerTuning::edgeTurnBoost},
  };
  for (const Case& c : cases) {
    // 1.25 is a known starting value that no case feeds. If a NaN were stored, the comparison
    // below would fail too, since NaN equals nothing.
    g_controllerTuning.*c.member = 1.25f;
    ControlTuningHandler handler;
    testing::internal::CaptureStdout();
    Feed(handler, c.id, c.value);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_controllerTuning.*c.member, 1.25f) << std::hex << c.id;
    char expected[64];
    // The id is printed as eight upper-case hex digits, so the first case looks for
    // "ControllerTuningType: field 0x7983D514".
    std::snprintf(expected, sizeof expected, "ControllerTuningType: field 0x%08X", c.id);
    EXPECT_NE(printed.find(expected), std::string::npos) << printed;
  }
  g_controllerTuning = saved;
}

TEST(InputResourceHandler, AcceptsEveryRecordAndKeepsNothing) {
  InputResourceHandler handler;
  // BeginResource has to return true for the record to count as accepted; the two calls after it
  // only have to return.
  EXPECT_TRUE(handler.BeginResource(Vantor::ResourceManager::Id("ControllerConfigType"), 0));
  handler.Notify(Vantor::ResourceManager::Id("ControllerConfigType"), Vantor::ResourceManager::NotifyParams{2, -1});
  handler.EndResource(Vantor::ResourceManager::Id("ControllerConfigType"), 0);
}

}  // namespace
