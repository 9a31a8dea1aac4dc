#pragma once
// Float-to-integer conversion that stays defined for any input.

#include <cstdint>

// The value truncated towards zero into [low, high]; NaN gives low.
int32_t TruncateClamped(float value, int32_t low, int32_t high);
// The same, with NaN giving 0 (a value that went wrong reads as centred).
int32_t TruncateOrZero(float value, int32_t low, int32_t high);
