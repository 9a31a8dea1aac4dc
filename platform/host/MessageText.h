#pragma once
// Text taken from outside (a line of an input or key map file, an option's value)
// quoted in a message for the user: short enough to read and harmless to a terminal.

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrel::host {

// The most characters of outside text a message quotes.
inline constexpr size_t kMessageQuoteLimit = 80;

// `text` in double quotes: its first line only, at most kMessageQuoteLimit of its
// bytes, control bytes (below 0x20, 0x7F) and bytes of 0x80 and up written as \xNN,
// a backslash or quote written with a backslash before it; "..." after the closing
// quote when something was left out.
std::string QuoteForMessage(std::string_view text);

// A path of the game's (the disc's backslash or slash paths) as the user sees it:
// with '/' between its parts, and quoted as QuoteForMessage does when it holds a
// control byte.
std::string PathForMessage(std::string_view path);

}  // namespace kestrel::host
