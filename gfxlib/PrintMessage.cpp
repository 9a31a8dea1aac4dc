/*
 * Filters printf-style messages by level against one global threshold, then forwards the argument
 * list to vfprintf on stdout.
 */
#include "gfxlib/PrintMessage.h"

#include <cstdarg>
#include <cstdio>

namespace ZQGL {

int gPrintVerboseness = 2;

int PrintMessage(int level, const char* format, ...) {
  if (level > gPrintVerboseness || format == nullptr) return 0;
  va_list arguments;
  va_start(arguments, format);
  const int result = std::vfprintf(stdout, format, arguments);
  va_end(arguments);
  return result;
}

}  // namespace ZQGL
