#pragma once
// Whether a float field of a property record holds something other than a number: the
// record reads such a value as 0, and a class that refuses it says so. Header only.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "scriptobjects/TriggerObject.h"

inline bool HoldsNoNumber(const FlexProp& property, uint32_t field) {
  const uint8_t* word = property.GetData(property.GetFieldOffset(static_cast<int32_t>(field)));
  if (word == nullptr) return false;
  float value = 0.0f;
  std::memcpy(&value, word, sizeof value);
  return !std::isfinite(value);
}
