/*
 * Turns outside text into something a message can show; both entry points share the same escaping,
 * and a path is quoted only when it holds a control byte.
 */
#include "platform/host/MessageText.h"

#include <cstdio>

namespace kestrel::host {
namespace {

// Control bytes a terminal acts on, and bytes past ASCII (a stray 0x9B is a
// terminal's escape too).
bool NeedsEscape(unsigned char byte) { return byte < 0x20 || byte >= 0x7F; }
// Narrower than NeedsEscape: bytes of 0x80 and up leave a path plain, so UTF-8 names stay
// readable.
bool IsControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

void AppendEscaped(unsigned char byte, std::string* out) {
  // A backslash, x, two digits and the terminator.
  char hex[5];
  std::snprintf(hex, sizeof hex, "\\x%02X", byte);
  *out += hex;
}

}  // namespace

std::string QuoteForMessage(std::string_view text) {
  const size_t lineEnd = text.find_first_of("\r\n");
  const std::string_view line = text.substr(0, lineEnd);
  const bool cut = lineEnd != std::string_view::npos || line.size() > kMessageQuoteLimit;
  std::string quoted = "\"";
  for (size_t i = 0; i < line.size() && i < kMessageQuoteLimit; ++i) {
    const unsigned char byte = static_cast<unsigned char>(line[i]);
    if (NeedsEscape(byte)) {
      AppendEscaped(byte, &quoted);
    } else {
      if (byte == '"' || byte == '\\') quoted += '\\';
      quoted += static_cast<char>(byte);
    }
  }
  quoted += '"';
  if (cut) quoted += "...";
  return quoted;
}

std::string PathForMessage(std::string_view path) {
  std::string shown(path);
  bool plain = true;
  for (char& c : shown) {
    // Done before any quoting, which would otherwise double each backslash.
    if (c == '\\') c = '/';
    if (IsControl(static_cast<unsigned char>(c))) plain = false;
  }
  return plain ? shown : QuoteForMessage(shown);
}

}  // namespace kestrel::host
