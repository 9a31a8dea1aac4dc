// The level stream's controller records: tuning values into the controller tuning, the
// configuration records read and ignored.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/BigEndian.h"
#include "input/ControllerTuning.h"
#include "input/InputResourceHandlers.h"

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
  const ControllerTuning saved = g_controllerTuning;
  ControlTuningHandler handler;
  Feed(handler, 0x2adb18b0, 0.1f);
  Feed(handler, 0x01f64b73, 0.3f);
  Feed(handler, 0x18ed7a32, 0.9f);
  Feed(handler, 0xdd4b34bb, 0.2f);
  Feed(handler, 0x7983d514, 2.5f);
  Feed(handler, 0x8a09c3fa, std::numeric_limits<float>::quiet_NaN());  // not a number: 0
  Feed(handler, 0x12345678, 7.0f);  // another field: ignored
  handler.EndResource(Vantor::ResourceManager::Id("ControllerTuningType"), 0);
  EXPECT_TRUE(g_controllerTuning.loaded);
  ASSERT_EQ(g_controllerTuning.lookCurve.GetPointCount(), 5);
  EXPECT_EQ(g_controllerTuning.lookCurve.GetPoint(1).y, 0.1f);
  EXPECT_EQ(g_controllerTuning.lookCurve.GetPoint(3).x, 0.99f);
  EXPECT_EQ(g_controllerTuning.lookCurve.GetPoint(4).y, 1.0f);
  EXPECT_EQ(g_controllerTuning.turnCurve.GetPoint(1).y, 0.2f);
  EXPECT_EQ(g_controllerTuning.leftRightAimingSpeed, 2.5f);
  EXPECT_EQ(g_controllerTuning.edgeDistance, 0.0f);
  g_controllerTuning = saved;
}

TEST(InputResourceHandler, AcceptsEveryRecordAndKeepsNothing) {
  InputResourceHandler handler;
  EXPECT_TRUE(handler.BeginResource(Vantor::ResourceManager::Id("ControllerConfigType"), 0));
  handler.Notify(Vantor::ResourceManager::Id("ControllerConfigType"), Vantor::ResourceManager::NotifyParams{2, -1});
  handler.EndResource(Vantor::ResourceManager::Id("ControllerConfigType"), 0);
}

}  // namespace
