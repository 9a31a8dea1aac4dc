#pragma once
// The console's fatal screen: the program stops for good with a message. On the host
// the message is written to the error output with its colours' intent dropped, and
// the process ends with status 1 at once (the platform threads are not joined: the
// console halted where it stood).

#include <cstdint>

struct OSFatalColor {
  uint8_t r, g, b, a;
};

[[noreturn]] void OSFatal(OSFatalColor text, OSFatalColor background, const char* message);
