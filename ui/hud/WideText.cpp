/*
 * Fills caller-owned 16-bit buffers, leaving a null or zero-sized one untouched.
 */
#include "ui/hud/WideText.h"

#include <cstdint>
#include <cstdio>

#include "core/StringTable.h"

namespace hud {

void ToWide(const char* text, unsigned short* out, size_t capacity) {
  if (out == nullptr || capacity == 0) return;
  Utf8_To_Unicode(text != nullptr ? text : "", reinterpret_cast<uint16_t*>(out), static_cast<int32_t>(capacity - 1));
}

void FormatWideNumber(const unsigned short* format, int number, unsigned short* out, size_t capacity) {
  if (out == nullptr || capacity == 0) return;
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", number);
  size_t written = 0;
  for (const unsigned short* c = format; c != nullptr && *c != 0 && written + 1 < capacity; ++c) {
    // Looking one ahead stays in bounds, since at worst it reads the terminator.
    if (c[0] == '%' && c[1] == 'd') {
      // Digits are cut when space runs out: "%d" with 12345 and capacity 4 gives "123".
      for (const char* d = digits; *d != 0 && written + 1 < capacity; ++d) out[written++] = static_cast<unsigned short>(*d);
      ++c;
      continue;
    }
    out[written++] = *c;
  }
  out[written] = 0;
}

}  // namespace hud
