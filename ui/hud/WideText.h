#pragma once
// 16-bit HUD text from UTF-8, and the one placeholder the HUD's localised formats use:
// "%d" replaced by a number, literally (the text is data, never a format). Main thread.

#include <cstddef>

namespace hud {

// Converts at most `capacity` - 1 characters of the UTF-8 text into `out` and ends it.
void ToWide(const char* text, unsigned short* out, size_t capacity);
// Copies the 16-bit text into `out` (at most `capacity` - 1 characters, then the end)
// with every "%d" replaced by the number.
void FormatWideNumber(const unsigned short* format, int number, unsigned short* out, size_t capacity);

}  // namespace hud
