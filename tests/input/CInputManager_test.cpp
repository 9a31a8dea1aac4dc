// Input while no controller is in the program: every event reads inactive, no device
// and no port exist, and the single-player key map binds nothing.

#include <gtest/gtest.h>

#include "input/CDeviceManager.h"
#include "input/CInputManager.h"
#include "input/Calibration.h"
#include "input/Keymap.h"

namespace {

TEST(InputManager, NoEventIsActiveAndNoPortIsReady) {
  g_inputMgr.Update(1.0f);
  for (int port = 0; port < CInputManager::kNumPorts; ++port) {
    EXPECT_EQ(g_inputMgr.GetValue(port, CInputManager::kEventHome, 0, 0), 0) << port;
    EXPECT_FALSE(g_inputMgr.IsReady(port)) << port;
    EXPECT_EQ(CDeviceManager::GetEventTable(port), nullptr) << port;
    EXPECT_EQ(*configuringDeadzones(port), 0) << port;
    EXPECT_EQ(*configuringAimingCalibration(port), 0) << port;
  }
  EXPECT_FALSE(g_inputMgr.GetInputAnyDevice());
}

TEST(DeviceManager, ThereAreNoDevices) {
  EXPECT_EQ(CDeviceManager::GetNumDevices(), 0);
  EXPECT_EQ(CDeviceManager::GetNumPorts(), 0);
  EXPECT_EQ(CDeviceManager::GetPortNum(0), -1);
  EXPECT_FALSE(CRevDevice::IsMissingNunchuk(0));
}

TEST(Keymap, BindingSetsTheFirstPairOfTheEventOnly) {
  SKeymapEntry map[] = {{5, 0x1}, {7, 0x2}, {7, 0x4}, {kKeymapEnd, 0}};
  EXPECT_TRUE(BindKeyToEvent(map, 7, 0x80));
  EXPECT_EQ(map[1].buttonMask, 0x80);
  EXPECT_EQ(map[2].buttonMask, 0x4);
  EXPECT_FALSE(BindKeyToEvent(map, 9, 0x80));
  EXPECT_FALSE(BindKeyToEvent(g_keymap, 5, 0x1));  // the single-player map is empty
}

}  // namespace
