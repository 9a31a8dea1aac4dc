#pragma once
// Diagnostic output and fatal stops.

#include <cstdarg>

void OSReport(const char* format, ...) __attribute__((format(printf, 1, 2)));
void OSVReport(const char* format, va_list arguments);
// Prints the message with its place and stops the program.
[[noreturn]] void OSPanic(const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
