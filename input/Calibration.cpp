#include "input/Calibration.h"

namespace {
constexpr uint8_t kNotConfiguring = 0;
}

const uint8_t* configuringDeadzones(int) { return &kNotConfiguring; }
const uint8_t* configuringAimingCalibration(int) { return &kNotConfiguring; }
void drawDeadzoneConfigurationScreen(int) {}
void drawAimingCalibrationScreen(int) {}
void resetSimulatedInput() {}
