#pragma once
// The tuning of one shell-shock type (0, 1 and 2): how long the shock lasts and fades,
// and what it pushes on the bloom and blur filters, the motion blur, the flash, the
// rumble and the camera shake. The player tuning record holds one block per type
// (PlayerTuning::shellShock, read from the tuning object's fields of each type). Times
// in seconds unless said otherwise.

#include <cstdint>

constexpr int kNumShellShockTypes = 3;

struct ShellShockTuning {
  float duration = 0.0f;
  int32_t bloomIntensity = 0;
  int32_t bloomLevel = 0;
  int32_t bloomFadeTicks = 0;
  int32_t bloomPopFade = 0;  // ticks
  int32_t blurStrength = 0;
  int32_t blurOption = 0;     // the blur's passes
  float blurAmount = 0.0f;    // its pass step
  int32_t blurOption2 = 0;    // its alpha level
  int32_t blurSwitch1 = 0;    // outward (non-zero = on)
  int32_t blurSwitch2 = 0;    // additive
  float blurFade = 0.0f;
  float fadeTime = 0.0f;  // the fading part of the duration; also the blur's pop fade
  float motionBlurAmount = 0.0f;
  float motionBlurRampIn = 0.0f;
  float motionBlurRampOut = 0.0f;
  int32_t blurSwitch3 = 0;  // masked
  float flashValues[2] = {0.0f, 0.0f};  // ticks
  float rumbleValues[2] = {0.0f, 0.0f};
  int32_t cameraShakeType = 0;  // CameraShakeType
};
