/*
 * Writes pending output before the message and flushes both streams itself, since _Exit does not.
 */
#include "platform/os/OSFatal.h"

#include <cstdio>
#include <cstdlib>

void OSFatal(OSFatalColor, OSFatalColor, const char* message) {
  std::fflush(stdout);
  std::fprintf(stderr, "kestrel: fatal error:\n%s\n", message != nullptr ? message : "");
  std::fflush(stderr);
  std::_Exit(1);
}
