// The level stream's controller records: tuning values into the player tuning, the
// configuration records read and ignored.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "core/BigEndian.h"
#include "input/InputResourceHandlers.h"
#include "player/PlayerTuning.h"

namespace {

struct FloatField {
  Vantor::ResourceManager::Field::Data header;
  kestrel::be_f32 value;
};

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
  const PlayerTuning saved = g_playerTuning;
  ControlTuningHandler handler;
  Feed(handler, 0x2adb18b0, 0.1f);
  Feed(handler, 0x01f64b73, 0.3f);
  Feed(handler, 0x18ed7a32, 0.9f);
  Feed(handler, 0xdd4b34bb, 0.2f);
  Feed(handler, 0x7983d514, 2.5f);
  Feed(handler, 0x12345678, 7.0f);  // another field: ignored
  handler.EndResource(Vantor::ResourceManager::Id("ControllerTuningType"), 0);
  EXPECT_TRUE(g_playerTuning.controllerTuningLoaded);
  ASSERT_EQ(g_playerTuning.lookCurve.GetPointCount(), 5);
  EXPECT_EQ(g_playerTuning.lookCurve.GetPoint(1).y, 0.1f);
  EXPECT_EQ(g_playerTuning.lookCurve.GetPoint(3).x, 0.99f);
  EXPECT_EQ(g_playerTuning.lookCurve.GetPoint(4).y, 1.0f);
  EXPECT_EQ(g_playerTuning.turnCurve.GetPoint(1).y, 0.2f);
  EXPECT_EQ(g_playerTuning.leftRightAimingSpeed, 2.5f);
  g_playerTuning = saved;
}

// A value that is no finite number, or an aiming speed below 0, is refused with a
// message naming the record and the field, and the value it would replace is kept.
TEST(ControlTuningHandler, ValuesThatAreNoNumberOrOutOfRangeAreRefusedAndSaid) {
  const PlayerTuning saved = g_playerTuning;
  struct Case {
    uint32_t id;
    float value;
    float PlayerTuning::*member;
  };
  const Case cases[] = {
      {0x7983d514, std::numeric_limits<float>::quiet_NaN(), &PlayerTuning::leftRightAimingSpeed},
      {0xef438189, std::numeric_limits<float>::infinity(), &PlayerTuning::upDownAimingSpeed},
      {0x8a09c3fa, std::numeric_limits<float>::quiet_NaN(), &PlayerTuning::edgeDistance},
      {0x6d55c168, -1.0f, &PlayerTuning::edgeTurnBoost},
  };
  for (const Case& c : cases) {
    g_playerTuning.*c.member = 1.25f;
    ControlTuningHandler handler;
    testing::internal::CaptureStdout();
    Feed(handler, c.id, c.value);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_playerTuning.*c.member, 1.25f) << std::hex << c.id;
    char expected[64];
    std::snprintf(expected, sizeof expected, "ControllerTuningType: field 0x%08X", c.id);
    EXPECT_NE(printed.find(expected), std::string::npos) << printed;
  }
  g_playerTuning = saved;
}

TEST(InputResourceHandler, AcceptsEveryRecordAndKeepsNothing) {
  InputResourceHandler handler;
  EXPECT_TRUE(handler.BeginResource(Vantor::ResourceManager::Id("ControllerConfigType"), 0));
  handler.Notify(Vantor::ResourceManager::Id("ControllerConfigType"), Vantor::ResourceManager::NotifyParams{2, -1});
  handler.EndResource(Vantor::ResourceManager::Id("ControllerConfigType"), 0);
}

}  // namespace
