/*
 * Range and NaN checks come before the cast, since casting an out-of-range float to an integer is
 * undefined behaviour.
 */
#include "input/TruncateClamped.h"

#include <cmath>

int32_t TruncateClamped(float value, int32_t low, int32_t high) {
  if (std::isnan(value) || value <= static_cast<float>(low)) return low;
  if (value >= static_cast<float>(high)) return high;
  return static_cast<int32_t>(value);
}

int32_t TruncateOrZero(float value, int32_t low, int32_t high) {
  return std::isnan(value) ? 0 : TruncateClamped(value, low, high);
}
