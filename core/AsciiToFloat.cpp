/*
 * Guards strtof against null, which it would otherwise read through.
 */
#include "core/AsciiToFloat.h"

#include <cstdlib>

namespace ZQ {

float AsciiToFloat(const char* text) {
  if (text == nullptr) return 0.0f;
  return std::strtof(text, nullptr);
}

}  // namespace ZQ
