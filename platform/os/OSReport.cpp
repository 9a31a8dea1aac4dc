/*
 * Prints reports to stdout, flushing after each one, and panics to stderr before aborting.
 */
#include "platform/os/OSReport.h"

#include <cstdio>
#include <cstdlib>

void OSVReport(const char* format, va_list arguments) {
  std::vfprintf(stdout, format, arguments);
  std::fflush(stdout);
}

void OSReport(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  OSVReport(format, arguments);
  va_end(arguments);
}

void OSPanic(const char* file, int line, const char* format, ...) {
  // Pushes out buffered stdout first, because abort need not flush it and it should come before
  // the panic text.
  std::fflush(stdout);
  std::fprintf(stderr, "kestrel: panic in %s:%d: ", file, line);
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stderr, format, arguments);
  va_end(arguments);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  std::abort();
}
