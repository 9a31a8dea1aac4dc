#pragma once
// What is wrong with a level's property data, as one line of text, filled by the
// readers of the BPD and PBSP blocks (scriptobjects/PropertyData.h) when they refuse
// one. Header only.

#include <cstdarg>
#include <cstdio>

struct PropertyDataError {
  char text[192] = {};

  // Sets the text and answers false, so that a check can `return error.Refuse(...)`.
  bool Refuse(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return false;
  }
};
