/*
 * Lets a finite value above zero through unchanged; zero, negatives, NaN and both infinities are
 * reported and replaced by the fallback, which is returned unchecked.
 */
#include "script/triggers/PositiveRecordValue.h"

#include <cmath>

#include "core/Print.h"

float PositiveRecordValue(float value, float fallback, const char* objectName, const char* valueName) {
  if (std::isfinite(value) && value > 0.0f) return value;
  PRINT_string(PRINT_CHANNEL_ALERT, "%s: %s %g is not a positive number; %g is used instead\n",
               objectName != nullptr ? objectName : "(unnamed)", valueName, static_cast<double>(value),
               static_cast<double>(fallback));
  return fallback;
}
