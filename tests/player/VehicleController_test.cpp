// The driver's controller: the events of port 0 (no player in the seat) become the
// vehicle's controls (steering, the accelerator as forward less back, the aim axes
// with their gain, three buttons), each within -1 to 1; and a vehicle seating a player
// is given one controller once the step is installed.

#include <gtest/gtest.h>

#include <vector>

#include "input/CInputManager.h"
#include "input/IHookInput.h"
#include "player/control/CVehicleController.h"
#include "vehicles/CVehicle.h"
#include "vehicles/VehicleSteps.h"

namespace vehicle_controller_test {
namespace {

// The defaults matter to the case table below: an expected value that lists only its first members
// leaves the rest at zero or false, so {0.0f, -1.0f} also demands centred aim axes and no buttons.
struct Controls {
  float steer = 0.0f, accel = 0.0f, aimX = 0.0f, aimY = 0.0f;
  bool fire = false, secondary = false, handbrake = false;
};

// Keeps the arguments of the last DoVehicleInput call so a test can read them afterwards. If the
// controller made no call, seen would stay at its zero defaults, which is also what the "nothing
// held" case expects; the other cases show that the call is made.
class RecordingVehicle : public CVehicle {
 public:
  void DoVehicleInput(IAvatarContext*, float steer, float accel, float aimX, float aimY, bool fire, bool secondary,
                      bool handbrake) override {
    seen = {steer, accel, aimX, aimY, fire, secondary, handbrake};
  }
  Controls seen;
};

struct EventValue {
  uint16_t event;
  int32_t value;
};

// Port 0's events as the test sets them; every other poll reads 0.
class SetEvents : public IHookInput {
 public:
  int32_t Execute(int32_t, uint8_t port, uint16_t event, uint32_t, uint8_t) override {
    if (port != 0) return 0;
    // The first entry for an event wins, and an event the test did not list reads 0, the same as
    // an input at rest.
    for (const EventValue& v : values) {
      if (v.event == event) return v.value;
    }
    return 0;
  }
  std::vector<EventValue> values;
};

class VehicleController : public ::testing::Test {
 protected:
  // The input manager is global and is pointed at a member of this fixture, so the earlier hook is
  // kept and put back before the fixture is destroyed.
  void SetUp() override {
    saved_ = g_inputMgr.GetHook();
    g_inputMgr.SetHook(&events_);
  }
  void TearDown() override {
    g_inputMgr.SetHook(saved_);
    CVehicle::Reset();
  }
  // A new vehicle and controller for each call keep one case's input from carrying over into the
  // next. The events must be set before PreUpdate, which polls them through the hook.
  Controls Drive(const std::vector<EventValue>& values) {
    events_.values = values;
    RecordingVehicle vehicle;
    CVehicleController controller;
    controller.PreUpdate(&vehicle, 1.0f);
    return vehicle.seen;
  }

  SetEvents events_;
  IHookInput* saved_ = nullptr;
};

TEST_F(VehicleController, PortZerosEventsBecomeTheVehiclesControls) {
  struct Case {
    const char* what;
    std::vector<EventValue> values;
    Controls expected;
  };
  // One step of a signed axis whose full travel is 127: a stick at 87 gives 87 / 127, about 0.685.
  // A pedal reads up to 255, about 2.008 by the same scale, and is held to 1.
  const float unit = 1.0f / 127.0f;
  // Forward makes the accelerator negative and back makes it positive. The aim gain of 1.414 comes
  // before the clamp: 50 gives about 0.557, while -127 would give -1.414 and stops at -1.
  const Case cases[] = {
      {"nothing held", {}, {}},
      {"forward pedal held (unsigned byte 255)", {{0x19, 255}}, {0.0f, -1.0f}},
      {"back pedal held", {{0x1A, 255}}, {0.0f, 1.0f}},
      {"both pedals cancel", {{0x19, 255}, {0x1A, 255}}, {}},
      {"half a pedal", {{0x19, 64}}, {0.0f, -64.0f * unit}},
      {"stick right", {{0x51, 87}}, {87.0f * unit}},
      {"stick left", {{0x51, -127}}, {-1.0f}},
      {"aim axes with their gain, clamped", {{0x53, 50}, {0x54, -127}}, {0.0f, 0.0f, 50.0f * unit * 1.414f, -1.0f}},
      {"three buttons", {{0x0B, 1}, {0x0C, 1}, {0x0A, 1}}, {0.0f, 0.0f, 0.0f, 0.0f, true, true, true}},
  };
  for (const Case& c : cases) {
    const Controls seen = Drive(c.values);
    EXPECT_NEAR(seen.steer, c.expected.steer, 1e-5f) << c.what;
    EXPECT_NEAR(seen.accel, c.expected.accel, 1e-5f) << c.what;
    EXPECT_NEAR(seen.aimX, c.expected.aimX, 1e-5f) << c.what;
    EXPECT_NEAR(seen.aimY, c.expected.aimY, 1e-5f) << c.what;
    EXPECT_EQ(seen.fire, c.expected.fire) << c.what;
    EXPECT_EQ(seen.secondary, c.expected.secondary) << c.what;
    EXPECT_EQ(seen.handbrake, c.expected.handbrake) << c.what;
  }
}

TEST_F(VehicleController, TheStepGivesAVehicleOneController) {
  const auto saved = kestrel::vehicles::g_steps.makeVehicleController;
  CVehicleController::InstallStep();
  ASSERT_NE(kestrel::vehicles::g_steps.makeVehicleController, nullptr);
  // The caller owns what the step makes, hence the delete below; the cast checks the concrete
  // class behind the interface.
  IControlContext* made = kestrel::vehicles::g_steps.makeVehicleController();
  EXPECT_NE(dynamic_cast<CVehicleController*>(made), nullptr);
  delete made;
  kestrel::vehicles::g_steps.makeVehicleController = saved;
}

}  // namespace
}  // namespace vehicle_controller_test
